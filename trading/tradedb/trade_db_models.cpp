// The strategy-model table ModalOption of tradeData.db.
#include <array>
#include <cmath>
#include <map>
#include <vector>

#include "foundation/log_writer.h"
#include "foundation/text_helpers.h"
#include "trading/orders/broker_queues.h"
#include "trading/tradedb/trade_db.h"
#include "trading/tradedb/trade_db_rows.h"

namespace {

// The columns of a model's settings row that its read fills (dAddPrice holds the price offset
// in ticks).
constexpr trade_db_rows::Columns kModalRead{"strCode",
                                            "strCodeName",
                                            "strPolicyModel",
                                            "nCycle",
                                            "hrType",
                                            "emCycleType",
                                            "emTradeMode",
                                            "emBuyType",
                                            "nBuyNum",
                                            "dAddPrice",
                                            "nCancelOrder",
                                            "emRepeat",
                                            "nRepeatNum",
                                            "nMaxPosition",
                                            "startTime",
                                            "isSetData",
                                            "tradeDate1",
                                            "tradeDate2",
                                            "isSetTradeTime",
                                            "tradeTime1",
                                            "tradeTime2",
                                            "isSetFilterTime1",
                                            "filterTime1",
                                            "filterTime2",
                                            "isSetFilterTime2",
                                            "filterTime3",
                                            "filterTime4",
                                            "isSetFilterTime3",
                                            "filterTime5",
                                            "filterTime6",
                                            "isCloseEveryDay",
                                            "sellTime",
                                            "isCloseEndDay",
                                            "endCloseTime",
                                            "nDevPriceRatio",
                                            "ModalLongPosition",
                                            "ModalShortPosition",
                                            "ModalTotalPosition",
                                            "ModalLongPositionAvgPrice",
                                            "ModalShortPositionAvgPrice",
                                            "nSameDirectionPosition",
                                            "nLogicLongPosition",
                                            "nLogicShortPosition",
                                            "dLogicLongPositionAvgPrice",
                                            "dLogicShortPositionAvgPrice"};

using ModalColumn = TradeDbClass::ModalColumn;

// Average prices and times pass through here before they are bound, so 3512.456 goes into the row
// as 3512.46.
double Round2(double value) {
    return trade_db_rows::Round(value, 2);
}

// Times are integers in the model but are bound as doubles. The insert, the update and the single
// delete all convert startTime through this function, which keeps the value in the where clause
// equal to the one stored in the row. Converting it differently in one place could make that
// statement miss its row.
double Time2(std::int64_t time) {
    return Round2(static_cast<double>(time));
}

// Builds the settings part of a row as name, value and a flag that is true for counts, codes and
// switches and false for times. It yields 32 columns and leaves hrType out, because
// ModifyOneModalData uses this list as it stands and so never changes hrType in an existing row.
// The reserve of 33 leaves room for the hrType that Trade_ModalSettingColumns appends for the
// insert.
std::vector<ModalColumn> ModalColumns(const trading::AutoTradeModel& m) {
    std::vector<ModalColumn> c;
    c.reserve(33);
    c.push_back({"nCycle", static_cast<double>(m.nCycle), true});
    c.push_back({"emCycleType", static_cast<double>(m.emCycleType), true});
    c.push_back({"emTradeMode", static_cast<double>(m.emTradeMode), true});
    c.push_back({"emBuyType", static_cast<double>(m.emBuyType), true});
    c.push_back({"nBuyNum", static_cast<double>(m.nBuyNum), true});
    // The tick count is stored, not m.dAddPrice. ReadAllModalOption multiplies this column by the
    // instrument's price step, so a price written here would be scaled a second time when read.
    c.push_back({"dAddPrice", static_cast<double>(m.addJump), true});
    c.push_back({"nCancelOrder", static_cast<double>(m.nCancelOrder), true});
    c.push_back({"emRepeat", static_cast<double>(m.emRepeat), true});
    c.push_back({"nRepeatNum", static_cast<double>(m.nRepeatNum), true});
    c.push_back({"nMaxPosition", static_cast<double>(m.nMaxPosition), true});
    c.push_back({"nDevPriceRatio", static_cast<double>(m.nDevPriceRatio), true});
    c.push_back({"nSameDirectionPosition", static_cast<double>(m.nSameDirectionPosition), true});
    // startTime is also the key of the update's where clause. Both take it from the same model, so
    // an update sets the key to the value it already has, while the insert needs it here to create
    // the key at all.
    c.push_back({"startTime", Time2(m.startTime), false});
    c.push_back({"isSetData", static_cast<double>(m.isSetData ? 1 : 0), true});
    c.push_back({"tradeDate1", Time2(m.tradeDate1), false});
    c.push_back({"tradeDate2", Time2(m.tradeDate2), false});
    c.push_back({"isSetTradeTime", static_cast<double>(m.isSetTradeTime ? 1 : 0), true});
    c.push_back({"tradeTime1", Time2(m.tradeTime1), false});
    c.push_back({"tradeTime2", Time2(m.tradeTime2), false});
    c.push_back({"isSetFilterTime1", static_cast<double>(m.isSetFilterTime1 ? 1 : 0), true});
    c.push_back({"filterTime1", Time2(m.filterTime1), false});
    c.push_back({"filterTime2", Time2(m.filterTime2), false});
    c.push_back({"isSetFilterTime2", static_cast<double>(m.isSetFilterTime2 ? 1 : 0), true});
    c.push_back({"filterTime3", Time2(m.filterTime3), false});
    c.push_back({"filterTime4", Time2(m.filterTime4), false});
    c.push_back({"isSetFilterTime3", static_cast<double>(m.isSetFilterTime3 ? 1 : 0), true});
    c.push_back({"filterTime5", Time2(m.filterTime5), false});
    c.push_back({"filterTime6", Time2(m.filterTime6), false});
    c.push_back({"isCloseEveryDay", static_cast<double>(m.isCloseEveryDay ? 1 : 0), true});
    c.push_back({"sellTime", Time2(m.sellTime), false});
    c.push_back({"isCloseEndDay", static_cast<double>(m.isCloseEndDay ? 1 : 0), true});
    c.push_back({"endCloseTime", Time2(m.endCloseTime), false});
    return c;
}

} // namespace

