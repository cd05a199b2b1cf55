/*
 * Turns the trade list of a backtest run into figures, display texts and table rows.
 * Backtest_Compute drives it: Backtest_Figures charges the fees, gathers the opens by side and
 * notes where the closes are, then MatchTradesFifo pairs the closes with those opens and builds
 * the result curve. Drawdown, averages and returns are derived from that, so the order of the
 * steps matters. FormatEvaluationStats writes the figures into numbered text slots, and
 * Backtest_StatisticsRow picks from those slots in the order of the row names. Contract-dependent
 * amounts come through the callbacks in BacktestCosts.
 */
#include "editor/backtest/backtest_stats.h"

#include <algorithm>
#include <cmath>
#include <deque>

#include "foundation/text_helpers.h"
#include "foundation/time_helpers.h"
#include "refdata/instrument_info.h"
#include "trading/orders/instrument_source.h"

namespace {

// Values of a trade's type field. Any other value is a mark: it is kept in the trade list but
// never matched.
enum Direction : std::int32_t { kOpenShort = 1, kCloseShort = 2, kOpenLong = 3, kCloseLong = 4 };

bool IsOpen(std::int32_t type) {
    return type == kOpenShort || type == kOpenLong;
}
bool IsClose(std::int32_t type) {
    return type == kCloseShort || type == kCloseLong;
}

std::string Money(double value, const char* unit = " RMB") {
    return Evaluation_Number(2, value, unit);
}
std::string Count(double value, const char* unit) {
    return Evaluation_Number(0, value, unit);
}

// The volume shrinks as closes use up the lot, while the fee stays the full fee paid at the open.
struct OpenLot {
    double price;
    std::int32_t volume;
    double fee;
};

// The opens not yet closed, one queue per side, so that a close walks only its own side.
struct OpenBook {
    std::deque<OpenLot> longs, shorts;
    // Expects an opening direction: everything except kOpenLong, even kCloseLong, gives the short
    // queue.
    std::deque<OpenLot>& Side(std::int32_t openType) { return openType == kOpenLong ? longs : shorts; }
};

// Price points of a close against the opens of its side, first in first out; the fees of the
// opens it used up go into `matchedFees`. A close with nothing to match earns nothing.
double MatchClose(OpenBook& book, const ModalTradeInfo& close, double& matchedFees) {
    // The close is translated to the opening direction of its own side first, because Side knows
    // only opening codes.
    std::deque<OpenLot>& opens = book.Side(close.type == kCloseLong ? kOpenLong : kOpenShort);
    std::int32_t left = close.quantity;
    double points = 0;
    while (!opens.empty() && left > 0) {
        OpenLot& open = opens.front();
        // The lot outlasts the close, so it stays at the front with less volume and its fee is not
        // charged yet; the close that uses up the rest carries the whole fee. Closing 2 at 105
        // against 5 bought at 100 gives 10 points and leaves 3.
        if (left < open.volume) {
            points += (close.price - open.price) * left;
            open.volume -= left;
            break;
        }
        // The lot is used up, also when both volumes are equal. Closing 3 long at 105 against 2 at
        // 100 and 1 at 103 gives 10 + 2 = 12 points.
        points += (close.price - open.price) * open.volume;
        left -= open.volume;
        matchedFees += open.fee;
        opens.pop_front();
    }
    // The sums above are close minus open, which is the gain of a long; a short earns when the
    // price falls, so its sign is turned.
    return close.type == kCloseShort ? -points : points;
}

// Local midnights of the trades' days; the day of the last trade is kept, so trades of one day
// cost one calendar look-up.
class TradeDays {
public:
    void Add(double time) {
        const auto t = static_cast<std::int64_t>(time);
        // Only the latest day is remembered. Trades that jump back to an earlier day add that day
        // again, and Take removes the repeat.
        if (!days_.empty() && t >= last_ && t < last_ + 86400) return;
        last_ = Fun_GetDayStart(t);
        days_.push_back(last_);
    }
    std::vector<std::int64_t> Take() {
        // Sorting has to come first, since std::unique drops only neighbouring duplicates.
        std::sort(days_.begin(), days_.end());
        days_.erase(std::unique(days_.begin(), days_.end()), days_.end());
        // Hands the list over by move, so Take is meant to be called once, after the last Add.
        return std::move(days_);
    }

private:
    std::vector<std::int64_t> days_;
    std::int64_t last_ = 0;
};

// Over the capital, the ratio's floor when there is no capital.
double OverCapital(double value, double capital, double (*floor)(double)) {
    // Both floors used with this turn a ratio of 0 into 0.01, so the result is not zero even
    // without capital.
    return floor(capital > 0 ? value / capital : 0);
}

// Pairs each close in run order with its result: the FIFO points and money, the net result,
// the wins and losses with their streak, and the cumulative lists per trade.
void MatchTradesFifo(BacktestResult& r, const std::vector<std::size_t>& closes, OpenBook& opens,
                     double capital, const BacktestCosts& costs, bool curveBeforeFees) {
    EvaluationStatistics& s = r.statistics;
    double points = 0, money = 0, net = 0, streak = 0, streakBase = 0, bestStreak = 0;
    // Both lists have one entry per close; the second loop below spreads them over all trades.
    std::vector<std::pair<double, double>> atClose; // cumulative (points, money) per close
    std::vector<std::pair<double, double>> own;     // each close's own (points, money)
    atClose.reserve(closes.size());
    own.reserve(closes.size());
    r.equity.reserve(closes.size());
    r.tradeResults.reserve(closes.size());
    for (std::size_t i = 0; i < closes.size(); ++i) {
        const ModalTradeInfo& close = r.trades[closes[i]];
        double matchedFees = 0;
        const double tradePoints = MatchClose(opens, close, matchedFees);
        const double tradeMoney = costs.pointsToMoney(close.code, tradePoints);
        // For a close, reserved holds the closing fee that Backtest_Figures wrote there, so the
        // fees must be set before matching starts.
        const double tradeNet = tradeMoney - (close.reserved + matchedFees);
        points += tradePoints;
        money += tradeMoney;
        net += tradeNet;
        // Every close moves the extremes: one that only pays fees lowers the net result too.
        const double followed = curveBeforeFees ? money : net;
        r.equity.emplace_back(followed, close.time);
        r.tradeResults.emplace_back(tradeNet, close.time);
        atClose.emplace_back(points, money);
        own.emplace_back(tradePoints, tradeMoney);
        // The first close sets both extremes instead of being compared with 0. A curve of -50, -20
        // therefore has a maximum of -20, not 0.
        s.maxEquity = i == 0 ? followed : std::max(s.maxEquity, followed);
        s.minEquity = i == 0 ? followed : std::min(s.minEquity, followed);
        // Wins and losses are judged before fees. A close with exactly zero money is neither, and
        // it does not break a winning streak.
        if (tradeMoney > 0) {
            ++s.wins;
            s.profit += tradeMoney;
            s.maxWin = std::max(s.maxWin, tradeMoney);
            // Fixes the base when a streak begins: this close's money is taken out of the net
            // result again, while its fees stay in.
            if (streak == 0) streakBase = net - tradeMoney;
            streak += tradeMoney;
            // The ratio belongs to the streak with the most money, not to the one with the highest
            // ratio. With capital 1000, no fees and first wins of 100 and 50, it ends at 150 /
            // 1000 = 0.15.
            if (streak > bestStreak) {
                bestStreak = streak;
                s.winStreakRatio = capital + streakBase != 0 ? streak / (capital + streakBase) : 0;
            }
        } else if (tradeMoney < 0) {
            ++s.losses;
            s.loss += tradeMoney;
            s.maxLoss = std::min(s.maxLoss, tradeMoney);
            streak = 0;
        }
    }
    // The profit on goods is before fees; Backtest_Figures subtracts them later.
    s.goodsPL = money;

    r.cumulativePoints.reserve(r.trades.size());
    r.cumulativeMoney.reserve(r.trades.size());
    r.tradePoints.reserve(r.trades.size());
    r.tradeMoney.reserve(r.trades.size());
    // Counts closes while walking all trades, which works because closes lists them in the same
    // order. The four lists filled here line up with r.trades index by index.
    std::size_t closesSeen = 0;
    for (const ModalTradeInfo& trade : r.trades) {
        const bool close = IsClose(trade.type);
        if (close) ++closesSeen;
        // Trades before the first close get zeros, and later opens repeat the total of the last
        // close. Open, close +5, open, close -2 gives totals 0, 5, 5, 3 and own results 0, 5, 0,
        // -2.
        const auto [p, m] = closesSeen == 0 ? std::pair<double, double>{} : atClose[closesSeen - 1];
        r.cumulativePoints.push_back(p);
        r.cumulativeMoney.push_back(m);
        const auto [tp, tm] = close ? own[closesSeen - 1] : std::pair<double, double>{};
        r.tradePoints.push_back(tp);
        r.tradeMoney.push_back(tm);
    }
}

} // namespace

