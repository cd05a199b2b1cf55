/*
 * Keeps an account's SQLite files usable across damage and template updates. At login a damaged
 * file is first renamed aside, then each database is copied from its template when missing, and
 * all but userformula.db are also renewed when the template is newer. A renewal moves the old copy
 * aside, copies the template and carries the rows over in one transaction, and a failure puts the
 * old copy back. The steps communicate through the file system: a file moved aside leaves its name
 * free, and that is what makes the copy step act.
 */
#include "foundation/user_databases.h"

#include <sqlite3.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <memory>

#include "foundation/file_helpers.h"
#include "foundation/formula_catalogue.h"
#include "foundation/formula_db.h"
#include "foundation/log_writer.h"
#include "foundation/message_box_hook.h"
#include "foundation/path_guard.h"
#include "foundation/sqlite_value.h"
#include "foundation/text_helpers.h"
#include "platform/file_time.h"

namespace fs = std::filesystem;

namespace {

std::string TimeText(std::time_t time, const char* format, bool local) {
    std::tm parts{};
    if (local)
        localtime_r(&time, &parts);
    else
        gmtime_r(&time, &parts);
    // The longest format in use gives 17 characters ("20240305 09:15:02"), so 32 is enough;
    // strftime leaves the buffer undefined when a result does not fit, so a longer format needs a
    // larger one.
    char text[32];
    std::strftime(text, sizeof text, format, &parts);
    return text;
}

std::string UtcText(std::time_t time, const char* format) {
    return TimeText(time, format, false);
}

// A database file renamed with its log files: beside another file they would be read as its own.
bool RenameWithLogs(const std::string& from, const std::string& to) {
    // The database goes first: when it cannot be renamed, nothing has moved and the log files
    // still match it. The result speaks for the database file alone.
    std::error_code ec;
    fs::rename(from, to, ec);
    if (ec) return false;
    for (const char* suffix : {"-wal", "-shm", "-journal"})
        if (fs::exists(from + suffix, ec)) fs::rename(from + suffix, to + suffix, ec);
    return true;
}

// What SQLite says of a file: damaged when it refuses the file as no database or as corrupt,
// when its quick check finds faults, or when it holds no table (a file emptied or cut before
// its schema). A file it cannot read for another reason (busy, locked, no permission) is not
// judged: it stays as it is.
bool DbIsDamaged(const std::string& fullPath) {
    // Read-only opening keeps the check from creating or changing the file.
    sqlite3* raw = nullptr;
    const int opened = sqlite3_open_v2(fullPath.c_str(), &raw, SQLITE_OPEN_READONLY, nullptr);
    // SQLite can hand back a handle even when opening fails, so the handle is owned before the
    // result is looked at.
    const std::unique_ptr<sqlite3, decltype(&sqlite3_close)> db(raw, &sqlite3_close);
    // SQLite reads the header only at the first query, so a file that is no database normally
    // still opens here and is found out below; a failure to open is therefore not taken as damage.
    if (opened != SQLITE_OK) return false;
    sqlite3_busy_timeout(db.get(), 2000);
    const auto damagedCode = [](int code) {
        // The low byte of an extended code is its primary code: SQLITE_CORRUPT_INDEX is 779, and
        // 779 & 0xff = 11, which is SQLITE_CORRUPT.
        code &= 0xff;
        return code == SQLITE_NOTADB || code == SQLITE_CORRUPT;
    };
    // Runs a query and gives the first column of its first row. Without a row it returns false and
    // sets `damaged` from the code of the failed call or the connection's last error, so a busy or
    // locked file comes out as not damaged.
    const auto firstText = [&](const char* sql, std::string& text, bool& damaged) {
        sqlite3_stmt* prepared = nullptr;
        int code = sqlite3_prepare_v2(db.get(), sql, -1, &prepared, nullptr);
        const std::unique_ptr<sqlite3_stmt, decltype(&sqlite3_finalize)> statement(prepared, &sqlite3_finalize);
        if (code == SQLITE_OK) code = sqlite3_step(statement.get());
        if (code == SQLITE_ROW) {
            const unsigned char* column = sqlite3_column_text(statement.get(), 0);
            text = column != nullptr ? reinterpret_cast<const char*>(column) : "";
            return true;
        }
        damaged = damagedCode(code) || damagedCode(sqlite3_extended_errcode(db.get()));
        return false;
    };
    std::string result;
    bool damaged = false;
    // The argument 1 stops the check at the first fault, which is enough for a yes or no; a sound
    // file gives the single row "ok".
    if (!firstText("PRAGMA quick_check(1)", result, damaged)) return damaged;
    if (result != "ok") return true;
    // An empty file of zero bytes is a valid database to SQLite and passes the quick check with
    // "ok"; only the table count "0" shows that its schema is gone.
    if (!firstText("select count(*) from sqlite_master where type='table'", result, damaged)) return damaged;
    return result == "0";
}

// The names of the tables, or of a table's columns, that a query lists in its first column.
std::vector<std::string> ListNames(SQLite& db, const std::string& sql, const SqlParams& params) {
    std::vector<std::string> names;
    if (!db.ExcuteQuery(sql, params)) return names;
    for (; db.HasRow(); db.NextRecord()) {
        std::string name;
        db.GetFieldString(0, name);
        names.push_back(std::move(name));
    }
    return names;
}

// No names give an empty text, which would make "()" in an insert, so the caller skips a table
// without shared columns before it comes here.
std::string JoinQuoted(const std::vector<std::string>& names) {
    std::string list;
    for (const std::string& name : names) {
        if (!list.empty()) list += ",";
        list += Sql_QuoteIdentifier(name);
    }
    return list;
}

// Copies the rows of the attached database "old" into "main", table by table. It opens no
// transaction itself: the caller must hold one, since a failed insert returns at once with the
// earlier tables already written.
bool CarryTables(SQLite& db) {
    auto tablesOf = [&](const std::string& schema) {
        return ListNames(db,
                         "select name from " + schema +
                             ".sqlite_master where type='table' and name not like 'sqlite_%'",
                         {});
    };
    const std::vector<std::string> newTables = tablesOf("main");
    for (const std::string& table : tablesOf("old")) {
        // A table that the new template no longer has is passed over; its rows remain in the file
        // set aside.
        if (std::find(newTables.begin(), newTables.end(), table) == newTables.end()) continue;
        // Columns are matched by name because their order and number may differ: an old table (id,
        // name, memo) and a new one (id, name, level) share id and name, memo is not carried, and
        // level takes the new table's default.
        const std::vector<std::string> newColumns =
            ListNames(db, "select name from pragma_table_info(?, 'main')", {table});
        std::vector<std::string> shared;
        for (const std::string& column :
             ListNames(db, "select name from pragma_table_info(?, 'old')", {table}))
            if (std::find(newColumns.begin(), newColumns.end(), column) != newColumns.end())
                shared.push_back(column);
        if (shared.empty()) continue;
        const std::string columns = JoinQuoted(shared);
        const std::string quoted = Sql_QuoteIdentifier(table);
        // A row the template ships (documentary.db's Setting row) gives way to the user's own.
        const std::string insert = "insert or replace into main." + quoted + "(" + columns + ") select " +
                                   columns + " from old." + quoted;
        if (!db.ExecuteDML(insert.c_str())) return false;
    }
    return true;
}

} // namespace

