/*
 * Stores evaluated strategies with their trades and curves, and named strategy configurations,
 * through one borrowed SQLite connection, and reads them back. Evaluation rows are written and
 * read by column position, so the layout header's order binds both directions. SaveEvaluation adds
 * the record first, because its row id keys the trade and curve rows, and wraps the whole in a
 * savepoint inside which the row helpers open their own. SaveConfig also starts with the row that
 * yields the id, but without a savepoint. The error text belongs to the connection, so a failure
 * is logged before the next statement runs.
 */
#include "editor/backtest/evaluation_store.h"

#include <memory>

#include "foundation/log_writer.h"
#include "foundation/text_helpers.h"
#include "foundation/time_helpers.h"
#include "refdata/instrument_info.h"
#include "trading/tradedb/trade_db.h"
#include "trading/tradedb/trade_db_rows.h"

using namespace evaluation_db;

namespace {

constexpr const char* kAddRecord = "TradeDbClass::AddOneRecordToHisDataList";

// A transaction that nests: a savepoint, rolled back unless committed.
class Savepoint {
public:
    // Outside a transaction SQLite treats the savepoint as the start of one, and its release as
    // the commit; inside one it only nests. The same code therefore serves a helper called alone
    // or from SaveEvaluation.
    explicit Savepoint(SQLite& db) : db_(db), open_(db.ExecuteDML("savepoint evaluation_save")) {}
    ~Savepoint() {
        // Nothing to undo when the savepoint could not be opened or Commit has released it.
        if (!open_) return;
        db_.ExecuteDML("rollback to evaluation_save");
        // "rollback to" undoes the changes but keeps the savepoint on SQLite's stack. Without this
        // release the transaction would stay open after the object is gone.
        db_.ExecuteDML("release evaluation_save");
    }
    // A copy would roll back and release the same name a second time, which could hit an enclosing
    // savepoint.
    Savepoint(const Savepoint&) = delete;
    Savepoint& operator=(const Savepoint&) = delete;
    bool Open() const { return open_; }
    bool Commit() {
        // A failed release leaves open_ true, so the destructor still rolls the work back.
        open_ = !db_.ExecuteDML("release evaluation_save");
        return !open_;
    }

private:
    SQLite& db_;
    bool open_;
};

// One insert prepared once and stepped per row.
class RowInsert {
public:
    // The statement is prepared without values, which Run supplies for each row. If preparing
    // fails the pointer is null and each Run returns false, so callers see the failure at the
    // first row.
    RowInsert(SQLite& db, const std::string& sql)
        : stmt_(Sql_PrepareBound(db.Handle(), sql, {}), sqlite3_finalize) {}
    bool Run(const SqlParams& params) {
        if (!stmt_) return false;
        // SQLite refuses new bindings on a statement that has been stepped until it is reset, so
        // the reset comes before the binding loop.
        sqlite3_reset(stmt_.get());
        // SQLite numbers its parameters from 1, hence i + 1: params[0] goes to the first question
        // mark.
        for (std::size_t i = 0; i < params.size(); ++i)
            if (Sql_BindValue(stmt_.get(), static_cast<int>(i + 1), params[i]) != SQLITE_OK) return false;
        // An insert returns no rows, so SQLITE_DONE is its success; any other result is a failure.
        return sqlite3_step(stmt_.get()) == SQLITE_DONE;
    }

private:
    std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> stmt_;
};

// The question marks of a values list, without a leading comma: 3 gives "?,?,?" and 0 an empty
// text.
std::string Marks(int count) {
    std::string marks;
    for (int i = 0; i < count; ++i)
        marks += i ? ",?" : "?";
    return marks;
}

// Three-decimal text for the trade table. Adding 0.0 turns a negative zero into a plain zero, so
// that its minus sign does not reach the text.
std::string Decimals3(double value) {
    return Fun_DoubleToString(3, value + 0.0);
}

double Round2(double value) {
    return trade_db_rows::Round(value, 2);
}

// Entry i of a per-trade list, its last entry when it is shorter.
double ValueAt(const std::vector<double>& values, std::size_t i) {
    // With values {5, 7}, entry 1 is 7 and entry 3 is also 7; an empty list gives 0 for each
    // trade.
    if (values.empty()) return 0;
    return i < values.size() ? values[i] : values.back();
}

// A contract the catalogue does not know yields 0, which makes the price offset computed from it
// in ReadAllEvaluationOption 0 as well.
double CataloguePriceStep(const std::string& code) {
    InstrumentRecord record;
    return CFuturesInstrumentInfo::GetInstrumentInfo(code, record) ? record.minChange : 0.0;
}

} // namespace

