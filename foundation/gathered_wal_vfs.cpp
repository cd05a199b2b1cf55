#include "foundation/gathered_wal_vfs.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

namespace {

constexpr char kName[] = "gathered-wal";
// A log frame begins with a header of this size; bytes 4-7 hold the database's size in pages
// after the commit when the frame ends a transaction, else zero.
constexpr int kFrameHeaderSize = 24;
// A transaction larger than this goes to the file in parts.
constexpr std::size_t kMaxGathered = 1u << 20;
// The system's file system writes less than 128 KiB at a call.
constexpr std::size_t kMaxWrite = 64u << 10;

// The default file system at the time of the call: a test may put its own in front. Once that
// is gone, SQLite may make this one the default; the system's own then serves.
sqlite3_vfs* Base() {
    sqlite3_vfs* v = sqlite3_vfs_find(nullptr);
    return v != nullptr && std::strcmp(v->zName, kName) != 0 ? v : sqlite3_vfs_find("unix");
}

struct GatheredFile {
    sqlite3_file file; // first: SQLite hands this back to the methods
    sqlite3_file* real = nullptr;
    sqlite3_io_methods methods{}; // the real file's, each going through this one
    bool gather = false;
    bool commitPageNext = false; // the last write was a commit frame's header
    sqlite3_int64 pendingAt = 0;
    std::vector<char> pending;
};

GatheredFile* Of(sqlite3_file* f) {
    return reinterpret_cast<GatheredFile*>(f);
}

const sqlite3_io_methods* RealMethods(sqlite3_file* f) {
    return Of(f)->real->pMethods;
}

int Flush(GatheredFile* f) {
    int rc = SQLITE_OK;
    for (std::size_t done = 0; rc == SQLITE_OK && done < f->pending.size(); done += kMaxWrite) {
        const std::size_t size = std::min(kMaxWrite, f->pending.size() - done);
        rc = f->real->pMethods->xWrite(f->real, f->pending.data() + done, static_cast<int>(size),
                                       f->pendingAt + static_cast<sqlite3_int64>(done));
    }
    f->pending.clear();
    return rc;
}

int FlushOf(sqlite3_file* f) {
    return Flush(Of(f));
}

bool EndsTransaction(const void* header) {
    const auto* b = static_cast<const unsigned char*>(header);
    return (b[4] | b[5] | b[6] | b[7]) != 0;
}

int Write(sqlite3_file* file, const void* data, int size, sqlite3_int64 at) {
    GatheredFile* f = Of(file);
    if (!f->gather) return RealMethods(file)->xWrite(f->real, data, size, at);
    if (!f->pending.empty() && at != f->pendingAt + static_cast<sqlite3_int64>(f->pending.size()))
        if (const int rc = Flush(f); rc != SQLITE_OK) return rc;
    if (f->pending.empty()) f->pendingAt = at;
    try {
        const auto* bytes = static_cast<const char*>(data);
        f->pending.insert(f->pending.end(), bytes, bytes + size);
    } catch (const std::bad_alloc&) {
        f->pending.clear();
        return SQLITE_NOMEM;
    }
    const bool lastPage = f->commitPageNext;
    f->commitPageNext = size == kFrameHeaderSize && EndsTransaction(data);
    if (lastPage || f->pending.size() >= kMaxGathered) return Flush(f);
    return SQLITE_OK;
}

int Close(sqlite3_file* file) {
    GatheredFile* f = Of(file);
    const int flushed = Flush(f);
    const int closed = f->real->pMethods->xClose(f->real);
    std::free(f->real);
    f->~GatheredFile();
    return flushed != SQLITE_OK ? flushed : closed;
}

// Every method that reads, sizes, syncs or controls the file sees what was written first.
int Read(sqlite3_file* f, void* data, int size, sqlite3_int64 at) {
    if (const int rc = FlushOf(f); rc != SQLITE_OK) return rc;
    return RealMethods(f)->xRead(Of(f)->real, data, size, at);
}
int Truncate(sqlite3_file* f, sqlite3_int64 size) {
    if (const int rc = FlushOf(f); rc != SQLITE_OK) return rc;
    return RealMethods(f)->xTruncate(Of(f)->real, size);
}
int Sync(sqlite3_file* f, int flags) {
    if (const int rc = FlushOf(f); rc != SQLITE_OK) return rc;
    return RealMethods(f)->xSync(Of(f)->real, flags);
}
int FileSize(sqlite3_file* f, sqlite3_int64* size) {
    if (const int rc = FlushOf(f); rc != SQLITE_OK) return rc;
    return RealMethods(f)->xFileSize(Of(f)->real, size);
}
int FileControl(sqlite3_file* f, int op, void* arg) {
    if (const int rc = FlushOf(f); rc != SQLITE_OK) return rc;
    return RealMethods(f)->xFileControl(Of(f)->real, op, arg);
}
int Fetch(sqlite3_file* f, sqlite3_int64 at, int size, void** p) {
    if (const int rc = FlushOf(f); rc != SQLITE_OK) return rc;
    return RealMethods(f)->xFetch(Of(f)->real, at, size, p);
}

// The methods of a file over those of its real file: the file keeps its own table, so a table
// of the real file system that goes away (a test's) is never read after its file closed.
void MethodsOver(const sqlite3_io_methods* real, sqlite3_io_methods& m) {
    m = *real;
    m.xClose = Close;
    m.xRead = Read;
    m.xWrite = Write;
    m.xTruncate = Truncate;
    m.xSync = Sync;
    m.xFileSize = FileSize;
    m.xLock = [](sqlite3_file* f, int level) { return RealMethods(f)->xLock(Of(f)->real, level); };
    m.xUnlock = [](sqlite3_file* f, int level) { return RealMethods(f)->xUnlock(Of(f)->real, level); };
    m.xCheckReservedLock = [](sqlite3_file* f, int* out) {
        return RealMethods(f)->xCheckReservedLock(Of(f)->real, out);
    };
    m.xFileControl = FileControl;
    m.xSectorSize = [](sqlite3_file* f) { return RealMethods(f)->xSectorSize(Of(f)->real); };
    m.xDeviceCharacteristics = [](sqlite3_file* f) { return RealMethods(f)->xDeviceCharacteristics(Of(f)->real); };
    if (real->iVersion >= 2 && real->xShmMap != nullptr) {
        m.xShmMap = [](sqlite3_file* f, int region, int size, int extend, void volatile** p) {
            return RealMethods(f)->xShmMap(Of(f)->real, region, size, extend, p);
        };
        m.xShmLock = [](sqlite3_file* f, int offset, int n, int flags) {
            return RealMethods(f)->xShmLock(Of(f)->real, offset, n, flags);
        };
        m.xShmBarrier = [](sqlite3_file* f) { RealMethods(f)->xShmBarrier(Of(f)->real); };
        m.xShmUnmap = [](sqlite3_file* f, int drop) { return RealMethods(f)->xShmUnmap(Of(f)->real, drop); };
    }
    if (real->iVersion >= 3 && real->xFetch != nullptr) {
        m.xFetch = Fetch;
        m.xUnfetch = [](sqlite3_file* f, sqlite3_int64 at, void* p) {
            return RealMethods(f)->xUnfetch(Of(f)->real, at, p);
        };
    }
}

int Open(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* file, int flags, int* outFlags) {
    sqlite3_vfs* base = Base();
    auto* real = static_cast<sqlite3_file*>(std::calloc(1, static_cast<std::size_t>(base->szOsFile)));
    file->pMethods = nullptr;
    if (real == nullptr) return SQLITE_NOMEM;
    const int rc = base->xOpen(base, name, real, flags, outFlags);
    if (real->pMethods == nullptr) {
        std::free(real);
        return rc != SQLITE_OK ? rc : SQLITE_CANTOPEN;
    }
    GatheredFile* f = new (file) GatheredFile;
    f->real = real;
    f->gather = (flags & SQLITE_OPEN_WAL) != 0;
    MethodsOver(real->pMethods, f->methods);
    f->file.pMethods = &f->methods;
    return rc;
}

// The file system's other methods are the default one's.
sqlite3_vfs MakeVfs() {
    sqlite3_vfs v{};
    v.iVersion = 2;
    v.szOsFile = static_cast<int>(sizeof(GatheredFile));
    v.mxPathname = Base()->mxPathname;
    v.zName = kName;
    v.xOpen = Open;
    v.xDelete = [](sqlite3_vfs*, const char* name, int sync) { return Base()->xDelete(Base(), name, sync); };
    v.xAccess = [](sqlite3_vfs*, const char* name, int flags, int* out) {
        return Base()->xAccess(Base(), name, flags, out);
    };
    v.xFullPathname = [](sqlite3_vfs*, const char* name, int size, char* out) {
        return Base()->xFullPathname(Base(), name, size, out);
    };
    v.xDlOpen = [](sqlite3_vfs*, const char* name) { return Base()->xDlOpen(Base(), name); };
    v.xDlError = [](sqlite3_vfs*, int size, char* out) { Base()->xDlError(Base(), size, out); };
    v.xDlSym = [](sqlite3_vfs*, void* handle, const char* symbol) { return Base()->xDlSym(Base(), handle, symbol); };
    v.xDlClose = [](sqlite3_vfs*, void* handle) { Base()->xDlClose(Base(), handle); };
    v.xRandomness = [](sqlite3_vfs*, int size, char* out) { return Base()->xRandomness(Base(), size, out); };
    v.xSleep = [](sqlite3_vfs*, int micros) { return Base()->xSleep(Base(), micros); };
    v.xCurrentTime = [](sqlite3_vfs*, double* now) { return Base()->xCurrentTime(Base(), now); };
    v.xGetLastError = [](sqlite3_vfs*, int size, char* out) { return Base()->xGetLastError(Base(), size, out); };
    v.xCurrentTimeInt64 = [](sqlite3_vfs*, sqlite3_int64* now) {
        sqlite3_vfs* b = Base();
        if (b->iVersion >= 2 && b->xCurrentTimeInt64 != nullptr) return b->xCurrentTimeInt64(b, now);
        double days = 0;
        const int rc = b->xCurrentTime(b, &days);
        *now = static_cast<sqlite3_int64>(days * 86400000.0);
        return rc;
    };
    return v;
}

} // namespace

const char* Sqlite_GatheredWalVfs() {
    static sqlite3_vfs vfs = MakeVfs();
    static const int registered = sqlite3_vfs_register(&vfs, 0);
    return registered == SQLITE_OK ? kName : nullptr;
}
