/*
 * Hands ticks and status codes from the threads that produce them to the ones that deliver them.
 * Appending ticks wakes nobody: the data thread sleeps on its own arrival flag, which sources set
 * through WakeDataThread. Pushing a code does notify the message thread. Wake-ups are kept in
 * flags, so one sent before the wait begins is not lost, and the next wait uses it up.
 */
#include "quoteport/hq_queues.h"

#include <utility>

namespace quoteport {

void HqQueues::AppendTicks(std::span<const TickRecord> ticks) {
    std::lock_guard guard(tickLock_);
    ticks_.Append(ticks);
}

bool HqQueues::HasTicks() const {
    std::lock_guard guard(tickLock_);
    return !ticks_.Empty();
}

std::size_t HqQueues::TickCount() const {
    std::lock_guard guard(tickLock_);
    return ticks_.Size();
}

void HqQueues::PushStatusCode(std::int32_t code) {
    {
        std::lock_guard guard(messageLock_);
        codes_.push_back(code);
    }
    codeQueued_.notify_one();
}

void HqQueues::PushStatusCodeUnlessFront(std::int32_t code) {
    {
        std::lock_guard guard(messageLock_);
        // Only the front is compared: pushing 3 onto 3, 1 adds nothing, but onto 1, 3 it gives 1,
        // 3, 3.
        if (!codes_.empty() && codes_.front() == code) return;
        codes_.push_back(code);
    }
    codeQueued_.notify_one();
}

bool HqQueues::WaitForStatusCode(std::chrono::milliseconds timeout) {
    std::unique_lock guard(messageLock_);
    const bool woken = codeQueued_.wait_for(guard, timeout, [this] { return !codes_.empty() || messageWake_; });
    // Cleared even when a queued code ended the wait.
    messageWake_ = false;
    return woken;
}

bool HqQueues::PauseMessageThread(std::chrono::milliseconds timeout) {
    std::unique_lock guard(messageLock_);
    // A push also notifies this condition, but queued codes are not tested, so the pause goes on.
    const bool woken = codeQueued_.wait_for(guard, timeout, [this] { return messageWake_; });
    messageWake_ = false;
    return woken;
}

void HqQueues::WakeMessageThread() {
    {
        std::lock_guard guard(messageLock_);
        messageWake_ = true;
    }
    codeQueued_.notify_all();
}

std::optional<std::int32_t> HqQueues::PopStatusCode() {
    std::lock_guard guard(messageLock_);
    if (codes_.empty()) return std::nullopt;
    std::int32_t code = codes_.front();
    codes_.pop_front();
    return code;
}

void HqQueues::WakeDataThread() {
    bool waits = false;
    {
        std::lock_guard guard(arrivalLock_);
        // Set even when nobody waits, so the next WaitForArrival returns at once.
        arrived_ = true;
        // One wake-up for a burst: the records after the first find the thread already woken.
        std::swap(waits, dataThreadWaits_);
    }
    if (waits) arrival_.notify_one();
}

bool HqQueues::WaitForArrival(std::chrono::milliseconds timeout) {
    std::unique_lock guard(arrivalLock_);
    dataThreadWaits_ = true;
    const bool arrived = arrival_.wait_for(guard, timeout, [this] { return arrived_; });
    dataThreadWaits_ = false;
    arrived_ = false;
    return arrived;
}

// The two locks are taken one after the other, never together. Pending wake flags are left as they
// are.
void HqQueues::Clear() {
    {
        std::lock_guard guard(tickLock_);
        ticks_.Clear();
    }
    std::lock_guard guard(messageLock_);
    codes_.clear();
}

} // namespace quoteport
