/*
 * Builds the list of formulas by category from the library database and the account's own, and
 * keeps it in one shared catalogue for lookups by display name or plug-in path.
 * File_LoadFormulaList hands out the kept list until the account's mark file asks for a rebuild;
 * setting the mark and loading again is how a deletion reaches the catalogue. The databases are
 * read without the catalogue's lock, and the result is moved in under it. Lookups by path, name or
 * entry see only what the last successful load put there, so a load has to come first.
 */
#include "foundation/formula_catalogue.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <mutex>
#include <sys/stat.h>

#include "foundation/download_links.h"
#include "foundation/file_helpers.h"
#include "foundation/formula_db.h"
#include "foundation/log_writer.h"
#include "foundation/message_box_hook.h"
#include "foundation/path_guard.h"
#include "foundation/text_helpers.h"

namespace {

constexpr const char* kLibraryDb = "system/formula/lib/formula.db";
constexpr const char* kPluginExtension = ".so";
constexpr int kCategoryCount = 6;
constexpr int kDownloadedKind = 4;
constexpr int kOwnKind = 5;

// Tells one write of the mark file from another: writes replace the file, so a new write has a
// new inode even within one tick of the file clock.
struct MarkStamp {
    // The defaults stand for "no mark file": MarkWriteStamp returns them when stat fails.
    long long inode = -1;
    long long seconds = 0;
    long long nanoseconds = 0;
    bool operator==(const MarkStamp&) const = default;
};

// The lock guards all the other fields. Empty categories mean that nothing is loaded, since a
// built catalogue has all six, even those without formulas.
struct Catalogue {
    std::mutex lock;
    std::vector<FormulaCategory> categories;
    std::map<std::string, std::string> dllMap;  // display name -> DLL path
    std::map<std::string, std::string> nameMap; // DLL path -> display name
    std::map<std::string, FormulaInfo> entryMap;
    // A program that keeps the mark rebuilds once per write of it: the write it last rebuilt for.
    bool keepMark = false;
    MarkStamp markSeen;
};

Catalogue& TheCatalogue() {
    static Catalogue catalogue;
    return catalogue;
}

std::string UserFolder(const std::string& account) {
    return "system/user/" + account + "/";
}

std::string MarkPath(const std::string& account) {
    return UserFolder(account) + "UpdatePolicy";
}

// The order of the names is fixed by the kind numbers: a row's subType is used directly as the
// index, so 4 has to be the downloaded formulas and 5 the user's own.
std::vector<FormulaCategory> EmptyCategories() {
    static const char* const kNames[kCategoryCount] = {"K线指标",  "趋势指标",   "摆动指标",
                                                       "量仓指标", "下载的策略", "自编的策略"};
    std::vector<FormulaCategory> categories(kCategoryCount);
    for (int i = 0; i < kCategoryCount; ++i) {
        categories[i].index = i;
        categories[i].name = kNames[i];
    }
    return categories;
}

FormulaInfo KlineEntry() {
    FormulaInfo kline;
    kline.name = kline.displayName = kline.dllPath = kFormulaKline;
    return kline;
}

// The rows of both databases, library rows first; false when formula.db cannot be opened.
bool ReadRows(const std::string& account, std::vector<ScriptFuncInfo>& rows,
              std::map<std::string, int>& sortMap) {
    {
        ScriptDB library;
        // The library is required, but the user database below is optional: when that cannot be
        // opened, the catalogue holds library rows only.
        if (!library.Open(Fun_GbkToUnicode(kLibraryDb))) return false;
        library.GetAllIndicator(rows, false);
        library.GetSortIndicator(sortMap);
    }
    ScriptDB user;
    if (user.Open(File_GetUserFormulaDbPath(account))) user.GetAllIndicator(rows, true);
    return true;
}

struct Built {
    std::vector<FormulaCategory> categories = EmptyCategories();
    std::map<std::string, std::string> dllMap, nameMap;
    std::map<std::string, FormulaInfo> entryMap;
};

// Works on its arguments alone and touches no shared state, so it can run without the lock.
Built BuildCatalogue(const std::string& account, const std::vector<ScriptFuncInfo>& rows,
                     const std::map<std::string, int>& storedSortMap) {
    // The library stores names as UTF-8; entries carry GBK: compare in GBK.
    std::map<std::string, int> sortMap;
    for (const auto& [name, index] : storedSortMap)
        sortMap[Fun_Utf8ToGbk(name)] = index;

    Built built;
    const FormulaInfo kline = KlineEntry();
    built.dllMap[kline.displayName] = kline.dllPath;
    built.nameMap[kline.dllPath] = kline.displayName;
    // The built-in entry goes first in category 0 and into both path maps, but not into entryMap,
    // so by itself it gives File_GetFormulaInfo nothing to find.
    built.categories[0].list.push_back(kline);

    for (const ScriptFuncInfo& row : rows) {
        FormulaInfo info;
        info.kind = row.subType;
        info.name = Fun_UnicodeToGbk(row.funcname);
        info.displayName = Fun_UnicodeToGbk(row.displayname);
        info.compiled = row.compiled != 0;
        info.isMain = row.isMain != 0;
        // The kind indexes the categories below, so a row outside 0 to 5 has to be dropped here.
        if (info.kind < 0 || info.kind >= kCategoryCount) continue;
        // The name becomes the plug-in's file name; a row from a package must not leave its folder.
        if (!File_CheckNameComponent("File_LoadFormulaList", info.name)) continue;
        // A missing or zero position leaves sortIndex at its default.
        if (const auto it = sortMap.find(info.name); it != sortMap.end() && it->second != 0)
            info.sortIndex = it->second;
        const bool userKind = info.kind == kDownloadedKind || info.kind == kOwnKind;
        // For account "u1" and name "abc", kind 4 gives "system/user/u1/abc.so" and kind 2 gives
        // "system/formula/standard/abc.so". The JSON path swaps the ending:
        // "system/user/u1/abc.json".
        info.dllPath = (userKind ? UserFolder(account) : std::string("system/formula/standard/")) +
                       info.name + kPluginExtension;
        info.jsonPath =
            info.dllPath.substr(0, info.dllPath.size() - std::string_view(kPluginExtension).size()) + ".json";
        // With a repeated display name the later row replaces the earlier one in dllMap and
        // entryMap, while the category lists keep both. As library rows come first, a user row
        // wins over a library row.
        built.dllMap[info.displayName] = info.dllPath;
        built.nameMap[info.dllPath] = info.displayName;
        built.entryMap[info.displayName] = info;
        built.categories[info.kind].list.push_back(info);
    }
    // Only categories 1 to 3 are sorted. Category 0 keeps the built-in entry in front, and 4 and 5
    // keep the order of the database. The stable sort leaves rows with equal positions in the
    // order they were read.
    for (int i = 1; i <= 3; ++i) {
        auto& list = built.categories[i].list;
        std::stable_sort(list.begin(), list.end(), [](const FormulaInfo& a, const FormulaInfo& b) {
            return a.sortIndex < b.sortIndex;
        });
    }
    return built;
}

// A value of one of the path maps; empty while the catalogue is empty.
std::string LookUpPath(std::map<std::string, std::string> Catalogue::*map, const std::string& key) {
    Catalogue& catalogue = TheCatalogue();
    std::lock_guard guard(catalogue.lock);
    // This check is needed because File_ClearFormulaCatalogue empties the categories but leaves
    // both path maps filled; without it the old paths would still be found.
    if (catalogue.categories.empty()) return {};
    const auto it = (catalogue.*map).find(key);
    return it != (catalogue.*map).end() ? it->second : std::string();
}

MarkStamp MarkWriteStamp(const std::string& account) {
    struct stat status {};
    if (::stat(File_GetFullPath(MarkPath(account)).c_str(), &status) != 0) return {};
    return {static_cast<long long>(status.st_ino), static_cast<long long>(status.st_mtim.tv_sec),
            static_cast<long long>(status.st_mtim.tv_nsec)};
}

void WriteMark(const std::string& account, std::string_view text) {
    File_WriteWholeAtomic(File_GetFullPath(MarkPath(account)), text);
}

} // namespace