// Raises zero and negative values to 0.01 as well, which makes the result usable as a divisor.
double Evaluation_Floor(double fraction) {
    return std::max(fraction, 0.01);
}

// Keeps the sign but stays at least 0.01 away from zero: 0 becomes 0.01, -0.003 becomes -0.01 and
// -0.5 is unchanged.
double Evaluation_SignedFloor(double fraction) {
    if (fraction >= 0) return std::max(fraction, 0.01);
    return std::min(fraction, -0.01);
}

double Evaluation_Years(std::int64_t startTime, std::int64_t endTime) {
    // Whole days only, so 36 hours count as one day. A span under a day is raised to one day,
    // because the annual return divides by this result.
    std::int64_t days = (endTime - startTime) / 86400;
    if (days == 0) days = 1;
    return static_cast<double>(days) / 365;
}

// Sums of zero come out as -0 when a sign is changed; the texts show them as 0.
std::string Evaluation_Number(int decimals, double value, const char* unit) {
    // The addition must stay although it looks idle: -0.0 + 0.0 is 0.0, and other values do not
    // change.
    return Fun_DoubleToString(decimals, value + 0.0) + unit;
}

std::string Evaluation_Percent(double fraction) {
    return Evaluation_Number(2, fraction * 100, " %");
}

std::string Evaluation_FloorPercent(double fraction) {
    // Needs the ratio before flooring. Anything below 0.01, negatives included, shows the fixed
    // text, while exactly 0.01 is formatted as a number.
    return fraction < 0.01 ? std::string("≤1.00 %") : Evaluation_Percent(fraction);
}

