/*
 * Opens, checks and closes the account's trade database and keeps the per-environment state read
 * from it. DbInit builds the folder from the user id, and CheckDbValidate compares the file with
 * the template and may put a fresh copy in its place. Then the trade ids and traded products are
 * read or created, and pending uploads are queued again. Database work takes the connection's lock
 * through DbLock, which asks for a sync per transaction, or through EnvLock, which relaxes that
 * outside the real environment. The ids, table names and product maps set here are shared with the
 * fill methods.
 */
#include "trading/tradedb/trade_db.h"

#include <algorithm>
#include <filesystem>
#include <utility>

#include "foundation/file_helpers.h"
#include "foundation/gathered_wal_vfs.h"
#include "foundation/identity.h"
#include "foundation/log_writer.h"
#include "foundation/path_guard.h"
#include "foundation/text_helpers.h"
#include "foundation/time_helpers.h"
#include "foundation/user_databases.h"
#include "trading/orders/broker_queues.h"

namespace {

constexpr const char* kTemplate = "resource/Template/tradeData.db";

std::wstring Wide(const std::string& gbk) {
    return Fun_GbkToUnicode(gbk);
}

// The version text of DbInfo's first row; false when the query fails.
bool ReadVersion(SQLite& db, std::string& version) {
    // Cleared first, so a failed query or an empty DbInfo leaves an empty version and not the
    // caller's old text.
    version.clear();
    if (!db.ExcuteQuery("select strVersion from DbInfo")) return false;
    if (db.HasRow()) db.GetFieldString(0, version);
    db.Finalize();
    return true;
}

} // namespace

TradeDbClass::TradeDbClass(std::shared_ptr<const trading::TradeInstrumentSource> instruments)
    : m_instruments(std::move(instruments)) {
    // ResetState also empties the table names, so InitTableNames has to come after it.
    ResetState();
    InitTableNames();
}

TradeDbClass::~TradeDbClass() {
    ResetState();
    ReleaseStatements();
}

void TradeDbClass::InitTableNames() {
    // The position in each array is the environment's number: 0 is ENV_HIS_SIM, 1 ENV_REAL_SIM, 2
    // ENV_REAL.
    m_tradeTables = {"HisTradeListPlayBack", "SimTradeList", "RealTradeList"};
    m_entrustTables = {"HisEntrustList", "SimEntrustList", "RealEntrustList"};
    m_optionTables = {"HisOptionList", "SimOptionList", "RealOptionList"};
}

// Puts ids back to -1 ("none"), sums to 0 and empties the names and product maps. Connections and
// the history run's kept points are left alone, so CloseTradeDb can still write those points
// afterwards.
void TradeDbClass::ResetState() {
    m_Env_TradeId.fill(-1);
    m_Env_OptionId.fill(-1);
    m_Env_PlValue.fill(0);
    m_curTradeId = -1;
    for (auto& map : m_envCodeMap)
        map.clear();
    g_bSaveTradeRecords = 0;
    for (auto* names : {&m_tradeTables, &m_entrustTables, &m_optionTables})
        for (auto& name : *names)
            name.clear();
}

void TradeDbClass::ReleaseStatements() {
    m_evaluationDb.Close();
    CloseTradeDb();
    // An empty folder marks the account as closed: OpenEvaluationDb does nothing until DbInit sets
    // it again.
    m_folder.clear();
}

void TradeDbClass::CloseTradeDb() {
    // Kept statements first: a connection with statements left does not close.
    auto lock = DbLock();
    // The kept points need an open file and its statements, so they are written before anything is
    // torn down.
    WriteHistoryRunLocked();
    // The checkpointer was built on this connection's handle and must be gone before the handle is
    // closed.
    m_checkpointer.reset();
    m_kept.Clear();
    m_db.Close();
}

// The environment indexes the array, so one outside the list gives an empty name instead of a read
// past the end. The accessors below follow the same rule with -1 or 0.
std::string TradeDbClass::TradeTable(std::int32_t env) const {
    return Trade_IsListEnv(env) ? m_tradeTables[env] : std::string();
}

std::string TradeDbClass::OptionTable(std::int32_t env) const {
    return Trade_IsListEnv(env) ? m_optionTables[env] : std::string();
}

std::int32_t TradeDbClass::EnvTradeId(std::int32_t env) const {
    return Trade_IsListEnv(env) ? m_Env_TradeId[env] : -1;
}
std::int32_t TradeDbClass::EnvOptionId(std::int32_t env) const {
    return Trade_IsListEnv(env) ? m_Env_OptionId[env] : -1;
}
double TradeDbClass::EnvPlValue(std::int32_t env) const {
    return Trade_IsListEnv(env) ? m_Env_PlValue[env] : 0;
}

void TradeDbClass::SetCurrentEnv(std::int32_t env) {
    // Copies the id as it stands now. Before DbInit has loaded the ids this copies -1, and it
    // stays -1 until the next switch.
    m_curTradeId = EnvTradeId(env);
    // Writes that name no environment run synced again from the switch on. A switch ends a
    // history run.
    auto lock = DbLock();
    WriteHistoryRunLocked();
}