// The full settings list for a new row: the 32 updatable columns plus hrType, which is written
// only at insert. It stands outside the unnamed namespaces and so has external linkage, unlike the
// helpers around it.
std::vector<TradeDbClass::ModalColumn> Trade_ModalSettingColumns(const trading::AutoTradeModel& m) {
    std::vector<ModalColumn> columns = ModalColumns(m);
    columns.push_back({"hrType", static_cast<double>(m.hrType), true});
    return columns;
}

namespace {

// The holdings of a model, kept apart from its settings so that ModifyOneModalPosition can write
// them without touching the settings columns. The insert does not name these nine columns, so a
// new row has the table's defaults in them until the first position update. Quantities are flagged
// as integers, average prices are rounded and flagged as reals.
std::vector<ModalColumn> PositionColumns(const trading::AutoTradeModel& m) {
    std::vector<ModalColumn> c;
    c.reserve(9);
    c.push_back({"ModalLongPosition", static_cast<double>(m.ModalLongPosition), true});
    c.push_back({"ModalShortPosition", static_cast<double>(m.ModalShortPosition), true});
    c.push_back({"ModalTotalPosition", static_cast<double>(m.ModalTotalPosition), true});
    c.push_back({"ModalLongPositionAvgPrice", Round2(m.ModalLongPositionAvgPrice), false});
    c.push_back({"ModalShortPositionAvgPrice", Round2(m.ModalShortPositionAvgPrice), false});
    c.push_back({"nLogicLongPosition", static_cast<double>(m.nLogicLongPosition), true});
    c.push_back({"dLogicLongPositionAvgPrice", Round2(m.dLogicLongPositionAvgPrice), false});
    c.push_back({"nLogicShortPosition", static_cast<double>(m.nLogicShortPosition), true});
    c.push_back({"dLogicShortPositionAvgPrice", Round2(m.dLogicShortPositionAvgPrice), false});
    return c;
}

// "update ModalOption set a=?,b=? where TradeEnv=? and startTime=?" with its parameters. The
// column lists are fixed and every fill updates its model's row: the text of a list is built once
// per thread.
std::string UpdateStatement(const std::vector<ModalColumn>& columns, std::int32_t env, std::int64_t start,
                            SqlParams& params) {
    // Names and parameters are gathered in one pass so that the n-th placeholder and the n-th
    // value belong to the same column.
    std::vector<const char*> names;
    names.reserve(columns.size());
    params.reserve(columns.size() + 2);
    for (const ModalColumn& c : columns) {
        names.push_back(c.name);
        params.push_back(c.Bound());
    }
    // The environment and start time go last, in the order of the two placeholders in the where
    // clause. The nine position columns therefore give 11 parameters, and the 32 settings columns
    // give 34.
    params.emplace_back(env);
    params.emplace_back(Time2(start));
    // The key compares the name pointers, not their characters. That works because the names are
    // string literals, whose addresses stay fixed for the whole run. A name built in a temporary
    // buffer must not be passed here, since its address could later hold other text. Being per
    // thread, the map needs no lock.
    thread_local std::map<std::vector<const char*>, std::string> texts;
    // A list seen for the first time gets an empty string from the map, and that emptiness is the
    // sign that the text still has to be built.
    std::string& sql = texts[names];
    if (sql.empty()) {
        sql = "update ModalOption set ";
        for (std::size_t i = 0; i < names.size(); ++i) {
            if (i) sql += ',';
            sql += names[i];
            sql += "=?";
        }
        sql += " where TradeEnv=? and startTime=?";
    }
    // The caller receives a copy, so it may move the text into a queued row without emptying the
    // kept one.
    return sql;
}

// The settings of a model in the order of its cloud text, integers kept exactly.
using SettingsKey = std::array<double, 33>;
// Serves as the comparison key for the text kept by ModalSettingsText, so it must hold each value
// that function prints. If a newly printed field were left out here, a change in that field alone
// would return the old text. The array size must grow with the list: with too few initialisers the
// remaining places would silently be zero. Integers survive the conversion to double exactly up to
// 2^53.
SettingsKey SettingsOf(const trading::AutoTradeModel& m) {
    const auto d = [](auto v) { return static_cast<double>(v); };
    return {d(m.nCycle),           d(m.hrType),         d(m.emCycleType),
            d(m.emTradeMode),      d(m.emBuyType),      d(m.nBuyNum),
            d(m.addJump),          d(m.nCancelOrder),   d(m.emRepeat),
            d(m.nRepeatNum),       d(m.nMaxPosition),   d(m.startTime),
            d(m.isSetData),        d(m.tradeDate1),     d(m.tradeDate2),
            d(m.isSetTradeTime),   d(m.tradeTime1),     d(m.tradeTime2),
            d(m.isSetFilterTime1), d(m.filterTime1),    d(m.filterTime2),
            d(m.isSetFilterTime2), d(m.filterTime3),    d(m.filterTime4),
            d(m.isSetFilterTime3), d(m.filterTime5),    d(m.filterTime6),
            d(m.isCloseEveryDay),  d(m.sellTime),       d(m.isCloseEndDay),
            d(m.endCloseTime),     d(m.nDevPriceRatio), d(m.nSameDirectionPosition)};
}

} // namespace

