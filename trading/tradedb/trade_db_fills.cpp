// Fill tables, the environments' trade ids and the traded products of tradeData.db.
#include <charconv>
#include <cmath>
#include <map>
#include <string_view>

#include "foundation/log_writer.h"
#include "foundation/text_helpers.h"
#include "foundation/time_helpers.h"
#include "trading/orders/broker_queues.h"
#include "trading/tradedb/trade_db.h"
#include "trading/tradedb/trade_db_rows.h"

namespace {

// Memo given to a fill whose order carries none, so its row and its upload text show where it came
// from.
constexpr const char* kForeignFillMemo = "交易所挂单延迟成交单或者外部软件成交数据";

using trade_db_rows::Round;

// The UTF-8 of one of the fixed texts a fill row stores (its open/close and buy/sell words),
// converted once and not per fill.
std::string FixedUtf8(const char* gbk) {
    // Built by the first call and only read afterwards; the language makes that initialisation
    // happen once even with several threads. The transparent std::less<> lets the look-up below
    // take a string_view without building a std::string.
    static const std::map<std::string, std::string, std::less<>> kTexts = [] {
        std::map<std::string, std::string, std::less<>> texts;
        for (const char* t :
             {Trade_KaiPingText(DIR_OPEN_LONG, false), Trade_KaiPingText(DIR_CLOSE_LONG, true),
              Trade_KaiPingText(DIR_CLOSE_LONG, false), Trade_KaiPingText(DIR_CANCEL, false),
              Trade_BuySellText(DIR_OPEN_LONG), Trade_BuySellText(DIR_OPEN_SHORT)})
            texts.emplace(t, Fun_GbkToUtf8(t));
        return texts;
    }();
    const auto it = kTexts.find(std::string_view(gbk));
    // A text outside the table, such as the empty one for an unknown direction, is converted on
    // the spot.
    return it != kTexts.end() ? it->second : Fun_GbkToUtf8(gbk);
}

// The columns of a fill row that its read fills (strOption holds the order's memo); a model's
// fill takes its commission and texts from its direction instead of the last three.
constexpr trade_db_rows::Columns kFillRead{"strCode",      "tradeDirection", "price",          "vol",
                                           "strTradeTime", "strReportNo",    "tradeStatus",    "strTradeNo",
                                           "strOption",    "strOrderTime",   "strEntrustTime", "strCommision",
                                           "strKaiPing",   "strBuySell"};

} // namespace

// The side follows the order and not the position: closing a long sells, closing a short buys. The
// pointers refer to literals and stay valid for the whole run.
const char* Trade_BuySellText(std::int32_t direction) {
    switch (direction) {
    case DIR_OPEN_SHORT:
    case DIR_CLOSE_LONG:
        return "卖";
    case DIR_CLOSE_SHORT:
    case DIR_OPEN_LONG:
        return "买";
    case DIR_CANCEL:
        return "警告";
    default:
        return "";
    }
}

// closeToday matters for closing directions only; an opening fill gives the same word either way.
const char* Trade_KaiPingText(std::int32_t direction, bool closeToday) {
    switch (direction) {
    case DIR_OPEN_SHORT:
    case DIR_OPEN_LONG:
        return "开仓";
    case DIR_CLOSE_SHORT:
    case DIR_CLOSE_LONG:
        return closeToday ? "平今" : "平昨";
    case DIR_CANCEL:
        return "警告";
    default:
        return "";
    }
}