void TradeDbClass::printDbError(const char* tag) {
    File_Log("TradeDbClass::printDbError", "%s 数据库错误=%s", tag,
             Fun_UnicodeToGbk(m_db.GetLastErrorText()).c_str());
}

TradeDbClass::Lock TradeDbClass::DbLock() {
    Lock lock(m_db.GetLock());
    SetSyncMode(false);
    return lock;
}

TradeDbClass::Lock TradeDbClass::EnvLock(std::int32_t env) {
    Lock lock(m_db.GetLock());
    SetSyncMode(env != ENV_REAL);
    return lock;
}

void TradeDbClass::SetSyncMode(bool relaxed) {
    // Nothing is run when the mode already fits or the file is closed, so taking a lock normally
    // costs no statement.
    if (relaxed == m_syncRelaxed || m_db.Handle() == nullptr) return;
    if (m_kept.Run(m_db.Handle(), relaxed ? "PRAGMA synchronous=NORMAL" : "PRAGMA synchronous=FULL", {}))
        m_syncRelaxed = relaxed;
}

bool TradeDbClass::OpenTradeDb() {
    CloseTradeDb();
    // A fill's log frames go to the file in one write.
    if (!m_db.Open(Wide(m_folder + "tradeData.db"), Sqlite_GatheredWalVfs())) return false;
    // Readers of other connections never stop a fill from being written (write-ahead log), and
    // a writer that finds the file busy waits for it instead of failing at once.
    m_db.ExecuteDML("PRAGMA journal_mode=WAL");
    m_db.ExecuteDML("PRAGMA busy_timeout=5000");
    // A fill reported as stored must survive a crash or a power cut.
    m_db.ExecuteDML("PRAGMA synchronous=FULL");
    m_syncRelaxed = false;
    UpgradeColumns();
    // The write-ahead log's checkpoints sync the file: they run beside the order road.
    if (m_db.Handle() != nullptr) m_checkpointer = std::make_unique<trading::WalCheckpointer>(m_db.Handle());
    return true;
}

void TradeDbClass::UpgradeColumns() {
    for (const char* table : {"HisTradeListPlayBack", "SimTradeList", "RealTradeList"}) {
        const std::string name = table;
        // A probe: with "limit 0" no row is read, but preparing the statement fails when the
        // column does not exist, and only then is it added.
        if (m_db.ExcuteQuery("select strFillKey from " + name + " limit 0", {})) {
            m_db.Finalize();
        } else if (!m_db.ExecuteDML("alter table " + name + " add column strFillKey TEXT", {})) {
            printDbError("TradeDbClass::UpgradeColumns");
            // Without the column the index below could not be created, so this table is skipped
            // and the others still get their turn.
            continue;
        }
        m_db.ExecuteDML("create index if not exists " + name + "_FillKey on " + name + "(strFillKey)", {});
    }
    if (!m_db.ExecuteDML("create table if not exists PendingUpload(Id INTEGER PRIMARY KEY AUTOINCREMENT, "
                         "tradeEnv INTEGER, strText TEXT)",
                         {}))
        printDbError("TradeDbClass::UpgradeColumns");
}

// Closes the file, renames it and copies the template to its old place. True only when the copy is
// in place; then the caller must create the trade ids anew.
bool TradeDbClass::ReplaceByTemplate(const char* reason) {
    constexpr const char* kTag = "TradeDbClass::CheckDbValidate";
    const std::string file = File_GetFullPath(m_folder + "tradeData.db");
    CloseTradeDb();
    // The old file keeps the user's rows: it is set aside, never deleted.
    const std::string aside = File_MoveAside(file);
    if (aside.empty() || File_CopyFileRaw(file, File_GetFullPath(kTemplate)) != 0) {
        // The copy failed after the rename: the old file returns to its place and is opened again,
        // so the account keeps working with its own rows.
        if (!aside.empty()) File_MoveBack(aside, file);
        OpenTradeDb();
        return false;
    }
    File_Log(kTag, "%s", reason);
    m_setAside = m_folder + std::filesystem::path(aside).filename().string();
    File_Log(kTag, "原数据库文件另存为 %s", m_setAside.c_str());
    OpenTradeDb();
    return true;
}

std::string TradeDbClass::TakeSetAsideFile() {
    // The exchange empties the member as it hands the name out, so a second call gives an empty
    // text until another file is set aside.
    return std::exchange(m_setAside, {});
}

