#include "trading/tradedb/wal_checkpointer.h"

#include <chrono>
#include <system_error>

namespace trading {

namespace {

// SQLite's own automatic checkpoint size, in pages.
constexpr int kCheckpointPages = 1000;
// Beyond this the writer checkpoints itself. A log is begun again only by a writer that finds it
// all copied, which a thread copying beside a busy writer seldom achieves; the writer's own
// checkpoint then has only the pages since that thread's last pass to copy, but waits for two
// syncs (about 3 ms here), so it comes once per 40 MB of the trade file's 1 KiB pages.
constexpr int kWriterCheckpointPages = 40 * kCheckpointPages;
constexpr int kBusyTimeoutMs = 5000;
// The thread ends when no checkpoint was due for this long; the next one starts it again.
constexpr std::chrono::milliseconds kIdleTime{1000};

} // namespace

WalCheckpointer::WalCheckpointer(sqlite3* writer) : m_writer(writer) {
    const char* path = sqlite3_db_filename(writer, "main");
    m_path = path != nullptr ? path : "";
    if (!m_path.empty()) sqlite3_wal_hook(m_writer, &WalCheckpointer::OnCommit, this);
}

WalCheckpointer::~WalCheckpointer() {
    // The connection's own checkpoints come back for what it writes from now on.
    sqlite3_wal_autocheckpoint(m_writer, kCheckpointPages);
    {
        std::lock_guard lock(m_lock);
        m_stop = true;
    }
    m_wake.notify_one();
    if (m_thread.joinable()) m_thread.join();
}

int WalCheckpointer::OnCommit(void* self, sqlite3* db, const char* name, int pages) {
    auto* me = static_cast<WalCheckpointer*>(self);
    // A log begun again holds fewer pages than were copied of the last one.
    int copied = me->m_copied.load(std::memory_order_relaxed);
    if (pages < copied) {
        copied = 0;
        me->m_copied.store(0, std::memory_order_relaxed);
    }
    // While the thread copies, the writer's own checkpoint would find the log busy at once; it
    // tries again at a commit after the thread's pass. Without a thread the writer checkpoints
    // as SQLite would.
    const bool writerCheckpoints = pages >= kWriterCheckpointPages
                                       ? !me->m_copying.load(std::memory_order_relaxed)
                                       : pages - copied >= kCheckpointPages && !me->Wake();
    if (writerCheckpoints) sqlite3_wal_checkpoint_v2(db, name, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
    return SQLITE_OK;
}

bool WalCheckpointer::Wake() {
    std::unique_lock lock(m_lock);
    if (m_due) return true;
    m_due = true;
    if (m_running) {
        lock.unlock();
        m_wake.notify_one();
        return true;
    }
    // The thread that ended has given up the lock for good: joining it is quick.
    if (m_thread.joinable()) m_thread.join();
    try {
        m_thread = std::thread([this] { Run(); });
    } catch (const std::system_error&) {
        m_due = false;
        return false;
    }
    m_running = true;
    return true;
}

void WalCheckpointer::Run() {
    sqlite3* db = nullptr;
    std::unique_lock lock(m_lock);
    for (;;) {
        if (!m_wake.wait_for(lock, kIdleTime, [&] { return m_due || m_stop; }) || m_stop) break;
        m_due = false;
        lock.unlock();
        if (db == nullptr) {
            if (sqlite3_open_v2(m_path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) ==
                SQLITE_OK) {
                sqlite3_busy_timeout(db, kBusyTimeoutMs);
                // A connection knows the file is in write-ahead mode once it has read it.
                sqlite3_exec(db, "select count(*) from sqlite_master", nullptr, nullptr, nullptr);
            } else {
                sqlite3_close(db);
                db = nullptr;
            }
        }
        // Passive: the writer goes on appending while the pages are copied.
        int copied = 0;
        m_copying.store(true, std::memory_order_relaxed);
        if (db != nullptr &&
            sqlite3_wal_checkpoint_v2(db, "main", SQLITE_CHECKPOINT_PASSIVE, nullptr, &copied) == SQLITE_OK)
            m_copied.store(copied, std::memory_order_relaxed);
        m_copying.store(false, std::memory_order_relaxed);
        lock.lock();
    }
    // Closed before the thread counts as ended: a new one may open its own at once.
    sqlite3_close(db);
    m_running = false;
}

} // namespace trading