bool File_LoadFormulaList(std::vector<FormulaCategory>& out, const std::string& account) {
    if (!File_CheckNameComponent("File_LoadFormulaList", account)) return false;
    Catalogue& catalogue = TheCatalogue();
    bool markSet = false;
    bool keepMark = false;
    // Taken before the mark is read and the databases are opened. A write that arrives during the
    // rebuild then differs from the stamp stored in markSeen, and a program keeping the mark
    // rebuilds again.
    const MarkStamp markWritten = MarkWriteStamp(account);
    {
        std::lock_guard guard(catalogue.lock);
        keepMark = catalogue.keepMark;
        if (!catalogue.categories.empty()) {
            std::string mark;
            File_ReadSmallAppFile(MarkPath(account), mark);
            // The kept list is good when no mark is set, or when this program keeps the mark and
            // has already rebuilt for this very write.
            if (mark.empty() || (keepMark && markWritten == catalogue.markSeen)) {
                out = catalogue.categories;
                return true;
            }
            // Set only when a loaded catalogue is being replaced, so a first load does not empty
            // the mark file.
            markSet = true;
        }
    }
    // The lock is free from here until the result is ready, so lookups go on using the old
    // catalogue. On failure that catalogue and `out` both stay unchanged.
    std::vector<ScriptFuncInfo> rows;
    std::map<std::string, int> sortMap;
    // The mark stays set when the rebuild fails, so the next load tries again.
    if (!ReadRows(account, rows, sortMap)) return false;
    Built built = BuildCatalogue(account, rows, sortMap);
    if (markSet && !keepMark) WriteMark(account, "");

    // All the maps and the list change under one lock, so a lookup never meets a new list with old
    // maps.
    std::lock_guard guard(catalogue.lock);
    catalogue.markSeen = markWritten;
    catalogue.categories = std::move(built.categories);
    catalogue.dllMap = std::move(built.dllMap);
    catalogue.nameMap = std::move(built.nameMap);
    catalogue.entryMap = std::move(built.entryMap);
    out = catalogue.categories;
    return true;
}