// Formats the 33 settings as a comma-separated text, in which runs of four tabs follow the fifth,
// tenth, fifteenth, twentieth and twenty-fifth value. Times are printed with two decimals, so 930
// becomes 930.00, and switches as 1 or 0. The casts to double are required, because %.2f with an
// integer argument is undefined behaviour. Format, arguments and SettingsOf must be changed
// together.
std::string TradeDbClass::ModalSettingsText(const trading::AutoTradeModel& m) const {
    // Each fill sends its model's text, whose settings seldom change between fills: the text of
    // the last settings formatted on the thread is kept.
    thread_local SettingsKey keptKey{};
    thread_local std::string keptText;
    const SettingsKey key = SettingsOf(m);
    // The check for an empty text matters on a thread's first call: the key starts as all zeros
    // and would otherwise match a model whose settings are all zero. Since startTime is part of
    // the key, models with different start times never share a text, and alternating between them
    // formats anew on each call.
    if (!keptText.empty() && key == keptKey) return keptText;
    char text[1024];
    std::snprintf(
        text, sizeof text,
        "%d,%d,%d,%d,%d,\t\t\t\t%d,%d,%d,%d,%d,\t\t\t\t%d,%.2f,%d,%.2f,%.2f,\t\t\t\t%d,%.2f,%.2f,%d,%.2f,"
        "\t\t\t\t%.2f,%d,%.2f,%.2f,%d,\t\t\t\t%.2f,%.2f,%d,%.2f,%d,%.2f,%d,%d",
        m.nCycle, m.hrType, m.emCycleType, m.emTradeMode, m.emBuyType, m.nBuyNum, m.addJump, m.nCancelOrder,
        m.emRepeat, m.nRepeatNum, m.nMaxPosition, static_cast<double>(m.startTime), m.isSetData ? 1 : 0,
        static_cast<double>(m.tradeDate1), static_cast<double>(m.tradeDate2), m.isSetTradeTime ? 1 : 0,
        static_cast<double>(m.tradeTime1), static_cast<double>(m.tradeTime2), m.isSetFilterTime1 ? 1 : 0,
        static_cast<double>(m.filterTime1), static_cast<double>(m.filterTime2), m.isSetFilterTime2 ? 1 : 0,
        static_cast<double>(m.filterTime3), static_cast<double>(m.filterTime4), m.isSetFilterTime3 ? 1 : 0,
        static_cast<double>(m.filterTime5), static_cast<double>(m.filterTime6), m.isCloseEveryDay ? 1 : 0,
        static_cast<double>(m.sellTime), m.isCloseEndDay ? 1 : 0, static_cast<double>(m.endCloseTime),
        m.nDevPriceRatio, m.nSameDirectionPosition);
    // Key and text are replaced together, after the formatting, so the kept text always belongs to
    // the kept key.
    keptKey = key;
    keptText = text;
    return keptText;
}

