#pragma once

// The adapter's two queues: AdapterTickQueue, which every source fills and the data thread
// empties, and the queue of status codes for the message thread. Both are unbounded FIFOs,
// each under its own lock. Lock order: a source's own lock, then the tick lock; the message
// lock is always taken alone, and so is the arrival lock (the data thread's wake-up).

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <span>

#include "quoteport/record_fifo.h"
#include "records/tick_record.h"

namespace quoteport {

class HqQueues {
public:
    void AppendTicks(std::span<const TickRecord> ticks);
    bool HasTicks() const;
    std::size_t TickCount() const;

    // Copies out and removes at most `limit` ticks from the front and hands each to
    // `deliver`, all under the tick lock; stops early once `keepGoing` answers false.
    template <class Deliver, class KeepGoing>
    std::size_t DeliverTicks(std::size_t limit, Deliver&& deliver, KeepGoing&& keepGoing) {
        std::lock_guard guard(tickLock_);
        std::size_t delivered = 0;
        for (std::size_t n = std::min(limit, ticks_.Size()); delivered < n && keepGoing(); ++delivered) {
            // A copy: the host may queue more from its callback.
            const TickRecord tick = ticks_.Front(1)[0];
            ticks_.Drop(1);
            deliver(tick);
        }
        return delivered;
    }

    // A batch handed on by the thread that read it: delivered in order, at most `limit` under
    // one holding of the tick lock, while AdapterTickQueue is empty (what waits there goes
    // first) and `keepGoing` answers true; the rest is appended behind. Whether any was.
    template <class Deliver, class KeepGoing>
    bool DeliverUnlessWaiting(std::span<const TickRecord> batch, std::size_t limit, Deliver&& deliver,
                              KeepGoing&& keepGoing) {
        while (!batch.empty()) {
            std::lock_guard guard(tickLock_);
            std::size_t delivered = 0;
            if (ticks_.Empty())
                for (const std::size_t n = std::min(limit, batch.size()); delivered < n && keepGoing();
                     ++delivered)
                    deliver(batch[delivered]);
            if (delivered == 0) {
                ticks_.Append(batch);
                return true;
            }
            batch = batch.subspan(delivered);
        }
        return false;
    }

    void PushStatusCode(std::int32_t code);
    // Pushes `code` unless it already stands at the front of the queue.
    void PushStatusCodeUnlessFront(std::int32_t code);
    std::optional<std::int32_t> PopStatusCode();
    // The message thread's idle wait: returns once a code is queued or WakeMessageThread was
    // called since the last wait (true), or after `timeout` (false).
    bool WaitForStatusCode(std::chrono::milliseconds timeout);
    // The message thread's pause between codes: ends only for WakeMessageThread (true) or
    // after `timeout` (false).
    bool PauseMessageThread(std::chrono::milliseconds timeout);
    void WakeMessageThread();

    // A source queued a record, or something else the data thread acts on changed: the data
    // thread, when it waits, wakes at once. Cheap when it does not wait.
    void WakeDataThread();
    // The data thread's idle wait: returns once WakeDataThread was called since the last wait
    // (true) or after `timeout` (false).
    bool WaitForArrival(std::chrono::milliseconds timeout);

    // Discards everything still queued.
    void Clear();

private:
    mutable std::recursive_mutex tickLock_;
    RecordFifo<TickRecord> ticks_;
    std::recursive_mutex messageLock_;
    std::deque<std::int32_t> codes_;
    std::condition_variable_any codeQueued_;
    bool messageWake_ = false; // under messageLock_
    std::mutex arrivalLock_;
    std::condition_variable arrival_;
    bool arrived_ = false;
    bool dataThreadWaits_ = false;
};

} // namespace quoteport
