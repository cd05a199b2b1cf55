/*
 * Stores and reads followed accounts, copy settings and trade records through one SQLite
 * connection, which each operation uses under a single mutex. Qry_RenewDamagedCopyDb comes first,
 * then Qry_OpenCopyDb, which checks the tables and adds missing columns; until that has succeeded,
 * and again after Qry_CloseCopyDb, the read and write operations return -1. Account passwords pass
 * through UserParams on the way in and are revealed in Qry_ReadUserRows on the way out. Trade rows
 * go in through AddTradeRow, which hands back the row identifier that Qry_UpdateSendStatus needs
 * later.
 */
#include "copytrade/copy_db.h"

#include <mutex>

#include "foundation/log_writer.h"
#include "foundation/path_guard.h"
#include "foundation/protected_secret.h"
#include "foundation/sqlite_db.h"
#include "foundation/text_helpers.h"
#include "foundation/user_databases.h"
#include "refdata/instrument_info.h"

namespace {

struct CopyDb {
    std::mutex lock; // one statement at a time on the connection
    SQLite db;
};

// Built on first use, which the language makes safe against two threads arriving together. The
// mutex is not recursive: a function that holds it must not call another one here that locks.
CopyDb& Db() {
    static CopyDb copyDb;
    return copyDb;
}

// The password is bound to its row: a value copied into another account's row does not open.
std::string PasswordContext(const std::string& strId) {
    return "documentary.db/User/" + strId;
}

// SQLite's message of the connection's last statement, under the operation's name.
std::int32_t Logged(CopyDb& d, const char* tag, bool done, std::int32_t success = 1) {
    // Call this under the lock and before any other statement, because sqlite3_errmsg speaks of
    // the connection's most recent call. The message is logged after a success too.
    File_Log(tag, "%s", Fun_Utf8ToGbk(sqlite3_errmsg(d.db.Handle())).c_str());
    return done ? success : -1;
}

bool HasColumn(SQLite& db, const char* table, const char* column) {
    bool found = false;
    if (db.ExcuteQuery((std::string("PRAGMA table_info(") + table + ")").c_str()))
        for (std::string name; db.HasRow(); db.NextRecord())
            if (db.GetFieldString(1, name) && name == column) found = true;
    return found;
}

// Columns a file of an earlier version lacks, appended behind its own.
bool AddMissingColumns(SQLite& db) {
    // The order is fixed: SQLite appends each added column at the end, and Qry_ReadTradeData reads
    // these five at positions 8 to 12. A further column belongs at the end of the list.
    static const char* const kAdded[][2] = {{"strTradingDay", "TEXT"},
                                            {"nOrderRef", "INTEGER DEFAULT -1"},
                                            {"nStatus", "INTEGER DEFAULT 0"},
                                            {"strStatusMsg", "TEXT"},
                                            {"strExchangeId", "TEXT"}};
    // Columns already present are skipped, so running this at every open changes nothing in a
    // complete file. After a failure the columns added so far stay, and the next open goes on from
    // there.
    for (const char* table : {kRevTradeData, kSendTradeData})
        for (const auto& [column, type] : kAdded)
            if (!HasColumn(db, table, column) &&
                !db.ExecuteDML(
                    (std::string("ALTER TABLE ") + table + " ADD COLUMN " + column + " " + type).c_str()))
                return false;
    return true;
}

// The call's result is ignored: a field it leaves untouched reads as an empty string here, and as
// 0 in Int below.
std::string Text(SQLite& db, int n) {
    std::string text;
    db.GetFieldString(n, text);
    return text;
}

std::int32_t Int(SQLite& db, int n) {
    int value = 0;
    db.GetFieldValue(n, value);
    return value;
}

// A user's row with the password protected for the file; nothing (logged under `tag`) when it
// cannot be protected, and then no row is written.
std::optional<SqlParams> UserParams(const DtaryUserInfo& user, bool paused, const char* tag) {
    // The context is made from strId, so Qry_ReadUserRows must build it from the same identifier
    // to get the password back.
    const std::optional<std::string> pwd =
        foundation::ProtectedSecret_Protect(user.strPwd, PasswordContext(user.strId));
    if (!pwd) {
        File_Log(tag, "密码无法保护, 账号未保存");
        return std::nullopt;
    }
    // Thirteen values in the order of the column lists in Qry_AddOneRecord and
    // Qry_ModifyOneRecord; a new column must take the same place in all three. The empty text is
    // strStatus.
    return SqlParams{Fun_GbkToUtf8(user.strFutCom),
                     user.strId,
                     *pwd,
                     user.emDirection,
                     user.emDtaryPrice,
                     user.emType,
                     user.nJump,
                     user.nHandnum,
                     paused ? 1 : 0,
                     "",
                     user.strCodeList,
                     user.nTimesHandnum,
                     user.emOperate};
}

std::int32_t AddTradeRow(const char* tag, const char* table, CopyTradeRecord& r) {
    CopyDb& d = Db();
    std::lock_guard guard(d.lock);
    if (!d.db.IsOpen()) return -1;
    // Only the table name is joined into the statement, since an identifier cannot be a bound
    // parameter; the callers pass the two constants. The values are bound in the order of the
    // column list.
    const std::string sql =
        std::string("INSERT INTO ") + table +
        " (strUserId, strCode, direction, strTradeNo, tradePrice, tradedVolume, tradeTime, "
        "strTradingDay, nOrderRef, nStatus, strStatusMsg, strExchangeId) VALUES (?,?,?,?,?,?,?,?,?,?,?,?)";
    // The price with seven decimals, as the file has always held it.
    const double price = Fun_StringToDouble(Fun_DoubleToString(7, r.tradePrice));
    const bool done =
        d.db.ExecuteDML(sql, {r.strUserId, r.strCode, r.direction, r.strTradeNo, price, r.tradedVolume,
                              r.tradeTime, r.strTradingDay, r.nOrderRef, r.nStatus, r.strStatusMsg,
                              r.strExchangeId});
    // Read under the same lock as the insert, so no other thread's insert on this connection can
    // come between. After a failure rowId keeps its former value.
    if (done) r.rowId = sqlite3_last_insert_rowid(d.db.Handle());
    return Logged(d, tag, done);
}

} // namespace

