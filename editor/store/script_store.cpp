/*
 * Turns a script's display name into its catalogue row, and that row into file paths, prototypes
 * and the record that the dialogs edit. Script_GetFuncInfo is the shared lookup behind the path,
 * record and save functions; it needs both catalogues open, and a system row wins over a user row
 * of the same name. One process-wide record remembers the script last read by
 * Script_GetIndicatorInfo, and Script_DeleteIndicator refuses that script until the record is
 * reset or replaced. Rows hold wide strings while paths and captions are GBK bytes, so text is
 * converted at each crossing.
 */
#include "editor/store/script_store.h"

#include <filesystem>
#include <optional>

#include "editor/store/element_tables.h"
#include "editor/store/formula_name.h"
#include "editor/store/import_block.h"
#include "editor/store/script_catalogue.h"
#include "editor/store/script_file.h"
#include "foundation/file_helpers.h"
#include "foundation/formula_catalogue.h"
#include "foundation/identity.h"
#include "foundation/log_writer.h"
#include "foundation/message_box_hook.h"
#include "foundation/path_guard.h"
#include "foundation/program_files.h"
#include "foundation/text_helpers.h"

namespace {

constexpr const char* kFormulaDir = "system/formula/";
constexpr const char* kDefaultScriptDir = "system/formula/script/";
constexpr const char* kDetailSeparator = "|||";
constexpr const char* kMultiPeriodMarker = "多周期指标";
constexpr int kIndicatorType = 3;
constexpr int kStrategyType = 4;
// Code 4 reads "Numeric " in Script_GetTypeKeyword, so the prototype of a newly added script
// starts with that word.
constexpr int kNewScriptReturnType = 4;

// Callers share one object by reference, so an assignment through the result replaces the current
// record for the whole process. Nothing locks it.
ScriptInfoRecord& CurrentInfo() {
    static ScriptInfoRecord record;
    return record;
}

std::wstring Wide(const std::string& gbk) {
    return Fun_GbkToUnicode(gbk);
}

std::string Narrow(const std::wstring& wide) {
    return Fun_UnicodeToGbk(wide);
}

// The folder of a setting: relative, "/"-separated, ending in "/", never leaving the program
// folder; empty when it is none of that.
std::string SafeFolder(std::string folder) {
    // Separators are unified before any check, so "a\b" is split and judged exactly like "a/b".
    Fun_ReplaceAll(folder, "\\", "/");
    if (folder.empty() || folder.front() == '/') return {};
    if (folder.back() != '/') folder += '/';
    std::vector<std::string> pieces;
    // The closing "/" is cut off again for the split, which then sees names only: "my/scripts"
    // becomes "my/scripts/" and is checked as "my" and "scripts". One refused piece rejects the
    // whole setting.
    Fun_SplitString(folder.substr(0, folder.size() - 1), "/", pieces);
    for (const std::string& piece : pieces)
        if (!File_IsSafeNameComponent(piece)) return {};
    return folder;
}

// Program folder + folder + funcname + extension; empty when the name cannot name a file.
std::string FileOf(const std::string& folder, const std::wstring& funcname, const char* extension) {
    // The check runs on the GBK bytes because those are what goes into the path. The extension is
    // added afterwards and is not checked.
    const std::string name = Narrow(funcname);
    if (!File_IsSafeNameComponent(name)) return {};
    return File_GetAppPath() + folder + name + extension;
}

void RemoveFile(const std::string& path) {
    // The error_code overload keeps remove from throwing, so a file that is missing or cannot be
    // removed is passed over silently. An empty path is FileOf's answer for a refused name.
    std::error_code ec;
    if (!path.empty()) std::filesystem::remove(path, ec);
}

} // namespace

std::wstring Script_GetAppDir() {
    return Wide(File_GetModuleDir());
}

std::wstring Script_GetFormulaDir() {
    return Wide(kFormulaDir);
}

std::wstring Script_GetScriptDir() {
    const std::string folder = SafeFolder(File_GetSysSetValue("ScriptDir"));
    return Wide(folder.empty() ? kDefaultScriptDir : folder);
}

