#pragma once

// The workers of an optimisation, addressed by index: each back-tests one combination at a time
// and reports it, once, through the completion callback on a thread of its own. The callback
// comes once the worker is idle again, so a Start asked for on its word is taken (never call
// Start from within the callback itself: the worker's thread is still in it).

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "optimiser/optimize_result.h"
#include "trading/orders/auto_trade_model.h"

namespace optimiser {

// The back-test every combination of a run shares.
struct RunDates {
    std::string start; // YYYYMMDD
    std::string end;
    std::int32_t capital = 0;
    bool kline = true;
};

class WorkerPool {
public:
    using Done = std::function<void(std::int32_t worker, OptimizeResult result)>;
    virtual ~WorkerPool() = default;
    // Makes `count` workers for the settings: 0 or more, or the first failure's load result
    // (-1 missing strategy or runner, -2 another engine version), then with no worker kept.
    virtual int Create(const trading::AutoTradeModel& settings, std::int32_t count, Done done) = 0;
    virtual bool IsBusy(std::int32_t worker) const = 0;
    // Starts the worker on the values; false when it did not start (no callback follows).
    virtual bool Start(std::int32_t worker, const std::vector<std::int32_t>& values,
                       const RunDates& dates) = 0;
    // Asks every run to end and waits for the callbacks of the runs that were going on.
    virtual void StopAll() = 0;
    // Stops and destroys every worker.
    virtual void Release() = 0;
};

// The evaluation runners of this process, one per worker.
std::unique_ptr<WorkerPool> Optimise_RunnerPool();

} // namespace optimiser