// Sends a fill down one of three roads: not stored when saving is off, kept in memory for
// playback, or written to the file through StoreFill. The environment is read once, so a switch
// during the call cannot split the fill between two of them.
bool TradeDbClass::DbSaveOneTradeRecord(TradeListClass& entry, const std::vector<CurveWrite>& curve) {
    const std::int32_t env = g_tradeEnv.load();
    // Points of a fill that is not stored here go their own way, as any point does.
    const auto curveAlone = [&] {
        for (const CurveWrite& c : curve)
            SaveOneRecordToProfitAndLossCurve(env, true, c.moneyValue, c.preMoney, c.profitLoss, c.tradeTime);
    };
    if (!g_bSaveTradeRecords.load()) {
        curveAlone();
        return false;
    }
    // Playback fills live in m_hisTradeList and not in the file; ReadHisTradeData hands them out.
    // The record is built like those of RowToRecord, but price, tradeTime and strStatus keep their
    // defaults and only the texts are set.
    if (env == ENV_HIS_SIM) {
        curveAlone();
        TradeRecord r;
        r.strCode = entry.strCode;
        InstrumentRecord inst;
        if (m_instruments->GetInstrument(entry.strCode, inst)) r.strCodeName = inst.displayName;
        r.direction = entry.m_tradeVar.tradeDirection;
        // The number of decimals comes from the instrument, so the text has the precision the
        // contract is quoted in.
        r.strPrice = Fun_DoubleToString(trading::Trade_PriceDecimals(*m_instruments, entry.strCode),
                                        entry.transactionPrice);
        r.vol = entry.TradedVolume;
        r.strVol = std::to_string(entry.TradedVolume);
        r.strTradeTime = entry.strTradeTime;
        r.strTradeNo = entry.strTradeNo;
        r.strReportNo = entry.strReportNo;
        r.strMemo = entry.m_tradeVar.strMemo;
        r.strOrderTime = entry.strOrderTime;
        r.strEntrustTime = entry.strEntrustTime;
        r.strCommision = Fun_DoubleToString(2, entry.commision);
        r.strBuySell = Trade_BuySellText(r.direction);
        r.strKaiPing = Trade_KaiPingText(r.direction, false);
        {
            // Only a member is touched, so the plain lock is enough. The catalogue was asked
            // before it was taken, and the draw command is pushed after its release.
            auto lock = StateLock();
            m_hisTradeList.push_back(r);
        }
        Trade_PushDrawLineCommand(DRAW_POSITION_LINES);
        return true;
    }
    // Filled in before the entry is copied and its upload text is made, so the row, the upload and
    // the caller's entry carry the same memo.
    if (entry.m_tradeVar.strMemo.empty()) {
        entry.m_tradeVar.strMemo = kForeignFillMemo;
        File_Log("TradeDbClass::DbSaveOneTradeRecord", "tlc.OrderRef=%d 相减=%d tlc.m_tradeVar.strMemo=%s",
                 entry.OrderRef, entry.OrderRef - 920333, entry.m_tradeVar.strMemo.c_str());
    }
    if (!m_db.IsOpen()) return false;
    // Every fill of the trading road is kept in the file: the fill list and the day's trades at
    // the next login read it there. Whether the account's environment is recorded decides only
    // its upload to the business server and its curve points.
    const bool recorded = IsEnvRecorded(env);
    // Fills the file could not take before (another connection kept it busy) go first.
    std::vector<FillWrite> retry;
    {
        auto lock = StateLock();
        // Swapped out under the lock and stored after its release, because WriteTogether takes the
        // same non-recursive mutex. A fill that fails again is put back into the now empty member,
        // so the loop over the local list still ends.
        retry.swap(m_unsavedFills);
    }
    for (FillWrite& kept : retry)
        StoreFill(std::move(kept));
    // No curve and no upload text, but still a fill of the trading road: it raises the list flags
    // and is kept for another try when the file refuses it.
    if (!recorded) return StoreFill({env, entry, {}, std::string(), false, true});
    return StoreFill({env, entry, curve, FillUploadText(entry), true, true});
}

// Inside a FillTransaction of this thread the fill is only gathered, and true means just that: the
// write happens when the outermost transaction ends, and its outcome does not come back to this
// caller. Otherwise the fill is written at once and the result tells whether it is on file.
bool TradeDbClass::StoreFill(FillWrite fill) {
    // The upload text goes into the file with the fill: a restart before the server took it
    // sends it then.
    if (Grouped* group = GroupOf(this)) {
        group->fills.push_back(std::move(fill));
        return true;
    }
    std::vector<FillWrite> fills;
    fills.push_back(std::move(fill));
    return WriteTogether(fills, {})[0];
}

