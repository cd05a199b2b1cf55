#pragma once

// The result of a back-test, the one computation behind the editor's preview, the evaluation
// desk and the optimiser: the strategy's trades charged with fees, closes matched against opens
// first in, first out, the net result after each close, the maximum drawdown, the statistics,
// the 38 texts of the evaluation record and the 35 rows of the statistics table. The combined
// result of several strategies is built on the same pieces (combined_result.h). Texts are GBK.

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "editor/backtest/evaluation_layout.h"
#include "editor/evaluation/run_modal.h"

// What a contract's trades cost and earn. The default asks the instrument catalogue.
struct BacktestCosts {
    std::function<double(const std::string& code, std::int32_t lots, double price)> openFee;
    std::function<double(const std::string& code, std::int32_t lots, double price)> closeFee;
    std::function<double(const std::string& code, std::int32_t lots, double price)> margin;
    // Price points times the contract's value per price unit.
    std::function<double(const std::string& code, double points)> pointsToMoney;
};
BacktestCosts Backtest_InstrumentCosts();

// Where the texts go: the editor's preview shows the capital as a whole number and the range
// rows as times; the desk shows it as money and the rows as dates.
enum class StatisticsForm { Editor, Desk };

// What was run: the texts of the record that do not come from the trades.
struct BacktestRun {
    std::string strategyName;
    std::string code;
    std::string cycleText;      // text 2
    std::string rangeText;      // text 3, the evaluated period
    std::int64_t startTime = 0; // the test range, seconds since 1970
    std::int64_t endTime = 0;
    std::string kindText;       // "K线" or "Tick"
    std::string evaluationTime; // YYYY-MM-DD hh:mm:ss
    std::int32_t capital = 0;
    std::int32_t decimals = 0; // of the contract's prices
    StatisticsForm form = StatisticsForm::Editor;
    // The optimiser's extremes and drawdown follow the money before fees instead of the net.
    bool curveBeforeFees = false;
};

struct EvaluationStatistics {
    double finalEquity = 0;
    double goodsPL = 0;
    double fee = 0;
    std::int32_t tradingDays = 0;
    std::int32_t trades = 0; // opening trades
    std::int32_t lots = 0;   // of the opening trades
    double turnover = 0;
    std::int32_t wins = 0;
    std::int32_t losses = 0;
    double winRate = 0;
    double profit = 0;
    double loss = 0;
    std::string ratioText;
    double avgPerDay = 0;
    double avgPerTrade = 0;
    double annualReturn = 0;
    double totalReturn = 0;
    double maxWin = 0;
    double maxLoss = 0;
    double maxDrawdownRatio = 0;
    double maxDrawdown = 0;
    std::int64_t drawdownStart = 0;
    std::int64_t drawdownEnd = 0;
    double winStreakRatio = 0;
    std::int32_t maxLots = 0;
    double maxPositionRatio = 0;
    // The ratios before their floors, for the texts.
    double winRateReal = 0;
    double maxDrawdownRatioReal = 0;
    double maxPositionRatioReal = 0;
    double maxEquity = 0; // relative to the capital
    double minEquity = 0;
};

// The deepest fall of a curve from a peak to a later trough, and its ratio to
// capital x factor + the peak (at least 0.01; a divisor of 0 counts as 1 000 000).
struct EvaluationDrawdown {
    double money = 0;
    double peak = 0;
    std::int64_t startTime = 0; // the peak's
    std::int64_t endTime = 0;   // the trough's
    double ratio = 0.01;
    double realRatio = 0; // before the floor
};
EvaluationDrawdown CalcMaxDrawdown(const std::vector<EvaluationCurvePoint>& curve, double capital,
                                   double capitalFactor = 1);
// The same taken point by point, for a curve that is never stored. Each point's fall from the
// highest point before it; the deepest fall, the first of equal ones, is the drawdown.
class DrawdownTracker {
public:
    // Inline, so that a caller's loop keeps the tracker in registers.
    void Add(double value, double time) {
        if (!started_ || value > peak_) {
            started_ = true;
            peak_ = value;
            peakTime_ = time;
            return;
        }
        const double fall = peak_ - value;
        if (fall > best_.money) {
            best_.money = fall;
            best_.peak = peak_;
            best_.startTime = static_cast<std::int64_t>(peakTime_);
            best_.endTime = static_cast<std::int64_t>(time);
        }
    }
    EvaluationDrawdown Result(double capital, double capitalFactor = 1) const;

private:
    bool started_ = false;
    double peak_ = 0, peakTime_ = 0;
    EvaluationDrawdown best_;
};

