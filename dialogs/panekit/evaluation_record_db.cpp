/*
 * Lists saved evaluations, reads one record's trades and curve, and deletes a record, all over the
 * single connection in db_. Open comes first: the trade, curve and delete methods test the
 * connection themselves and return an empty result or false without it. A record from ReadRecords
 * then feeds the others, its id choosing the rows and its own texts naming the strategy and
 * contract in each trade.
 */
#include "dialogs/panekit/evaluation_record_db.h"

#include <unordered_map>

#include "editor/backtest/evaluation_store.h"
#include "foundation/path_guard.h"
#include "foundation/text_helpers.h"

using namespace evaluation_db;

namespace {

// The text comes back unconverted, as UTF-8; a caller that needs GBK converts it.
std::string Field(SQLite& db, int column) {
    std::string text;
    db.GetFieldString(column, text);
    return text;
}

// The few texts of a column converted once each.
class GbkTexts {
public:
    // Keyed by the UTF-8 text, so a thousand trades with two directions convert twice. The
    // reference outlives later insertions, since an unordered_map does not move its elements when
    // it grows.
    const std::string& Of(SQLite& db, int column) {
        std::string utf8 = Field(db, column);
        auto found = converted_.find(utf8);
        if (found == converted_.end()) found = converted_.emplace(utf8, Fun_Utf8ToGbk(utf8)).first;
        return found->second;
    }

private:
    std::unordered_map<std::string, std::string> converted_;
};

} // namespace

const std::string& EvaluationRecord_Column(const EvaluationTexts& record, int column) {
    static const std::string none;
    // The table counts from column 1, so column 4 looks up entry 3; column 0, the id, has no
    // entry.
    if (column < 1 || column >= kRecordColumnCount) return none;
    return record.texts[static_cast<std::size_t>(kRecordTextOfColumn[static_cast<std::size_t>(column - 1)])];
}

bool EvaluationRecordDb::Open(const std::string& userId) {
    if (db_.IsOpen()) return true;
    // The id becomes a folder in the path, so "../u1" is refused before any path is built.
    if (!File_IsSafeNameComponent(userId)) return false;
    return db_.Open(Fun_GbkToUnicode("system/user/" + userId + "/" + kFileName));
}

std::vector<EvaluationTexts> EvaluationRecordDb::ReadRecords(const std::string& strategy, const std::string& code,
                                                             const std::string& cycle) {
    std::vector<EvaluationTexts> rows;
    EvaluationStore(db_).ReadHisDataList(rows, strategy, code, cycle, {});
    return rows;
}

std::vector<EvaluationTradeRow> EvaluationRecordDb::ReadTrades(const EvaluationTexts& record, bool descending) {
    std::vector<EvaluationTradeRow> trades;
    if (!db_.IsOpen()) return trades;
    const std::string sql = std::string("select * from ") + kTradeTable + " where hisDataId=" +
                            std::to_string(record.id) + " order by strTradeTime " + (descending ? "desc" : "asc");
    if (!db_.ExcuteQuery(sql.c_str())) return trades;
    const std::string& name = EvaluationRecord_Column(record, 1);
    const std::string& code = EvaluationRecord_Column(record, 2);
    GbkTexts directions;
    for (; db_.HasRow(); db_.NextRecord())
        trades.push_back({name, code, directions.Of(db_, kTradeBuySell), directions.Of(db_, kTradeKaiping),
                          Field(db_, kTradePrice), Field(db_, kTradeVolume), Field(db_, kTradeTime),
                          Field(db_, kTradeFee), Field(db_, kTradeProfitLoss), Field(db_, kTradeProfitLossMoney)});
    return trades;
}

std::vector<records::CurvePoint> EvaluationRecordDb::ReadCurve(std::int32_t recordId) {
    std::vector<records::CurvePoint> points;
    if (!db_.IsOpen()) return points;
    const std::string sql = std::string("select * from ") + kCurveTable + " where hisDataId=" +
                            std::to_string(recordId) + " order by tradeTime asc";
    if (!db_.ExcuteQuery(sql.c_str())) return points;
    for (; db_.HasRow(); db_.NextRecord()) {
        records::CurvePoint point;
        db_.GetFieldDouble(kCurveProfitLoss, point.money);
        db_.GetFieldDouble(kCurveTime, point.x);
        points.push_back(point);
    }
    return points;
}

bool EvaluationRecordDb::DeleteRecord(std::int32_t recordId) {
    // An immediate transaction asks for the write lock at once, so a file locked elsewhere fails
    // here, before any row is deleted.
    if (!db_.IsOpen() || !db_.ExecuteDML("begin immediate")) return false;
    const SqlParams id{recordId};
    // The chain stops at the first failure, and commit is its last link, so a failed commit is
    // rolled back too.
    const bool done = db_.ExecuteDML(std::string("delete from ") + kRecordTable + " where id=?", id) &&
                      db_.ExecuteDML(std::string("delete from ") + kTradeTable + " where hisDataId=?", id) &&
                      db_.ExecuteDML(std::string("delete from ") + kCurveTable + " where hisDataId=?", id) &&
                      db_.ExecuteDML("commit");
    if (!done) db_.ExecuteDML("rollback");
    return done;
}