// Puts together the cloud text of one model: environment, code, code name and strategy name, then
// the settings, then long and short quantity and their average prices with two decimals. The total
// position and the theoretical (nLogic and dLogic) values are not part of it. The position fields
// are appended after the cached settings, so a fill that changes only positions can still reuse
// that cache.
std::string TradeDbClass::ModalText(std::int32_t env, const trading::AutoTradeModel& m) const {
    const std::string settings = ModalSettingsText(m);
    std::string text;
    text.reserve(96 + m.strCode.size() + m.strCodeName.size() + m.strPolicyModel.size() + settings.size());
    text += std::to_string(env);
    text += ',';
    text += m.strCode;
    text += ',';
    text += m.strCodeName;
    text += ',';
    text += m.strPolicyModel;
    text += ',';
    text += settings;
    text += ',';
    text += std::to_string(m.ModalLongPosition);
    text += ',';
    text += std::to_string(m.ModalShortPosition);
    text += ',';
    text += Fun_DoubleToString(2, m.ModalLongPositionAvgPrice);
    text += ',';
    text += Fun_DoubleToString(2, m.ModalShortPositionAvgPrice);
    return text;
}

// With write set, inserts a new row and then queues the cloud text; without it, only the text is
// queued, which is how UpdateModalRow uses it. A failed insert returns before the queueing, so no
// cloud record is made for a row that was not stored.
bool TradeDbClass::SaveOneRecordToModalOption(const trading::AutoTradeModel& m, bool write, bool isNew) {
    if (!m_db.IsOpen()) return false;
    const std::int32_t env = g_tradeEnv.load();
    if (write) {
        auto lock = DbLock();
        const std::vector<ModalColumn> columns = Trade_ModalSettingColumns(m);
        // Names, marks and parameters start with the same four columns in the same order and then
        // grow together in the loop. With the 33 settings columns this makes 37 of each; adding to
        // one without the others shifts values into the wrong columns or breaks the statement.
        std::string names = "TradeEnv,strCode,strCodeName,strPolicyModel", marks = "?,?,?,?";
        // The two names are GBK in memory and are wrapped as such for binding; ReadAllModalOption
        // reads them back with Utf8Text. The code is bound unchanged and read back with Text.
        SqlParams params{env, m.strCode, foundation::SqlValue::FromGbk(m.strCodeName),
                         foundation::SqlValue::FromGbk(m.strPolicyModel)};
        for (const ModalColumn& c : columns) {
            names += std::string(",") + c.name;
            marks += ",?";
            params.push_back(c.Bound());
        }
        if (!m_db.ExecuteDML("insert into ModalOption(" + names + ") values(" + marks + ")", params)) {
            printDbError("TradeDbClass::SaveOneRecordToModalOption");
            return false;
        }
    }
    AddCloudRecord(ModalText(env, m), env, m.startTime, CLOUD_MODAL, isNew);
    // Both flags are raised on the queue-only call too, so a change made through UpdateModalRow
    // signals them before its row is written.
    g_bMoneyCurveChanged = 1;
    g_bTradeListChanged = 1;
    return true;
}

