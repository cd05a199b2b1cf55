// Conditional-order tables, the money curve and the account summaries of tradeData.db.
#include <cmath>

#include "foundation/log_writer.h"
#include "foundation/text_helpers.h"
#include "trading/orders/broker_queues.h"
#include "trading/tradedb/trade_db.h"
#include "trading/tradedb/trade_db_rows.h"

namespace {

// The columns of a conditional order's row that its read fills.
constexpr trade_db_rows::Columns kOptionRead{
    "strCode",       "strCodeChName", "tradeDirection", "vol",
    "price",         "addPrice",      "tradeListType",  "trade_price_type",
    "conditionType", "strMemo",       "policyId",       "dVar1",
    "dVar2",         "dVar3",         "dVar4",          "strVar1",
    "strVar2",       "bIsValid",      "createTime",     "drawOrderType"};

using trade_db_rows::Round;

// Curve points of a history run written in one transaction: a block bounds what a run keeps in
// memory and what a killed program loses of it.
constexpr std::size_t kHistoryCurveBlock = 4096;

// Raises the curve flag and the trade list flag together. Saving, changing and deleting a
// conditional order all end here, so a new way of altering the table should call it too.
void RaiseListFlags() {
    g_bMoneyCurveChanged = 1;
    g_bTradeListChanged = 1;
}

} // namespace

// Prices with all their digits: a condition at 1.13815 must come back at 1.13815.
std::string TradeDbClass::OptionValuesText(std::int32_t env, const TradeVar& o) const {
    // The values stand in the same order as the column list of the insert in
    // SaveOneRecordToOptionList, beginning with the option id. A column added there needs its
    // place here as well.
    char text[2048];
    // The arguments are variadic, so each must have exactly the type its specifier names. Ten
    // significant digits also hide binary noise: 0.1 + 0.2 prints as 0.3, not 0.30000000000000004.
    std::snprintf(text, sizeof text,
                  "%d,'%s','%s',%d,%d,%.10g,%d,%d,%d,%d,'%s',%d,%.10g,%.10g,%.10g,%.10g,'%s','%s',%d,%.2f,%d",
                  m_Env_OptionId[env], o.strCode.c_str(), o.strCodeChName.c_str(), o.tradeDirection, o.vol,
                  o.price, o.addPrice, o.tradeListType, o.trade_price_type, o.conditionType,
                  o.strMemo.c_str(), o.policyId, o.dVar1, o.dVar2, o.dVar3, o.dVar4, o.strVar1.c_str(),
                  o.strVar2.c_str(), o.bIsValid ? 1 : 0, o.createTime, o.drawOrderType);
    return text;
}

// Stores a conditional order of the selected environment and queues it for the cloud. With write
// false the table is left alone and only the flags and the upload follow.
bool TradeDbClass::SaveOneRecordToOptionList(const TradeVar& o, bool write) {
    const std::int32_t env = g_tradeEnv.load();
    // Refused before anything is queued, so an order of a history run or of an environment without
    // lists never reaches the cloud from here.
    if (env == ENV_HIS_SIM || !Trade_IsListEnv(env) || !m_db.IsOpen()) return false;
    if (write) {
        RowWrite row{env, "TradeDbClass::SaveOneRecordToOptionList", {}, {}};
        // Columns, placeholders and params are matched by position alone, 21 of each. The name and
        // the memo are GBK in memory and pass through FromGbk; ReadRecordFromOptionList converts
        // them back.
        row.sql = "insert into " + OptionTable(env) +
                  "(OptionId,strCode,strCodeChName,tradeDirection,vol,price,addPrice,tradeListType,"
                  "trade_price_type,conditionType,strMemo,policyId,dVar1,dVar2,dVar3,dVar4,strVar1,strVar2,"
                  "bIsValid,createTime,drawOrderType) values(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)";
        // Prices as they are: the contract's decimals may be more than three.
        row.params = {m_Env_OptionId[env],
                      o.strCode,
                      foundation::SqlValue::FromGbk(o.strCodeChName),
                      o.tradeDirection,
                      o.vol,
                      o.price,
                      o.addPrice,
                      o.tradeListType,
                      o.trade_price_type,
                      o.conditionType,
                      foundation::SqlValue::FromGbk(o.strMemo),
                      o.policyId,
                      o.dVar1,
                      o.dVar2,
                      o.dVar3,
                      o.dVar4,
                      o.strVar1,
                      o.strVar2,
                      o.bIsValid ? 1 : 0,
                      Round(o.createTime, 2),
                      o.drawOrderType};
        // A stop order a fill makes goes in the fill's transaction.
        if (Grouped* group = GroupOf(this)) {
            // Here the row is only handed to the group and not yet executed, so the true returned
            // below means accepted, not written.
            group->rows.push_back(std::move(row));
        } else {
            auto lock = EnvLock(env);
            // A failed insert returns before the flags and the upload, so neither reports an order
            // the table does not hold.
            if (!m_kept.Run(m_db.Handle(), row.sql, row.params)) {
                printDbError(row.tag);
                return false;
            }
        }
    }
    const std::string text = OptionValuesText(env, o);
    RaiseListFlags();
    // The cloud knows the order by its creation time cut to whole seconds: 34200.13 is sent as
    // 34200. DelRecordFromOptionList cuts it the same way, and the two must stay alike.
    AddCloudRecord(text, env, static_cast<std::int64_t>(o.createTime), CLOUD_OPTION, true);
    return true;
}