std::string Qry_RenewDamagedCopyDb() {
    const std::string user = CFuturesInstrumentInfo::GetUserId();
    // The user id becomes a folder name below, so it is checked before any path is built from it.
    if (!File_CheckNameComponent("Qry_RenewDamagedCopyDb", user)) return {};
    const std::string folder = "user/" + user + "/";
    std::lock_guard guard(Db().lock);
    // Closed first, so that this connection does not hold the file while it is examined and
    // replaced. The lock stays held until that is done, which keeps another thread from opening it
    // midway.
    Db().db.Close();
    return File_RenewDamagedDb(kTemplateFolder, folder, "documentary.db");
}

bool Qry_OpenCopyDb() {
    const std::string user = CFuturesInstrumentInfo::GetUserId();
    if (!File_CheckNameComponent("Qry_OpenCopyDb", user)) return false;
    CopyDb& d = Db();
    std::lock_guard guard(d.lock);
    // A connection still open from before, perhaps for another user, is given up first; a failed
    // open therefore leaves no old database in use.
    d.db.Close();
    if (!d.db.Open(Fun_GbkToUnicode("user/" + user + "/documentary.db"))) return false;
    // A reader of the file beside this program waits for a write instead of failing it.
    sqlite3_busy_timeout(d.db.Handle(), 5000);
    // A copy's rows are written before its order goes out: with the write-ahead log a commit
    // costs no wait for the disk, and a row survives the program's end or crash.
    d.db.ExecuteDML("PRAGMA journal_mode=WAL");
    // With the write-ahead log, NORMAL syncs at checkpoints and not at each commit: a power cut
    // may cost the latest commits but leaves the file consistent.
    d.db.ExecuteDML("PRAGMA synchronous=NORMAL");
    for (const char* table : {"User", "Setting", kRevTradeData, kSendTradeData}) {
        // Checked before the columns are added, because ALTER TABLE needs its table. Closing on
        // failure makes later operations return -1 at their IsOpen test instead of failing one by
        // one in SQL.
        if (d.db.IsTableExist(table) == 0) {
            File_Log("Qry_OpenCopyDb", "documentary.db 缺少表 %s", table);
            d.db.Close();
            return false;
        }
    }
    if (!AddMissingColumns(d.db)) {
        // Logged before Close, because the message is read from the open handle.
        File_Log("Qry_OpenCopyDb", "documentary.db 无法补充新列: %s",
                 Fun_Utf8ToGbk(sqlite3_errmsg(d.db.Handle())).c_str());
        d.db.Close();
        return false;
    }
    return true;
}

