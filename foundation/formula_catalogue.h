#pragma once

#include <string>
#include <vector>

// The program's list of the indicators and strategies that can be loaded as plug-ins, built
// from the library system/formula/lib/formula.db and the account's
// system/user/<account>/userformula.db, and rebuilt only when the account's mark file
// system/user/<account>/UpdatePolicy holds text. Process-wide and guarded by one lock, so the
// strategy-sync thread may rebuild while the window thread reads.

// One catalogue entry. Texts are GBK.
struct FormulaInfo {
    int kind = -1;           // the row's sub_type: the category 0-5
    std::string name;        // funcname: the plug-in's file name without extension
    std::string displayName; // the key of the catalogue's maps
    std::string thirdName;   // left empty by the catalogue
    std::string dllPath;     // plug-in path relative to the program folder
    std::string jsonPath;    // the plug-in's settings file
    bool compiled = false;
    bool isMain = true;
    int sortIndex = -1; // from the library's SortIndicator table

    FormulaInfo() = default;
    FormulaInfo(const FormulaInfo&) = default;
    FormulaInfo& operator=(const FormulaInfo&) = default;
    bool operator==(const FormulaInfo&) const = default;
};

struct FormulaCategory {
    int index = 0;
    std::string name;
    std::vector<FormulaInfo> list;
    bool operator==(const FormulaCategory&) const = default;
};

// The built-in K-line entry: name, display name and DLL path "K线".
inline constexpr const char* kFormulaKline = "K线";

// Rebuilds the catalogue when it is empty or the mark is set (the mark is emptied once the
// rebuild succeeded) and hands out a copy of the six categories ("K线指标", "趋势指标",
// "摆动指标", "量仓指标", "下载的策略", "自编的策略"). False, with the catalogue and `out`
// untouched and a set mark kept, when formula.db cannot be opened.
bool File_LoadFormulaList(std::vector<FormulaCategory>& out, const std::string& account);
// Sets the mark and rebuilds now.
void File_ReloadFormulaList(const std::string& account);
// For the programs that write the mark beside the terminal (the editor): their loads rebuild
// once for each write of a set mark and leave it set, so the terminal, which empties it, still
// sees the change.
void File_KeepUpdatePolicyMark(bool keep);
// Empties the entry map and the category list (the path maps stay).
void File_ClearFormulaCatalogue();

std::string File_GetFormulaDllPath(const std::string& displayName);
bool File_HasFormula(const std::wstring& displayName);
std::string File_GetFormulaNameByDllPath(const std::string& dllPath);
std::string File_GetFormulaJsonPath(const std::string& displayName);
// The entry of the entry map (the built-in K-line entry is not there).
bool File_GetFormulaInfo(const std::string& displayName, FormulaInfo& out);

// detailInfo of the formula from formula.db, else from the account's userformula.db.
bool File_GetFormulaDetailInfo(const std::string& displayName, std::wstring& out, const std::string& account);
// The third "|||" piece of the detailInfo (empty when it has fewer pieces).
bool File_GetFormulaDescription(const std::string& displayName, std::wstring& out,
                                const std::string& account);
// Whether the formula's detailInfo carries the piece "多周期指标": its script loads indicators of
// other periods.
bool File_IsMultiPeriodFormula(const std::string& displayName, const std::string& account);

// Deletes a user strategy (kinds 4 and 5): its row, its script, text and settings files and its
// download links, then rebuilds the catalogue; the plug-in stays. Answers false when the
// account's database cannot be opened or refuses the delete.
bool Fun_DelFormula(const std::wstring& displayName, const std::string& account);

// system/user/<account>/userformula.db
std::wstring File_GetUserFormulaDbPath(const std::string& account);
// Full paths of the formula's files in system/user/<account>/: .zep, .txt and .json.
bool File_GetUserFormulaFiles(const std::string& account, const std::string& formulaName,
                              std::string& zepPath, std::string& txtPath, std::string& jsonPath);
// Makes the account's mark hold "1", so the next load rebuilds.
void File_SetUpdatePolicyMark(const std::string& account);

// The menu label of an indicator: a name of exactly two blank-separated pieces becomes the
// first piece padded with blanks to seven characters and the second; any other name as it is.
std::wstring Fun_PadTwoWordLabel(const std::string& displayName);