bool File_CarryRowsOver(const std::string& oldDb, const std::string& newDb) {
    // The database is opened by its path below the program folder, so newDb must begin with that
    // folder, which is then cut off; any other path is refused.
    const std::string appPath = File_GetAppPath();
    if (newDb.compare(0, appPath.size(), appPath) != 0) return false;
    SQLite db;
    if (!db.Open(Fun_GbkToUnicode(newDb.substr(appPath.size())))) return false;
    if (!db.ExecuteDML("attach database ? as old", {oldDb})) return false;
    // The write lock is taken up front, so a file that another connection is writing to fails here
    // before any row is copied.
    bool ok = db.ExecuteDML("begin immediate");
    ok = ok && CarryTables(db);
    // Commit or rollback has to come before the detach, since SQLite does not release a database
    // that an open transaction still uses.
    db.ExecuteDML(ok ? "commit" : "rollback");
    db.ExecuteDML("detach database old");
    return ok;
}

std::string File_CopyResourceToDir(const std::string& resourceFolder, const std::string& targetFolder,
                                   const std::string& fileName) {
    const std::string target = File_GetFullPath(targetFolder + fileName);
    std::error_code ec;
    // An existing target is never overwritten. A caller that wants a fresh copy must move the old
    // one away first, as File_RefreshFromTemplate and File_RenewDamagedDb do.
    if (fs::exists(target, ec)) return target;
    fs::create_directories(File_GetFullPath(targetFolder), ec);
    // File_CopyFileRaw takes the target first and gives 0 on success. An error in making the
    // folder is not looked at above, because the copy into a missing folder fails here and is
    // logged.
    if (File_CopyFileRaw(target, File_GetFullPath(resourceFolder + fileName)) != 0) {
        File_Log("File_CopyResourceToDir", "拷贝%s%s文件不存在,目标路径%s", resourceFolder.c_str(),
                 fileName.c_str(), target.c_str());
        return {};
    }
    return target;
}