std::string FormatProfitLossRatio(double profit, std::int32_t wins, double loss, std::int32_t losses) {
    // Compares the average win with the average loss. Profit 300 in 3 wins against a loss of 100
    // in 2 gives 100 / 50 = 2. The floors and the minimum count of 1 keep the divisions defined
    // when a side is empty: without losses the divisor is 0.01.
    const double p = Evaluation_Floor(profit);
    const double l = Evaluation_Floor(std::fabs(loss));
    const double w = std::max(wins, 1);
    const double n = std::max(losses, 1);
    return Evaluation_Number(2, Evaluation_Floor((p / w) / (l / n)), " : 1");
}

BacktestCosts Backtest_InstrumentCosts() {
    BacktestCosts costs;
    costs.openFee = &CFuturesInstrumentInfo::CalOpenFee;
    costs.closeFee = &CFuturesInstrumentInfo::CalCloseFee;
    costs.margin = &CFuturesInstrumentInfo::CalMargin;
    costs.pointsToMoney = [](const std::string& code, double points) {
        InstrumentRecord record;
        // An unknown contract yields zero money, so its closes count as neither wins nor losses,
        // though their fees are still charged.
        if (!CFuturesInstrumentInfo::GetInstrumentInfo(code, record)) return 0.0;
        return points * Trade_PointValue(record);
    };
    return costs;
}