// An empty function is replaced by the catalogue lookup here, so ReadAllEvaluationOption can call
// priceStep_ without testing it.
EvaluationStore::EvaluationStore(SQLite& db, std::function<double(const std::string&)> priceStep)
    : db_(db), priceStep_(priceStep ? std::move(priceStep) : CataloguePriceStep) {}

void EvaluationStore::LogError(const char* operation) {
    File_Log("TradeDbClass::printDbError", "%s 数据库错误=%s", operation,
             Fun_UnicodeToGbk(db_.GetLastErrorText()).c_str());
}

// Looks for a row with the same strategy, contract, cycle and start time, which are texts 0, 1, 2
// and 6. It uses a list of its own because ReadHisDataList appends.
bool EvaluationStore::RecordExists(const EvaluationTexts& record) {
    std::vector<EvaluationTexts> found;
    ReadHisDataList(found, record.texts[0], record.texts[1], record.texts[2], record.texts[6]);
    return !found.empty();
}

std::int32_t EvaluationStore::AddOneRecordToHisDataList(const EvaluationTexts& record) {
    if (!db_.IsOpen()) return -1;
    if (RecordExists(record)) {
        File_Log(kAddRecord, "评测记录已经存在");
        return -1;
    }
    SqlParams params;
    params.reserve(kRecordColumnCount - 1);
    // Parameters are collected in column order, not text order: column 30 takes text 32 and column
    // 35 takes text 30. ReadHisDataList uses the same table backwards, so a change to it affects
    // both.
    for (int column = 1; column < kRecordColumnCount; ++column) {
        const std::string& text = record.texts[static_cast<std::size_t>(kRecordTextOfColumn[column - 1])];
        params.push_back(IsUtf8RecordColumn(column) ? foundation::SqlValue::FromGbk(text)
                                                    : foundation::SqlValue(text));
    }
    // NULL stands for the id column, which SQLite fills; with the 37 marks it makes up the 38
    // columns of the table.
    if (!db_.ExecuteDML(std::string("insert into ") + kRecordTable + " values(NULL," +
                            Marks(kRecordColumnCount - 1) + ")",
                        params)) {
        LogError(kAddRecord);
        return -1;
    }
    // Read straight after the insert, since a later insert on this connection would replace the
    // value.
    return static_cast<std::int32_t>(sqlite3_last_insert_rowid(db_.Handle()));
}

void EvaluationStore::ReadHisDataList(std::vector<EvaluationTexts>& list, const std::string& strategy,
                                      const std::string& contract, const std::string& cycle,
                                      std::string startTime) {
    if (!db_.IsOpen()) return;
    std::string where;
    SqlParams params;
    // Adds the column test and its value together, so the question marks and the parameters stay
    // in step. With only a contract given the clause is " where strCode=?"; a cycle after it adds
    // " and strCycle=?".
    const auto condition = [&](const char* column, foundation::SqlValue value) {
        where += where.empty() ? " where " : " and ";
        where += std::string(column) + "=?";
        params.push_back(std::move(value));
    };
    if (strategy != kAllStrategies) condition(kRecordStrategyColumn, foundation::SqlValue::FromGbk(strategy));
    if (contract != kAllContracts) condition(kRecordCodeColumn, foundation::SqlValue::FromGbk(contract));
    if (cycle != kAllCycles) condition(kRecordCycleColumn, foundation::SqlValue::FromGbk(cycle));
    // The start time column holds the text's own bytes, so it is bound unconverted, while the
    // three filters above are converted to match their UTF-8 columns.
    if (!startTime.empty()) condition(kRecordStartTimeColumn, foundation::SqlValue(std::move(startTime)));
    const std::string sql = std::string("select * from ") + kRecordTable + where + " order by " +
                            kRecordStartTimeColumn + " desc";
    if (!db_.ExcuteQuery(sql, params)) {
        LogError("TradeDbClass::ReadHisDataList");
        return;
    }
    for (; db_.HasRow(); db_.NextRecord()) {
        EvaluationTexts record;
        db_.GetFieldValue(kRecordIdColumn, record.id);
        for (int column = 1; column < kRecordColumnCount; ++column) {
            std::string& text = record.texts[static_cast<std::size_t>(kRecordTextOfColumn[column - 1])];
            if (IsUtf8RecordColumn(column))
                trade_db_rows::Utf8Text(db_, column, text);
            else
                trade_db_rows::Text(db_, column, text);
        }
        list.push_back(std::move(record));
    }
}

