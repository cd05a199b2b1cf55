#include "editor/backtest/backtest_stats.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <deque>
#include <unordered_set>

#include "foundation/text_helpers.h"
#include "foundation/time_helpers.h"
#include "refdata/instrument_info.h"
#include "trading/orders/instrument_source.h"

namespace {

enum Direction : std::int32_t { kOpenShort = 1, kCloseShort = 2, kOpenLong = 3, kCloseLong = 4 };

bool IsOpen(std::int32_t type) {
    return type == kOpenShort || type == kOpenLong;
}
bool IsClose(std::int32_t type) {
    return type == kCloseShort || type == kCloseLong;
}

// A value at or above 0 is raised to 0.01, a negative one lowered to -0.01, when nearer to 0.
double Clamped(double value) {
    if (value >= 0) return std::max(value, 0.01);
    return std::min(value, -0.01);
}
double AtLeastHundredth(double value) {
    return std::max(value, 0.01);
}

// Sums of zero come out as -0 when a sign is changed; the texts show them as 0.
std::string Number(int decimals, double value) {
    return Fun_DoubleToString(decimals, value + 0.0);
}
std::string Money(double value) {
    return Number(2, value);
}
std::string Percent(double value) {
    return Number(2, value * 100) + " %";
}
std::string Integer(double value) {
    return Number(0, value);
}

struct OpenLot {
    double price;
    std::int32_t volume;
    double fee;
};

// The opens not yet closed, one queue per side, so that a close walks only its own side.
struct OpenBook {
    std::deque<OpenLot> longs, shorts;
    std::deque<OpenLot>& Side(std::int32_t openType) { return openType == kOpenLong ? longs : shorts; }
};

// Price points of a close against the opens of its side, first in first out; the fees of the
// opens it used up go into `matchedFees`. A close with nothing to match earns nothing.
double MatchClose(OpenBook& book, const ModalTradeInfo& close, double& matchedFees) {
    std::deque<OpenLot>& opens = book.Side(close.type == kCloseLong ? kOpenLong : kOpenShort);
    std::int32_t left = close.quantity;
    double points = 0;
    while (!opens.empty() && left > 0) {
        OpenLot& open = opens.front();
        if (left < open.volume) {
            points += (close.price - open.price) * left;
            open.volume -= left;
            break;
        }
        points += (close.price - open.price) * open.volume;
        left -= open.volume;
        matchedFees += open.fee;
        opens.pop_front();
    }
    return close.type == kCloseShort ? -points : points;
}

std::string DateOf(double time) {
    return Fun_TimeToString(static_cast<std::int64_t>(time), kTimeDate);
}

std::string ProfitLossRatio(const BacktestStatistics& s) {
    const double profit = AtLeastHundredth(s.grossProfit);
    const double loss = AtLeastHundredth(std::fabs(s.grossLoss));
    const double wins = std::max(s.winningCount, 1);
    const double losses = std::max(s.losingCount, 1);
    return Number(2, AtLeastHundredth((profit / wins) / (loss / losses))) + " : 1";
}

} // namespace

BacktestCosts Backtest_InstrumentCosts() {
    BacktestCosts costs;
    costs.openFee = &CFuturesInstrumentInfo::CalOpenFee;
    costs.closeFee = &CFuturesInstrumentInfo::CalCloseFee;
    costs.margin = &CFuturesInstrumentInfo::CalMargin;
    costs.pointsToMoney = [](const std::string& code, double points) {
        InstrumentRecord record;
        if (!CFuturesInstrumentInfo::GetInstrumentInfo(code, record)) return 0.0;
        return points * Trade_PointValue(record);
    };
    return costs;
}

std::string Backtest_CycleText(std::int32_t count, std::int32_t cycleSeconds) {
    const char* unit = cycleSeconds == 1       ? "秒"
                       : cycleSeconds == 3600  ? "小时"
                       : cycleSeconds == 86400 ? "日"
                                               : "分钟";
    return std::to_string(count) + unit;
}

const std::array<const char*, kBacktestStatisticRows>& Backtest_StatisticNames() {
    static const std::array<const char*, kBacktestStatisticRows> names{
        " 策略名称",     " 测试合约",     " 测试周期",     " 开始时间",     " 结束时间",     " 初始资金",
        " 最终净值",     " 商品盈亏",     " 手续费",       " 交易天数",     " 交易次数",     " 交易手数",
        " 总成交额",     " 盈利笔数",     " 亏损笔数",     " 胜率",         " 盈利金额",     " 亏损金额",
        " 盈亏比",       " 净值",         " 均天盈亏",     " 均笔盈亏",     " 年收益率",     " 总收益率",
        " 综合评分",     " 最大单笔盈利", " 最大单笔亏损", " 最大连续回撤", " 最大回撤时起", " 最大回撤时止",
        " 最大回撤资金", " 最大持仓手数", " 最大持仓比例", " 期间最大权益", " 期间最小权益"};
    return names;
}

