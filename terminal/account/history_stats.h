#pragma once

#include <QString>
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "records/position_class.h"
#include "trading/tradedb/trade_db.h"

// The statistics sheet of the history trade window over a list of fills (oldest first).
struct HistoryTradeStats {
    double initCapital = 0;
    double finalEquity = 0;
    double profit = 0; // money of every closing fill
    double commission = 0;
    std::int32_t tradingDays = 0;
    std::int32_t tradeCount = 0; // opening fills
    std::int32_t lots = 0;       // their lots
    double turnover = 0;
    std::int32_t wins = 0, losses = 0;
    double winRate = 0;
    double grossProfit = 0, grossLoss = 0;
    std::string profitLossRatioText;
    double perDay = 0, perLot = 0;
    double annualReturn = 0, totalReturn = 0;
    double swingRatio = 0;   // the largest fall of the equity from its running peak, of that peak
    double bestRunRatio = 0; // the best run of winning closes, of the equity it started from
    std::int32_t maxLots = 0;
    double maxPositionRatio = 0;
    double maxEquity = 0, minEquity = 0; // extremes of the cumulative profit
};

// The margin of an opening fill; the instrument catalogue's unless a test gives its own.
using HistoryMarginFn = std::function<double(const TradeRecord& record)>;

// The period the sheet names: the two chosen days, or with `allData` the first and last fill.
struct HistoryPeriod {
    bool allData = false;
    std::int64_t from = 0;
    std::int64_t to = 0;
};

// Profit, counts and ratios of the fills, and the by-trade curve {cumulative profit, time of the
// closing fill}. The commission is every fill's own, counted once.
HistoryTradeStats HistoryStats_Compute(const std::vector<TradeRecord>& records, double initCapital,
                                       const HistoryPeriod& period, std::vector<records::CurvePoint>& byTrade,
                                       const HistoryMarginFn& margin = {});

// One point per calendar day: the day's last cumulative profit at the time of its first close.
std::vector<records::CurvePoint> HistoryStats_DayCurve(const std::vector<records::CurvePoint>& byTrade);

inline constexpr int kHistoryStatRows = 28;

// The 28 labels of the sheet (" 查询账户" ... " 期间最小权益").
const std::array<const char16_t*, kHistoryStatRows>& HistoryStats_Labels();

// The 28 value texts; all empty without fills. `account` and `accountName` are the first two.
std::array<QString, kHistoryStatRows> HistoryStats_Texts(const HistoryTradeStats& stats,
                                                         const std::vector<TradeRecord>& records,
                                                         const HistoryPeriod& period, const QString& account,
                                                         const QString& accountName);

// The export text in the 8-bit code page: a header line and one line per fill, "\n" ends. A
// field holding a comma, quote or line end is quoted, and one that a spreadsheet would take for a
// formula gets a leading apostrophe.
std::string HistoryTrades_CsvText(const std::vector<TradeRecord>& records);