void Qry_CloseCopyDb() {
    CopyDb& d = Db();
    std::lock_guard guard(d.lock);
    d.db.Close();
}

std::int32_t Qry_ReadUserRows(std::vector<DtaryUserRow>& rows) {
    CopyDb& d = Db();
    std::lock_guard guard(d.lock);
    if (!d.db.IsOpen()) return -1;
    // Collected here and written after the loop, so that User is not changed while its own select
    // is still being stepped through.
    std::vector<std::pair<std::string, std::string>> reprotect; // strId, protected password
    if (d.db.ExcuteQuery("select * from User")) {
        for (; d.db.HasRow(); d.db.NextRecord()) {
            DtaryUserRow row;
            DtaryUserInfo& u = row.user;
            u.strFutCom = Fun_Utf8ToGbk(Text(d.db, 1));
            u.strId = Text(d.db, 2);
            const std::string stored = Text(d.db, 3);
            // An account whose password cannot be revealed is still returned, with strPwd as a new
            // record has it, so the other settings are not lost. The row is written again only
            // when the reveal hands back a newly protected text.
            if (auto revealed = foundation::ProtectedSecret_Reveal(stored, PasswordContext(u.strId))) {
                u.strPwd = revealed->clear;
                if (!revealed->reprotected.empty()) reprotect.emplace_back(u.strId, revealed->reprotected);
            } else {
                File_Log("Qry_ReadDb", "账号 %s 的密码无法解开", u.strId.c_str());
            }
            u.emDirection = Int(d.db, 4);
            u.emDtaryPrice = Int(d.db, 5);
            u.emType = Int(d.db, 6);
            u.nJump = Int(d.db, 7);
            u.nHandnum = Int(d.db, 8);
            row.bPause = Int(d.db, 9) != 0;
            // Position 10, strStatus, is skipped: it is written empty and not read back.
            u.strCodeList = Text(d.db, 11);
            u.nTimesHandnum = Int(d.db, 12);
            u.emOperate = Int(d.db, 13);
            rows.push_back(std::move(row));
        }
    }
    // A clear password of an older file is stored protected from now on.
    for (const auto& [strId, value] : reprotect)
        d.db.ExecuteDML("UPDATE User SET strPwd=? WHERE strId=?", {value, strId});
    return 0;
}

std::int32_t Qry_AddOneRecord(const DtaryUserInfo& user, bool paused) {
    // The password is protected before the lock is taken, so other threads' statements do not wait
    // for it.
    const std::optional<SqlParams> params = UserParams(user, paused, "Qry_AddOneRecord");
    CopyDb& d = Db();
    std::lock_guard guard(d.lock);
    if (!d.db.IsOpen() || !params) return -1;
    const bool done =
        d.db.ExecuteDML("INSERT INTO User (strFutCom, strId, strPwd, emDirection, emDtaryPrice, "
                        "emType, nJump, nHandnum, IsPause, strStatus, strCodeList, nTimesHandnum, "
                        "emOperate) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?)",
                        *params);
    // The identifier is fetched even when the insert failed, but Logged then returns -1 in its
    // place.
    return Logged(d, "Qry_AddOneRecord", done,
                  static_cast<std::int32_t>(sqlite3_last_insert_rowid(d.db.Handle())));
}

