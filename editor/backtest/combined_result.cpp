/*
 * Merges the results of several strategies into one: a curve of summed closes, added-up totals, a
 * drawdown and the display texts. The full path runs from the merged curve through the totals and
 * the drawdown to the texts, and each stage reads what the earlier ones left in the
 * CombinedResult. Callers can also take the stages singly, for instance to get the totals and the
 * score bound first and spend time on a curve only where it matters. The inputs are reached
 * through pointers, so the strategies' results must outlive the calls.
 */
#include "editor/backtest/combined_result.h"

#include <algorithm>
#include <cmath>

#include "foundation/time_helpers.h"

namespace {

std::string Money(double value, const char* unit = " RMB") {
    return Evaluation_Number(2, value, unit);
}
std::string Count(double value, const char* unit) {
    return Evaluation_Number(0, value, unit);
}
// Guards divisors: only an exact 0 becomes 1, other values pass unchanged. With no wins and no
// losses the win rate is thus 0 / 1 = 0.
double AtLeastOne(double value) {
    return value == 0 ? 1 : value;
}

// 净值: the final equity over the capital.
double NetValue(const CombinedResult& c) {
    const double capital = static_cast<double>(c.capital);
    // A capital of zero or less makes the product 0 instead of dividing by it.
    return Evaluation_SignedFloor(c.totals.finalEquity * (capital > 0 ? 1 / capital : 0));
}

} // namespace

// Stores addresses, not copies: `result` must stay where it is for as long as the member is used.
CombinationMember Evaluation_MemberOf(const BacktestResult& result) {
    return {&result.statistics, &result.tradeResults, &result.tradeDays};
}

std::vector<EvaluationCurvePoint> Evaluation_MergeCurves(const std::vector<CombinationMember>& members) {
    std::vector<EvaluationCurvePoint> all;
    std::size_t count = 0;
    for (const CombinationMember& m : members)
        count += m.tradeResults->size();
    all.reserve(count);
    for (const CombinationMember& m : members)
        all.insert(all.end(), m.tradeResults->begin(), m.tradeResults->end());
    // Stable, so closes of equal time stay in member order, the order Evaluation_SumCloses
    // expects.
    std::stable_sort(all.begin(), all.end(),
                     [](const auto& a, const auto& b) { return a.second < b.second; });
    return Evaluation_SumCloses(all);
}

std::vector<EvaluationCurvePoint> Evaluation_SumCloses(const std::vector<EvaluationCurvePoint>& all) {
    std::vector<EvaluationCurvePoint> curve;
    curve.reserve(all.size());
    // The sum runs on from point to point. Closes (100, t 10), (-30, t 10), (50, t 20) give the
    // points (70, t 10) and (120, t 20).
    CloseSummer summer([&](double sum, double time) { curve.emplace_back(sum, time); });
    for (const auto& [net, time] : all)
        summer.Add(net, time);
    // A point is handed on only when a later close arrives, so the last one needs this call. With
    // no closes it adds nothing.
    summer.Finish();
    return curve;
}

std::int32_t Evaluation_CountTradingDays(const std::vector<CombinationMember>& members) {
    // The members' ascending lists merged in place, each date counted once: no list is copied.
    std::vector<std::size_t> at(members.size(), 0);
    std::int32_t days = 0;
    for (;;) {
        bool any = false;
        std::int64_t next = 0;
        // Finds the earliest date not yet counted; `any` lets the first candidate in whatever its
        // value. Lists {1, 3} and {1, 2} give 1, 2, 3: three days.
        for (std::size_t m = 0; m < members.size(); ++m) {
            const std::vector<std::int64_t>& list = *members[m].tradeDays;
            if (at[m] < list.size() && (!any || list[at[m]] < next)) {
                next = list[at[m]];
                any = true;
            }
        }
        if (!any) return days;
        ++days;
        // Each list standing at this date moves past it, which is what counts a shared date once.
        // It relies on ascending lists: a date out of order could be counted twice.
        for (std::size_t m = 0; m < members.size(); ++m) {
            const std::vector<std::int64_t>& list = *members[m].tradeDays;
            while (at[m] < list.size() && list[at[m]] == next)
                ++at[m];
        }
    }
}

EvaluationStatistics Evaluation_SumStatistics(const std::vector<CombinationMember>& members) {
    EvaluationStatistics sum;
    for (const CombinationMember& member : members) {
        const EvaluationStatistics& s = *member.statistics;
        sum.finalEquity += s.finalEquity;
        sum.goodsPL += s.goodsPL;
        sum.fee += s.fee;
        sum.trades += s.trades;
        sum.lots += s.lots;
        sum.turnover += s.turnover;
        sum.wins += s.wins;
        sum.losses += s.losses;
        sum.profit += s.profit;
        sum.loss += s.loss;
        // The members' extremes may fall at different moments, so these sums bound the group's
        // equity and are not read from the merged curve.
        sum.maxEquity += s.maxEquity;
        sum.minEquity += s.minEquity;
        sum.maxWin = std::max(sum.maxWin, s.maxWin);
        sum.maxLoss = std::min(sum.maxLoss, s.maxLoss);
        // The largest of any one strategy, not a total: 3 and 5 lots give 5.
        sum.maxLots = std::max(sum.maxLots, s.maxLots);
        sum.maxPositionRatio = std::max(sum.maxPositionRatio, s.maxPositionRatio);
        sum.maxPositionRatioReal = std::max(sum.maxPositionRatioReal, s.maxPositionRatioReal);
    }
    return sum;
}