// Runs inside the transaction WriteTogether has begun, under its lock. True means all rows were
// written. False with known set means the fill is already on file; false without it means a
// statement failed and the transaction must be rolled back. The new product and the running sums
// go out through the parameters instead of into the members, so the caller applies them only for a
// fill that went in.
bool TradeDbClass::InsertFill(const FillWrite& fill, std::string& newProduct, std::vector<double>& sums,
                              bool& known) {
    const std::int32_t env = fill.env;
    const TradeListClass& entry = fill.entry;
    const std::string table = TradeTable(env);
    sqlite3* db = m_db.Handle();
    // A fill without a key of its own is identified by its trade number, in the look-up and in the
    // stored row alike.
    const std::string key = entry.strFillKey.empty() ? entry.strTradeNo : entry.strFillKey;
    // Rows of older versions carry no key: theirs is the trade number on the day it was stored.
    // "+Data" keeps the planner on the trade number's index: by the day, every row of a long
    // day matches and the look-up becomes a scan per fill.
    bool stored = false;
    if (!m_kept.Run(db,
                    "select Id from " + table +
                        " where strFillKey=? or (strFillKey is null and strTradeNo=? and +Data=?) limit 1",
                    {key, entry.strTradeNo, Fun_GetTodayStart()}, &stored))
        return false;
    // Set only after the look-up itself worked, so a failed query is not mistaken for a duplicate.
    known = stored;
    if (stored) return false;
    const std::int32_t dir = entry.m_tradeVar.tradeDirection;
    // The values are bound in the order of the column list, twenty of each; a column added here
    // needs its place in all three lists. For a netted close the open/close word comes from the
    // offsetting close direction, while tradeDirection and the buy/sell word keep the fill's own.
    if (!m_kept.Run(
            db,
            "insert into " + table +
                "(tradeId,strCode,tradeDirection,price,vol,strTradeTime,strReportNo,tradeStatus,strTradeNo,"
                "Data,strOption,strOrderTime,strEntrustTime,strGoodName,strModalName,strCommision,strKaiPing,"
                "strBuySell,zepCommision,strFillKey) values(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)",
            {m_curTradeId,
             entry.strCode,
             dir,
             Round(entry.transactionPrice, 7),
             entry.TradedVolume,
             entry.strTradeTime,
             entry.strReportNo,
             entry.tradeStatus,
             entry.strTradeNo,
             Fun_GetTodayStart(),
             foundation::SqlValue::FromGbk(entry.m_tradeVar.strMemo),
             entry.strOrderTime,
             entry.strEntrustTime,
             m_instruments->GetProductCode(entry.strCode),
             foundation::SqlValue::FromGbk(entry.m_tradeVar.strPolicyId),
             Round(entry.commision, 2),
             FixedUtf8(Trade_KaiPingText(entry.nettedClose > 0 ? Trade_OffsetCloseOf(dir) : dir, entry.isCloseToday != 0)),
             FixedUtf8(Trade_BuySellText(dir)),
             Round(entry.zepCommision, 2),
             key}))
        return false;
    // Written in the same transaction as the fill, so a stored fill cannot lose its upload to a
    // crash. FillUploadSent removes the row.
    if (fill.hasUpload && !m_kept.Run(db, "insert into PendingUpload(tradeEnv,strText) values(?,?)",
                                      {env, foundation::SqlValue::FromGbk(fill.upload)}))
        return false;
    const std::string product = m_instruments->GetProductCode(entry.strCode);
    // The map mirrors TradeCode for this environment: only a product not yet in it gets a row.
    if (!m_envCodeMap[env].count(product)) {
        if (!m_kept.Run(db, "insert into TradeCode(tradeId,strCode) values(?,?)", {m_curTradeId, product}))
            return false;
        newProduct = product;
    }
    // Each point stores the running total after it. From a total of 100, points of 20 and -5 store
    // 120 and 115, and sums gets the same two values for the later uploads.
    double plSum = m_Env_PlValue[env];
    for (const CurveWrite& c : fill.curve) {
        plSum += c.profitLoss;
        sums.push_back(plSum);
        // The time is cut to whole seconds, 10.75 to 10. WriteTogether floors it the same way for
        // the upload, so row and upload agree.
        if (!InsertCurveRow({env, plSum, c.moneyValue, c.preMoney, c.profitLoss,
                             static_cast<std::int64_t>(std::floor(c.tradeTime))}))
            return false;
    }
    return true;
}