std::string Backtest_CycleText(std::int32_t count, std::int32_t cycleSeconds) {
    // Matches the cycle length exactly; every other length is labelled as minutes, and the count
    // is printed without conversion.
    const char* unit = cycleSeconds == 1       ? "秒"
                       : cycleSeconds == 3600  ? "小时"
                       : cycleSeconds == 86400 ? "日"
                                               : "分钟";
    return std::to_string(count) + unit;
}

std::string Backtest_RangeText(std::int64_t startTime, std::int64_t endTime) {
    return Fun_TimeToString(startTime, kTimeCompactDate) + " 至" +
           Fun_TimeToString(endTime, kTimeCompactDate);
}

// The order must match Backtest_StatisticsRow entry by entry, as nothing else ties a name to its
// value. The desk form differs only in the two date labels.
const std::array<const char*, kBacktestStatisticRows>& Backtest_StatisticNames(StatisticsForm form) {
    static const std::array<const char*, kBacktestStatisticRows> editor{
        " 策略名称",     " 测试合约",     " 测试周期",     " 开始时间",     " 结束时间",     " 初始资金",
        " 最终净值",     " 商品盈亏",     " 手续费",       " 交易天数",     " 交易次数",     " 交易手数",
        " 总成交额",     " 盈利笔数",     " 亏损笔数",     " 胜率",         " 盈利金额",     " 亏损金额",
        " 盈亏比",       " 净值",         " 均天盈亏",     " 均笔盈亏",     " 年收益率",     " 总收益率",
        " 综合评分",     " 最大单笔盈利", " 最大单笔亏损", " 最大连续回撤", " 最大回撤时起", " 最大回撤时止",
        " 最大回撤资金", " 最大持仓手数", " 最大持仓比例", " 期间最大权益", " 期间最小权益"};
    static const std::array<const char*, kBacktestStatisticRows> desk = [] {
        std::array<const char*, kBacktestStatisticRows> names = editor;
        names[3] = " 开始日期";
        names[4] = " 结束日期";
        return names;
    }();
    return form == StatisticsForm::Desk ? desk : editor;
}

EvaluationDrawdown DrawdownTracker::Result(double capital, double capitalFactor) const {
    EvaluationDrawdown best = best_;
    // The curve holds results without the capital, so the capital is added to the peak here.
    // Capital 10000, factor 1, peak 2000 and a drop of 3000 give 3000 / 12000 = 0.25. A divisor of
    // exactly zero is replaced to keep the division defined.
    double divisor = capital * capitalFactor + best.peak;
    if (divisor == 0) divisor = 1000000;
    best.realRatio = best.money / divisor;
    best.ratio = Evaluation_Floor(best.realRatio);
    return best;
}

EvaluationDrawdown CalcMaxDrawdown(const std::vector<EvaluationCurvePoint>& curve, double capital,
                                   double capitalFactor) {
    DrawdownTracker tracker;
    for (const auto& [value, time] : curve)
        tracker.Add(value, time);
    return tracker.Result(capital, capitalFactor);
}

