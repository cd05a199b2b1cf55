#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "evaluation/combination/group_result.h"
#include "foundation/time_helpers.h"

// Desk runs made by hand: strategies with a few closes each, their statistics as the desk's
// matching would leave them.
namespace group_fixture {

inline constexpr std::int32_t kCapital = 1000000;

// A strategy that traded: one close of `net` per entry at `times` (seconds), fees 0.
inline BacktestResult Traded(const std::vector<double>& nets, const std::vector<double>& times) {
    BacktestResult result;
    result.trades.resize(2 * nets.size());
    EvaluationStatistics& s = result.statistics;
    double sum = 0;
    for (std::size_t i = 0; i < nets.size(); ++i) {
        result.tradeResults.emplace_back(nets[i], times[i]);
        sum += nets[i];
        result.equity.emplace_back(sum, times[i]);
        (nets[i] > 0 ? s.wins : s.losses) += 1;
        (nets[i] > 0 ? s.profit : s.loss) += nets[i];
        s.maxWin = std::max(s.maxWin, nets[i]);
        s.maxLoss = std::min(s.maxLoss, nets[i]);
        const std::int64_t day = Fun_ParseDateCompact(Fun_TimeToString(static_cast<std::int64_t>(times[i]), kTimeCompactDate));
        if (result.tradeDays.empty() || result.tradeDays.back() != day) result.tradeDays.push_back(day);
    }
    s.goodsPL = sum;
    s.finalEquity = kCapital + sum;
    s.trades = static_cast<std::int32_t>(nets.size());
    s.lots = s.trades;
    s.maxLots = 1;
    return result;
}

inline StrategyRow Row(int number) {
    StrategyRow row;
    row[0] = std::to_string(number);
    row[3] = "S" + std::to_string(number);
    return row;
}

// `results` by row; rows named S1, S2, ...; the run from 2024-01-02 to 2024-12-31.
inline CombinationInput Input(std::vector<BacktestResult> results) {
    CombinationInput input;
    for (std::size_t i = 0; i < results.size(); ++i)
        input.rows.push_back(Row(static_cast<int>(i) + 1));
    input.results = std::move(results);
    input.capital = kCapital;
    input.startTime = Fun_ParseDateCompact("20240102");
    input.endTime = Fun_ParseDateCompact("20241231");
    return input;
}

// A strategy of its own shape: `closes` closes a day apart from 2024-01-02 10:00, the results
// drawn from the seed.
inline BacktestResult Drawn(unsigned seed, int closes) {
    std::vector<double> nets, times;
    const double start = static_cast<double>(Fun_ParseDateCompact("20240102")) + 36000;
    for (int i = 0; i < closes; ++i) {
        seed = seed * 1103515245u + 12345u;
        nets.push_back(static_cast<double>(static_cast<int>((seed >> 8) % 2001) - 950));
        times.push_back(start + 86400.0 * i + (seed % 7) * 60);
    }
    return Traded(nets, times);
}

} // namespace group_fixture