// Changes only volume, price, added price, memo and dVar1 of a stored order; its other columns
// stay as first saved. Nothing is queued for the cloud here.
bool TradeDbClass::ModifyOneRecordToOptionList(const TradeVar& o) {
    const std::int32_t env = g_tradeEnv.load();
    if (env == ENV_HIS_SIM || !Trade_IsListEnv(env) || !m_db.IsOpen()) return false;
    // The creation time is the row's key, compared as a floating-point number. It matches only
    // because the insert rounded it the same way: 34200.126 is stored and looked up as 34200.13.
    const bool done = m_db.ExecuteDML(
        "update " + OptionTable(env) + " set vol=?,price=?,addPrice=?,strMemo=?,dVar1=? where createTime=?",
        {o.vol, o.price, o.addPrice, foundation::SqlValue::FromGbk(o.strMemo), o.dVar1,
         Round(o.createTime, 2)});
    // The flags go up whether or not the update succeeded.
    RaiseListFlags();
    if (!done) printDbError("TradeDbClass::ModifyOneRecordToOptionList");
    return done;
}

// Deletes one order by its creation time or, with all set, every row of the selected environment's
// table; the order passed in is then not read. Either way a matching message goes to the cloud's
// delete queue.
void TradeDbClass::DelRecordFromOptionList(const TradeVar& o, bool all) {
    constexpr const char* kTag = "TradeDbClass::DelRecordFromOptionList";
    const std::int32_t env = g_tradeEnv.load();
    if (env == ENV_HIS_SIM || !Trade_IsListEnv(env)) return;
    const std::string table = OptionTable(env);
    bool done;
    std::string text;
    if (all) {
        done = m_db.ExecuteDML("delete from " + table, {});
        // A time of 0 stands for the whole list, where a single deletion sends the order's own
        // second.
        text = std::to_string(CLOUD_OPTION) + "|0";
    } else {
        done = m_db.ExecuteDML("delete from " + table + " where createTime=?", {Round(o.createTime, 2)});
        text = std::to_string(CLOUD_OPTION) + "|" + std::to_string(static_cast<std::int64_t>(o.createTime));
    }
    if (!done) {
        printDbError(kTag);
        File_Log(kTag, "删除条件单%s错误", table.c_str());
    }
    // The server forgets the order whatever happened here: a row left behind is only re-read
    // locally, never uploaded again.
    RaiseListFlags();
    Trade_CloudDeleteQueue().Push(text);
}

