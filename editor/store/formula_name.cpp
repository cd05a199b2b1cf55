/*
 * Builds the function name of a new script from its display name and the current time, then
 * numbers it until neither of two catalogues has it.
 */
#include "editor/store/formula_name.h"

#include <cctype>

#include "editor/store/script_catalogue.h"
#include "foundation/pinyin.h"
#include "foundation/text_helpers.h"
#include "foundation/time_helpers.h"

namespace {

// A catalogue that is not open is passed over, so its names do not count as taken.
bool IsTaken(const std::wstring& name) {
    ScriptFuncInfo info;
    for (int subType : {kUserScriptSubType, 0}) {
        ScriptDB& db = Script_GetScriptDB(subType);
        if (db.IsOpen() && db.GetFuncInfoByFormulaName(name, info)) return true;
    }
    return false;
}

} // namespace

std::wstring Script_NewFormulaName(const std::wstring& displayName) {
    std::string name =
        Sys_GbkToPinyin(Fun_UnicodeToGbk(displayName) + "_" + Fun_GetCurTimeString(kTimeCompact));
    // isalnum depends on the process locale and may accept bytes from 0x80 up, hence the second
    // test.
    for (char& c : name)
        if (std::isalnum(static_cast<unsigned char>(c)) == 0 || static_cast<unsigned char>(c) >= 0x80)
            c = '_';
    if (std::isdigit(static_cast<unsigned char>(name.front())) != 0) name.insert(name.begin(), '_');
    const std::wstring base = Fun_GbkToUnicode(name);
    std::wstring candidate = base;
    // The number goes on `base` each time: x, x_1, x_2, not x_1_2.
    for (int n = 1; IsTaken(candidate); ++n)
        candidate = base + L"_" + std::to_wstring(n);
    return candidate;
}