BacktestDrawdown Backtest_MaxDrawdown(const std::vector<std::pair<double, double>>& equity) {
    BacktestDrawdown best;
    if (equity.empty()) return best;
    double peak = equity[0].second, peakTime = equity[0].first;
    double trough = 0, troughTime = 0;
    bool open = false;
    const auto candidate = [&] {
        if (peak - trough > best.money)
            best = {peak - trough, peak, static_cast<std::int64_t>(peakTime),
                    static_cast<std::int64_t>(troughTime)};
    };
    for (std::size_t i = 1; i < equity.size(); ++i) {
        const auto [time, e] = equity[i];
        if (e > peak) {
            if (open) candidate();
            peak = e;
            peakTime = time;
            open = false;
        } else if (!open && e < peak) {
            open = true;
            trough = e;
            troughTime = time;
        } else if (open && e < trough) {
            trough = e;
            troughTime = time;
        }
    }
    if (open) candidate();
    return best;
}

BacktestResult Backtest_Figures(const std::vector<ModalTradeInfo>& trades, const BacktestRun& run,
                                const BacktestCosts& costs) {
    BacktestResult r;
    BacktestStatistics& s = r.statistics;
    const double capital = run.capital;
    OpenBook opens;
    std::vector<std::size_t> closes; // indices into r.trades
    std::unordered_set<std::string> days;
    double openFees = 0, closeFees = 0;

    r.trades.reserve(trades.size());
    for (ModalTradeInfo trade : trades) {
        if (IsOpen(trade.type)) {
            trade.reserved = costs.openFee(trade.code, trade.quantity, trade.price);
            openFees += trade.reserved;
            opens.Side(trade.type).push_back({trade.price, trade.quantity, trade.reserved});
            s.lots += trade.quantity;
            ++s.tradeCount;
        } else if (IsClose(trade.type)) {
            trade.reserved = costs.closeFee(trade.code, trade.quantity, trade.price);
            closeFees += trade.reserved;
            closes.push_back(r.trades.size());
        }
        if (trade.quantity > s.largestVolume) {
            s.largestVolume = trade.quantity;
            s.largestMarginRatio =
                AtLeastHundredth(costs.margin(trade.code, trade.quantity, trade.price) / capital);
        }
        s.turnover += trade.quantity * trade.price;
        days.insert(DateOf(trade.time));
        r.trades.push_back(std::move(trade));
    }
    s.fees = openFees + closeFees;
    s.tradingDays = static_cast<std::int32_t>(days.size());
    if (r.trades.empty()) return r;

    double points = 0, money = 0, equity = 0, winRun = 0, runBase = 0, largestRun = 0;
    std::vector<std::pair<double, double>> atClose; // cumulative (points, money) per close
    for (std::size_t i = 0; i < closes.size(); ++i) {
        const ModalTradeInfo& close = r.trades[closes[i]];
        double matchedFees = 0;
        const double tradePoints = MatchClose(opens, close, matchedFees);
        const double tradeMoney = costs.pointsToMoney(close.code, tradePoints);
        points += tradePoints;
        money += tradeMoney;
        equity += tradeMoney - (close.reserved + matchedFees);
        r.equity.emplace_back(close.time, equity);
        atClose.emplace_back(points, money);
        // Every close moves the equity, a break-even one or one that only pays fees too.
        s.highestEquity = i == 0 ? equity : std::max(s.highestEquity, equity);
        s.lowestEquity = i == 0 ? equity : std::min(s.lowestEquity, equity);
        if (tradeMoney > 0) {
            ++s.winningCount;
            s.grossProfit += tradeMoney;
            s.largestWin = std::max(s.largestWin, tradeMoney);
            if (winRun == 0) runBase = equity - tradeMoney;
            winRun += tradeMoney;
            if (winRun > largestRun) {
                largestRun = winRun;
                s.largestWinRunRatio = winRun / (capital + runBase);
            }
        } else if (tradeMoney < 0) {
            ++s.losingCount;
            s.grossLoss += tradeMoney;
            s.largestLoss = std::min(s.largestLoss, tradeMoney);
            winRun = 0;
        }
    }
    s.commodityProfit = money;

    std::size_t closesSeen = 0;
    for (const ModalTradeInfo& trade : r.trades) {
        if (IsClose(trade.type)) ++closesSeen;
        const auto [p, m] = closesSeen == 0 ? std::pair<double, double>{} : atClose[closesSeen - 1];
        r.cumulativePoints.push_back(p);
        r.cumulativeMoney.push_back(m);
    }

    const BacktestDrawdown drawdown = Backtest_MaxDrawdown(r.equity);
    s.maxDrawdownMoney = drawdown.money;
    s.drawdownStart = drawdown.startTime;
    s.drawdownEnd = drawdown.endTime;
    const double divisor = capital + drawdown.peak == 0 ? 1000000 : capital + drawdown.peak;
    s.maxDrawdownRatio = AtLeastHundredth(drawdown.money / divisor);

    const double net = s.commodityProfit - s.fees;
    s.finalEquity = capital + net;
    if (s.winningCount + s.losingCount > 0)
        s.winRate = static_cast<double>(s.winningCount) / (s.winningCount + s.losingCount);
    s.winRate = AtLeastHundredth(s.winRate);
    s.profitLossRatio = ProfitLossRatio(s);
    if (s.tradingDays > 0) s.averagePerDay = net / s.tradingDays;
    if (s.tradeCount > 0) s.averagePerTrade = net / s.tradeCount;
    std::int64_t wholeDays = (run.endTime - run.startTime) / 86400;
    if (wholeDays == 0) wholeDays = 1;
    s.annualReturn = Clamped(net / (capital * (static_cast<double>(wholeDays) / 365)));
    s.totalReturn = Clamped(net / capital);
    s.largestWinRunRatio = AtLeastHundredth(s.largestWinRunRatio);
    return r;
}