// Appends the environment's stored orders to the list without clearing it, so a caller wanting
// only these rows must pass an empty one. A failed query adds nothing.
void TradeDbClass::ReadRecordFromOptionList(std::int32_t env, std::vector<TradeVar>& list) {
    constexpr const char* kTag = "TradeDbClass::ReadRecordFromOptionList";
    if (!m_db.IsOpen() || !Trade_IsListEnv(env)) return;
    // Rows are gathered here first, so that the instrument look-ups below run after the database
    // lock is released.
    std::vector<TradeVar> read;
    {
        auto lock = DbLock();
        if (!m_db.ExcuteQuery(kOptionRead.Select(OptionTable(env)), {})) {
            printDbError(kTag);
            File_Log(kTag, "读取%s错误", OptionTable(g_tradeEnv.load()).c_str());
            return;
        }
        using namespace trade_db_rows;
        for (; m_db.HasRow(); m_db.NextRecord()) {
            // A new record for each row: a column that cannot be read leaves the record's default,
            // not the value of the row before.
            TradeVar o;
            Text(m_db, kOptionRead["strCode"], o.strCode);
            Utf8Text(m_db, kOptionRead["strCodeChName"], o.strCodeChName);
            Int(m_db, kOptionRead["tradeDirection"], o.tradeDirection);
            Int(m_db, kOptionRead["vol"], o.vol);
            Real(m_db, kOptionRead["price"], o.price);
            Int(m_db, kOptionRead["addPrice"], o.addPrice);
            Int(m_db, kOptionRead["tradeListType"], o.tradeListType);
            Int(m_db, kOptionRead["trade_price_type"], o.trade_price_type);
            Int(m_db, kOptionRead["conditionType"], o.conditionType);
            Utf8Text(m_db, kOptionRead["strMemo"], o.strMemo);
            Int(m_db, kOptionRead["policyId"], o.policyId);
            Real(m_db, kOptionRead["dVar1"], o.dVar1);
            Real(m_db, kOptionRead["dVar2"], o.dVar2);
            Real(m_db, kOptionRead["dVar3"], o.dVar3);
            Real(m_db, kOptionRead["dVar4"], o.dVar4);
            Text(m_db, kOptionRead["strVar1"], o.strVar1);
            Text(m_db, kOptionRead["strVar2"], o.strVar2);
            Flag(m_db, kOptionRead["bIsValid"], o.bIsValid);
            Real(m_db, kOptionRead["createTime"], o.createTime);
            Int(m_db, kOptionRead["drawOrderType"], o.drawOrderType);
            read.push_back(o);
        }
    }
    for (TradeVar& o : read) {
        InstrumentRecord inst;
        m_instruments->GetInstrument(o.strCode, inst);
        // The stored added price is a count of minimum price steps, and its value in price units
        // is worked out on each read: 3 steps of 0.2 give 0.6.
        o.addPriceValue = o.addPrice * inst.minChange;
        list.push_back(o);
    }
}

// Counts the stored orders of the selected environment. A closed database, an environment without
// lists and a failed query also give 0, so 0 does not prove the table empty.
std::int32_t TradeDbClass::ReadOptionListNum() {
    constexpr const char* kTag = "TradeDbClass::ReadOptionListNum";
    const std::int32_t env = g_tradeEnv.load();
    if (!m_db.IsOpen() || !Trade_IsListEnv(env)) return 0;
    auto lock = DbLock();
    if (!m_db.ExcuteQuery("select count(createTime) from " + OptionTable(env), {})) {
        printDbError(kTag);
        File_Log(kTag, "条件数据读取失败");
        return 0;
    }
    int count = 0;
    if (m_db.HasRow()) m_db.GetFieldValue(0, count);
    // The one row is not stepped past, so the statement is ended explicitly while the lock is
    // still held.
    m_db.Finalize();
    File_Log(kTag, " 条件数据读取成功");
    return count;
}

// Adds a profit or loss to the environment's running sum and records the sum as a curve point. A
// history run buffers the point; other environments insert it at once and may queue it for upload.
bool TradeDbClass::SaveOneRecordToProfitAndLossCurve(std::int32_t env, bool upload, double moneyValue,
                                                     double preMoney, double profitLoss, double tradeTime) {
    constexpr const char* kTag = "TradeDbClass::SaveOneRecordToProfitAndLossCurve";
    if (!IsEnvRecorded(env) || !Trade_IsListEnv(env)) return false;
    File_Log(kTag, "保存数据到盈亏曲线数据库");
    // Whole seconds, 34200.9 becoming 34200, because the merge from the server looks points up by
    // an equal integer time.
    const auto time = static_cast<std::int64_t>(std::floor(tradeTime));
    if (env == ENV_HIS_SIM) {
        // A history run fills far faster than a transaction per point: its points go to the file
        // a block at a time, and at its end. The history environment uploads none.
        auto lock = StateLock();
        // The sum moves on before the point is on disk, since the next buffered point builds on
        // it: from 100, results of 5 and -2 buffer 105 and then 103.
        m_Env_PlValue[env] += profitLoss;
        m_historyCurve.push_back({env, m_Env_PlValue[env], moneyValue, preMoney, profitLoss, time});
        // The result is not needed here: after a failed write the points stay buffered, the size
        // is still at the limit, and the next point tries again.
        if (m_historyCurve.size() >= kHistoryCurveBlock) WriteHistoryRunLocked();
        File_Log(kTag, "保存数据到盈亏曲线数据库 结束");
        return true;
    }
    const CurveRow row{env, m_Env_PlValue[env] + profitLoss, moneyValue, preMoney, profitLoss, time};
    {
        auto lock = EnvLock(env);
        if (!InsertCurveRow(row)) {
            printDbError(kTag);
            return false; // the running sum stays where the stored rows leave it
        }
    }
    m_Env_PlValue[env] = row.sum;
    File_Log(kTag, "保存数据到盈亏曲线数据库 结束");
    if (upload) QueueCurveUpload(env, time, row.sum, moneyValue, preMoney, profitLoss);
    return true;
}