void File_ReloadFormulaList(const std::string& account) {
    // The mark makes the load below rebuild instead of returning the kept list. As a fresh write
    // it also has a new stamp, which matters when the mark is kept.
    File_SetUpdatePolicyMark(account);
    std::vector<FormulaCategory> dropped;
    File_LoadFormulaList(dropped, account);
}

void File_KeepUpdatePolicyMark(bool keep) {
    Catalogue& catalogue = TheCatalogue();
    std::lock_guard guard(catalogue.lock);
    catalogue.keepMark = keep;
}

void File_ClearFormulaCatalogue() {
    Catalogue& catalogue = TheCatalogue();
    std::lock_guard guard(catalogue.lock);
    catalogue.entryMap.clear();
    // Empty categories make the next load rebuild whatever the mark says.
    catalogue.categories.clear();
}

std::string File_GetFormulaDllPath(const std::string& displayName) {
    return LookUpPath(&Catalogue::dllMap, displayName);
}

bool File_HasFormula(const std::wstring& displayName) {
    return !File_GetFormulaDllPath(Fun_UnicodeToGbk(displayName)).empty();
}

std::string File_GetFormulaNameByDllPath(const std::string& dllPath) {
    return LookUpPath(&Catalogue::nameMap, dllPath);
}

bool File_GetFormulaInfo(const std::string& displayName, FormulaInfo& out) {
    Catalogue& catalogue = TheCatalogue();
    std::lock_guard guard(catalogue.lock);
    const auto it = catalogue.entryMap.find(displayName);
    if (it == catalogue.entryMap.end()) return false;
    out = it->second;
    return true;
}

std::string File_GetFormulaJsonPath(const std::string& displayName) {
    FormulaInfo info;
    return File_GetFormulaInfo(displayName, info) ? info.jsonPath : std::string();
}

// The library is asked first, so its entry wins over a user formula of the same name. The account
// matters only for the second step: a library formula is found even with an unusable account.
bool File_GetFormulaDetailInfo(const std::string& displayName, std::wstring& out,
                               const std::string& account) {
    const std::wstring name = Fun_GbkToUnicode(displayName);
    {
        ScriptDB library;
        if (library.Open(Fun_GbkToUnicode(kLibraryDb)) && library.GetDetailInfoByChName(name, out))
            return true;
    }
    if (!File_IsSafeNameComponent(account)) return false;
    ScriptDB user;
    return user.Open(File_GetUserFormulaDbPath(account)) && user.GetDetailInfoByChName(name, out);
}

bool File_GetFormulaDescription(const std::string& displayName, std::wstring& out,
                                const std::string& account) {
    std::wstring detail;
    const bool found = File_GetFormulaDetailInfo(displayName, detail, account);
    // The description is the third piece of the detail text; with fewer pieces `out` becomes
    // empty. An empty detail leaves `out` as it was, although the answer is still true when the
    // formula was found.
    if (!detail.empty()) {
        std::vector<std::string> pieces;
        Fun_SplitString(Fun_UnicodeToGbk(detail), "|||", pieces);
        out = pieces.size() >= 3 ? Fun_GbkToUnicode(pieces[2]) : std::wstring();
    }
    return found;
}