bool File_GetFileTimes(const std::string& relativePath, std::string& creation, std::string& lastAccess,
                       std::string& lastWrite) {
    const std::string path = File_GetFullPath(relativePath);
    const auto born = platform::FileBirthTime(path);
    const auto written = platform::FileModifyTime(path);
    // Both times are checked before any text is written, which leaves the caller's texts as they
    // were on failure; File_DelFileOnce recognises a missing file by its still empty text.
    if (!born || !written) return false;
    // Year first and fixed widths make the order of the texts the order of the times, and
    // File_DelFileOnce compares them as texts: "20240305 09:15:00" < "20240305 10:00:00". Another
    // format must keep this.
    constexpr const char* kFormat = "%Y%m%d %H:%M:%S";
    creation = UtcText(*born, kFormat);
    lastWrite = UtcText(*written, kFormat);
    lastAccess = lastWrite;
    return true;
}

// Compares the template's last write with the creation of the copy, not with the copy's last
// write, which moves on with every row the user saves. A copy made on 20240301 gives way to a
// template written on 20240305, while one made on 20240306 stays.
bool File_DelFileOnce(const std::string& resourceFolder, const std::string& targetFolder,
                      const std::string& fileName, std::string* setAside) {
    constexpr const char* kTag = "File_DelFileOnce";
    std::string ignored, templateWrite, copyCreation;
    File_GetFileTimes(resourceFolder + fileName, ignored, ignored, templateWrite);
    File_GetFileTimes(targetFolder + fileName, copyCreation, ignored, ignored);
    const std::string templatePath = resourceFolder + fileName;
    File_Log(kTag, "strResourcePath=%s strModify=%s", templatePath.c_str(), templateWrite.c_str());
    File_Log(kTag, "strResourcePath=%s strCreate1=%s", resourceFolder.c_str(), copyCreation.c_str());
    if (copyCreation.empty()) return true;
    // Equal times keep the copy. So does a missing template, whose empty text is never greater
    // than a time.
    if (!(templateWrite > copyCreation)) return false;
    File_Log(kTag, "strResourcePath=%s 有更新,需要删除新的文件", resourceFolder.c_str());
    // The copy holds the user's rows: it is set aside, never deleted.
    const std::string aside = File_MoveAside(File_GetFullPath(targetFolder + fileName));
    // A copy that cannot be renamed is reported as needing no new copy, so the caller goes on with
    // the old file.
    if (aside.empty()) return false;
    if (setAside != nullptr) *setAside = aside;
    return true;
}

