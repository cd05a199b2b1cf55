#pragma once

// One finished combination on its way from a worker to the result page, and the queue it waits
// in. Every result carries the number of the run that dispatched it, so a run never counts the
// late results of a stopped one.

#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "editor/evaluation/run_modal.h"

struct OptimizeResult {
    std::string paramText; // values with "%d", joined by ","
    std::vector<ModalTradeInfo> trades;
    std::uint32_t run = 0;
    bool failed = false; // the run could not start: no trades to show
    std::string skippedDays; // the days (GBK text) whose tick files the run could not use
};

namespace Tunesmith {

class OptimizeResultQueue {
public:
    void Push(OptimizeResult result);
    // Moves the oldest result into `out`; false, `out` untouched, when the queue is empty.
    bool Pop(OptimizeResult& out);
    std::size_t Size() const;
    void Clear();

private:
    mutable std::mutex lock_;
    std::deque<OptimizeResult> results_;
};

} // namespace Tunesmith
