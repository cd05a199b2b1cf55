#pragma once

// Copies a database file's write-ahead log back into the file on a thread of its own, so the
// connection that writes seldom waits for the syncs a checkpoint makes. It replaces that
// connection's automatic checkpoints: one runs for each thousand pages the log holds beyond what
// the last one copied; at forty thousand the writer checkpoints the rest itself, so the log is
// begun again. Made after the connection opens, destroyed before it closes.
#include <sqlite3.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

namespace trading {

class WalCheckpointer {
public:
    explicit WalCheckpointer(sqlite3* writer);
    ~WalCheckpointer();
    WalCheckpointer(const WalCheckpointer&) = delete;
    WalCheckpointer& operator=(const WalCheckpointer&) = delete;

private:
    static int OnCommit(void* self, sqlite3* db, const char* name, int pages);
    // Asks the thread (started when none runs) for a checkpoint; false when it cannot start.
    bool Wake();
    void Run();

    sqlite3* m_writer;
    std::string m_path;
    std::mutex m_lock;
    std::condition_variable m_wake;
    bool m_due = false;     // under m_lock
    bool m_stop = false;    // under m_lock
    bool m_running = false; // a thread runs; under m_lock
    // Pages of the log its last checkpoint copied into the file.
    std::atomic<int> m_copied{0};
    std::atomic<bool> m_copying{false}; // the thread's checkpoint runs
    std::thread m_thread;
};

} // namespace trading
