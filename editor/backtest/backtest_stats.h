#pragma once

// The result of a back-test: the strategy's simulated trades charged with fees, closes matched
// against opens first in, first out, the equity after each close, the maximum drawdown and the
// statistics texts of the result record, the statistics grid and the trade-record grid.
// Texts are GBK.

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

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

// What was run: the texts of the result record that do not come from the trades.
struct BacktestRun {
    std::string strategyName;
    std::string code;
    std::int32_t cycleCount = 1;
    std::int32_t cycleSeconds = 60;
    std::int64_t startTime = 0; // the test range, seconds since 1970
    std::int64_t endTime = 0;
    std::string kindText;       // "K线" or "Tick"
    std::string evaluationTime; // YYYY-MM-DD hh:mm:ss
    std::int32_t capital = 0;   // above 0
    std::int32_t decimals = 0;  // of the contract's prices
};

struct BacktestStatistics {
    double finalEquity = 0;
    double commodityProfit = 0;
    double fees = 0;
    std::int32_t tradingDays = 0;
    std::int32_t tradeCount = 0;
    std::int32_t lots = 0;
    double turnover = 0;
    std::int32_t winningCount = 0;
    std::int32_t losingCount = 0;
    double winRate = 0;
    double grossProfit = 0;
    double grossLoss = 0;
    std::string profitLossRatio;
    double averagePerDay = 0;
    double averagePerTrade = 0;
    double annualReturn = 0;
    double totalReturn = 0;
    double largestWin = 0;
    double largestLoss = 0;
    double maxDrawdownRatio = 0;
    double maxDrawdownMoney = 0;
    std::int64_t drawdownStart = 0;
    std::int64_t drawdownEnd = 0;
    double largestWinRunRatio = 0;
    std::int32_t largestVolume = 0;
    double largestMarginRatio = 0;
    double highestEquity = 0;
    double lowestEquity = 0;
};

// One evaluation record of the suite's record store: a number (0) and texts t0 to t37.
struct EvaluationResultRecord {
    std::int32_t number = 0;
    std::array<std::string, 38> texts;
};

// The deepest fall of an equity series from a peak to a later trough.
struct BacktestDrawdown {
    double money = 0;
    double peak = 0;
    std::int64_t startTime = 0; // the peak's
    std::int64_t endTime = 0;   // the trough's
};
// Over (time, equity) points in time order.
BacktestDrawdown Backtest_MaxDrawdown(const std::vector<std::pair<double, double>>& equity);

inline constexpr std::size_t kBacktestTradeColumns = 10;
inline constexpr std::size_t kBacktestStatisticRows = 35;

struct BacktestResult {
    std::vector<ModalTradeInfo> trades;            // in the runner's order, fees filled
    std::vector<std::pair<double, double>> equity; // (time, cumulative net profit) per close
    std::vector<double> cumulativePoints;          // per trade
    std::vector<double> cumulativeMoney;           // per trade
    BacktestStatistics statistics;
    EvaluationResultRecord record;
    std::vector<std::string> displayTexts; // column 1 of the statistics grid
    std::vector<std::array<std::string, kBacktestTradeColumns>> tradeRows;
};

// The trades with their fees, the equity, the running totals and the statistics, without the
// texts (record, displayTexts and tradeRows stay empty).
BacktestResult Backtest_Figures(const std::vector<ModalTradeInfo>& trades, const BacktestRun& run,
                                const BacktestCosts& costs);
// Backtest_Figures and the texts. Empty displayTexts, equity and tradeRows when there is no trade.
BacktestResult Backtest_Compute(const std::vector<ModalTradeInfo>& trades, const BacktestRun& run,
                                const BacktestCosts& costs);

// "%d秒", "%d分钟", "%d小时" or "%d日" by the cycle seconds 1, 60, 3600, 86400.
std::string Backtest_CycleText(std::int32_t count, std::int32_t cycleSeconds);
// The names of the statistics grid's rows (UTF-8, each with a leading blank).
const std::array<const char*, kBacktestStatisticRows>& Backtest_StatisticNames();