// Rewrites the settings of an existing row, except hrType, and leaves its position columns alone.
bool TradeDbClass::ModifyOneModalData(const trading::AutoTradeModel& m) {
    return UpdateModalRow("TradeDbClass::ModifyOneModalData", ModalColumns(m), m);
}

// Rewrites only quantities and average prices, leaving the settings columns as they are.
bool TradeDbClass::ModifyOneModalPosition(const trading::AutoTradeModel& m) {
    return UpdateModalRow("TradeDbClass::ModifyOneModalPosition", PositionColumns(m), m);
}

// Common path of both updates. It refuses a closed database and the ENV_HIS_SIM environment before
// anything is queued. After that the cloud text is queued first, and the row is either handed to
// an open group or run at once. True therefore means written in the direct case, but only queued
// for the group's transaction in the grouped one.
bool TradeDbClass::UpdateModalRow(const char* tag, const std::vector<ModalColumn>& columns,
                                  const trading::AutoTradeModel& m) {
    const std::int32_t env = g_tradeEnv.load();
    if (!m_db.IsOpen() || env == ENV_HIS_SIM) return false;
    // The statement text and parameters start empty and are filled by UpdateStatement on the next
    // line.
    RowWrite row{env, tag, {}, {}};
    row.sql = UpdateStatement(columns, env, m.startTime, row.params);
    // The logged statement shows only question marks for its values, so the start time is added to
    // tell which model's row was meant.
    File_Log(tag, "%s startTime=%lld", row.sql.c_str(), static_cast<long long>(m.startTime));
    // The changed text is queued before the update, whatever it gives.
    SaveOneRecordToModalOption(m, false, false);
    // A fill's model row goes in the fill's transaction.
    if (Grouped* group = GroupOf(this)) {
        // The row may be moved because its text has already been logged and nothing below uses it
        // on this path.
        group->rows.push_back(std::move(row));
        return true;
    }
    // Only the direct write takes the environment's lock here; the grouped path has already
    // returned.
    auto lock = EnvLock(env);
    if (!m_kept.Run(m_db.Handle(), row.sql, row.params)) {
        printDbError(tag);
        return false;
    }
    return true;
}