// Writes everything in one transaction, then raises flags and queues uploads for the fills that
// went in. Two lists follow each fill: taken says it is to be stored and worth keeping on failure,
// outcome says it was stored. The members changed on the way (m_Env_PlValue, m_envCodeMap) are put
// back if the transaction fails.
std::vector<bool> TradeDbClass::WriteTogether(const std::vector<FillWrite>& fills,
                                              const std::vector<RowWrite>& rows) {
    constexpr const char* kTag = "TradeDbClass::DbSaveOneTradeRecordQuick";
    std::vector<bool> outcome(fills.size(), false);
    std::vector<bool> taken(fills.size(), false);
    bool real = false;
    for (std::size_t i = 0; i < fills.size(); ++i) {
        // A closed file or an environment without a table leaves the fill out; its outcome stays
        // false and it is not kept for later.
        taken[i] = m_db.IsOpen() && Trade_IsListEnv(fills[i].env);
        if (!taken[i]) continue;
        real = real || fills[i].env == ENV_REAL;
        File_Log(kTag, "存储交易数据到数据库 查询是否相同的");
    }
    for (const RowWrite& row : rows)
        real = real || row.env == ENV_REAL;
    std::vector<std::vector<double>> sums(fills.size());
    {
        // One fill or row of the real environment is enough to have the whole transaction synced.
        // The mode is set here, before "begin", because SQLite does not change it inside a
        // transaction.
        auto lock = EnvLock(real ? ENV_REAL : ENV_REAL_SIM);
        sqlite3* db = m_db.Handle();
        // The fills, their product rows and curve points, and the model rows they changed are
        // stored together or not at all.
        const auto plBefore = m_Env_PlValue;
        std::vector<std::string> newProducts(fills.size());
        // Takes the write lock at once instead of at the first insert: no other connection can
        // write between a fill's duplicate look-up and its insert, and a busy file shows up here,
        // before any work is done.
        bool ok = m_kept.Run(db, "begin immediate", {});
        for (std::size_t i = 0; ok && i < fills.size(); ++i) {
            if (!taken[i]) continue;
            bool known = false;
            if (InsertFill(fills[i], newProducts[i], sums[i], known)) {
                outcome[i] = true;
                const std::int32_t env = fills[i].env;
                // Moved on after each fill, so the next fill of the batch adds its points to this
                // total and not to the one from before the transaction.
                if (!sums[i].empty()) m_Env_PlValue[env] = sums[i].back();
                // operator[] puts in the product with an empty name. That is enough for a second
                // fill of the same product in this batch to skip its TradeCode row; the name
                // follows after the commit.
                if (!newProducts[i].empty()) m_envCodeMap[env][newProducts[i]];
            } else if (known) {
                taken[i] = false; // on file already: not kept, not reported as stored
            } else {
                ok = false;
            }
        }
        for (std::size_t i = 0; ok && i < rows.size(); ++i)
            if (!m_kept.Run(db, rows[i].sql, rows[i].params)) {
                // Logged under the tag of the operation that made the row, so the log shows which
                // one failed.
                printDbError(rows[i].tag);
                ok = false;
            }
        if (ok && !m_kept.Run(db, "commit", {})) ok = false;
        if (!ok) {
            // A row that is not there is not reported as stored: no flags, no upload. A fill of
            // the trading road that the file could not take is kept and tried again with the
            // next one; the model rows go on their own, as they would without a fill.
            printDbError(kTag);
            // The result is not looked at: if "begin" itself failed, there is no transaction to
            // roll back. The error is logged before, since a further statement on the connection
            // may replace its text.
            m_kept.Run(db, "rollback", {});
            m_Env_PlValue = plBefore;
            for (std::size_t i = 0; i < fills.size(); ++i) {
                // Only fills that went in have put a product into the map, so only theirs are
                // taken out. The database no longer has those rows, and a product left here would
                // never get one.
                if (outcome[i] && !newProducts[i].empty()) m_envCodeMap[fills[i].env].erase(newProducts[i]);
                // This also catches fills the loop did not reach after the failure. If one of them
                // is on file already, its next try finds the key and drops it.
                if (taken[i] && fills[i].fromTrading) m_unsavedFills.push_back(fills[i]);
                outcome[i] = false;
            }
            // Without a transaction around them each row commits by itself, so one that fails does
            // not hold back the others.
            for (const RowWrite& row : rows)
                if (!m_kept.Run(db, row.sql, row.params)) printDbError(row.tag);
        } else {
            // Names are looked up only once the commit has succeeded, replacing the empty ones put
            // in above.
            for (std::size_t i = 0; i < fills.size(); ++i) {
                if (!outcome[i] || newProducts[i].empty()) continue;
                InstrumentRecord inst;
                m_instruments->GetInstrument(fills[i].entry.strCode, inst);
                m_envCodeMap[fills[i].env][newProducts[i]] = inst.displayName;
            }
        }
    }
    // Upload texts are queued with the database lock released.
    for (std::size_t i = 0; i < fills.size(); ++i) {
        // Duplicates and failed fills end here and cause neither uploads nor flags.
        if (!outcome[i]) continue;
        const FillWrite& fill = fills[i];
        // sums[i] has one total per curve point, in the same order, because InsertFill added them
        // while writing the rows.
        for (std::size_t c = 0; c < fill.curve.size(); ++c)
            QueueCurveUpload(fill.env, static_cast<std::int64_t>(std::floor(fill.curve[c].tradeTime)),
                             sums[i][c], fill.curve[c].moneyValue, fill.curve[c].preMoney,
                             fill.curve[c].profitLoss);
        File_Log(kTag, "存储交易数据到数据库 结束");
        // A fill stored without an upload text through DbSaveOneTradeRecordQuick stops here: its
        // curve points are queued, but the fill list is not told to refresh.
        if (!fill.fromTrading) continue;
        g_bMoneyCurveChanged = 1;
        g_bTradeListChanged = 1;
        Trade_PushDrawLineCommand(DRAW_POSITION_LINES);
        if (fill.hasUpload) Trade_CloudTradeQueue().Push(fill.upload);
    }
    return outcome;
}

