#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>

// The lock and the waits of a queue whose takers may wait for the next element. A push wakes a
// waiting taker only when the queue was empty, so a taker that empties the queue after each wake
// is woken once per batch; Wake ends every wait at once (the takers' run flag fell).
class QueueWaits {
public:
    void Wake() {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            ++m_wakes;
        }
        m_arrived.notify_all();
    }

protected:
    // After a push, the lock released: `wasEmpty` is what the push found under it.
    void Arrived(bool wasEmpty) {
        if (wasEmpty) m_arrived.notify_one();
    }

    // Under `lock`: waits up to `timeout` until `ready()` holds or Wake is called.
    template <class Ready>
    void WaitLocked(std::unique_lock<std::mutex>& lock, std::chrono::milliseconds timeout, Ready ready) {
        const std::uint64_t wakes = m_wakes;
        m_arrived.wait_for(lock, timeout, [&] { return ready() || m_wakes != wakes; });
    }

    mutable std::mutex m_mutex;

private:
    std::condition_variable m_arrived;
    std::uint64_t m_wakes = 0;
};
