#pragma once

#include <sqlite3.h>

#include <atomic>
#include <map>
#include <mutex>
#include <thread>

// (Header only.) The system's file system of SQLite, made the default for the object's life,
// with the syncs of the files it opens and the writes to their write-ahead logs counted. It
// wraps "unix" and not the default: once one of these is gone, SQLite may make any other
// registered file system the default.
class CountingVfs {
public:
    CountingVfs() {
        m_base = sqlite3_vfs_find("unix");
        m_vfs = *m_base;
        m_vfs.zName = "counting";
        m_vfs.szOsFile = static_cast<int>(sizeof(File)) + m_base->szOsFile;
        m_vfs.pAppData = this;
        m_vfs.xOpen = &Open;
        sqlite3_vfs_register(&m_vfs, 1);
    }
    ~CountingVfs() { sqlite3_vfs_unregister(&m_vfs); }
    CountingVfs(const CountingVfs&) = delete;
    CountingVfs& operator=(const CountingVfs&) = delete;
    int Syncs() const { return m_syncs; }
    // Those made on the thread that made this object.
    int OwnSyncs() const { return m_ownSyncs; }
    int LogWrites() const { return m_logWrites; }

private:
    // The real file follows this header in the memory SQLite gives.
    struct File {
        sqlite3_file base;
        CountingVfs* owner;
        const sqlite3_io_methods* methods; // the real file's: databases and logs differ
        bool log;
        sqlite3_file* real() { return reinterpret_cast<sqlite3_file*>(this + 1); }
    };
    static File* Of(sqlite3_file* f) { return reinterpret_cast<File*>(f); }
    static int Open(sqlite3_vfs* vfs, const char* name, sqlite3_file* f, int flags, int* outFlags) {
        auto* self = static_cast<CountingVfs*>(vfs->pAppData);
        File* file = Of(f);
        file->owner = self;
        file->log = (flags & SQLITE_OPEN_WAL) != 0;
        const int rc = self->m_base->xOpen(self->m_base, name, file->real(), flags, outFlags);
        file->methods = file->real()->pMethods;
        f->pMethods = file->methods ? &self->Wrapper(*file->methods) : nullptr;
        return rc;
    }
    // Every method goes to the real file; syncs and log writes are counted on the way.
    const sqlite3_io_methods& Wrapper(const sqlite3_io_methods& real) {
        std::lock_guard lock(m_wrappersLock);
        auto [it, made] = m_wrappers.try_emplace(&real);
        sqlite3_io_methods& w = it->second;
        if (!made) return w;
        w = real;
        w.xClose = [](sqlite3_file* f) { return Of(f)->methods->xClose(Of(f)->real()); };
        w.xRead = [](sqlite3_file* f, void* b, int n, sqlite3_int64 o) {
            return Of(f)->methods->xRead(Of(f)->real(), b, n, o);
        };
        w.xWrite = [](sqlite3_file* f, const void* b, int n, sqlite3_int64 o) {
            if (Of(f)->log) ++Of(f)->owner->m_logWrites;
            return Of(f)->methods->xWrite(Of(f)->real(), b, n, o);
        };
        w.xTruncate = [](sqlite3_file* f, sqlite3_int64 n) {
            return Of(f)->methods->xTruncate(Of(f)->real(), n);
        };
        w.xSync = [](sqlite3_file* f, int flags) {
            CountingVfs* owner = Of(f)->owner;
            ++owner->m_syncs;
            if (std::this_thread::get_id() == owner->m_owner) ++owner->m_ownSyncs;
            return Of(f)->methods->xSync(Of(f)->real(), flags);
        };
        w.xFileSize = [](sqlite3_file* f, sqlite3_int64* n) {
            return Of(f)->methods->xFileSize(Of(f)->real(), n);
        };
        w.xLock = [](sqlite3_file* f, int l) { return Of(f)->methods->xLock(Of(f)->real(), l); };
        w.xUnlock = [](sqlite3_file* f, int l) { return Of(f)->methods->xUnlock(Of(f)->real(), l); };
        w.xCheckReservedLock = [](sqlite3_file* f, int* r) {
            return Of(f)->methods->xCheckReservedLock(Of(f)->real(), r);
        };
        w.xFileControl = [](sqlite3_file* f, int op, void* a) {
            return Of(f)->methods->xFileControl(Of(f)->real(), op, a);
        };
        w.xSectorSize = [](sqlite3_file* f) { return Of(f)->methods->xSectorSize(Of(f)->real()); };
        w.xDeviceCharacteristics = [](sqlite3_file* f) {
            return Of(f)->methods->xDeviceCharacteristics(Of(f)->real());
        };
        if (real.iVersion < 2 || real.xShmMap == nullptr) return w;
        w.xShmMap = [](sqlite3_file* f, int i, int n, int wr, void volatile** p) {
            return Of(f)->methods->xShmMap(Of(f)->real(), i, n, wr, p);
        };
        w.xShmLock = [](sqlite3_file* f, int o, int n, int fl) {
            return Of(f)->methods->xShmLock(Of(f)->real(), o, n, fl);
        };
        w.xShmBarrier = [](sqlite3_file* f) { Of(f)->methods->xShmBarrier(Of(f)->real()); };
        w.xShmUnmap = [](sqlite3_file* f, int d) { return Of(f)->methods->xShmUnmap(Of(f)->real(), d); };
        if (real.iVersion < 3 || real.xFetch == nullptr) return w;
        w.xFetch = [](sqlite3_file* f, sqlite3_int64 o, int n, void** p) {
            return Of(f)->methods->xFetch(Of(f)->real(), o, n, p);
        };
        w.xUnfetch = [](sqlite3_file* f, sqlite3_int64 o, void* p) {
            return Of(f)->methods->xUnfetch(Of(f)->real(), o, p);
        };
        return w;
    }

    sqlite3_vfs* m_base = nullptr;
    sqlite3_vfs m_vfs{};
    std::mutex m_wrappersLock;
    std::map<const sqlite3_io_methods*, sqlite3_io_methods> m_wrappers;
    std::atomic<int> m_syncs{0};
    std::atomic<int> m_ownSyncs{0};
    std::atomic<int> m_logWrites{0};
    const std::thread::id m_owner = std::this_thread::get_id();
};
