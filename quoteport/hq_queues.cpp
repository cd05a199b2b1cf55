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
        if (!codes_.empty() && codes_.front() == code) return;
        codes_.push_back(code);
    }
    codeQueued_.notify_one();
}

bool HqQueues::WaitForStatusCode(std::chrono::milliseconds timeout) {
    std::unique_lock guard(messageLock_);
    const bool woken = codeQueued_.wait_for(guard, timeout, [this] { return !codes_.empty() || messageWake_; });
    messageWake_ = false;
    return woken;
}

bool HqQueues::PauseMessageThread(std::chrono::milliseconds timeout) {
    std::unique_lock guard(messageLock_);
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
    // Lock-free while the thread is awake, which it is for every record of a burst after the
    // first: the arrival is noted, and only a thread that waits is woken. Both orders are total
    // (sequentially consistent), so a waiter either sees the arrival in its check or is seen
    // waiting here.
    arrived_.store(true);
    if (!dataThreadWaits_.load() || !dataThreadWaits_.exchange(false)) return;
    // Taken once, so that a waiter between its check and its sleep is asleep before the notify.
    { std::lock_guard guard(arrivalLock_); }
    arrival_.notify_one();
}

bool HqQueues::WaitForArrival(std::chrono::milliseconds timeout) {
    std::unique_lock guard(arrivalLock_);
    dataThreadWaits_.store(true);
    const bool arrived = arrival_.wait_for(guard, timeout, [this] { return arrived_.load(); });
    dataThreadWaits_.store(false);
    arrived_.store(false);
    return arrived;
}

void HqQueues::Clear() {
    {
        std::lock_guard guard(tickLock_);
        ticks_.Clear();
    }
    std::lock_guard guard(messageLock_);
    codes_.clear();
}

} // namespace quoteport