CombinedResult Evaluation_CombineResults(const std::vector<CombinationMember>& members,
                                         std::int32_t strategies, const BacktestRun& run,
                                         const std::string& name) {
    return Evaluation_CombineResults(members, Evaluation_MergeCurves(members), strategies, run, name);
}

CombinedResult Evaluation_CombineResults(const std::vector<CombinationMember>& members,
                                         std::vector<EvaluationCurvePoint> curve, std::int32_t strategies,
                                         const BacktestRun& run, const std::string& name) {
    // Figures first: the texts read the totals, the capital and the drawdown.
    CombinedResult c = Evaluation_CombineFigures(members, std::move(curve), strategies, run);
    Evaluation_CombinedTexts(members, run, name, c);
    return c;
}

CombinedResult Evaluation_CombineFigures(const std::vector<CombinationMember>& members,
                                         std::vector<EvaluationCurvePoint> curve, std::int32_t strategies,
                                         const BacktestRun& run) {
    CombinedResult c = Evaluation_CombineTotals(members, strategies, run);
    c.curve = std::move(curve);
    // Has to use c.curve, since the parameter was moved from just above.
    c.drawdown = CalcMaxDrawdown(c.curve, run.capital, strategies);
    return c;
}

CombinedResult Evaluation_CombineTotals(const std::vector<CombinationMember>& members, std::int32_t strategies,
                                        const BacktestRun& run) {
    CombinedResult c;
    c.totals = Evaluation_SumStatistics(members);
    // Widened before multiplying, so 1,000,000 x 3,000 = 3,000,000,000 does not pass through 32
    // bits.
    c.capital = static_cast<std::int64_t>(run.capital) * strategies;
    // A strategy without trades still holds its capital at the end.
    const auto idle = static_cast<double>(strategies) - static_cast<double>(members.size());
    // With 20 strategies, 18 members and a capital of 1,000,000 this adds 2,000,000. The
    // difference is taken in double, so more members than strategies gives a negative number and
    // no wrapped unsigned one.
    if (idle > 0) c.totals.finalEquity += idle * run.capital;
    return c;
}

// Completes a result of Evaluation_CombineTotals from a tracker already fed with the points;
// c.curve stays empty.
void Evaluation_CombinedDrawdown(const DrawdownTracker& curve, std::int32_t strategies, const BacktestRun& run,
                                 CombinedResult& c) {
    c.drawdown = curve.Result(run.capital, strategies);
}

// Needs only the totals and the capital, so it can run before there is a curve. It is formatted
// like the score text, which keeps the two comparable.
std::string Evaluation_CombinedScoreBoundText(const CombinedResult& c) {
    // The drawdown ratio is never below its floor; a loss scores below 0 whatever the ratio.
    const double netValue = NetValue(c);
    return Money(netValue > 0 ? netValue / Evaluation_Floor(0) : 0, "");
}

std::string Evaluation_CombinedScoreText(const CombinedResult& c) {
    // Valid once the drawdown is filled in; before that the ratio is not the group's.
    return Money(NetValue(c) / c.drawdown.ratio, "");
}

void Evaluation_CombinedTexts(const std::vector<CombinationMember>& members, const BacktestRun& run,
                              const std::string& name, CombinedResult& c) {
    c.tradingDays = Evaluation_CountTradingDays(members);
    const EvaluationStatistics& s = c.totals;
    const double capital = static_cast<double>(c.capital);
    // With goodsPL 120,000, fee 20,000, capital 1,000,000 and 2 years, net is 100,000, the yearly
    // return 0.05 and the whole return 0.1.
    const double net = s.goodsPL - s.fee;
    const double overCapital = capital > 0 ? 1 / capital : 0;
    const double netValue = NetValue(c);
    const double winRate = s.wins / AtLeastOne(s.wins + s.losses);
    const double years = Evaluation_Years(run.startTime, run.endTime);
    // The values are known by position alone, so the two empty ones hold their places and an
    // insertion would shift all that follow. The summed extremes get the capital added here, while
    // finalEquity is shown as it stands.
    c.texts = {name,
               "",
               "",
               Fun_TimeToString(run.startTime, kTimeDate),
               Fun_TimeToString(run.endTime, kTimeDate),
               Money(capital),
               Money(s.finalEquity),
               Money(s.goodsPL),
               Money(s.fee),
               Count(c.tradingDays, " 天"),
               Count(s.trades, " 次"),
               Count(s.lots, " 手"),
               Money(s.turnover),
               Count(s.wins, " 笔"),
               Count(s.losses, " 笔"),
               Evaluation_FloorPercent(winRate),
               Money(s.profit),
               Money(s.loss),
               FormatProfitLossRatio(s.profit, s.wins, s.loss, s.losses),
               Money(netValue, ""),
               Money(net / AtLeastOne(c.tradingDays), " /天"),
               Money(net / AtLeastOne(s.trades), " /笔"),
               Evaluation_Percent(net / years * overCapital),
               Evaluation_Percent(net * overCapital),
               Evaluation_CombinedScoreText(c),
               Money(s.maxWin),
               Money(s.maxLoss),
               Evaluation_FloorPercent(c.drawdown.realRatio),
               Fun_TimeToString(c.drawdown.startTime, kTimeDateTime),
               Fun_TimeToString(c.drawdown.endTime, kTimeDateTime),
               Money(c.drawdown.money),
               Count(s.maxLots, " 手"),
               Evaluation_FloorPercent(s.maxPositionRatioReal),
               Money(s.maxEquity + capital),
               Money(s.minEquity + capital)};
}
