#include "foundation/formula_db.h"

#include <cstdlib>

#include "foundation/log_writer.h"
#include "foundation/path_guard.h"
#include "foundation/text_helpers.h"

namespace {

constexpr int kImportedStrategyKind = 4;
constexpr std::size_t kRowFields = 11;

std::vector<std::wstring> SplitWide(const std::wstring& text, wchar_t separator) {
    std::vector<std::wstring> pieces;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = text.find(separator, start);
        pieces.push_back(text.substr(start, end == std::wstring::npos ? std::wstring::npos : end - start));
        if (end == std::wstring::npos) return pieces;
        start = end + 1;
    }
}

int LeadingInt(const std::string& text) {
    return std::atoi(text.c_str());
}

} // namespace

std::vector<ScriptFuncParam> Script_ParseParams(const std::wstring& paraType, const std::wstring& paraName) {
    std::vector<ScriptFuncParam> params;
    if (paraType.empty()) return params;
    const std::vector<std::wstring> types = SplitWide(paraType, L',');
    const std::vector<std::wstring> names = SplitWide(paraName, L',');
    for (std::size_t i = 0; i < types.size(); ++i) {
        ScriptFuncParam param;
        param.type = static_cast<int>(std::wcstol(types[i].c_str(), nullptr, 10));
        if (i < names.size()) param.name = names[i];
        params.push_back(std::move(param));
    }
    return params;
}

ScriptDB::~ScriptDB() {
    if (IsOpen()) Close();
}

void ScriptDB::ReadRow(ScriptFuncInfo& info, bool withDetail) {
    std::wstring paraType, paraName;
    GetFieldStringW(0, info.funcname);
    GetFieldValue(1, info.type);
    GetFieldStringW(2, info.filename);
    GetFieldValue(3, info.compiled);
    GetFieldStringW(4, paraType);
    GetFieldStringW(5, paraName);
    info.params = Script_ParseParams(paraType, paraName);
    GetFieldValue(6, info.returnType);
    GetFieldStringW(7, info.displayname);
    GetFieldValue(11, info.subType);
    GetFieldValue(12, info.isMain);
    if (withDetail) GetFieldStringW(13, info.detailInfo);
}

bool ScriptDB::GetAllIndicator(std::vector<ScriptFuncInfo>& list, bool compiledOnly) {
    const char* sql = compiledOnly ? "select * from Function where type=3 and compiled=1"
                                   : "select * from Function where type=3";
    if (!ExcuteQuery(sql)) return false;
    for (; HasRow(); NextRecord()) {
        ScriptFuncInfo info;
        ReadRow(info, false);
        list.push_back(std::move(info));
    }
    return true;
}

int ScriptDB::GetSortIndicator(std::map<std::string, int>& sortMap) {
    sortMap.clear();
    int last = -1;
    if (!ExcuteQuery("select * from SortIndicator order by  sortIndex asc")) return -1;
    for (; HasRow(); NextRecord()) {
        std::string name;
        GetFieldString(0, name);
        GetFieldValue(1, last);
        sortMap[name] = last;
    }
    return last;
}

bool ScriptDB::GetOneRow(const char* sql, const std::wstring& name, ScriptFuncInfo& info) {
    if (!ExcuteQuery(sql, {foundation::SqlValue(name)})) return false;
    const bool found = HasRow();
    if (found) ReadRow(info, true);
    Finalize();
    return found;
}

bool ScriptDB::GetFuncInfoByName(const std::wstring& displayName, ScriptFuncInfo& info) {
    return GetOneRow("select * from Function where upper(displayname)=upper(?)", displayName, info);
}

bool ScriptDB::GetFuncInfoByFormulaName(const std::wstring& formulaName, ScriptFuncInfo& info) {
    return GetOneRow("select * from Function where upper(funcname)=upper(?)", formulaName, info);
}

bool ScriptDB::GetDetailInfoByChName(const std::wstring& displayName, std::wstring& detailInfo) {
    if (!ExcuteQuery("select detailInfo from Function where upper(displayname)=upper(?)",
                     {foundation::SqlValue(displayName)}))
        return false;
    const bool found = HasRow();
    if (found) GetFieldStringW(0, detailInfo);
    Finalize();
    return found;
}

bool ScriptDB::InsertFuncInfo(const std::wstring& rowText, const std::string& displayName) {
    const std::string gbk = Fun_UnicodeToGbk(rowText);
    // A "/" inside the description would shift every later field: the last field keeps the rest.
    std::vector<std::string> fields;
    std::size_t start = 0;
    while (fields.size() + 1 < kRowFields) {
        const std::size_t end = gbk.find('/', start);
        if (end == std::string::npos) break;
        fields.push_back(gbk.substr(start, end - start));
        start = end + 1;
    }
    fields.push_back(gbk.substr(start));
    if (fields.size() < kRowFields) {
        File_Log("ScriptDB::InsertFuncInfo", "策略数据不完整,共%d段", static_cast<int>(fields.size()));
        return false;
    }
    // The formula name becomes the file names of the plug-in and its scripts.
    if (!File_CheckNameComponent("ScriptDB::InsertFuncInfo", fields[0])) return false;

    std::string name = displayName.empty() ? fields[7] : displayName;
    ScriptFuncInfo existing;
    for (int n = 1; GetFuncInfoByName(Fun_GbkToUnicode(name), existing); ++n)
        name = fields[7] + "_" + std::to_string(n);

    const SqlParams values = {
        foundation::SqlValue::FromGbk(fields[0]),
        LeadingInt(fields[1]),
        foundation::SqlValue::FromGbk(fields[2]),
        LeadingInt(fields[3]),
        foundation::SqlValue::FromGbk(fields[4]),
        foundation::SqlValue::FromGbk(fields[5]),
        LeadingInt(fields[6]),
        foundation::SqlValue::FromGbk(name),
        "",
        "",
        "",
        kImportedStrategyKind,
        LeadingInt(fields[9]),
        foundation::SqlValue::FromGbk(fields[10]),
    };
    return ExecuteDML("insert into Function values(?,?,?,?,?,?,?,?,?,?,?,?,?,?)", values);
}

bool ScriptDB::DeleteFuncInfo(const std::wstring& displayName) {
    return ExecuteDML("delete from Function where displayname=?", {foundation::SqlValue(displayName)});
}
