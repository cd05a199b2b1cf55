#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

// Items handed over from any thread and written in batches by a thread of the object's own: a
// push costs its caller a lock, and one wake when the thread sleeps. What gathers while a batch is
// written, and for a short pause after it, makes the next batch. The thread ends when nothing
// came for a second and starts again with the next item, so none stays behind an idle program.
// Flush waits for every item pushed before it; Stop writes what is queued, ends the thread and
// refuses items until Start.
template <typename T> class BatchThread {
public:
    // `write` runs on the thread for each batch, in order; `ended` runs on it as it ends, before
    // another may start.
    explicit BatchThread(std::function<void(std::vector<T>&)> write, std::function<void()> ended = {})
        : m_write(std::move(write)), m_ended(std::move(ended)) {}
    ~BatchThread() { Stop(); }
    BatchThread(const BatchThread&) = delete;
    BatchThread& operator=(const BatchThread&) = delete;

    void Start() {
        std::lock_guard lock(m_lock);
        m_accepting = true;
    }

    bool Accepting() {
        std::lock_guard lock(m_lock);
        return m_accepting;
    }

    // False when stopped or when no thread could be started: the item was not taken and is left
    // as it was, for the caller to write itself.
    bool Push(T&& item) {
        std::unique_lock lock(m_lock);
        if (!m_accepting) return false;
        if (!m_running) {
            // The thread that ended gave up the lock for good: joining it is quick.
            if (m_thread.joinable()) m_thread.join();
            try {
                m_thread = std::thread([this] { Run(); });
            } catch (const std::system_error&) {
                return false;
            }
            m_running = true;
        }
        m_queue.push_back(std::move(item));
        ++m_pushed;
        const bool wake = m_waiting;
        lock.unlock();
        if (wake) m_arrived.notify_one();
        return true;
    }

    void Flush() {
        std::unique_lock lock(m_lock);
        const std::uint64_t target = m_pushed;
        ++m_flushing;
        m_arrived.notify_one();
        m_done.wait(lock, [&] { return m_written >= target; });
        --m_flushing;
    }

    void Stop() {
        {
            std::lock_guard lock(m_lock);
            m_accepting = false;
        }
        m_arrived.notify_one();
        // Only Push starts threads, and it refuses from now on.
        if (m_thread.joinable()) m_thread.join();
    }

private:
    static constexpr std::chrono::milliseconds kIdleTime{1000};
    static constexpr std::chrono::milliseconds kGatherTime{5};

    void Run() {
        std::vector<T> batch;
        std::unique_lock lock(m_lock);
        for (;;) {
            m_waiting = true;
            m_arrived.wait_for(lock, kIdleTime, [&] { return !m_queue.empty() || !m_accepting; });
            m_waiting = false;
            if (m_queue.empty()) break;
            batch.swap(m_queue);
            lock.unlock();
            m_write(batch);
            const std::size_t count = batch.size();
            batch.clear();
            lock.lock();
            m_written += count;
            m_done.notify_all();
            m_arrived.wait_for(lock, kGatherTime, [&] { return !m_accepting || m_flushing > 0; });
        }
        if (m_ended) m_ended();
        m_running = false;
    }

    const std::function<void(std::vector<T>&)> m_write;
    const std::function<void()> m_ended;
    std::mutex m_lock;
    std::condition_variable m_arrived;
    std::condition_variable m_done;
    std::vector<T> m_queue;
    std::uint64_t m_pushed = 0;
    std::uint64_t m_written = 0;
    int m_flushing = 0;
    bool m_accepting = false;
    bool m_running = false;
    bool m_waiting = false;
    std::thread m_thread;
};