// Writes at once, even while a FillTransaction is alive on the thread, and only for recorded
// environments. The upload pointer decides two things: with a text the fill also counts as one of
// the trading road, so it raises flags and is kept after a failure; with null it does neither.
bool TradeDbClass::DbSaveOneTradeRecordQuick(std::int32_t env, const TradeListClass& entry,
                                             const std::vector<CurveWrite>& curve,
                                             const std::string* upload) {
    if (!IsEnvRecorded(env) || !Trade_IsListEnv(env)) return false;
    std::vector<FillWrite> fills;
    fills.push_back({env, entry, curve, upload != nullptr ? *upload : std::string(), upload != nullptr,
                     upload != nullptr});
    return WriteTogether(fills, {})[0];
}

TradeDbClass::FillTransaction::FillTransaction(TradeDbClass& db) : m_db(db) {
    Grouped& group = CurrentGroup();
    // Only the first object on the thread becomes the owner; those nested in it gather into the
    // same group and end without writing. One made for another database in between does not take
    // over, so that database's fills are written directly.
    if (group.owner == nullptr) {
        group.owner = &db;
        m_outer = true;
    }
}

// Also runs when an exception leaves the scope, and what was gathered up to then is written.
TradeDbClass::FillTransaction::~FillTransaction() {
    if (!m_outer) return;
    Grouped& current = CurrentGroup();
    std::vector<FillWrite> fills;
    std::vector<RowWrite> rows;
    // The group is emptied and released before the write, so the write starts from local lists and
    // anything stored from then on no longer joins a group that has ended.
    fills.swap(current.fills);
    rows.swap(current.rows);
    current.owner = nullptr;
    if (!fills.empty() || !rows.empty()) m_db.WriteTogether(fills, rows);
}

TradeDbClass::Grouped& TradeDbClass::CurrentGroup() {
    // One group per thread: gathering needs no lock, and a fill from another thread does not slip
    // into this transaction.
    thread_local Grouped group;
    return group;
}

TradeDbClass::Grouped* TradeDbClass::GroupOf(const TradeDbClass* db) {
    Grouped& group = CurrentGroup();
    // Null sends the caller down the direct road: no transaction is alive on this thread, or it
    // belongs to another database.
    return group.owner == db ? &group : nullptr;
}

std::string TradeDbClass::FillUploadText(const TradeListClass& entry) const {
    std::string text;
    text.reserve(256 + entry.m_tradeVar.strMemo.size());
    // Each fill makes one: its fields are appended in place, '|' between them.
    const auto field = [&text](std::string_view value) {
        // The value is copied at once, so a view of a temporary such as Fun_DoubleToString's
        // result is still valid here.
        text += value;
        text += '|';
    };
    const auto number = [&field](std::int64_t value) {
        // A 64-bit number needs at most 20 characters with its sign. std::to_chars writes no
        // terminator, so the length is taken from the end pointer it returns.
        char digits[24];
        field(std::string_view(digits, std::to_chars(digits, digits + sizeof digits, value).ptr - digits));
    };
    field(m_instruments->GetUserId());
    number(m_curTradeId);
    field(entry.strCode);
    number(entry.m_tradeVar.tradeDirection);
    field(Fun_DoubleToString(7, entry.transactionPrice));
    number(entry.TradedVolume);
    field(entry.strTradeTime);
    field(entry.strReportNo);
    number(entry.tradeStatus);
    field(entry.strTradeNo);
    number(Fun_GetTodayStart());
    field(entry.m_tradeVar.strMemo);
    field(entry.strOrderTime);
    field(entry.strEntrustTime);
    field(m_instruments->GetProductCode(entry.strCode));
    // The last field is appended directly, because field() would leave a '|' at the end.
    text += Fun_DoubleToString(2, entry.commision);
    return text;
}

