#include "foundation/user_databases.h"

#include <algorithm>
#include <ctime>
#include <filesystem>

#include "foundation/file_helpers.h"
#include "foundation/formula_catalogue.h"
#include "foundation/formula_db.h"
#include "foundation/log_writer.h"
#include "foundation/path_guard.h"
#include "foundation/sqlite_value.h"
#include "foundation/text_helpers.h"
#include "platform/file_time.h"

namespace fs = std::filesystem;

namespace {

std::string UtcText(std::time_t time, const char* format) {
    std::tm parts{};
    gmtime_r(&time, &parts);
    char text[32];
    std::strftime(text, sizeof text, format, &parts);
    return text;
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

std::string JoinQuoted(const std::vector<std::string>& names) {
    std::string list;
    for (const std::string& name : names) {
        if (!list.empty()) list += ",";
        list += Sql_QuoteIdentifier(name);
    }
    return list;
}

bool CarryTables(SQLite& db) {
    auto tablesOf = [&](const std::string& schema) {
        return ListNames(db,
                         "select name from " + schema +
                             ".sqlite_master where type='table' and name not like 'sqlite_%'",
                         {});
    };
    const std::vector<std::string> newTables = tablesOf("main");
    for (const std::string& table : tablesOf("old")) {
        if (std::find(newTables.begin(), newTables.end(), table) == newTables.end()) continue;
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
    const std::string appPath = File_GetAppPath();
    if (newDb.compare(0, appPath.size(), appPath) != 0) return false;
    SQLite db;
    if (!db.Open(Fun_GbkToUnicode(newDb.substr(appPath.size())))) return false;
    if (!db.ExecuteDML("attach database ? as old", {oldDb})) return false;
    bool ok = db.ExecuteDML("begin immediate");
    ok = ok && CarryTables(db);
    db.ExecuteDML(ok ? "commit" : "rollback");
    db.ExecuteDML("detach database old");
    return ok;
}

std::string File_CopyResourceToDir(const std::string& resourceFolder, const std::string& targetFolder,
                                   const std::string& fileName) {
    const std::string target = File_GetFullPath(targetFolder + fileName);
    std::error_code ec;
    if (fs::exists(target, ec)) return target;
    fs::create_directories(File_GetFullPath(targetFolder), ec);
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
    if (!born || !written) return false;
    constexpr const char* kFormat = "%Y%m%d %H:%M:%S";
    creation = UtcText(*born, kFormat);
    lastWrite = UtcText(*written, kFormat);
    lastAccess = lastWrite;
    return true;
}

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
    if (!(templateWrite > copyCreation)) return false;
    File_Log(kTag, "strResourcePath=%s 有更新,需要删除新的文件", resourceFolder.c_str());
    // The copy holds the user's rows: it is set aside, never deleted.
    const std::string aside = File_MoveAside(File_GetFullPath(targetFolder + fileName));
    if (aside.empty()) return false;
    if (setAside != nullptr) *setAside = aside;
    return true;
}

std::string File_MoveAside(const std::string& fullPath) {
    const std::string aside = fullPath + "." + UtcText(std::time(nullptr), "%Y%m%d%H%M%S") + ".old";
    std::error_code ec;
    fs::rename(fullPath, aside, ec);
    if (ec) {
        File_Log("File_MoveAside", "%s 无法改名,保留原文件", fullPath.c_str());
        return {};
    }
    return aside;
}

std::string File_RefreshFromTemplate(const std::string& resourceFolder, const std::string& targetFolder,
                                     const std::string& fileName) {
    std::string aside;
    if (!File_DelFileOnce(resourceFolder, targetFolder, fileName, &aside))
        return File_GetFullPath(targetFolder + fileName);
    const std::string copy = File_CopyResourceToDir(resourceFolder, targetFolder, fileName);
    if (aside.empty()) return copy;
    std::error_code ec;
    if (copy.empty() || !File_CarryRowsOver(aside, copy)) {
        // The new template cannot take the rows: the old copy goes back in place.
        File_Log("File_RefreshFromTemplate", "%s 数据迁移失败,恢复原文件", fileName.c_str());
        fs::rename(aside, File_GetFullPath(targetFolder + fileName), ec);
        return ec ? std::string() : File_GetFullPath(targetFolder + fileName);
    }
    return copy;
}

void File_InitUserDb(const std::string& account) {
    if (!File_CheckNameComponent("File_InitUserDb", account)) return;
    const std::string systemUser = "system/user/" + account + "/";
    const std::string user = "user/" + account + "/";
    File_CopyResourceToDir(kTemplateFolder, systemUser, "userformula.db");
    File_RefreshFromTemplate(kTemplateFolder, systemUser, "evaluationdb.db");
    File_RefreshFromTemplate(kTemplateFolder, user, "downloadformula");
    File_RefreshFromTemplate(kTemplateFolder, user, "AutoFormula.db");
    File_RefreshFromTemplate(kTemplateFolder, user, "documentary.db");
}

void File_DeleteListedPaths(const std::vector<std::string>& relativePaths) {
    for (const std::string& relative : relativePaths) {
        const fs::path path = File_GetFullPath(relative);
        std::error_code ec;
        const fs::file_status status = fs::symlink_status(path, ec);
        if (ec || !fs::exists(status)) continue;
        if (!fs::is_directory(status)) {
            fs::remove(path, ec);
            continue;
        }
        for (const auto& entry : fs::directory_iterator(path, ec)) {
            if (entry.path().filename().string().starts_with(".")) continue;
            std::error_code entryError;
            if (!entry.is_directory(entryError)) fs::remove(entry.path(), entryError);
        }
    }
}

bool File_UserFormulaExists(const std::string& formulaName, const std::string& account) {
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
    File_SetUpdatePolicyMark(account);
    return inserted;
}
