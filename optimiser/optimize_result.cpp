/*
 * A first-in, first-out queue under one mutex, so threads can push and pop at the same time. Pop
 * returns at once when nothing waits, and a Size may be outdated once returned.
 */
#include "optimiser/optimize_result.h"

namespace Tunesmith {

void OptimizeResultQueue::Push(OptimizeResult result) {
    std::lock_guard guard(lock_);
    results_.push_back(std::move(result));
}

bool OptimizeResultQueue::Pop(OptimizeResult& out) {
    std::lock_guard guard(lock_);
    if (results_.empty()) return false;
    out = std::move(results_.front());
    results_.pop_front();
    return true;
}

std::size_t OptimizeResultQueue::Size() const {
    std::lock_guard guard(lock_);
    return results_.size();
}

void OptimizeResultQueue::Clear() {
    std::lock_guard guard(lock_);
    results_.clear();
}

} // namespace Tunesmith
