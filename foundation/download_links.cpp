/*
 * Adds, deletes and lists formula download links in a database of the given account. Each
 * operation opens its own local SQLite object through OpenLinks, so calls share no state in
 * memory. Texts are converted from wide to GBK on the way in and from UTF-8 through GBK to wide on
 * the way out. The listing also moves links onto the download page that is configured at that
 * moment.
 */
#include "foundation/download_links.h"

#include "foundation/default_settings.h"
#include "foundation/log_writer.h"
#include "foundation/path_guard.h"
#include "foundation/server_table.h"
#include "foundation/sqlite_db.h"
#include "foundation/text_helpers.h"
#include "platform/profile.h"

namespace {

constexpr const char* kDbName = "downloadformula";

// Opens the account's database; false for an account that cannot name a folder.
bool OpenLinks(SQLite& db, const std::string& account, const char* tag) {
    // The account becomes part of a path, so the check must come first; the && keeps the database
    // from being opened when it fails.
    return File_CheckNameComponent(tag, account) && db.Open(File_GetUserDbPath(account, kDbName));
}

foundation::SqlValue StoredText(const std::wstring& text) {
    return foundation::SqlValue::FromGbk(Fun_UnicodeToGbk(text));
}

} // namespace

std::wstring File_GetUserDbPath(const std::string& account, const std::string& fileName) {
    return Fun_GbkToUnicode("user/" + account + "/" + fileName);
}

std::string File_GetFormulaDownloadPage() {
    // The fallback follows the business server setting, so changing that server moves this page as
    // well.
    const std::string builtIn = "http://" + DefaultBusinessServer() + "/UpFile/CLFileB.aspx?";
    const std::string ini = File_GetConfigIniPath();
    if (ini.empty()) return builtIn;
    const std::string page = platform::ProfileGetString(ini, "Defaults", "FormulaDownloadPage", builtIn);
    return page.empty() ? builtIn : page;
}

bool File_AddDataToDownloadLink(const std::wstring& formulaName, const std::wstring& link, int downloadTime,
                                const std::string& account) {
    SQLite db;
    if (!OpenLinks(db, account, "File_AddDataToDownloadLink")) return false;
    // The values are bound to the question marks, so a quote in a name stays part of the text and
    // does not change the statement.
    return db.ExecuteDML("insert into downloadLink(formulaName, Link, downloadTime) values(?,?,?)",
                         {StoredText(formulaName), StoredText(link), downloadTime});
}

bool File_DelDataFromDownloadLink(const std::wstring& formulaName, const std::string& account) {
    SQLite db;
    if (!OpenLinks(db, account, "File_DelDataFromDownloadLink")) return false;
    // Removes all rows with this name, since nothing else in the condition tells them apart.
    return db.ExecuteDML("delete from downloadLink where formulaName=?", {StoredText(formulaName)});
}

bool File_GetDataFromDownloadLink(std::vector<std::wstring>& names, std::vector<std::wstring>& links,
                                  std::vector<int>& times, const std::string& account) {
    constexpr const char* kTag = "File_GetDataFromDownloadLink";
    SQLite db;
    if (!OpenLinks(db, account, kTag)) return false;
    // The fields below are read by position, so the table's column order must stay formulaName,
    // Link, downloadTime.
    if (!db.ExcuteQuery("select * from downloadLink ")) {
        File_Log(kTag, "%s", Fun_UnicodeToGbk(db.GetLastErrorText()).c_str());
        return false;
    }
    const std::string page = File_GetFormulaDownloadPage();
    bool any = false;
    for (; db.HasRow(); db.NextRecord()) {
        std::string name, link;
        int time = 0;
        db.GetFieldString(1, name);
        db.GetFieldString(2, link);
        db.GetFieldValue(3, time);
        link = Fun_Utf8ToGbk(link);
        // Replaces everything before the first "name=" with the current page: "old?name=a&v=1"
        // becomes the page followed by "name=a&v=1". A link without "name=" stays as stored.
        if (const std::size_t query = link.find("name="); query != std::string::npos)
            link = page + link.substr(query);
        // The three vectors grow together, so one index means the same row in each if they had
        // equal lengths before. Earlier contents are kept.
        names.push_back(Fun_GbkToUnicode(Fun_Utf8ToGbk(name)));
        links.push_back(Fun_GbkToUnicode(link));
        times.push_back(time);
        any = true;
    }
    // An empty table gives false, just like a failed open or query.
    return any;
}
