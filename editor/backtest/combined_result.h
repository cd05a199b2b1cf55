#pragma once

// The combined result (组合结果) of a group of evaluated strategies: their closes merged into one
// curve, their statistics aggregated, the drawdown of the merged curve and the 35 values of the
// statistics table. The desk builds it over all its strategies, the combination analysis over
// every group of k of them.

#include <cmath>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "editor/backtest/backtest_stats.h"

// One strategy of the group: what its result left.
struct CombinationMember {
    const EvaluationStatistics* statistics = nullptr;
    const std::vector<EvaluationCurvePoint>* tradeResults = nullptr; // (money - fees, time) per close
    const std::vector<std::int64_t>* tradeDays = nullptr;            // ascending, distinct
};
CombinationMember Evaluation_MemberOf(const BacktestResult& result);

// Every member's close results sorted by time and summed on: closes less than 0.00001 s apart
// make one point, at the time of the first of them.
std::vector<EvaluationCurvePoint> Evaluation_MergeCurves(const std::vector<CombinationMember>& members);
// The summing of Evaluation_MergeCurves over closes already in its order (by time; of equal
// times, in member order).
std::vector<EvaluationCurvePoint> Evaluation_SumCloses(const std::vector<EvaluationCurvePoint>& ordered);
// The same a close at a time: each finished point (sum, time) goes to `point`, so a caller that
// needs only the drawdown stores no curve.
template <class Point> class CloseSummer {
public:
    explicit CloseSummer(Point point) : point_(std::move(point)) {}
    void Add(double net, double time) {
        if (open_ && std::fabs(time - time_) < 0.00001) {
            sum_ += net;
            return;
        }
        Finish();
        sum_ += net;
        time_ = time;
        open_ = true;
    }
    // Hands on the last point.
    void Finish() {
        if (open_) point_(sum_, time_);
        open_ = false;
    }

private:
    Point point_;
    bool open_ = false;
    double sum_ = 0, time_ = 0; // time_: of the point's first close
};
// Distinct dates over every member's trades.
std::int32_t Evaluation_CountTradingDays(const std::vector<CombinationMember>& members);
// The sixteen aggregates in the record's fields: sums of finalEquity, goodsPL, fee, trades,
// lots, turnover, wins, losses, profit, loss, maxEquity and minEquity; the largest maxWin,
// maxLots and maxPositionRatio; the smallest maxLoss.
EvaluationStatistics Evaluation_SumStatistics(const std::vector<CombinationMember>& members);

struct CombinedResult {
    std::vector<EvaluationCurvePoint> curve; // (summed net result, time)
    EvaluationStatistics totals;             // the aggregates
    std::int32_t tradingDays = 0;
    std::int64_t capital = 0; // capital x the group's strategies
    EvaluationDrawdown drawdown;
    std::vector<std::string> texts; // the statistics table's 35 values
};

// The group's result. `strategies` is the number of strategies whose capital the group holds:
// every member that ran, traded or not (a member without trades adds only its capital).
// `run` gives the capital of one strategy and the dates.
CombinedResult Evaluation_CombineResults(const std::vector<CombinationMember>& members,
                                         std::int32_t strategies, const BacktestRun& run,
                                         const std::string& name = "组合结果");
// The same over the members' curve made already (Evaluation_MergeCurves of the members).
CombinedResult Evaluation_CombineResults(const std::vector<CombinationMember>& members,
                                         std::vector<EvaluationCurvePoint> curve, std::int32_t strategies,
                                         const BacktestRun& run, const std::string& name);

// The two halves of the one above, for a caller that keeps only some groups: the figures (curve,
// aggregates, capital, drawdown), then the trading days and the texts.
CombinedResult Evaluation_CombineFigures(const std::vector<CombinationMember>& members,
                                         std::vector<EvaluationCurvePoint> curve, std::int32_t strategies,
                                         const BacktestRun& run);
// The figures in steps, for a caller that stores no curve: the aggregates and the capital, then
// the drawdown of the curve summed point by point into `curve`.
CombinedResult Evaluation_CombineTotals(const std::vector<CombinationMember>& members, std::int32_t strategies,
                                        const BacktestRun& run);
void Evaluation_CombinedDrawdown(const DrawdownTracker& curve, std::int32_t strategies, const BacktestRun& run,
                                 CombinedResult& result);
// The highest 综合评分 text the totals allow whatever the drawdown: a group whose bound cannot
// enter the kept rows needs no curve.
std::string Evaluation_CombinedScoreBoundText(const CombinedResult& totals);
void Evaluation_CombinedTexts(const std::vector<CombinationMember>& members, const BacktestRun& run,
                              const std::string& name, CombinedResult& result);
// 综合评分 of the figures as the texts give it.
std::string Evaluation_CombinedScoreText(const CombinedResult& result);