// Stops at the first failing row and leaves the undoing to the caller's savepoint. The values must
// follow TradeColumn, as the insert names no columns; t.reserved lands in the fee column.
bool EvaluationStore::InsertTrades(std::int32_t id, const std::vector<ModalTradeInfo>& trades,
                                   const std::vector<double>& points, const std::vector<double>& money) {
    RowInsert insert(db_,
                     std::string("insert into ") + kTradeTable + " values(" + Marks(kTradeColumnCount) + ")");
    for (std::size_t i = 0; i < trades.size(); ++i) {
        const ModalTradeInfo& t = trades[i];
        if (!insert.Run({id, foundation::SqlValue::FromGbk(BuySellText(t.type)),
                         foundation::SqlValue::FromGbk(KaipingText(t.type)), Decimals3(t.price),
                         std::to_string(t.quantity),
                         Fun_TimeToString(static_cast<std::int64_t>(t.time), kTimeDateTime),
                         Decimals3(ValueAt(points, i)), Decimals3(ValueAt(money, i)), Decimals3(t.reserved)}))
            return false;
    }
    return true;
}

bool EvaluationStore::InsertCurve(std::int32_t id, const std::vector<EvaluationCurvePoint>& curve) {
    RowInsert insert(db_,
                     std::string("insert into ") + kCurveTable + " values(" + Marks(kCurveColumnCount) + ")");
    // A point is (value, time) but the table wants time before value, so the two change places
    // here.
    for (const auto& [value, time] : curve)
        if (!insert.Run({id, Round2(time), Round2(value)})) return false;
    return true;
}

bool EvaluationStore::AddDataToHisTradeList(std::int32_t id, const std::vector<ModalTradeInfo>& trades,
                                            const std::vector<double>& points,
                                            const std::vector<double>& money) {
    constexpr const char* kTag = "TradeDbClass::AddDataToHisTradeList";
    // An empty list is a failure without a log line, which is why SaveEvaluation skips this call
    // when it has no trades.
    if (!db_.IsOpen() || trades.empty()) return false;
    Savepoint transaction(db_);
    // Evaluated left to right: the commit is reached only after every row went in. The log line
    // comes before the savepoint's destructor, whose rollback could replace the error text.
    if (!transaction.Open() || !InsertTrades(id, trades, points, money) || !transaction.Commit()) {
        LogError(kTag);
        return false;
    }
    return true;
}

bool EvaluationStore::AddDataToHisProfitAndLossCurve(std::int32_t id,
                                                     const std::vector<EvaluationCurvePoint>& curve) {
    constexpr const char* kTag = "TradeDbClass::AddDataToHisProfitAndLossCurve";
    if (!db_.IsOpen() || curve.empty()) return false;
    Savepoint transaction(db_);
    if (!transaction.Open() || !InsertCurve(id, curve) || !transaction.Commit()) {
        LogError(kTag);
        return false;
    }
    return true;
}

// The inner savepoints share this one's name; SQLite applies a release or rollback to the most
// recent of that name, so each affects its own level. Rows an inner one has released are still
// undone if this outer one rolls back.
EvaluationSaveOutcome EvaluationStore::SaveEvaluation(const EvaluationTexts& record,
                                                      const std::vector<ModalTradeInfo>& trades,
                                                      const std::vector<double>& points,
                                                      const std::vector<double>& money,
                                                      const std::vector<EvaluationCurvePoint>& curve) {
    if (!db_.IsOpen()) return EvaluationSaveOutcome::Failed;
    Savepoint transaction(db_);
    if (!transaction.Open()) {
        LogError(kAddRecord);
        return EvaluationSaveOutcome::Failed;
    }
    // Checked here although the insert checks again, because AddOneRecordToHisDataList answers -1
    // for a duplicate and for a failure alike, and the caller needs to tell them apart.
    if (RecordExists(record)) {
        File_Log(kAddRecord, "评测记录已经存在");
        return EvaluationSaveOutcome::Exists;
    }
    const std::int32_t id = AddOneRecordToHisDataList(record);
    if (id < 0) return EvaluationSaveOutcome::Failed;
    if ((!trades.empty() && !AddDataToHisTradeList(id, trades, points, money)) ||
        (!curve.empty() && !AddDataToHisProfitAndLossCurve(id, curve)))
        return EvaluationSaveOutcome::Failed;
    if (!transaction.Commit()) {
        LogError(kAddRecord);
        return EvaluationSaveOutcome::Failed;
    }
    return EvaluationSaveOutcome::Saved;
}