// Deletes either the one row with the model's start time or, with all set, every model of the
// current environment, in which case m is not looked at. The cloud text is the record type, a bar
// and the start time, with 0 standing for all models.
bool TradeDbClass::DelOneModalOption(const trading::AutoTradeModel& m, bool all) {
    constexpr const char* kTag = "TradeDbClass::DelOneModalOption";
    if (!m_db.IsOpen()) return false;
    const std::int32_t env = g_tradeEnv.load();
    bool done;
    std::string text;
    if (all) {
        done = m_db.ExecuteDML("delete from ModalOption where TradeEnv=?", {env});
        text = std::to_string(CLOUD_MODAL) + "|0";
    } else {
        // The row is matched with the rounded double that was stored, whereas the cloud text below
        // carries the start time as a plain integer.
        done = m_db.ExecuteDML("delete from ModalOption where TradeEnv=? and startTime=?",
                               {env, Time2(m.startTime)});
        text = std::to_string(CLOUD_MODAL) + "|" + std::to_string(m.startTime);
    }
    // Logged before the result is checked, so failed attempts also leave a trace.
    File_Log(kTag, "%s", text.c_str());
    if (!done) {
        printDbError(kTag);
        return false;
    }
    g_bMoneyCurveChanged = 1;
    g_bTradeListChanged = 1;
    // The cloud deletion is queued only once the local delete has succeeded, the reverse of
    // UpdateModalRow, which queues its text before the update.
    Trade_CloudDeleteQueue().Push(text);
    return true;
}