BacktestResult Backtest_Figures(const std::vector<ModalTradeInfo>& trades, const BacktestRun& run,
                                const BacktestCosts& costs) {
    BacktestResult r;
    EvaluationStatistics& s = r.statistics;
    const double capital = run.capital;
    OpenBook opens;
    std::vector<std::size_t> closes; // indices into r.trades
    TradeDays days;
    double openFees = 0, closeFees = 0;

    r.trades.reserve(trades.size());
    // Works on a copy, because the fee is written into reserved and the caller's list is const.
    for (ModalTradeInfo trade : trades) {
        const bool open = IsOpen(trade.type), close = IsClose(trade.type);
        if (open) {
            trade.reserved = costs.openFee(trade.code, trade.quantity, trade.price);
            openFees += trade.reserved;
            opens.Side(trade.type).push_back({trade.price, trade.quantity, trade.reserved});
            s.lots += trade.quantity;
            ++s.trades;
        } else if (close) {
            trade.reserved = costs.closeFee(trade.code, trade.quantity, trade.price);
            closeFees += trade.reserved;
            // The index this trade will get at the end of the loop body, so every trade has to be
            // appended, marks too.
            closes.push_back(r.trades.size());
        }
        // Marks (other directions) neither open nor close: they hold no position.
        if ((open || close) && trade.quantity > s.maxLots) {
            s.maxLots = trade.quantity;
            const double margin = costs.margin(trade.code, trade.quantity, trade.price);
            s.maxPositionRatioReal = capital > 0 ? margin / capital : 0;
            s.maxPositionRatio = Evaluation_Floor(s.maxPositionRatioReal);
        }
        // The money that changed hands: the price's points times the contract's multiplier.
        s.turnover += costs.pointsToMoney(trade.code, trade.quantity * trade.price);
        // Runs for marks as well, so a day with nothing but a mark still counts as a trading day.
        days.Add(trade.time);
        r.trades.push_back(std::move(trade));
    }
    r.tradeDays = days.Take();
    s.fee = openFees + closeFees;
    s.tradingDays = static_cast<std::int32_t>(r.tradeDays.size());

    // Must follow the loop: matching reads the complete trade list, the fees in it and the filled
    // book.
    MatchTradesFifo(r, closes, opens, capital, costs, run.curveBeforeFees);

    const EvaluationDrawdown drawdown = CalcMaxDrawdown(r.equity, capital);
    s.maxDrawdown = drawdown.money;
    s.drawdownStart = drawdown.startTime;
    s.drawdownEnd = drawdown.endTime;
    s.maxDrawdownRatio = drawdown.ratio;
    s.maxDrawdownRatioReal = drawdown.realRatio;

    // Takes off all fees, including those of lots that are still open, so it can be lower than the
    // sum of the per-close net results.
    const double net = s.goodsPL - s.fee;
    s.finalEquity = capital + net;
    if (s.wins + s.losses > 0) s.winRate = static_cast<double>(s.wins) / (s.wins + s.losses);
    // The unfloored rate is saved first, since the text needs it to tell a low rate from one of
    // exactly 1 %.
    s.winRateReal = s.winRate;
    s.winRate = Evaluation_Floor(s.winRate);
    s.ratioText = FormatProfitLossRatio(s.profit, s.wins, s.loss, s.losses);
    if (s.tradingDays > 0) s.avgPerDay = net / s.tradingDays;
    // The trade count rises only on opens, so this is the average per open.
    if (s.trades > 0) s.avgPerTrade = net / s.trades;
    // The returns are shown as they are: a floor would turn a loss of 0.22 % into one of 1 %.
    if (capital > 0) {
        // Scales linearly, without compounding. A net of 500 on 10000 over 73 days is 500 / 0.2 /
        // 10000 = 0.25 a year, against a total return of 0.05.
        s.annualReturn = net / Evaluation_Years(run.startTime, run.endTime) / capital;
        s.totalReturn = net / capital;
    }
    s.winStreakRatio = Evaluation_Floor(s.winStreakRatio);
    return r;
}

double Evaluation_Score(const EvaluationStatistics& s, double capital) {
    // Needs a drawdown ratio other than zero, which the floor in DrawdownTracker::Result provides.
    // Equity 12000 on capital 10000 with a drawdown of 0.25 scores 1.2 / 0.25 = 4.8.
    return OverCapital(s.finalEquity, capital, Evaluation_SignedFloor) / s.maxDrawdownRatio;
}