std::int32_t EvaluationStore::SaveOneRecordToEvaluationOptionName(const std::string& name) {
    constexpr const char* kTag = "TradeDbClass::SaveOneRecordToEvaluationOptionName";
    if (!db_.IsOpen()) return -1;
    if (!db_.ExcuteQuery(std::string("select optionId from ") + kOptionNameTable + " where optionName=?",
                         {foundation::SqlValue::FromGbk(name)})) {
        LogError(kTag);
        return -1;
    }
    if (db_.HasRow()) {
        // The query still stands on the found row, so it is closed before leaving.
        db_.Finalize();
        return -1;
    }
    if (!db_.ExecuteDML(std::string("insert into ") + kOptionNameTable +
                            "(optionName,optionCreateTime) values(?,?)",
                        {foundation::SqlValue::FromGbk(name), Fun_GetCurTimeString(kTimeDateTime)})) {
        LogError(kTag);
        return -1;
    }
    return static_cast<std::int32_t>(sqlite3_last_insert_rowid(db_.Handle()));
}

bool EvaluationStore::SaveOneRecordToEvaluationOption(std::int32_t optionId,
                                                      const trading::AutoTradeModel& m) {
    constexpr const char* kTag = "TradeDbClass::SaveOneRecordToEvaluationOption";
    if (!db_.IsOpen()) return false;
    // The column names and the parameters grow side by side, four fixed ones first and then the
    // settings; a name added without its value would shift all that follow.
    std::string names = "optionId,strCode,strCodeName,strPolicyModel";
    SqlParams params{optionId, m.strCode, foundation::SqlValue::FromGbk(m.strCodeName),
                     foundation::SqlValue::FromGbk(m.strPolicyModel)};
    for (const TradeDbClass::ModalColumn& c : Trade_ModalSettingColumns(m)) {
        names += std::string(",") + c.name;
        params.push_back(c.Bound());
    }
    const int count = static_cast<int>(params.size());
    if (!db_.ExecuteDML(std::string("insert into ") + kOptionTable + "(" + names + ") values(" +
                            Marks(count) + ")",
                        params)) {
        LogError(kTag);
        return false;
    }
    return true;
}

