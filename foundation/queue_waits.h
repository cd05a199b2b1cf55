#pragma once

#include <algorithm>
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
// After a pass that took the start of a burst (a push after a quiet gap), the pause's earliest
// time counts from that start rather than from the pass: bursts at even intervals then keep
// ending the pauses however late the taker woke for one, where a pause counted from a late pass
// would let the next burst come too early and end by its timer, later.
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

    // The pause after a pass (see above): `length` from now at the latest, ended by a push in
    // its last `stretch`, counted from the start of the burst the pass took, if it took one.
    void PauseAfterPass(Clock::duration length, Clock::duration stretch) {
        const auto now = Clock::now();
        Clock::time_point start = now;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (m_tookBurstStart) start = std::min(m_takenBurstStart, now);
        }
        Pause(start + length - stretch, now + length);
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
        const auto now = Clock::now();
        if (now - m_lastPush >= kBurstGap) {
            m_burstStart = now;
            m_burstQueued = true;
        }
        m_lastPush = now;
        if (!m_pausing) return wasEmpty;
        if (m_pauseEnded || now < m_earliest) return false;
        m_pauseEnded = true;
        return true;
    }

    // Under the lock, for a take of everything queued: whether it took a burst's start.
    void NoteTakeAllLocked() {
        m_tookBurstStart = m_burstQueued;
        m_takenBurstStart = m_burstStart;
        m_burstQueued = false;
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
    // Quiet for this long before a push, the queue's feed starts a burst: longer than the gaps
    // within the adapter's bursts, shorter than the strategy data thread's pause.
    static constexpr Clock::duration kBurstGap = std::chrono::milliseconds(2);

    std::condition_variable m_arrived;
    std::uint64_t m_wakes = 0;
    bool m_takerWaits = false; // a taker is in WaitLocked
    bool m_pausing = false;    // a taker is in Pause
    bool m_pauseEnded = false; // a push ended the pause
    Clock::time_point m_earliest;
    Clock::time_point m_lastPush;
    Clock::time_point m_burstStart;   // the latest push after a quiet gap
    bool m_burstQueued = false;       // ... not taken yet
    bool m_tookBurstStart = false;    // the last take took one
    Clock::time_point m_takenBurstStart;
};