// Appends the models of one environment, or only those of one strategy when strategy is not empty.
// The list is not cleared first, and the result says whether it holds anything at the end, so
// entries the caller already had count as well, even when the query fails.
bool TradeDbClass::ReadAllModalOption(std::vector<trading::AutoTradeModel>& list, std::int32_t env,
                                      const std::string& strategy) {
    constexpr const char* kTag = "TradeDbClass::ReadAllModalOption";
    if (!m_db.IsOpen()) return false;
    // Rows are collected here first, so that the lock can be released before the instrument
    // lookups and the caller's list is left unchanged if the query fails.
    std::vector<trading::AutoTradeModel> read;
    {
        // The result rows are walked through m_db itself, so the lock has to cover the whole loop
        // and not just the query.
        auto lock = DbLock();
        // The table argument already ends in the where clause, which lets the strategy condition
        // be appended directly, with its parameter following env.
        std::string sql = kModalRead.Select("ModalOption where TradeEnv=?");
        SqlParams params{env};
        if (!strategy.empty()) {
            sql += " and strPolicyModel=?";
            params.push_back(foundation::SqlValue::FromGbk(strategy));
        }
        if (!m_db.ExcuteQuery(sql, params)) {
            printDbError(kTag);
            return !list.empty();
        }
        using namespace trade_db_rows;
        for (; m_db.HasRow(); m_db.NextRecord()) {
            trading::AutoTradeModel m;
            Text(m_db, kModalRead["strCode"], m.strCode);
            Utf8Text(m_db, kModalRead["strCodeName"], m.strCodeName);
            Utf8Text(m_db, kModalRead["strPolicyModel"], m.strPolicyModel);
            Int(m_db, kModalRead["nCycle"], m.nCycle);
            Int(m_db, kModalRead["hrType"], m.hrType);
            Int(m_db, kModalRead["emCycleType"], m.emCycleType);
            Int(m_db, kModalRead["emTradeMode"], m.emTradeMode);
            Int(m_db, kModalRead["emBuyType"], m.emBuyType);
            Int(m_db, kModalRead["nBuyNum"], m.nBuyNum);
            // The dAddPrice column goes into addJump, as ticks. The price in m.dAddPrice is not
            // read from the row but worked out in the second loop.
            Int(m_db, kModalRead["dAddPrice"], m.addJump);
            Int(m_db, kModalRead["nCancelOrder"], m.nCancelOrder);
            Int(m_db, kModalRead["emRepeat"], m.emRepeat);
            Int(m_db, kModalRead["nRepeatNum"], m.nRepeatNum);
            Int(m_db, kModalRead["nMaxPosition"], m.nMaxPosition);
            Time(m_db, kModalRead["startTime"], m.startTime);
            Flag(m_db, kModalRead["isSetData"], m.isSetData);
            Time(m_db, kModalRead["tradeDate1"], m.tradeDate1);
            Time(m_db, kModalRead["tradeDate2"], m.tradeDate2);
            Flag(m_db, kModalRead["isSetTradeTime"], m.isSetTradeTime);
            Time(m_db, kModalRead["tradeTime1"], m.tradeTime1);
            Time(m_db, kModalRead["tradeTime2"], m.tradeTime2);
            Flag(m_db, kModalRead["isSetFilterTime1"], m.isSetFilterTime1);
            Time(m_db, kModalRead["filterTime1"], m.filterTime1);
            Time(m_db, kModalRead["filterTime2"], m.filterTime2);
            Flag(m_db, kModalRead["isSetFilterTime2"], m.isSetFilterTime2);
            Time(m_db, kModalRead["filterTime3"], m.filterTime3);
            Time(m_db, kModalRead["filterTime4"], m.filterTime4);
            Flag(m_db, kModalRead["isSetFilterTime3"], m.isSetFilterTime3);
            Time(m_db, kModalRead["filterTime5"], m.filterTime5);
            Time(m_db, kModalRead["filterTime6"], m.filterTime6);
            Flag(m_db, kModalRead["isCloseEveryDay"], m.isCloseEveryDay);
            Time(m_db, kModalRead["sellTime"], m.sellTime);
            Flag(m_db, kModalRead["isCloseEndDay"], m.isCloseEndDay);
            Time(m_db, kModalRead["endCloseTime"], m.endCloseTime);
            Int(m_db, kModalRead["nDevPriceRatio"], m.nDevPriceRatio);
            Int(m_db, kModalRead["ModalLongPosition"], m.ModalLongPosition);
            Int(m_db, kModalRead["ModalShortPosition"], m.ModalShortPosition);
            Int(m_db, kModalRead["ModalTotalPosition"], m.ModalTotalPosition);
            Real(m_db, kModalRead["ModalLongPositionAvgPrice"], m.ModalLongPositionAvgPrice);
            Real(m_db, kModalRead["ModalShortPositionAvgPrice"], m.ModalShortPositionAvgPrice);
            Int(m_db, kModalRead["nSameDirectionPosition"], m.nSameDirectionPosition);
            Int(m_db, kModalRead["nLogicLongPosition"], m.nLogicLongPosition);
            Int(m_db, kModalRead["nLogicShortPosition"], m.nLogicShortPosition);
            Real(m_db, kModalRead["dLogicLongPositionAvgPrice"], m.dLogicLongPositionAvgPrice);
            Real(m_db, kModalRead["dLogicShortPositionAvgPrice"], m.dLogicShortPositionAvgPrice);
            read.push_back(m);
        }
    }
    // The catalogue is asked outside the database lock.
    for (trading::AutoTradeModel& m : read) {
        // A fresh record for each model keeps the price step of one instrument from carrying over
        // to the next.
        InstrumentRecord inst;
        m_instruments->GetInstrument(m.strCode, inst);
        // Turns the offset from ticks into a price: 3 ticks with a step of 0.2 give 0.6. It must
        // come before the copy into the list below, or the caller would receive models without it.
        m.dAddPrice = m.addJump * inst.minChange;
        File_Log(
            kTag,
            "读取策略模型%s持仓  设置最大持仓=%d 设置最大同向持仓=%d 当前总持仓=%d 当前持有多仓量=%d  "
            "当前持有空仓量=%d 策略多仓均价=%.2f  策略空仓均价=%.2f 当前理论多仓量=%d  当前理论空仓量=%d "
            "理论多仓均价=%.2f  理论空仓均价=%.2f",
            m.strPolicyModel.c_str(), m.nMaxPosition, m.nSameDirectionPosition, m.ModalTotalPosition,
            m.ModalLongPosition, m.ModalShortPosition, m.ModalLongPositionAvgPrice,
            m.ModalShortPositionAvgPrice, m.nLogicLongPosition, m.nLogicShortPosition,
            m.dLogicLongPositionAvgPrice, m.dLogicShortPositionAvgPrice);
        list.push_back(m);
    }
    return !list.empty();
}