// Takes no lock itself; the callers hold one. Only the stored copy is rounded, so errors do not
// add up: two results of 0.3336 from zero store sums of 0.334 and 0.667, not 0.668.
bool TradeDbClass::InsertCurveRow(const CurveRow& row) {
    return m_kept.Run(
        m_db.Handle(),
        "insert into ProfitAndLossCurve(tradeEnv,plValue,moneyValue,preMoney,profitLoss,tradeTime) "
        "values(?,?,?,?,?,?)",
        {row.env, Round(row.sum, 3), Round(row.moneyValue, 3), Round(row.preMoney, 3),
         Round(row.profitLoss, 3), row.time});
}

// Takes the state lock for callers that do not hold it. SaveOneRecordToProfitAndLossCurve already
// does and calls the locked form directly.
bool TradeDbClass::WriteHistoryRun() {
    auto lock = StateLock();
    return WriteHistoryRunLocked();
}

bool TradeDbClass::WriteHistoryRunLocked() {
    // An empty buffer counts as success; points waiting on a closed database count as failure and
    // are kept.
    if (m_historyCurve.empty() || !m_db.IsOpen()) return m_historyCurve.empty();
    SetSyncMode(true);
    sqlite3* db = m_db.Handle();
    // Takes SQLite's write lock at the start, so a competing writer shows up here and not midway
    // through the block. If this fails, no insert and no commit is tried.
    bool ok = m_kept.Run(db, "begin immediate", {});
    for (std::size_t i = 0; ok && i < m_historyCurve.size(); ++i)
        ok = InsertCurveRow(m_historyCurve[i]);
    if (ok && m_kept.Run(db, "commit", {})) {
        // Cleared only once the commit has succeeded. After a rollback the buffer is still whole,
        // so the next call writes the same points again without doubling any.
        m_historyCurve.clear();
        return true;
    }
    printDbError("TradeDbClass::WriteHistoryRun");
    m_kept.Run(db, "rollback", {});
    return false;
}

// Queues a point as type, environment, time, sum, money, previous money and profit, separated by
// bars. SynProfitAndLossCurveFromServer reads these by position, so the order must not change.
void TradeDbClass::QueueCurveUpload(std::int32_t env, std::int64_t time, double sum, double moneyValue,
                                    double preMoney, double profitLoss) const {
    if (!g_bSaveTradeRecords.load() || g_tradeEnv.load() == ENV_HIS_SIM) return;
    std::string text = std::to_string(CLOUD_CURVE) + "|" + std::to_string(env) + "|" + std::to_string(time);
    for (const double value : {sum, moneyValue, preMoney, profitLoss})
        text.append("|").append(Fun_DoubleToString(3, value));
    Trade_CloudAddQueue().Push(text);
}

