/*
 * Turns a result's trades into figures, display texts and a table row. Tunesmith_ComputeResult
 * runs the back-test statistics over the trades, and Tunesmith_ResultRow picks its columns from
 * the texts that come out. ResultSheet does both for each result it is given and keeps the rows
 * and latest details under a lock for readers on other threads.
 */
#include "optimiser/result_statistics.h"

#include <algorithm>

namespace Tunesmith {
ResultDetails Tunesmith_ComputeResult(const std::vector<ModalTradeInfo>& trades, const ResultContext& context,
                                      const BacktestCosts& costs) {
    BacktestRun run;
    run.strategyName = context.strategyName;
    run.code = context.code;
    run.cycleText = context.periodText;
    run.startTime = context.startTime;
    run.endTime = context.endTime;
    run.capital = context.capital;
    run.form = StatisticsForm::Desk;
    run.curveBeforeFees = true;
    BacktestResult r = Backtest_Figures(trades, run, costs);
    EvaluationTexts record;
    FormatEvaluationStats(record, r.statistics, run);
    const std::vector<std::string> row = Backtest_StatisticsRow(record, run);

    ResultDetails d;
    d.trades = std::move(r.trades);
    d.runningPoints = std::move(r.cumulativePoints);
    d.runningMoney = std::move(r.cumulativeMoney);
    d.moneyCurve = std::move(r.equity);
    d.statistics = r.statistics;
    d.score = Evaluation_Score(r.statistics, context.capital);
    // The copy has no bound of its own: the row must not hold more texts than d.texts has places.
    std::copy(row.begin(), row.end(), d.texts.begin());
    return d;
}

std::array<std::string, kResultRowTexts>
Tunesmith_ResultRow(std::int32_t serial, const std::string& paramText, const ResultDetails& d) {
    // The indexes follow the order of Backtest_StatisticsRow, so a change of that order must be
    // repeated here.
    const auto& t = d.texts;
    return {std::to_string(serial), paramText, t[24], t[6], t[19], t[22], t[23], t[15], t[18], t[27], t[8],
            t[28] + "-" + t[29]};
}

ResultSheet::ResultSheet(ResultContext context, BacktestCosts costs)
    : context_(std::move(context)), costs_(std::move(costs)) {}

void ResultSheet::AddResult(const std::vector<ModalTradeInfo>& trades, const std::string& paramText,
                            bool addRow) {
    // Computed before the lock is taken, so readers wait only for the storing; the context and
    // costs are const and need no lock.
    ResultDetails details = Tunesmith_ComputeResult(trades, context_, costs_);
    std::lock_guard guard(lock_);
    // Serials start at 1 and are used up only by results that get a row.
    if (addRow) rows_.push_back(Tunesmith_ResultRow(++serial_, paramText, details));
    current_ = std::move(details);
}

std::vector<std::array<std::string, kResultRowTexts>> ResultSheet::Rows() const {
    std::lock_guard guard(lock_);
    return rows_;
}

ResultDetails ResultSheet::Current() const {
    std::lock_guard guard(lock_);
    return current_;
}

} // namespace Tunesmith
