#pragma once

// Costs for benchmarks of the back-test figures: fees 2 a lot each way, margin a tenth of the
// price a lot, 10 money a price point.

#include "editor/backtest/backtest_stats.h"

inline BacktestCosts BenchFlatCosts() {
    BacktestCosts c;
    c.openFee = c.closeFee = [](const std::string&, std::int32_t lots, double) { return 2.0 * lots; };
    c.margin = [](const std::string&, std::int32_t lots, double price) { return 0.1 * price * lots; };
    c.pointsToMoney = [](const std::string&, double points) { return 10 * points; };
    return c;
}