std::string File_MoveAside(const std::string& fullPath) {
    // The stamp is local time, unlike the UTC texts of File_GetFileTimes; it only forms a name and
    // is compared with nothing.
    const std::string stamped = fullPath + "." + TimeText(std::time(nullptr), "%Y%m%d%H%M%S", true);
    std::error_code ec;
    // A file kept earlier in the same second is never renamed over.
    std::string aside = stamped + ".old";
    // A second file set aside within the same second becomes "<name>.<stamp>-1.old", the third
    // "-2.old", and so on.
    for (int n = 1; fs::exists(aside, ec) && n < 100; ++n)
        aside = stamped + "-" + std::to_string(n) + ".old";
    if (!RenameWithLogs(fullPath, aside)) {
        File_Log("File_MoveAside", "%s 无法改名,保留原文件", fullPath.c_str());
        return {};
    }
    return aside;
}

// A file already standing under `fullPath` is replaced by the rename, which is how a fresh copy
// gives way to the old one after a failed carry-over.
bool File_MoveBack(const std::string& aside, const std::string& fullPath) {
    return RenameWithLogs(aside, fullPath);
}

std::string File_RefreshFromTemplate(const std::string& resourceFolder, const std::string& targetFolder,
                                     const std::string& fileName) {
    std::string aside;
    // False means the copy is up to date or could not be moved; either way the existing file stays
    // in use.
    if (!File_DelFileOnce(resourceFolder, targetFolder, fileName, &aside))
        return File_GetFullPath(targetFolder + fileName);
    const std::string copy = File_CopyResourceToDir(resourceFolder, targetFolder, fileName);
    // Nothing was set aside, so the target was simply missing and there are no rows to carry.
    if (aside.empty()) return copy;
    if (copy.empty() || !File_CarryRowsOver(aside, copy)) {
        // The new template cannot take the rows: the old copy goes back in place.
        File_Log("File_RefreshFromTemplate", "%s 数据迁移失败,恢复原文件", fileName.c_str());
        const std::string file = File_GetFullPath(targetFolder + fileName);
        // The rename keeps the creation time, so the restored copy still counts as older than the
        // template and the next call tries again. The result is empty only when the way back fails
        // too, and the rows are then in the file set aside.
        return File_MoveBack(aside, file) ? file : std::string();
    }
    return copy;
}

std::vector<std::string> File_InitUserDb(const std::string& account) {
    std::vector<std::string> kept;
    // The account becomes a folder name in the paths below, so it is checked before any path is
    // built; a refused name gives an empty list and touches no file.
    if (!File_CheckNameComponent("File_InitUserDb", account)) return kept;
    const std::string systemUser = "system/user/" + account + "/";
    const std::string user = "user/" + account + "/";
    // Damage is dealt with before the refresh: the rows of a damaged file may not be readable for
    // a carry-over, and once it is set aside the calls below see a missing file and copy the
    // template.
    for (const auto& [folder, name] :
         {std::pair{systemUser, "userformula.db"}, std::pair{systemUser, "evaluationdb.db"},
          std::pair{user, "downloadformula"}, std::pair{user, "AutoFormula.db"},
          std::pair{user, "documentary.db"}}) {
        std::string aside = File_SetAsideDamagedDb(folder + name);
        if (!aside.empty()) kept.push_back(std::move(aside));
    }
    // Only copied when missing: a newer template does not replace the user's formulas.
    File_CopyResourceToDir(kTemplateFolder, systemUser, "userformula.db");
    File_RefreshFromTemplate(kTemplateFolder, systemUser, "evaluationdb.db");
    File_RefreshFromTemplate(kTemplateFolder, user, "downloadformula");
    File_RefreshFromTemplate(kTemplateFolder, user, "AutoFormula.db");
    File_RefreshFromTemplate(kTemplateFolder, user, "documentary.db");
    return kept;
}