// Adds the server's curve points that the local table lacks, judging by environment and second
// alone.
void TradeDbClass::SynProfitAndLossCurveFromServer(std::int32_t env) {
    constexpr const char* kTag = "TradeDbClass::SynProfitAndLossCurveFromServer";
    if (!IsEnvRecorded(env) || !Trade_IsListEnv(env)) return;
    // The look-up below sees only the table, so buffered points must be written first or they
    // could be added twice.
    WriteHistoryRun();
    std::vector<std::string> texts;
    m_instruments->GetServerOrders(texts, env, CLOUD_CURVE);
    // Goes from the last text to the first. The order matters, because each point added extends
    // the running sum stored with it.
    for (auto it = texts.rbegin(); it != texts.rend(); ++it) {
        std::vector<std::string> f;
        Fun_SplitString(*it, "|", f);
        if (f.size() < 8) continue;
        // The server keeps the upload text behind the user id: user|4|env|time|sum|money|pre|profit.
        // Points of another environment belong to that environment's curve.
        if (std::atoi(f[2].c_str()) != env) continue;
        const std::int64_t time = std::atoll(f[3].c_str());
        {
            auto lock = DbLock();
            if (!m_db.ExcuteQuery("select tradeTime from ProfitAndLossCurve where tradeEnv=? and tradeTime=?",
                                  {env, time})) {
                printDbError(kTag);
                File_Log(kTag, "查询资金曲线数据出错,请确认!");
                // Without an answer the point is skipped, as inserting it could duplicate one
                // already stored.
                continue;
            }
            const bool found = m_db.HasRow();
            m_db.Finalize();
            if (found) continue;
        }
        // Upload is off because the point came from the server. The server's own sum in f[4] is
        // not used: the sum is rebuilt from the profit in f[7].
        SaveOneRecordToProfitAndLossCurve(env, false, Fun_StringToDouble(f[5]), Fun_StringToDouble(f[6]),
                                          Fun_StringToDouble(f[7]), static_cast<double>(time));
        // The next text's look-up finds this point.
        WriteHistoryRun();
    }
}

// Loads the selected environment's curve in a fixed order: write buffered points, restore the
// running sum, merge the server's points, then read everything and append it to the list.
void TradeDbClass::ReadRecordFromProfitAndLossCurve(std::vector<records::CurvePoint>& list) {
    constexpr const char* kTag = "TradeDbClass::ReadRecordFromProfitAndLossCurve";
    const std::int32_t env = g_tradeEnv.load();
    if (!IsEnvRecorded(env) || !Trade_IsListEnv(env)) return;
    File_Log(kTag, "启动读取资金曲线数据 tradeEnv=%d", env);
    WriteHistoryRun();
    {
        // Merged points continue the stored sum, not the one of a fresh start.
        auto lock = DbLock();
        // The row inserted last holds the sum to continue from, which need not be the one with the
        // latest trade time. With no rows the sum in memory stays as it is.
        if (m_db.ExcuteQuery(
                "select plValue from ProfitAndLossCurve where tradeEnv=? order by rowid desc limit 1",
                {env}) &&
            m_db.HasRow()) {
            m_db.GetFieldDouble(0, m_Env_PlValue[env]);
            m_db.Finalize();
        }
    }
    SynProfitAndLossCurveFromServer(env);
    auto lock = DbLock();
    if (!m_db.ExcuteQuery("select plValue,moneyValue,tradeTime from ProfitAndLossCurve where tradeEnv=?",
                          {env})) {
        printDbError(kTag);
        File_Log(kTag, "读取ProfitAndLossCurve错误");
        return;
    }
    for (; m_db.HasRow(); m_db.NextRecord()) {
        double sum = 0, money = 0, time = 0;
        m_db.GetFieldDouble(0, sum);
        m_db.GetFieldDouble(1, money);
        m_db.GetFieldDouble(2, time);
        // Each row overwrites the sum, so it ends at that of the last row read, and the next saved
        // point continues from there.
        m_Env_PlValue[env] = sum;
        list.push_back({money, time});
    }
}

// Writes the account figures, rounded to three decimals, to the selected environment's row. It is
// an update only and creates no row where none exists.
bool TradeDbClass::UpdateTradeUserInfo(double assetNet, double costTotal, double profitLoss,
                                       double preMoney) {
    // GCC 12 takes the copies of these number values for reads of the text member of their
    // variant, which only a text value holds: a false alarm.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
    const bool done = m_db.ExecuteDML(
        "update TradeUserInfo set AssetNet=?,CostTotal=?,ProfitLoss=?,PreMoney=? where TradeEnv=?",
        {Round(assetNet, 3), Round(costTotal, 3), Round(profitLoss, 3), Round(preMoney, 3),
         g_tradeEnv.load()});
#pragma GCC diagnostic pop
    if (!done) {
        printDbError("TradeDbClass::UpdateTradeUserInfo");
        File_Log("TradeDbClass::UpdateTradeUserInfo", "更新账户信息失败");
    }
    return done;
}