bool Script_GetFuncInfo(const std::wstring& displayName, ScriptLocation& location) {
    ScriptDB& system = Script_GetScriptDB(0);
    ScriptDB& user = Script_GetScriptDB(kUserScriptSubType);
    if (!system.IsOpen() || !user.IsOpen()) return false;
    ScriptFuncInfo info;
    if (system.GetFuncInfoByName(displayName, info)) {
        // A system script has two folders: its script files follow the ScriptDir setting, its
        // plug-in stays in system/formula/. A user script keeps both in the user folder.
        location = {std::move(info), Narrow(Script_GetScriptDir()), kFormulaDir, false};
        return true;
    }
    if (user.GetFuncInfoByName(displayName, info)) {
        // The sub type is set here rather than taken from the row, because Script_IsSystemScript
        // decides by this value.
        info.subType = kUserScriptSubType;
        location = {std::move(info), Script_GetUserDir(), Script_GetUserDir(), true};
        return true;
    }
    return false;
}

bool Script_IsSystemScript(const std::wstring& displayName) {
    ScriptLocation location;
    return !Script_GetFuncInfo(displayName, location) || location.info.subType != kUserScriptSubType;
}

bool Script_FormulaIsExit(const std::wstring& funcname) {
    constexpr const char* kTag = "Script_FormulaIsExit";
    // The log texts show how far the check got: the plain one on entry, "1" once the user
    // catalogue is open, "2" when the name was not found.
    File_Log(kTag, "Script_FormulaIsExit");
    ScriptDB& user = Script_GetScriptDB(kUserScriptSubType);
    if (!user.IsOpen()) return false;
    File_Log(kTag, "Script_FormulaIsExit1");
    ScriptFuncInfo info;
    if (user.GetFuncInfoByFormulaName(funcname, info)) return true;
    File_Log(kTag, "Script_FormulaIsExit2");
    return false;
}

std::string Script_GetScriptFilePaths(const std::wstring& displayName, std::string& textPath,
                                      std::string& settingsPath) {
    ScriptLocation location;
    if (!Script_GetFuncInfo(displayName, location)) return {};
    // This first path doubles as the check of the function name. The other two use the same folder
    // and name, so once it is non-empty they are as well, and the outputs are written only then.
    const std::string script = FileOf(location.scriptDir, location.info.funcname, ".zep");
    if (script.empty()) return {};
    textPath = FileOf(location.scriptDir, location.info.funcname, ".txt");
    settingsPath = FileOf(location.scriptDir, location.info.funcname, ".json");
    return script;
}

std::string Script_GetDllPath(const std::wstring& displayName) {
    ScriptLocation location;
    if (!Script_GetFuncInfo(displayName, location)) return {};
    return FileOf(location.dllDir, location.info.funcname, ".so");
}

std::string Script_GetBuildPath(const std::wstring& name) {
    // With an empty extension FileOf yields a bare folder path: "Abc" gives the program folder
    // plus "system/formula/Abc".
    return FileOf(kFormulaDir, name, "");
}

void Script_GetKindTexts(std::vector<std::wstring>& list) {
    // Captions are appended; whatever the list already held stays in front of them.
    for (const std::string& caption : g_scriptKindTexts)
        list.push_back(Wide(caption));
}

std::wstring Script_GetTypeKeyword(int code) {
    static const wchar_t* const kKeywords[] = {
        L"Bool ",          L"BoolRef ", L"BoolSeries ", L"Numeric ",      L"NumericRef ",
        L"NumericSeries ", L"String ",  L"StringRef ",  L"StringSeries ", L"Integer "};
    // Codes count from 1 and the array from 0, so code 4 takes index 3, "Numeric ". The space that
    // ends each keyword separates it from the name that follows.
    if (code < 1 || code > static_cast<int>(std::size(kKeywords))) return {};
    return kKeywords[code - 1];
}

std::wstring Script_GetFuncPrototype(const ScriptFuncInfo& info) {
    // Without parameters the result closes at once: return type 4 and the name Foo give "Numeric
    // Foo();". An unknown type code adds no keyword, only the bare name.
    std::wstring text = Script_GetTypeKeyword(info.returnType) + info.funcname + L"(";
    for (std::size_t i = 0; i < info.params.size(); ++i)
        text += (i > 0 ? L"," : L"") + Script_GetTypeKeyword(info.params[i].type) + info.params[i].name;
    return text + L");";
}