BacktestResult Backtest_Compute(const std::vector<ModalTradeInfo>& trades, const BacktestRun& run,
                                const BacktestCosts& costs) {
    BacktestResult r = Backtest_Figures(trades, run, costs);
    if (r.trades.empty()) return r;
    const BacktestStatistics& s = r.statistics;
    const double capital = run.capital;
    const double netValue = Clamped(s.finalEquity / capital);

    auto& t = r.record.texts;
    t[0] = run.strategyName;
    t[1] = run.code;
    t[2] = Backtest_CycleText(run.cycleCount, run.cycleSeconds);
    t[3] = Fun_TimeToString(run.startTime, kTimeCompactDate) + " 至" +
           Fun_TimeToString(run.endTime, kTimeCompactDate);
    t[4] = Percent(Clamped(s.highestEquity / capital));
    t[5] = run.kindText;
    t[6] = run.evaluationTime;
    t[7] = Integer(capital);
    t[8] = Money(s.finalEquity) + " RMB";
    t[9] = Money(s.commodityProfit) + " RMB";
    t[10] = Money(s.fees) + " RMB";
    t[11] = Integer(s.tradingDays) + " 天";
    t[12] = Integer(s.tradeCount) + " 次";
    t[13] = Integer(s.lots) + " 手";
    t[14] = Money(s.turnover) + " RMB";
    t[15] = Integer(s.winningCount) + " 笔";
    t[16] = Integer(s.losingCount) + " 笔";
    t[17] = Percent(s.winRate);
    t[18] = Money(s.grossProfit) + " RMB";
    t[19] = Money(s.grossLoss) + " RMB";
    t[20] = s.profitLossRatio;
    t[21] = Money(netValue);
    t[22] = Money(s.averagePerDay) + " /天";
    t[23] = Money(s.averagePerTrade) + " /笔";
    t[24] = Percent(s.annualReturn);
    t[25] = Percent(s.totalReturn);
    t[26] = Money(s.largestWin) + " RMB";
    t[27] = Money(s.largestLoss) + " RMB";
    t[28] = Percent(s.maxDrawdownRatio);
    t[29] = Money(s.maxDrawdownMoney) + " RMB";
    t[30] = Fun_TimeToString(s.drawdownStart, kTimeDateTime);
    t[31] = Fun_TimeToString(s.drawdownEnd, kTimeDateTime);
    t[32] = Percent(s.largestWinRunRatio);
    t[33] = Integer(s.largestVolume) + " 手";
    t[34] = Percent(s.largestMarginRatio);
    t[35] = Money(capital + s.highestEquity) + " RMB";
    t[36] = Money(capital + s.lowestEquity) + " RMB";
    t[37] = Money(netValue / s.maxDrawdownRatio);

    r.displayTexts = {t[0],
                      t[1],
                      t[2],
                      Fun_TimeToString(run.startTime, kTimeDate),
                      Fun_TimeToString(run.endTime, kTimeDate),
                      t[7],
                      t[8],
                      t[9],
                      t[10],
                      t[11],
                      t[12],
                      t[13],
                      t[14],
                      t[15],
                      t[16],
                      t[17],
                      t[18],
                      t[19],
                      t[20],
                      t[21],
                      t[22],
                      t[23],
                      t[24],
                      t[25],
                      t[37],
                      t[26],
                      t[27],
                      t[28],
                      t[30],
                      t[31],
                      t[29],
                      t[33],
                      t[34],
                      t[35],
                      t[36]};

    r.tradeRows.reserve(r.trades.size());
    for (std::size_t i = 0; i < r.trades.size(); ++i) {
        const ModalTradeInfo& trade = r.trades[i];
        const bool buy = trade.type == kCloseShort || trade.type == kOpenLong;
        r.tradeRows.push_back(
            {std::to_string(i + 1), trade.code, buy ? "买" : "卖", IsOpen(trade.type) ? "开" : "平",
             Number(run.decimals, trade.price), std::to_string(trade.quantity), Money(trade.reserved),
             Number(run.decimals, r.cumulativePoints[i]), Number(run.decimals, r.cumulativeMoney[i]),
             Fun_TimeToString(static_cast<std::int64_t>(trade.time), kTimeDateTime)});
    }
    return r;
}
