#pragma once

// The table layout of a user's evaluationdb.db, for the desk that writes it and the records
// browser that reads and deletes in it. Reads select every column and go by position, so the
// positions below are the file format. Texts in memory are GBK; the columns marked UTF-8 are
// converted on the way in and out, every other text is stored as its GBK bytes.

#include <array>
#include <cstdint>
#include <string>
#include <utility>

// One evaluated strategy: the record id (set when read back) and its 38 texts.
inline constexpr std::size_t kEvaluationTextCount = 38;
struct EvaluationTexts {
    std::int32_t id = 0;
    std::array<std::string, kEvaluationTextCount> texts;
};

// (value, time) of a curve: the net result after a close, or one close's own result.
using EvaluationCurvePoint = std::pair<double, double>;

// One named configuration of the desk's strategy list.
struct EvaluationConfigName {
    std::int32_t optionId = 0;
    std::string optionName; // GBK
    std::string optionCreateTime;
};

namespace evaluation_db {

inline constexpr const char* kFileName = "evaluationdb.db";
inline constexpr const char* kRecordTable = "HisDataList";
inline constexpr const char* kTradeTable = "HisTradeList";
inline constexpr const char* kCurveTable = "HisProfitAndLossCurve";
inline constexpr const char* kOptionTable = "EvaluationOption";
inline constexpr const char* kOptionNameTable = "EvaluationOptionName";

// HisDataList: column 0 is the id, columns 1-37 hold these texts of EvaluationTexts (text 29,
// the drawdown in money, has no column; 30-34 hold texts 32-36 and 35-36 texts 30-31).
inline constexpr int kRecordIdColumn = 0;
inline constexpr int kRecordColumnCount = 38;
inline constexpr std::array<int, kRecordColumnCount - 1> kRecordTextOfColumn{
    0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16, 17, 18,
    19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 32, 33, 34, 35, 36, 30, 31, 37};
// The column of text n, 0 for text 29.
constexpr int RecordColumnOfText(int text) {
    for (int c = 1; c < kRecordColumnCount; ++c)
        if (kRecordTextOfColumn[static_cast<std::size_t>(c - 1)] == text) return c;
    return 0;
}
// strFormulaName, strCode, strCycle, strTimeZone and strDynOrStatic.
constexpr bool IsUtf8RecordColumn(int column) {
    return (column >= 1 && column <= 4) || column == 6;
}
// The columns the filters of a read compare.
inline constexpr const char* kRecordStrategyColumn = "strFormulaName";
inline constexpr const char* kRecordCodeColumn = "strCode";
inline constexpr const char* kRecordCycleColumn = "strCycle";
inline constexpr const char* kRecordStartTimeColumn = "strStartTime";
// Filter texts that match every row of their column.
inline constexpr const char* kAllStrategies = "全部策略";
inline constexpr const char* kAllContracts = "全部合约";
inline constexpr const char* kAllCycles = "全部周期";

// HisTradeList: all texts but the owner; buy/sell and open/close are UTF-8.
enum TradeColumn : int {
    kTradeRecordId = 0,
    kTradeBuySell = 1,
    kTradeKaiping = 2,
    kTradePrice = 3,
    kTradeVolume = 4,
    kTradeTime = 5,
    kTradeProfitLoss = 6,      // cumulative points at the trade
    kTradeProfitLossMoney = 7, // cumulative money before fees at the trade
    kTradeFee = 8,
    kTradeColumnCount = 9
};

// HisProfitAndLossCurve: one row per close, reals with two decimals.
enum CurveColumn : int { kCurveRecordId = 0, kCurveTime = 1, kCurveProfitLoss = 2, kCurveColumnCount = 3 };

// EvaluationOptionName: the name is UTF-8.
enum OptionNameColumn : int { kOptionNameId = 0, kOptionName = 1, kOptionCreateTime = 2 };

// EvaluationOption: the trade database's strategy-model row with optionId in place of the
// trading environment. Columns from kOptionFirstLate on may be missing in an old template.
enum OptionColumn : int {
    kOptionKey = 0,
    kOptionId = 1,
    kOptionCode = 2,
    kOptionCodeName = 3,    // UTF-8
    kOptionPolicyModel = 4, // UTF-8
    kOptionCycle = 5,       // nCycle ... nMaxPosition: 5-15
    kOptionAddPrice = 11,   // in ticks
    kOptionMaxPosition = 15,
    kOptionFirstLate = 16, // startTime
    kOptionSameDirection = 42,
    kOptionColumnCount = 43
};

// "买"/"卖" and "开仓"/"平昨" of a trade direction (1 open short, 2 close short, 3 open long,
// 4 close long, 5 a warning mark "警告"); empty for any other direction. GBK.
constexpr const char* BuySellText(std::int32_t direction) {
    switch (direction) {
    case 1:
    case 4:
        return "卖";
    case 2:
    case 3:
        return "买";
    case 5:
        return "警告";
    default:
        return "";
    }
}
constexpr const char* KaipingText(std::int32_t direction) {
    switch (direction) {
    case 1:
    case 3:
        return "开仓";
    case 2:
    case 4:
        return "平昨";
    case 5:
        return "警告";
    default:
        return "";
    }
}

} // namespace evaluation_db
