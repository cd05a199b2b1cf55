#include "optimiser/result_statistics.h"

#include <algorithm>

#include "foundation/text_helpers.h"
#include "foundation/time_helpers.h"

namespace Tunesmith {
namespace {

bool IsClose(std::int32_t type) {
    return type == 2 || type == 4;
}

// A ratio at or above 0 is raised to 0.01, a negative one lowered to -0.01, when nearer to 0.
double Clamped(double value) {
    return value >= 0 ? std::max(value, 0.01) : std::min(value, -0.01);
}

// Sums of zero come out as -0 when a sign is changed; the texts show them as 0.
std::string Money(double value) {
    return Fun_DoubleToString(2, value + 0.0);
}
std::string Percent(double value) {
    return Money(value * 100) + " %";
}
std::string Count(std::int64_t value) {
    return std::to_string(value);
}

// The running goods P/L after each close and what step by step follows from it: the highest
// after a win, the lowest after a loss, both starting at the first close's.
void FollowCloses(ResultDetails& d) {
    ResultFigures& f = d.figures;
    double before = 0;
    for (std::size_t i = 0; i < d.trades.size(); ++i) {
        if (!IsClose(d.trades[i].type)) continue;
        const double running = d.runningMoney[i];
        const double money = running - before;
        before = running;
        if (d.moneyCurve.empty()) f.highestCumulative = f.lowestCumulative = running;
        d.moneyCurve.emplace_back(running, d.trades[i].time);
        if (money > 0)
            f.highestCumulative = std::max(f.highestCumulative, running);
        else if (money < 0)
            f.lowestCumulative = std::min(f.lowestCumulative, running);
    }
}

void FollowDrawdown(ResultDetails& d, double capital) {
    std::vector<std::pair<double, double>> series; // (time, running goods P/L)
    series.reserve(d.moneyCurve.size());
    for (const auto& [money, time] : d.moneyCurve)
        series.emplace_back(time, money);
    const BacktestDrawdown drawdown = Backtest_MaxDrawdown(series);
    ResultFigures& f = d.figures;
    f.drawdownAmount = drawdown.money;
    f.drawdownStart = drawdown.startTime;
    f.drawdownEnd = drawdown.endTime;
    const double divisor = capital + drawdown.peak == 0 ? 1000000 : capital + drawdown.peak;
    f.drawdownRatio = std::max(drawdown.money / divisor, 0.01);
}

// The capital's share of the margin of the first record of the largest volume.
double LargestVolumeRatio(const ResultDetails& d, double capital, const BacktestCosts& costs) {
    if (capital <= 0) return 0.01;
    for (const ModalTradeInfo& trade : d.trades)
        if (trade.quantity == d.figures.largestVolume)
            return std::max(costs.margin(trade.code, trade.quantity, trade.price) / capital, 0.01);
    return 0.01;
}

void FillTexts(ResultDetails& d, const ResultContext& c) {
    const ResultFigures& f = d.figures;
    d.texts = {c.strategyName,
               c.code,
               c.periodText,
               Fun_TimeToString(c.startTime, kTimeDate),
               Fun_TimeToString(c.endTime, kTimeDate),
               Money(c.capital) + " RMB",
               Money(f.finalEquity) + " RMB",
               Money(f.goodsProfit) + " RMB",
               Money(f.fee) + " RMB",
               Count(f.tradingDays) + " 天",
               Count(f.trades) + " 次",
               Count(f.tradedVolume) + " 手",
               Money(f.turnover) + " RMB",
               Count(f.wins) + " 笔",
               Count(f.losses) + " 笔",
               Percent(f.winRate),
               Money(f.winAmount) + " RMB",
               Money(f.lossAmount) + " RMB",
               f.profitLossRatio,
               Money(f.netValue),
               Money(f.dailyAverage) + " /天",
               Money(f.tradeAverage) + " /笔",
               Percent(f.annualReturn),
               Percent(f.totalReturn),
               Money(f.score),
               Money(f.largestWin) + " RMB",
               Money(f.largestLoss) + " RMB",
               Percent(f.drawdownRatio),
               Fun_TimeToString(f.drawdownStart, kTimeDateTime),
               Fun_TimeToString(f.drawdownEnd, kTimeDateTime),
               Money(f.drawdownAmount) + " RMB",
               Count(f.largestVolume) + " 手",
               Percent(f.largestVolumeRatio),
               Money(c.capital + f.highestCumulative) + " RMB",
               Money(c.capital + f.lowestCumulative) + " RMB"};
}

} // namespace

ResultDetails Tunesmith_ComputeResult(const std::vector<ModalTradeInfo>& trades, const ResultContext& context,
                                      const BacktestCosts& costs) {
    BacktestRun run;
    run.strategyName = context.strategyName;
    run.code = context.code;
    run.startTime = context.startTime;
    run.endTime = context.endTime;
    run.capital = context.capital;
    BacktestResult matched = Backtest_Figures(trades, run, costs);
    const BacktestStatistics& s = matched.statistics;

    ResultDetails d;
    d.trades = std::move(matched.trades);
    d.runningPoints = std::move(matched.cumulativePoints);
    d.runningMoney = std::move(matched.cumulativeMoney);
    ResultFigures& f = d.figures;
    f.goodsProfit = s.commodityProfit;
    f.fee = s.fees;
    f.tradingDays = s.tradingDays;
    f.trades = s.tradeCount;
    f.tradedVolume = s.lots;
    f.turnover = s.turnover;
    f.wins = s.winningCount;
    f.losses = s.losingCount;
    f.winAmount = s.grossProfit;
    f.lossAmount = s.grossLoss;
    f.largestWin = s.largestWin;
    f.largestLoss = s.largestLoss;
    f.largestVolume = s.largestVolume;
    f.winRate = std::max(s.winRate, 0.01);
    // Without trades the floors of both averages meet: 0.01 / 0.01.
    f.profitLossRatio = s.profitLossRatio.empty() ? "1.00 : 1" : s.profitLossRatio;
    f.dailyAverage = s.averagePerDay;
    f.tradeAverage = s.averagePerTrade;
    FollowCloses(d);

    const double capital = context.capital;
    const double net = f.goodsProfit - f.fee;
    f.finalEquity = capital + net;
    FollowDrawdown(d, capital);
    f.largestVolumeRatio = LargestVolumeRatio(d, capital, costs);
    // The preview's returns divide by the capital; without one they stand at their floor.
    f.annualReturn = capital > 0 && !d.trades.empty() ? s.annualReturn : 0.01;
    f.totalReturn = capital > 0 ? Clamped(net / capital) : 0.01;
    f.netValue = capital > 0 ? Clamped(f.finalEquity / capital) : 0.01;
    f.score = f.netValue / f.drawdownRatio;
    FillTexts(d, context);
    return d;
}

std::array<std::string, kResultRowTexts>
Tunesmith_ResultRow(std::int32_t serial, const std::string& paramText, const ResultDetails& d) {
    const auto& t = d.texts;
    return {std::to_string(serial), paramText, t[24], t[6], t[19], t[22], t[23], t[15], t[18], t[27], t[8],
            t[28] + "-" + t[29]};
}

ResultSheet::ResultSheet(ResultContext context, BacktestCosts costs)
    : context_(std::move(context)), costs_(std::move(costs)) {}

void ResultSheet::AddResult(const std::vector<ModalTradeInfo>& trades, const std::string& paramText,
                            bool addRow) {
    ResultDetails details = Tunesmith_ComputeResult(trades, context_, costs_);
    std::lock_guard guard(lock_);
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