std::wstring Script_GetFuncPrototypeByName(const std::wstring& funcname) {
    ScriptDB& system = Script_GetScriptDB(0);
    ScriptFuncInfo info;
    if (!system.IsOpen() || !system.GetFuncInfoByFormulaName(funcname, info)) return {};
    return Script_GetFuncPrototype(info);
}

std::string Script_ReadScriptText(const std::string& path, const std::string& scriptName,
                                  std::string* password, bool parseImports, bool* read) {
    if (read != nullptr) *read = false;
    const int size = Formula_GetScriptBufferSize(path);
    if (size < 0) return {};
    std::vector<char> buffer(static_cast<std::size_t>(size), '\0');
    std::string stored;
    // The password travels both ways: the caller's value goes into the read, and what the read
    // leaves in `stored` goes back only after success. A failed read keeps the caller's value.
    if (password != nullptr) stored = *password;
    if (Formula_ReadScriptFile(buffer, stored, path) < 0) return {};
    // Set only after both the size query and the read succeeded, which lets a caller tell an empty
    // script from an unreadable one.
    if (read != nullptr) *read = true;
    if (password != nullptr) *password = stored;
    // The copy ends at the first zero byte, so the zero-filled rest of the buffer stays out of the
    // text.
    std::string text(buffer.data());
    if (parseImports) Script_ParseImportBlock(scriptName, text);
    return text;
}

bool Script_GetIndicatorInfo(ScriptInfoRecord& record) {
    ScriptLocation location;
    if (!Script_GetFuncInfo(record.displayName, location)) return false;
    const ScriptFuncInfo& info = location.info;
    record.funcname = info.funcname;
    // The lookup ignores ASCII case, so the stored spelling replaces the one the caller passed in.
    record.displayName = info.displayname;
    record.type = info.type;
    record.subType = info.subType;
    // Any non-zero isMain becomes 1. The captions are ordered the other way round, main chart
    // first, so flag 1 picks index 0 and flag 0 picks index 1.
    record.displayFlag = info.isMain != 0 ? 1 : 0;
    record.displayCaption = Wide(g_displayTargetTexts[record.displayFlag == 1 ? 0 : 1]);
    record.kindCaption = Wide(Script_KindCaptionOfType(info.type));
    // A row without detail text leaves the caller's three texts as they were.
    if (!info.detailInfo.empty()) {
        std::vector<std::string> pieces;
        // "a|||b|||c|||多周期指标" splits into four pieces, of which the first three are kept. The
        // marker is dropped here and added afresh by Script_SaveIndicatorInfo.
        Fun_SplitString(Narrow(info.detailInfo), kDetailSeparator, pieces);
        for (std::size_t i = 0; i < 3; ++i)
            record.texts[i] = i < pieces.size() ? Wide(pieces[i]) : L"";
    }
    // From here on the script counts as the one being edited. A failed lookup returns earlier and
    // keeps the previous current record.
    CurrentInfo() = record;
    return true;
}