void FormatEvaluationStats(EvaluationTexts& record, const EvaluationStatistics& s, const BacktestRun& run) {
    const double capital = run.capital;
    const double netValue = OverCapital(s.finalEquity, capital, Evaluation_SignedFloor);
    // The slot numbers are shared with Backtest_StatisticsRow, so moving a text here means
    // changing its index there too.
    auto& t = record.texts;
    t[0] = run.strategyName;
    t[1] = run.code;
    t[2] = run.cycleText;
    t[3] = run.rangeText;
    t[4] = Evaluation_Percent(OverCapital(s.maxEquity, capital, Evaluation_SignedFloor));
    t[5] = run.kindText;
    t[6] = run.evaluationTime;
    t[7] = run.form == StatisticsForm::Desk ? Money(capital) : Count(capital, "");
    t[8] = Money(s.finalEquity);
    t[9] = Money(s.goodsPL);
    t[10] = Money(s.fee);
    t[11] = Count(s.tradingDays, " 天");
    t[12] = Count(s.trades, " 次");
    t[13] = Count(s.lots, " 手");
    t[14] = Money(s.turnover);
    t[15] = Count(s.wins, " 笔");
    t[16] = Count(s.losses, " 笔");
    t[17] = Evaluation_FloorPercent(s.winRateReal);
    t[18] = Money(s.profit);
    t[19] = Money(s.loss);
    t[20] = s.ratioText;
    t[21] = Money(netValue, "");
    t[22] = Money(s.avgPerDay, " /天");
    t[23] = Money(s.avgPerTrade, " /笔");
    t[24] = Evaluation_Percent(s.annualReturn);
    t[25] = Evaluation_Percent(s.totalReturn);
    t[26] = Money(s.maxWin);
    t[27] = Money(s.maxLoss);
    t[28] = Evaluation_FloorPercent(s.maxDrawdownRatioReal);
    t[29] = Money(s.maxDrawdown);
    t[30] = Fun_TimeToString(s.drawdownStart, kTimeDateTime);
    t[31] = Fun_TimeToString(s.drawdownEnd, kTimeDateTime);
    t[32] = Evaluation_Percent(s.winStreakRatio);
    t[33] = Count(s.maxLots, " 手");
    t[34] = Evaluation_FloorPercent(s.maxPositionRatioReal);
    // The extremes are results relative to the start, so the capital is added to show them as
    // equity.
    t[35] = Money(capital + s.maxEquity);
    t[36] = Money(capital + s.minEquity);
    t[37] = Money(Evaluation_Score(s, capital), "");
}

std::vector<std::string> Backtest_StatisticsRow(const EvaluationTexts& record, const BacktestRun& run) {
    const auto& t = record.texts;
    // Not in slot order: the score, slot 37, comes before the largest win, and the drawdown money
    // follows its times. Start and end are formatted anew because slot 3 holds the range as one
    // text.
    return {t[0],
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
}

BacktestResult Backtest_Compute(const std::vector<ModalTradeInfo>& trades, const BacktestRun& run,
                                const BacktestCosts& costs) {
    // A run without trades returns a default result, with neither statistics nor texts worked out.
    if (trades.empty()) return {};
    BacktestResult r = Backtest_Figures(trades, run, costs);
    FormatEvaluationStats(r.record, r.statistics, run);
    r.displayTexts = Backtest_StatisticsRow(r.record, run);
    return r;
}

std::array<std::string, kBacktestTradeColumns> Backtest_TradeRow(const BacktestResult& r, std::size_t i,
                                                                 std::int32_t decimals) {
    // The index is not checked here; the caller must keep it below the number of trades.
    const ModalTradeInfo& trade = r.trades[i];
    const bool known = IsOpen(trade.type) || IsClose(trade.type);
    // Closing a short is a buy and closing a long is a sell, so the side cannot be read from open
    // or close alone.
    const bool buy = trade.type == kCloseShort || trade.type == kOpenLong;
    // Only closes show a result, and only if the per-trade lists reach this index; tradeMoney is
    // taken to be as long as tradePoints.
    const bool result = IsClose(trade.type) && i < r.tradePoints.size();
    return {std::to_string(i + 1),
            trade.code,
            known ? (buy ? "买" : "卖") : "",
            known ? (IsOpen(trade.type) ? "开" : "平") : "",
            Evaluation_Number(decimals, trade.price),
            std::to_string(trade.quantity),
            Money(trade.reserved, ""),
            result ? Evaluation_Number(decimals, r.tradePoints[i]) : std::string(),
            result ? Money(r.tradeMoney[i], "") : std::string(),
            Fun_TimeToString(static_cast<std::int64_t>(trade.time), kTimeDateTime)};
}
