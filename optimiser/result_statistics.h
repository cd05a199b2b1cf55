#pragma once

// The figures of one optimisation result, the back-test's statistics over the running goods P/L
// (before fees) after each close: the 35 statistics texts, the composite score and the result
// row of twelve texts. Ratios that divide by the capital answer their floor when the capital is
// 0, so no figure is ever inf or NaN. Texts are GBK.

#include <array>
#include <cstdint>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "editor/backtest/backtest_stats.h"

namespace Tunesmith {

// What the main window knows of the run.
struct ResultContext {
    std::string strategyName;
    std::string code;
    std::string periodText;
    std::int32_t capital = 0;
    std::int64_t startTime = 0; // the date pickers, seconds since 1970
    std::int64_t endTime = 0;
};

inline constexpr std::size_t kStatisticTexts = kBacktestStatisticRows;
inline constexpr std::size_t kResultRowTexts = 12;

// Everything one result leaves for display.
struct ResultDetails {
    std::vector<ModalTradeInfo> trades;                // fees filled
    std::vector<double> runningPoints;                 // per trade record
    std::vector<double> runningMoney;                  // per trade record
    std::vector<std::pair<double, double>> moneyCurve; // (running goods P/L, close time) per close
    EvaluationStatistics statistics;
    double score = 0;
    std::array<std::string, kStatisticTexts> texts;
};

ResultDetails Tunesmith_ComputeResult(const std::vector<ModalTradeInfo>& trades, const ResultContext& context,
                                      const BacktestCosts& costs);

// The row of a result: serial, parameter text, 综合评分, 最终净值, 净值, 年收益率, 总收益率,
// 胜率, 盈亏比, 最大连续回撤, 手续费 and "start-end" of the drawdown.
std::array<std::string, kResultRowTexts>
Tunesmith_ResultRow(std::int32_t serial, const std::string& paramText, const ResultDetails& details);

// The result rows of a run and the details of the result processed last. The collector adds
// rows while the window thread may read them, so every access takes the lock.
class ResultSheet {
public:
    ResultSheet(ResultContext context, BacktestCosts costs);
    // Computes the result and makes it the current details; with `addRow` it also numbers it
    // and appends its row.
    void AddResult(const std::vector<ModalTradeInfo>& trades, const std::string& paramText, bool addRow);
    std::vector<std::array<std::string, kResultRowTexts>> Rows() const;
    ResultDetails Current() const;

private:
    const ResultContext context_;
    const BacktestCosts costs_;
    mutable std::mutex lock_;
    std::int32_t serial_ = 0;
    std::vector<std::array<std::string, kResultRowTexts>> rows_;
    ResultDetails current_;
};

} // namespace Tunesmith