std::vector<std::string> TradeDbClass::PendingFillUploads(std::int32_t env) {
    std::vector<std::string> texts;
    auto lock = DbLock();
    SQLite& db = m_db;
    // A negative environment asks for every row. Ordering by Id gives the order in which the fills
    // were stored, so a resend keeps their sequence.
    const bool asked =
        env < 0 ? db.ExcuteQuery("select strText from PendingUpload order by Id", {})
                : db.ExcuteQuery("select strText from PendingUpload where tradeEnv=? order by Id", {env});
    if (!asked) return texts;
    for (; db.HasRow(); db.NextRecord())
        trade_db_rows::Utf8Text(db, 0, texts.emplace_back());
    return texts;
}

void TradeDbClass::FillUploadSent(const std::string& text) {
    auto lock = DbLock();
    // Two stored fills can have the same text. Taking the lowest Id removes one row per call,
    // oldest first, so the second stays until its own upload is reported. A text that is not there
    // removes nothing and is no error.
    if (!m_kept.Run(m_db.Handle(),
                    "delete from PendingUpload where Id=(select min(Id) from PendingUpload where strText=?)",
                    {foundation::SqlValue::FromGbk(text)}))
        printDbError("TradeDbClass::FillUploadSent");
}

bool TradeDbClass::DelTradeRecord(std::int32_t env) {
    // Playback fills are held in memory, so emptying the list is enough and no table is touched.
    if (env == ENV_HIS_SIM) {
        auto lock = DbLock();
        m_hisTradeList.clear();
        return true;
    }
    if (Trade_IsListEnv(env) && !m_db.ExecuteDML("delete from " + TradeTable(env), {}))
        printDbError("TradeDbClass::DelTradeRecord");
    return true;
}

std::int32_t TradeDbClass::ReadTradeDataNum() {
    const std::int32_t env = g_tradeEnv.load();
    // 0 stands for an empty table as well as for a closed file, an environment without a table or
    // a failed query.
    if (!m_db.IsOpen() || !Trade_IsListEnv(env)) return 0;
    auto lock = DbLock();
    if (!m_db.ExcuteQuery("select count(Id) from " + TradeTable(env), {})) {
        printDbError("TradeDbClass::ReadTradeDataNum");
        return 0;
    }
    std::int32_t count = 0;
    if (m_db.HasRow()) trade_db_rows::Int(m_db, 0, count);
    m_db.Finalize();
    return count;
}

void TradeDbClass::ReadHisTradeData(std::vector<TradeRecord>& list, std::int32_t start) {
    auto lock = DbLock();
    // Appends the records from start on, so a caller can pass the number it already has: of 5
    // records, start 3 gives the last two and start 5 gives nothing. The bounds check also keeps
    // the iterator below inside the vector.
    if (start < 0 || start >= static_cast<std::int32_t>(m_hisTradeList.size())) return;
    list.insert(list.end(), m_hisTradeList.begin() + start, m_hisTradeList.end());
}

// Turns the connection's current row into a record. The caller holds the database lock, stands on
// a row and has queried through kFillRead.Select, since the column positions are looked up in
// kFillRead.
TradeRecord TradeDbClass::RowToRecord(bool modelRow) {
    using namespace trade_db_rows;
    TradeRecord r;
    Text(m_db, kFillRead["strCode"], r.strCode);
    InstrumentRecord inst;
    if (m_instruments->GetInstrument(r.strCode, inst)) r.strCodeName = inst.displayName;
    Int(m_db, kFillRead["tradeDirection"], r.direction);
    Real(m_db, kFillRead["price"], r.price);
    r.strPrice = Fun_DoubleToString(trading::Trade_PriceDecimals(*m_instruments, r.strCode), r.price);
    Int(m_db, kFillRead["vol"], r.vol);
    r.strVol = std::to_string(r.vol);
    Text(m_db, kFillRead["strTradeTime"], r.strTradeTime);
    r.tradeTime = static_cast<double>(Fun_ParseDateTimeFull(r.strTradeTime));
    Text(m_db, kFillRead["strReportNo"], r.strReportNo);
    // -1 is the starting value, so a status of 0 read from the row can be told from none.
    std::int32_t status = -1;
    Int(m_db, kFillRead["tradeStatus"], status);
    r.strStatus = Trade_StatusText(status);
    Text(m_db, kFillRead["strTradeNo"], r.strTradeNo);
    Utf8Text(m_db, kFillRead["strOption"], r.strMemo);
    Text(m_db, kFillRead["strOrderTime"], r.strOrderTime);
    Text(m_db, kFillRead["strEntrustTime"], r.strEntrustTime);
    // A model's list derives both words from the direction, so every close reads as one not of
    // today, and the commission stays empty. The fill list shows what the row stored.
    if (modelRow) {
        r.strBuySell = Trade_BuySellText(r.direction);
        r.strKaiPing = Trade_KaiPingText(r.direction, false);
    } else {
        Text(m_db, kFillRead["strCommision"], r.strCommision);
        Utf8Text(m_db, kFillRead["strKaiPing"], r.strKaiPing);
        Utf8Text(m_db, kFillRead["strBuySell"], r.strBuySell);
    }
    return r;
}