bool Script_SaveIndicatorInfo(const ScriptInfoRecord& record) {
    ScriptDB& user = Script_GetScriptDB(kUserScriptSubType);
    ScriptDB& system = Script_GetScriptDB(0);
    // Without both catalogues a known script could not be told from a new one.
    if (!user.IsOpen() || !system.IsOpen()) return false;
    // The chart target is read from the caption, not from displayFlag; any caption other than the
    // first means sub-chart.
    const int isMain = record.displayCaption == Wide(g_displayTargetTexts[0]) ? 1 : 0;

    ScriptLocation location;
    if (!Script_GetFuncInfo(record.displayName, location)) {
        ScriptFuncInfo row;
        row.funcname = Script_NewFormulaName(record.displayName);
        // A new row takes its type from the record's number, while an update derives it from the
        // kind caption. The descriptive texts are not part of the new row; a later save, which
        // then finds the name, writes them.
        row.type = record.type;
        row.filename = row.funcname + L".zep";
        row.returnType = kNewScriptReturnType;
        row.displayname = record.displayName;
        row.subType = kUserScriptSubType;
        row.isMain = isMain;
        if (user.AddFuncInfo(row)) return true;
        Sys_ShowMessageBox(Narrow(user.GetLastErrorText()));
        return false;
    }

    // Texts a, b and c give "a|||b|||c", and with imported indicators "a|||b|||c|||多周期指标". The
    // marker has to come last, because reading assigns the pieces by position.
    std::string detail = Narrow(record.texts[0]) + kDetailSeparator + Narrow(record.texts[1]) +
                         kDetailSeparator + Narrow(record.texts[2]);
    if (Script_HasImportIndicators()) detail += std::string(kDetailSeparator) + kMultiPeriodMarker;
    // Any caption other than the first kind text is stored as a strategy.
    const int type = record.kindCaption == Wide(g_scriptKindTexts[0]) ? kIndicatorType : kStrategyType;
    // Updates match the stored display name exactly; the lookup ignored ASCII case.
    const std::wstring& stored = location.info.displayname;
    // The row is updated in the catalogue where the lookup found it. Only the user update names a
    // sub type.
    const bool updated =
        location.user ? user.UpdateFuncDescription(stored, Wide(detail), type, isMain, kUserScriptSubType)
                      : system.UpdateFuncDescription(stored, Wide(detail), type, isMain, std::nullopt);
    if (!updated) File_Log("Script_SaveIndicatorInfo", "更新 detailInfo错误!!!");
    return updated;
}

bool Script_RefreshIndicatorInfo() {
    ScriptInfoRecord record;
    record.displayName = Wide(Script_GetImportScriptName());
    // A name the catalogues do not know must not become a new row here.
    if (!Script_GetIndicatorInfo(record)) return false;
    // The save builds type, target and detail text from the captions and texts that the read has
    // just filled in, so the two calls must stay in this order.
    return Script_SaveIndicatorInfo(record);
}

const ScriptInfoRecord& Script_GetCurrentInfo() {
    return CurrentInfo();
}

void Script_ResetCurrentInfo() {
    CurrentInfo() = ScriptInfoRecord();
}

int Script_DeleteIndicator(const std::wstring& displayName) {
    // After a reset the current name is empty, so an empty request must not be mistaken for the
    // script being edited.
    if (!displayName.empty() && displayName == CurrentInfo().displayName) {
        Sys_ShowMessageBox("当前指标正在编辑,请先关闭指标在尝试删除");
        return 0;
    }
    ScriptDB& user = Script_GetScriptDB(kUserScriptSubType);
    if (!user.IsOpen()) return 0;
    ScriptFuncInfo row;
    // Asks the user catalogue directly, because Script_GetFuncInfo would return the system row
    // when both hold the name.
    if (!user.GetFuncInfoByName(displayName, row)) {
        Sys_ShowMessageBox("系统指标不允许删除");
        return 0;
    }
    if (row.subType != kUserScriptSubType) return 0;

    // The user row's own files, whatever the system catalogue holds under the same name.
    const std::string folder = Script_GetUserDir();
    const std::vector<std::string> files = {
        FileOf(folder, row.funcname, ".zep"), FileOf(folder, row.funcname, ".txt"),
        FileOf(folder, row.funcname, ".json"), FileOf(folder, row.funcname, ".so")};
    // The row goes before the files, so a failed delete leaves a script that is still complete.
    if (!user.DeleteFuncInfo(row.displayname)) {
        Sys_ShowMessageBox(Narrow(user.GetLastErrorText()));
        return 0;
    }
    for (const std::string& file : files)
        RemoveFile(file);
    File_SetUpdatePolicyMark(UserIdentity::GetUserId());
    return 1;
}

std::wstring Script_GetFuncRowText(const std::wstring& displayName) {
    return Script_GetScriptDB(kUserScriptSubType).GetPolicyInfoToString(displayName);
}

bool Script_ImportFuncRowText(const std::wstring& rowText) {
    // The imported row is given the user sub type, as Script_SaveIndicatorInfo does for a new one.
    return Script_GetScriptDB(kUserScriptSubType).ImportFuncInfo(rowText, kUserScriptSubType, L"");
}
