#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>

// The lock and the waits of a queue whose takers may wait for the next element. A push wakes a
// waiting taker only when the queue was empty, so a taker that empties the queue after each wake
// is woken once per batch; Wake ends every wait at once (the takers' run flag fell).
//
// A taker may also pause after a pass, so that what arrives meanwhile comes as one batch. The
// pause ends at its latest time, or earlier at the first push from its earliest time on: in a
// steady stream the pusher, awake anyway, ends it, which costs the taker less than a timer.
class QueueWaits {
public:
    using Clock = std::chrono::steady_clock;
    // A wait that ends only for an element or Wake.
    static constexpr std::chrono::milliseconds kUntilArrival = std::chrono::milliseconds::max();

    void Wake() {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            ++m_wakes;
        }
        m_arrived.notify_all();
    }

    // Whether a taker sits in a wait for the next element (not working, not pausing).
    bool TakerWaits() const {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_takerWaits;
    }

    // The taker's pause (see above); Wake ends it too. One taker pauses at a time.
    void Pause(Clock::time_point earliest, Clock::time_point latest) {
        std::unique_lock<std::mutex> lock(m_mutex);
        const std::uint64_t wakes = m_wakes;
        m_pausing = true;
        m_pauseEnded = false;
        m_earliest = earliest;
        m_arrived.wait_until(lock, latest, [&] { return m_pauseEnded || m_wakes != wakes; });
        m_pausing = false;
    }

protected:
    // Under the lock, for a push that found the queue empty (`wasEmpty`) or not: whether it
    // wakes the taker, to be handed to Arrived.
    bool WakesTakerLocked(bool wasEmpty) {
        if (!m_pausing) return wasEmpty;
        if (m_pauseEnded || Clock::now() < m_earliest) return false;
        m_pauseEnded = true;
        return true;
    }

    // After a push, the lock released: `wake` is what WakesTakerLocked answered under it.
    void Arrived(bool wake) {
        if (wake) m_arrived.notify_one();
    }

    // Under `lock`: waits up to `timeout` (kUntilArrival: no limit) until `ready()` holds or
    // Wake is called.
    template <class Ready>
    void WaitLocked(std::unique_lock<std::mutex>& lock, std::chrono::milliseconds timeout, Ready ready) {
        const std::uint64_t wakes = m_wakes;
        const auto woken = [&] { return ready() || m_wakes != wakes; };
        m_takerWaits = true;
        if (timeout == kUntilArrival)
            m_arrived.wait(lock, woken);
        else
            m_arrived.wait_for(lock, timeout, woken);
        m_takerWaits = false;
    }

    mutable std::mutex m_mutex;

private:
    std::condition_variable m_arrived;
    std::uint64_t m_wakes = 0;
    bool m_takerWaits = false; // a taker is in WaitLocked
    bool m_pausing = false;    // a taker is in Pause
    bool m_pauseEnded = false; // a push ended the pause
    Clock::time_point m_earliest;
};