bool File_DbIsDamaged(const std::string& relativePath) {
    std::error_code ec;
    const std::string path = File_GetFullPath(relativePath);
    // A missing file or a folder is not damaged; without this test a file that was never made
    // would reach SQLite.
    return fs::is_regular_file(path, ec) && DbIsDamaged(path);
}

std::string File_SetAsideDamagedDb(const std::string& relativePath) {
    if (!File_DbIsDamaged(relativePath)) return {};
    const std::string file = File_GetFullPath(relativePath);
    const std::string aside = File_MoveAside(file);
    if (aside.empty()) return {};
    // The new name is joined to the folder of the relative path: "user/a1/AutoFormula.db" gives
    // "user/a1/AutoFormula.db.20240305091502.old", short enough to show to the user.
    const std::string kept =
        fs::path(relativePath).parent_path().append(fs::path(aside).filename().string()).string();
    File_Log("File_SetAsideDamagedDb", "%s 数据库文件已损坏,另存为 %s", relativePath.c_str(), kept.c_str());
    return kept;
}

std::string File_RenewDamagedDb(const std::string& resourceFolder, const std::string& targetFolder,
                                const std::string& fileName) {
    const std::string kept = File_SetAsideDamagedDb(targetFolder + fileName);
    // Runs only after a file was moved away; File_CopyResourceToDir would otherwise find the
    // target and leave it.
    if (!kept.empty()) File_CopyResourceToDir(resourceFolder, targetFolder, fileName);
    return kept;
}

void File_RenewDamagedDbTold(const std::string& resourceFolder, const std::string& targetFolder,
                             const std::string& fileName) {
    const std::string kept = File_RenewDamagedDb(resourceFolder, targetFolder, fileName);
    if (!kept.empty()) Sys_ShowMessageBox(File_SetAsideNotice(kept));
}

std::string File_SetAsideNotice(const std::string& kept) {
    return "数据库文件无法使用,已保留为 " + kept + ",并新建了数据库。";
}

void File_DeleteListedPaths(const std::vector<std::string>& relativePaths) {
    for (const std::string& relative : relativePaths) {
        const fs::path path = File_GetFullPath(relative);
        std::error_code ec;
        // symlink_status looks at the link itself, so a listed link to a folder is removed as a
        // link and the files in the folder it points to stay.
        const fs::file_status status = fs::symlink_status(path, ec);
        if (ec || !fs::exists(status)) continue;
        if (!fs::is_directory(status)) {
            fs::remove(path, ec);
            continue;
        }
        for (const auto& entry : fs::directory_iterator(path, ec)) {
            if (entry.path().filename().string().starts_with(".")) continue;
            // Each entry has its own error code, so one file that cannot be deleted does not end
            // the loop. A link to a folder counts as a folder here and stays.
            std::error_code entryError;
            if (!entry.is_directory(entryError)) fs::remove(entry.path(), entryError);
        }
    }
}

bool File_UserFormulaExists(const std::string& formulaName, const std::string& account) {
    // The account goes into the database path, so an unsuitable name ends here with no file
    // opened.
    if (!File_IsSafeNameComponent(account)) return false;
    ScriptDB db;
    ScriptFuncInfo info;
    return db.Open(File_GetUserFormulaDbPath(account)) &&
           db.GetFuncInfoByFormulaName(Fun_GbkToUnicode(formulaName), info);
}

bool Policy_ImportToUserFormulaDb(const std::string& account, const std::wstring& rowText,
                                  const std::string& displayName) {
    if (!File_IsSafeNameComponent(account)) return false;
    ScriptDB db;
    if (!db.Open(File_GetUserFormulaDbPath(account))) return false;
    const bool inserted = db.InsertFuncInfo(rowText, displayName);
    // The mark is set even when the insert failed, so it must not be read as proof of a new row.
    File_SetUpdatePolicyMark(account);
    return inserted;
}