bool EvaluationStore::ReadAllEvaluationOption(std::int32_t optionId,
                                              std::vector<trading::AutoTradeModel>& list) {
    constexpr const char* kTag = "TradeDbClass::ReadAllEvaluationOption";
    if (!db_.IsOpen()) return false;
    // Rowid order returns the strategies in the order SaveConfig inserted them.
    if (!db_.ExcuteQuery(std::string("select * from ") + kOptionTable + " where optionId=? order by rowid",
                         {optionId})) {
        LogError(kTag);
        return !list.empty();
    }
    using namespace trade_db_rows;
    for (; db_.HasRow(); db_.NextRecord()) {
        trading::AutoTradeModel m;
        Text(db_, kOptionCode, m.strCode);
        Utf8Text(db_, kOptionCodeName, m.strCodeName);
        Utf8Text(db_, kOptionPolicyModel, m.strPolicyModel);
        // The plain numbers here and below are table positions as in OptionColumn, because the
        // query selects every column.
        Int(db_, 5, m.nCycle);
        Int(db_, 6, m.hrType);
        Int(db_, 7, m.emCycleType);
        Int(db_, 8, m.emTradeMode);
        Int(db_, 9, m.emBuyType);
        Int(db_, 10, m.nBuyNum);
        Int(db_, kOptionAddPrice, m.addJump);
        // The stored offset is in ticks: 3 ticks at a price step of 0.5 give 1.5. The contract
        // code and addJump must already be read.
        m.dAddPrice = m.addJump * priceStep_(m.strCode);
        Int(db_, 12, m.nCancelOrder);
        Int(db_, 13, m.emRepeat);
        Int(db_, 14, m.nRepeatNum);
        Int(db_, kOptionMaxPosition, m.nMaxPosition);
        // An older template's row may stop after nMaxPosition: the reads below then keep the
        // defaults.
        Time(db_, 16, m.startTime);
        Flag(db_, 17, m.isSetData);
        Time(db_, 18, m.tradeDate1);
        Time(db_, 19, m.tradeDate2);
        Flag(db_, 20, m.isSetTradeTime);
        Time(db_, 21, m.tradeTime1);
        Time(db_, 22, m.tradeTime2);
        Flag(db_, 23, m.isSetFilterTime1);
        Time(db_, 24, m.filterTime1);
        Time(db_, 25, m.filterTime2);
        Flag(db_, 26, m.isSetFilterTime2);
        Time(db_, 27, m.filterTime3);
        Time(db_, 28, m.filterTime4);
        Flag(db_, 29, m.isSetFilterTime3);
        Time(db_, 30, m.filterTime5);
        Time(db_, 31, m.filterTime6);
        Flag(db_, 32, m.isCloseEveryDay);
        Time(db_, 33, m.sellTime);
        Flag(db_, 34, m.isCloseEndDay);
        Time(db_, 35, m.endCloseTime);
        Int(db_, 36, m.nDevPriceRatio);
        Int(db_, 37, m.ModalLongPosition);
        Int(db_, 38, m.ModalShortPosition);
        Int(db_, 39, m.ModalTotalPosition);
        Real(db_, 40, m.ModalLongPositionAvgPrice);
        Real(db_, 41, m.ModalShortPositionAvgPrice);
        Int(db_, kOptionSameDirection, m.nSameDirectionPosition);
        list.push_back(std::move(m));
    }
    return !list.empty();
}

void EvaluationStore::ReadEvaluationOptionName(std::vector<EvaluationConfigName>& list) {
    if (!db_.IsOpen()) return;
    if (!db_.ExcuteQuery(std::string("select * from ") + kOptionNameTable, {})) {
        LogError("TradeDbClass::ReadEvaluationOptionName");
        return;
    }
    for (; db_.HasRow(); db_.NextRecord()) {
        EvaluationConfigName name;
        db_.GetFieldValue(kOptionNameId, name.optionId);
        trade_db_rows::Utf8Text(db_, kOptionName, name.optionName);
        trade_db_rows::Text(db_, kOptionCreateTime, name.optionCreateTime);
        list.push_back(std::move(name));
    }
}

// A table name cannot be bound in SQL, so it is joined into the text; both callers pass a constant
// of the layout. With `all` the optionId is ignored.
bool EvaluationStore::DeleteOptionRows(const char* table, std::int32_t optionId, bool all,
                                       const char* operation) {
    if (!db_.IsOpen()) return false;
    const std::string sql = std::string("delete from ") + table;
    const bool done = all ? db_.ExecuteDML(sql, {}) : db_.ExecuteDML(sql + " where optionId=?", {optionId});
    if (!done) LogError(operation);
    return done;
}

bool EvaluationStore::DelAllEvaluationOption(std::int32_t optionId, bool all) {
    return DeleteOptionRows(kOptionTable, optionId, all, "TradeDbClass::DelAllEvaluationOption");
}

bool EvaluationStore::DelAllEvaluationOptionName(std::int32_t optionId, bool all) {
    return DeleteOptionRows(kOptionNameTable, optionId, all, "TradeDbClass::DelAllEvaluationOptionName");
}

// Each settings row stands on its own, so the returned id says that the name was saved, not that
// every strategy was.
std::int32_t EvaluationStore::SaveConfig(const std::string& name,
                                         const std::vector<trading::AutoTradeModel>& settings) {
    const std::int32_t optionId = SaveOneRecordToEvaluationOptionName(name);
    if (optionId < 0) return -1;
    for (const trading::AutoTradeModel& m : settings)
        SaveOneRecordToEvaluationOption(optionId, m);
    return optionId;
}

bool EvaluationStore::DeleteConfig(std::int32_t optionId, bool all) {
    if (!db_.IsOpen()) return false;
    Savepoint transaction(db_);
    // The first step that fails ends the chain, and the savepoint then restores whatever was
    // deleted: a name comes back if its settings rows could not be removed.
    return transaction.Open() && DelAllEvaluationOptionName(optionId, all) &&
           DelAllEvaluationOption(optionId, all) && transaction.Commit();
}
