#pragma once

// The records browser's own connection to a user's evaluationdb.db: it lists the saved
// evaluations, reads one record's trades and profit curve, and deletes a record. Texts are GBK.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "editor/backtest/evaluation_layout.h"
#include "foundation/sqlite_db.h"
#include "records/position_class.h"

// The text a record keeps in HisDataList column `column` (1 to 37); empty for any other.
const std::string& EvaluationRecord_Column(const EvaluationTexts& record, int column);

// One trade of a record as the report lists it: strategy name, contract code, then strBuySell,
// strKaiping, price, vol, strTradeTime, strFee, profitLoss and profitLossMoney.
using EvaluationTradeRow = std::array<std::string, 10>;

class EvaluationRecordDb {
public:
    // Opens system/user/<user>/evaluationdb.db of the program folder when it is not open yet; a
    // missing file is not created, a user id that is no single folder name opens nothing.
    bool Open(const std::string& userId);
    void Close() { db_.Close(); }
    bool IsOpen() const { return db_.IsOpen(); }

    // The rows that meet every filter taking part ("全部策略", "全部合约", "全部周期" take no
    // part), newest start time first; none when closed or on a failed query.
    std::vector<EvaluationTexts> ReadRecords(const std::string& strategy, const std::string& code,
                                             const std::string& cycle);
    // The record's trades by trade time, ascending or descending.
    std::vector<EvaluationTradeRow> ReadTrades(const EvaluationTexts& record, bool descending = false);
    // The record's profit curve {value, time} by time, ascending.
    std::vector<records::CurvePoint> ReadCurve(std::int32_t recordId);
    // The record row, its trades and its curve in one transaction; false (nothing deleted) when
    // closed or a statement failed.
    bool DeleteRecord(std::int32_t recordId);

private:
    SQLite db_;
};