std::int32_t Qry_ModifyOneRecord(const DtaryUserInfo& user, bool paused) {
    std::optional<SqlParams> params = UserParams(user, paused, "Qry_ModifyOneRecord");
    CopyDb& d = Db();
    std::lock_guard guard(d.lock);
    if (!d.db.IsOpen() || !params) return -1;
    // The fourteenth value answers the WHERE clause. It equals the strId being set, so this cannot
    // rename an account.
    params->push_back(user.strId);
    const bool done =
        d.db.ExecuteDML("UPDATE User SET strFutCom=?, strId=?, strPwd=?, emDirection=?, "
                        "emDtaryPrice=?, emType=?, nJump=?, nHandnum=?, IsPause=?, strStatus=?, "
                        "strCodeList=?, nTimesHandnum=?, emOperate=? WHERE strId=?",
                        *params);
    return Logged(d, "Qry_ModifyOneRecord", done);
}

std::int32_t Qry_DelOneRecord(const std::string& strId) {
    CopyDb& d = Db();
    std::lock_guard guard(d.lock);
    if (!d.db.IsOpen()) return -1;
    // Matching no row is no error in SQL, so deleting an unknown account does not fail for that
    // reason.
    const bool done = d.db.ExecuteDML("DELETE FROM User WHERE strId=?", {strId});
    return Logged(d, "Qry_DelOneRecord", done);
}

std::int32_t Qry_ModifySetting(const DtaryUserInfo& setting) {
    CopyDb& d = Db();
    std::lock_guard guard(d.lock);
    if (!d.db.IsOpen()) return -1;
    // The three values are numbers turned to text, so joining them into the statement needs no
    // quoting. The settings live in the row with Id 0.
    const std::string sql = "update  Setting set  nCancel=" + std::to_string(setting.nCancel) +
                            ",nRepeatNum=" + std::to_string(setting.nRepeatNum) +
                            ",emRepeat=" + std::to_string(setting.emRepeat) + "  where Id=0";
    return Logged(d, "Qry_ModifySetting", d.db.ExecuteDML(sql.c_str()));
}

std::int32_t Qry_ReadTradeData(std::vector<CopyTradeRecord>& list, const char* table) {
    CopyDb& d = Db();
    std::lock_guard guard(d.lock);
    if (!d.db.IsOpen()) return -1;
    if (!d.db.ExcuteQuery((std::string("select * from ") + table).c_str())) return -1;
    for (; d.db.HasRow(); d.db.NextRecord()) {
        CopyTradeRecord r;
        int id = 0;
        d.db.GetFieldValue(0, id);
        r.rowId = id;
        r.strUserId = Text(d.db, 1);
        r.strCode = Text(d.db, 2);
        r.direction = Int(d.db, 3);
        r.strTradeNo = Text(d.db, 4);
        // The FieldCount tests matter for tables with fewer columns: the record then keeps its own
        // default for the price, order reference or exchange, where Int would give 0 for a missing
        // number.
        if (d.db.FieldCount() > 5) d.db.GetFieldDouble(5, r.tradePrice);
        r.tradedVolume = Int(d.db, 6);
        r.tradeTime = Text(d.db, 7);
        r.strTradingDay = Text(d.db, 8);
        if (d.db.FieldCount() > 9) r.nOrderRef = Int(d.db, 9);
        r.nStatus = Int(d.db, 10);
        r.strStatusMsg = Text(d.db, 11);
        if (d.db.FieldCount() > 12) r.strExchangeId = Text(d.db, 12);
        list.push_back(std::move(r));
    }
    return 0;
}

std::int32_t Qry_AddDataToRevTradeData(CopyTradeRecord& record) {
    return AddTradeRow("Qry_AddDataToRevTradeData", kRevTradeData, record);
}

std::int32_t Qry_AddDataToSendTradeData(CopyTradeRecord& record) {
    return AddTradeRow("Qry_AddDataToSendTradeData", kSendTradeData, record);
}

std::int32_t Qry_UpdateSendStatus(const CopyTradeRecord& record) {
    CopyDb& d = Db();
    std::lock_guard guard(d.lock);
    // A record needs the rowId given by its insert or by Qry_ReadTradeData; a negative one names
    // no stored row and is refused.
    if (!d.db.IsOpen() || record.rowId < 0) return -1;
    const bool done = d.db.ExecuteDML("UPDATE SendTradeData SET nStatus=?, strStatusMsg=? WHERE Id=?",
                                      {record.nStatus, record.strStatusMsg, record.rowId});
    return Logged(d, "Qry_UpdateSendStatus", done);
}
