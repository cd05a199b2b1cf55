#pragma once

#include <string>
#include <vector>

#include "foundation/formula_db.h"

// The script store: where a script's files are, its information in the catalogues, deleting a
// user script and the package row text. Runs on the editor's window thread. Paths are 8-bit
// full paths; records hold UTF-16 texts.

// A script found in a catalogue: its row, the folders of its script files and its plug-in
// (relative to the program folder, ending in "/") and whether it is a user script.
struct ScriptLocation {
    ScriptFuncInfo info;
    std::string scriptDir;
    std::string dllDir;
    bool user = false;
};

// What the name and information dialogs edit.
struct ScriptInfoRecord {
    std::wstring funcname;
    std::wstring displayName;
    std::wstring kindCaption;    // "策略指标" or "策略模型"
    std::wstring displayCaption; // "显示在主图" or "显示在副图"
    std::wstring texts[3];       // the three descriptive texts
    int displayFlag = 0;         // 1 main chart, 0 sub-chart
    int type = 0;
    int subType = 0;
    bool operator==(const ScriptInfoRecord&) const = default;
};

// The program folder without its closing "/".
std::wstring Script_GetAppDir();
std::wstring Script_GetFormulaDir(); // "system/formula/"
// The ScriptDir setting (config/sysset.json), "system/formula/script/" when it is not set or
// would leave the program folder.
std::wstring Script_GetScriptDir();

// The row of the display name (ASCII case ignored), the system catalogue asked first. False
// when either catalogue is closed or neither holds it.
bool Script_GetFuncInfo(const std::wstring& displayName, ScriptLocation& location);
// False for a user script; true otherwise, also when there is no row.
bool Script_IsSystemScript(const std::wstring& displayName);
// Whether the user catalogue holds the function name (ASCII case ignored).
bool Script_FormulaIsExit(const std::wstring& funcname);

// The script file path (".zep"), with the text (".txt") and settings (".json") paths; empty,
// outputs untouched, when there is no row or its function name cannot name a file.
std::string Script_GetScriptFilePaths(const std::wstring& displayName, std::string& textPath,
                                      std::string& settingsPath);
// The plug-in path, empty when there is no row.
std::string Script_GetDllPath(const std::wstring& displayName);
// Program folder + "system/formula/" + name; empty for a name that cannot name a folder.
std::string Script_GetBuildPath(const std::wstring& name);

void Script_GetKindTexts(std::vector<std::wstring>& list);
// "Bool ", "BoolRef ", ... "Integer " for the type codes 1-10, empty for any other.
std::wstring Script_GetTypeKeyword(int code);
// "Numeric MA(Numeric Length,NumericSeries Price);"
std::wstring Script_GetFuncPrototype(const ScriptFuncInfo& info);
// The prototype of the system catalogue's row of that function name; empty when none.
std::wstring Script_GetFuncPrototypeByName(const std::wstring& funcname);

// The UTF-8 text of a script file; empty when it cannot be read (`read`, when given, says
// whether it was). The stored password goes to `password` when one is given. With
// `parseImports` the imported-indicator block is cut out and its list stored under the script
// name.
std::string Script_ReadScriptText(const std::string& path, const std::string& scriptName,
                                  std::string* password, bool parseImports, bool* read = nullptr);

// Fills the record from the row of its display name and makes it the current record; false
// when there is no row.
bool Script_GetIndicatorInfo(ScriptInfoRecord& record);
// Writes the record into the catalogue: a new display name gets a user row (function name from
// its pinyin and the time), a known one its descriptive texts, type and target. False when the
// user catalogue is closed or a statement failed.
bool Script_SaveIndicatorInfo(const ScriptInfoRecord& record);
// Re-reads and re-saves the record of the imported-indicator module's script, so the
// multi-period marker follows its list.
bool Script_RefreshIndicatorInfo();
const ScriptInfoRecord& Script_GetCurrentInfo();
void Script_ResetCurrentInfo();

// Deletes a user script: its rows, its four files; sets the update mark. 1 when deleted; 0
// when it is being edited, the user catalogue is closed, it is no user script, or the delete
// failed.
int Script_DeleteIndicator(const std::wstring& displayName);

// The package row text of a user script, and the import of one into the user catalogue.
std::wstring Script_GetFuncRowText(const std::wstring& displayName);
bool Script_ImportFuncRowText(const std::wstring& rowText);