// Appends the rows in the order they were stored. With from equal to 0 there is no filter at all,
// and goods is then ignored too.
void TradeDbClass::ReadTradeData(std::vector<TradeRecord>& list, std::int32_t env, const std::string& goods,
                                 std::int64_t from, std::int64_t to) {
    if (!m_db.IsOpen() || !Trade_IsListEnv(env)) return;
    std::string sql = kFillRead.Select(TradeTable(env));
    SqlParams params;
    if (from != 0) {
        // Data holds the start of the day a fill was stored, so both bounds are brought to a day
        // start as well. With <= the last day is included whole, whatever time of day "to" has.
        params = {Fun_GetDayStart(from), Fun_GetDayStart(to)};
        sql += " where Data>=? and Data<=?";
        if (!goods.empty()) {
            std::string product = goods;
            // goods may come as the "name(code)" text GetTradedCodeNames makes: the part after the
            // bracket is taken and the closing one dropped, so "X(rb)" gives "rb". A text without
            // a bracket is used as the product code itself.
            const auto open = goods.find('(');
            if (open != std::string::npos) {
                product = goods.substr(open + 1);
                if (!product.empty()) product.pop_back();
            }
            sql += " and strGoodName=?";
            params.emplace_back(product);
        }
    }
    sql += " order by Id asc";
    auto lock = DbLock();
    if (!m_db.ExcuteQuery(sql, params)) {
        printDbError("TradeDbClass::ReadTradeData");
        return;
    }
    for (; m_db.HasRow(); m_db.NextRecord())
        list.push_back(RowToRecord(false));
}

// Lists one model's fills newest first, the reverse of ReadTradeData.
void TradeDbClass::ReadModalTradeData(std::vector<TradeRecord>& list, std::int32_t env,
                                      const std::string& modelName) {
    constexpr const char* kTag = "TradeDbClass::ReadModalTradeData";
    if (!m_db.IsOpen() || !Trade_IsListEnv(env)) return;
    File_Log(kTag, "读取模型交易数据");
    auto lock = DbLock();
    // The where clause is passed along with the table name, so the column list still comes from
    // kFillRead and RowToRecord's positions hold.
    if (!m_db.ExcuteQuery(kFillRead.Select(TradeTable(env) + " where strModalName=? order by Id desc"),
                          {foundation::SqlValue::FromGbk(modelName)})) {
        printDbError(kTag);
        return;
    }
    for (; m_db.HasRow(); m_db.NextRecord()) {
        TradeRecord r = RowToRecord(true);
        File_Log(kTag, "模型交易数据 strcode=%s tradetime=%d vol=%d tradePrice=%.2f direction=%d",
                 r.strCode.c_str(), static_cast<int>(r.tradeTime), r.vol, r.price, r.direction);
        list.push_back(r);
    }
    File_Log(kTag, "读取模型交易数据 结束");
}

