#pragma once

// Minute bars of a smooth made-up market for benchmarks: two sine waves around 3000 from
// 2017-01-01 00:00 (UTC+8), with open interest, bid and ask.

#include <cmath>
#include <cstddef>
#include <string_view>
#include <vector>

#include "records/bar_record.h"

inline std::vector<BarRecord> SyntheticMinuteBars(std::size_t count, std::string_view code = {}) {
    std::vector<BarRecord> market(count);
    for (std::size_t i = 0; i < market.size(); ++i) {
        const double close = 3000 + 40 * std::sin(static_cast<double>(i) * 0.013) + 7 * std::sin(i * 0.41);
        BarRecord& bar = market[i];
        if (!code.empty()) BarRecord_SetCode(bar, code);
        bar.time = 1483200000 + 60.0 * static_cast<double>(i);
        bar.open = close - 1;
        bar.close = close;
        bar.high = close + 2;
        bar.low = close - 3;
        bar.openInterest = 100000 + static_cast<double>(i % 5000);
        bar.bidPrice = close - 1;
        bar.askPrice = close + 1;
    }
    return market;
}