bool TradeDbClass::CheckDbValidate() {
    constexpr const char* kTag = "TradeDbClass::CheckDbValidate";
    const std::string file = File_GetFullPath(m_folder + "tradeData.db");
    std::error_code ec;
    // A missing file is no error but a first login: folder and template copy are made. If the copy
    // fails, control falls through to the checks below.
    if (!std::filesystem::exists(file, ec)) {
        std::filesystem::create_directories(File_GetFullPath(m_folder), ec);
        if (File_CopyFileRaw(file, File_GetFullPath(kTemplate)) == 0) {
            File_Log(kTag, "数据库文件不存在,拷贝模板DB");
            OpenTradeDb();
            return true;
        }
    }
    m_strTemplateVersion.clear();
    bool templateRead = false;
    {
        // The inner scope closes the template before ReplaceByTemplate may copy it.
        SQLite templ;
        if (!templ.Open(Wide(kTemplate))) {
            File_Log(kTag, "读取模板数据库错误");
        } else if (!ReadVersion(templ, m_strTemplateVersion)) {
            File_Log(kTag, "%s 读取模板的版本号错误", Fun_UnicodeToGbk(templ.GetLastErrorText()).c_str());
        } else {
            templateRead = true;
        }
        File_Log(kTag, "模板数据库版本=%s", m_strTemplateVersion.c_str());
    }
    // Judged before it is opened: opening writes the newer columns into it.
    if (templateRead && File_DbIsDamaged(m_folder + "tradeData.db"))
        return ReplaceByTemplate("数据库文件已损坏,拷贝模板DB");
    if (!OpenTradeDb()) return false;
    if (!templateRead) return false; // without a readable template the account's file stays
    if (m_db.IsTableExist("DbInfo") == 0) return ReplaceByTemplate("数据库文件DbInfo表不存在,拷贝模板DB");
    std::string local;
    // A failed read leaves the text empty, which differs from any non-empty template version, so
    // such a file is replaced as well.
    if (!ReadVersion(m_db, local)) {
        printDbError(kTag);
        File_Log(kTag, "读取数据库的版本号错误");
    }
    File_Log(kTag, "本地数据库版本=%s", local.c_str());
    if (local != m_strTemplateVersion) return ReplaceByTemplate("数据库文件版本不相同,拷贝模板DB");
    return false;
}

bool TradeDbClass::DbInit() {
    // Later calls skip all of this while the file is open and only see to the evaluation database;
    // if opening failed, the next call tries again.
    if (!m_db.IsOpen()) {
        const std::string user = m_instruments->GetUserId();
        // The user id names a folder: nothing else may come of it.
        if (!File_CheckNameComponent("TradeDbClass::DbInit", user)) return true;
        m_folder = "system/user/" + user + "/";
        // A fresh copy gets one TradeListInfo row per environment, and the id returned is the
        // environment's own number.
        if (CheckDbValidate()) {
            const std::string today = Fun_GetCurTimeString(4);
            for (std::int32_t env = 0; env < kTradeEnvCount; ++env)
                m_Env_TradeId[env] = DbSaveOneRecordToTradeListInfo(env, "", today, today);
        } else {
            for (std::int32_t env = 0; env < kTradeEnvCount; ++env) {
                // The id has to be read first: ReadRecordFromTradeCode selects the products by it.
                m_Env_TradeId[env] = Get_TradeId_From_TradeListInfo(env);
                ReadRecordFromTradeCode(env);
            }
        }
        File_Log("TradeDbClass::DbInit",
                 "m_Env_TradeId[ENV_HIS_SIM]=%d m_Env_TradeId[ENV_REAL_SIM]=%d m_Env_TradeId[ENV_REAL]=%d",
                 m_Env_TradeId[0], m_Env_TradeId[1], m_Env_TradeId[2]);
        // Fills the server had not taken when the program last ended go out again.
        for (const std::string& text : PendingFillUploads(-1))
            Trade_CloudTradeQueue().Push(text);
    }
    OpenEvaluationDb();
    return true;
}

void TradeDbClass::OpenEvaluationDb() {
    // Needs the folder DbInit sets. Files found damaged are dealt with before the open, while this
    // object holds no connection to them.
    if (m_evaluationDb.IsOpen() || m_folder.empty()) return;
    File_RenewDamagedDbTold(kTemplateFolder, m_folder, "evaluationdb.db");
    m_evaluationDb.Open(Wide(m_folder + "evaluationdb.db"));
}

bool TradeDbClass::IsEnvRecorded(std::int32_t env) const {
    if (!m_db.IsOpen()) return false;
    // With user kind 1 environments 0 and 1 are recorded, with other kinds 0 and 2. The playback
    // environment is recorded for both; nothing is while the file is closed.
    if (Sys_GetUserIdKind(m_instruments->GetUserId()) == 1) return env != ENV_REAL;
    return env != ENV_REAL_SIM;
}

// For example kind 3, environment 1, key 42 and text "a,b" give "3|1|42|a|b". An environment that
// is not recorded queues nothing.
void TradeDbClass::AddCloudRecord(const std::string& text, std::int32_t env, std::int64_t key,
                                  std::int32_t kind, bool isNew) const {
    if (!IsEnvRecorded(env)) return;
    std::string record;
    record.reserve(32 + text.size());
    record += std::to_string(kind);
    record += '|';
    record += std::to_string(env);
    record += '|';
    record += std::to_string(key);
    record += '|';
    record += text;
    // ',' is never part of a GBK character: a byte replace turns every field separator.
    std::replace(record.begin(), record.end(), ',', '|');
    (isNew ? Trade_CloudAddQueue() : Trade_CloudModifyQueue()).Push(record);
}