// The environment's number serves as its trade id and goes into both tradeId and HisOrReal. The
// caller passes a listed environment, since it also indexes m_Env_OptionId. A failed write gives
// -1.
std::int32_t TradeDbClass::DbSaveOneRecordToTradeListInfo(std::int32_t env, const std::string& code,
                                                          const std::string& startTime,
                                                          const std::string& endTime) {
    constexpr const char* kTag = "TradeDbClass::DbSaveOneRecordToTradeListInfo";
    if (!m_db.IsOpen()) return env;
    auto lock = DbLock();
    m_db.ExecuteDML("BEGIN TRANSACTION;");
    const bool inserted = m_db.ExecuteDML(
        "insert into TradeListInfo(tradeId,strCode,StartTime,EndTime,CreateTradeTime,HisOrReal,OptionId) "
        "values(?,?,?,?,?,?,0)",
        {env, code, startTime, endTime, endTime, env});
    // A failed insert is rolled back, and a commit that fails counts as a failure.
    if (!inserted || !m_db.ExecuteDML("COMMIT TRANSACTION;")) {
        printDbError(kTag);
        m_db.ExecuteDML("ROLLBACK TRANSACTION;");
        return -1;
    }
    // Follows the commit, so the member shows the stored OptionId of 0 only when the row is really
    // there.
    m_Env_OptionId[env] = 0;
    return env;
}

std::int32_t TradeDbClass::Get_TradeId_From_TradeListInfo(std::int32_t env) {
    if (!m_db.IsOpen() || !Trade_IsListEnv(env)) return -1;
    auto lock = DbLock();
    // Reset before the query, so a failure or a missing row does not leave the id of an earlier
    // read.
    m_Env_OptionId[env] = -1;
    if (!m_db.ExcuteQuery("select tradeId,OptionId from TradeListInfo where HisOrReal=?", {env})) {
        printDbError("TradeDbClass::Get_TradeId_From_TradeListInfo");
        File_Log("TradeDbClass::Get_TradeId_From_TradeListInfo", "TradeListInfo 读取错误!!!");
        return -1;
    }
    // No row means the environment has no trade id yet; otherwise the first row counts.
    if (!m_db.HasRow()) return -1;
    std::int32_t id = -1;
    trade_db_rows::Int(m_db, 0, id);
    trade_db_rows::Int(m_db, 1, m_Env_OptionId[env]);
    m_db.Finalize();
    return id;
}

bool TradeDbClass::SaveOneRecordToTradeCode(std::int32_t env, const std::string& code) {
    if (!m_db.IsOpen() || !Trade_IsListEnv(env)) return false;
    // The catalogue is asked before the lock is taken, so its work does not hold up the database.
    const std::string product = m_instruments->GetProductCode(code);
    InstrumentRecord inst;
    m_instruments->GetInstrument(code, inst);
    auto lock = DbLock();
    // A product already in the map has its row; that counts as success and writes nothing.
    if (m_envCodeMap[env].count(product)) return true;
    if (!m_db.ExecuteDML("insert into TradeCode(tradeId,strCode) values(?,?)", {m_curTradeId, product})) {
        printDbError("TradeDbClass::SaveOneRecordToTradeCode");
        return false;
    }
    // Entered only after the insert worked, so after a failure the next call tries the row again.
    m_envCodeMap[env][product] = inst.displayName;
    return true;
}

// Fills the product map in three steps: codes are read under the lock, names are looked up without
// it, and the result is merged under it again. m_Env_TradeId of the environment must be set
// before, as the rows are selected by it.
void TradeDbClass::ReadRecordFromTradeCode(std::int32_t env) {
    if (!m_db.IsOpen() || !Trade_IsListEnv(env)) return;
    std::vector<std::string> products;
    {
        auto lock = DbLock();
        if (!m_db.ExcuteQuery("select strCode from TradeCode where tradeId=?", {m_Env_TradeId[env]})) {
            printDbError("TradeDbClass::ReadRecordFromTradeCode");
            return;
        }
        for (; m_db.HasRow(); m_db.NextRecord())
            trade_db_rows::Text(m_db, 0, products.emplace_back());
    }
    // The catalogue is asked outside the database lock.
    std::map<std::string, std::string> names;
    // The name is asked for under the product code with "ZL" behind it, "rb" becoming "rbZL". A
    // code stored twice ends up as one entry, because names is a map.
    for (const std::string& product : products) {
        InstrumentRecord inst;
        m_instruments->GetInstrument(product + "ZL", inst);
        names[product] = inst.productName;
    }
    auto lock = DbLock();
    for (const auto& [product, name] : names)
        m_envCodeMap[env][product] = name;
}

void TradeDbClass::GetTradedCodeNames(std::int32_t env, std::vector<std::string>& list) {
    list.clear();
    if (!Trade_IsListEnv(env)) return;
    auto lock = DbLock();
    // The form "name(code)" is the one ReadTradeData takes apart again for its product filter, so
    // both have to change together.
    for (const auto& [product, name] : m_envCodeMap[env])
        list.push_back(name + "(" + product + ")");
}