bool File_IsMultiPeriodFormula(const std::string& displayName, const std::string& account) {
    std::wstring detail;
    if (!File_GetFormulaDetailInfo(displayName, detail, account)) return false;
    std::vector<std::string> pieces;
    Fun_SplitString(Fun_UnicodeToGbk(detail), "|||", pieces);
    // Compares whole pieces, so the words inside a longer piece do not count.
    return std::find(pieces.begin(), pieces.end(), std::string("多周期指标")) != pieces.end();
}

// Removes a formula's row first, then its files and download link, and rebuilds the catalogue last
// so that it no longer sees the row. False means a bad account, a database that cannot be opened
// or a failed row deletion; true also covers a formula that was not found or may not be deleted.
bool Fun_DelFormula(const std::wstring& displayName, const std::string& account) {
    constexpr const char* kTag = "Fun_DelFormula";
    if (!File_CheckNameComponent(kTag, account)) return false;
    ScriptDB db;
    if (!db.Open(File_GetUserFormulaDbPath(account))) return false;
    File_Log(kTag, "删除指标 %s", Fun_UnicodeToGbk(displayName).c_str());
    ScriptFuncInfo row;
    if (!db.GetFuncInfoByName(displayName, row)) {
        Sys_ShowMessageBox("指标不存在或者系统指标不允许删除");
        return true;
    }
    if (row.subType != kDownloadedKind && row.subType != kOwnKind) return true;
    const std::string funcName = Fun_UnicodeToGbk(row.funcname);
    std::string zep, txt, json;
    // A stored name that cannot serve as a file name does not stop the deletion: the row still
    // goes and only the file removal is skipped.
    const bool filesNamed = File_GetUserFormulaFiles(account, funcName, zep, txt, json);
    // The lookup ignores ASCII case; delete the row under the name it is stored with.
    if (!db.DeleteFuncInfo(row.displayname)) {
        Sys_ShowMessageBox(Fun_UnicodeToGbk(db.GetLastErrorText()));
        return false;
    }
    // Closed here because the reload at the end opens the same database again.
    db.Close();
    if (filesNamed) {
        for (const std::string* path : {&zep, &txt, &json})
            std::remove(path->c_str());
    }
    // The answer is not used: by now the row is deleted, and the result does not depend on the
    // link table.
    File_DelDataFromDownloadLink(row.displayname, account);
    File_ReloadFormulaList(account);
    return true;
}

std::wstring File_GetUserFormulaDbPath(const std::string& account) {
    return Fun_GbkToUnicode(UserFolder(account) + "userformula.db");
}

// Only puts the three paths together and does not look whether the files exist. When either name
// is refused, the output texts stay untouched.
bool File_GetUserFormulaFiles(const std::string& account, const std::string& formulaName,
                              std::string& zepPath, std::string& txtPath, std::string& jsonPath) {
    if (!File_IsSafeNameComponent(account) ||
        !File_CheckNameComponent("File_GetUserFormulaFiles", formulaName))
        return false;
    const std::string base = File_GetFullPath(UserFolder(account) + formulaName);
    zepPath = base + ".zep";
    txtPath = base + ".txt";
    jsonPath = base + ".json";
    return true;
}

void File_SetUpdatePolicyMark(const std::string& account) {
    if (File_CheckNameComponent("File_SetUpdatePolicyMark", account)) WriteMark(account, "1");
}

// Lines up the second word of a two-word name: "MA line" becomes "MA", five spaces, then "line",
// which starts at the eighth character. Names with any other number of pieces are only converted.
std::wstring Fun_PadTwoWordLabel(const std::string& displayName) {
    std::vector<std::string> pieces;
    Fun_SplitString(displayName, " ", pieces);
    if (pieces.size() != 2) return Fun_GbkToUnicode(displayName);
    std::wstring label = Fun_GbkToUnicode(pieces[0]);
    // Measured after the conversion to wide text, so a Chinese character counts as one and not as
    // its two GBK bytes. The test also keeps 7 - size() from wrapping around.
    if (label.size() < 7) label.append(7 - label.size(), L' ');
    return label + Fun_GbkToUnicode(pieces[1]);
}