// "%.2f : 1" of the average win over the average loss, each operand floored.
std::string FormatProfitLossRatio(double profit, std::int32_t wins, double loss, std::int32_t losses);
// The floors of the statistics: a fraction below 0.01 is raised to it; the signed floor keeps a
// fraction off (-0.01, 0.01), 0 counting as 0.01.
double Evaluation_Floor(double fraction);
double Evaluation_SignedFloor(double fraction);
// Whole days of the range (0 counts as 1) over 365.
double Evaluation_Years(std::int64_t startTime, std::int64_t endTime);
// Number texts: fixed point with the decimals, followed by the unit (" RMB", " %", ...).
std::string Evaluation_Number(int decimals, double value, const char* unit = "");
std::string Evaluation_Percent(double fraction);
// A ratio shown at its floor of 0.01: "≤1.00 %" when the real fraction lies below it, so the
// cell does not claim a figure the trades never reached.
std::string Evaluation_FloorPercent(double fraction);

inline constexpr std::size_t kBacktestTradeColumns = 10;
inline constexpr std::size_t kBacktestStatisticRows = 35;

struct BacktestResult {
    std::vector<ModalTradeInfo> trades;             // in the runner's order, fees filled
    std::vector<EvaluationCurvePoint> equity;       // (net result, time) per close; the money
                                                    // before fees with curveBeforeFees
    std::vector<EvaluationCurvePoint> tradeResults; // (money - fees, time) per close
    std::vector<double> cumulativePoints;           // per trade
    std::vector<double> cumulativeMoney;            // per trade, before fees
    std::vector<double> tradePoints;                // per trade: a close's own points, else 0
    std::vector<double> tradeMoney;                 // per trade: a close's own money before fees
    std::vector<std::int64_t> tradeDays;            // local midnights of the trades' dates, ascending
    EvaluationStatistics statistics;
    EvaluationTexts record;
    std::vector<std::string> displayTexts; // the statistics table's values
};

// The trades with their fees, the curves, the running totals and every statistic, without
// texts. A capital of 0 leaves the ratios over it at their floors.
BacktestResult Backtest_Figures(const std::vector<ModalTradeInfo>& trades, const BacktestRun& run,
                                const BacktestCosts& costs);
// 综合评分: the net value (final equity over capital, signed floor) over the drawdown ratio.
double Evaluation_Score(const EvaluationStatistics& s, double capital);
// Texts 0-37 of the record from the run and the statistics.
void FormatEvaluationStats(EvaluationTexts& record, const EvaluationStatistics& s, const BacktestRun& run);
// The 35 values of the statistics table, in its order, from the record.
std::vector<std::string> Backtest_StatisticsRow(const EvaluationTexts& record, const BacktestRun& run);
// Figures, record and table values; nothing but the fees' trades when there is no trade (the
// strategy then has no result).
BacktestResult Backtest_Compute(const std::vector<ModalTradeInfo>& trades, const BacktestRun& run,
                                const BacktestCosts& costs);

// Row i (from 0) of the trade grid: number, contract, 买/卖, 开/平, price, lots, fee, the close's
// own points (the price's decimals) and money (2 decimals), time; an open has no result of its
// own and leaves those two empty. Made when the grid draws the row.
std::array<std::string, kBacktestTradeColumns> Backtest_TradeRow(const BacktestResult& result, std::size_t i,
                                                                 std::int32_t decimals);

// "%d秒", "%d分钟", "%d小时" or "%d日" by the cycle seconds 1, 60, 3600, 86400.
std::string Backtest_CycleText(std::int32_t count, std::int32_t cycleSeconds);
// The editor's evaluated period: "YYYYMMDD 至YYYYMMDD".
std::string Backtest_RangeText(std::int64_t startTime, std::int64_t endTime);
// The names of the statistics table's rows (GBK, each with a leading blank).
const std::array<const char*, kBacktestStatisticRows>&
Backtest_StatisticNames(StatisticsForm form = StatisticsForm::Editor);
