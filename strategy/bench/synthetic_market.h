#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "records/bar_record.h"

// The benchmarks' minute market: it swings around 3000, so a 5/20 crossover crosses every few
// dozen bars.
inline double SyntheticMarket_Close(std::int64_t i) {
    return 3000 + 40 * std::sin(static_cast<double>(i) * 0.11) + 7 * std::sin(static_cast<double>(i) * 0.7);
}

// Bar i of `code`, one minute after bar i - 1, opening at the previous close.
inline BarRecord SyntheticMarket_Bar(const char* code, std::int64_t i) {
    BarRecord bar{};
    BarRecord_SetCode(bar, code);
    bar.time = 1483200000 + 60.0 * static_cast<double>(i);
    // Worked out in locals: the packed record's fields must not bind to std::max's references.
    const double open = SyntheticMarket_Close(i - 1), close = SyntheticMarket_Close(i);
    bar.open = open;
    bar.close = close;
    bar.high = std::max(open, close) + 1;
    bar.low = std::min(open, close) - 1;
    bar.volume = static_cast<double>(i);
    return bar;
}
