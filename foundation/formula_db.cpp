/*
 * Reads and writes the tables of the formula databases, turning rows into plain records and
 * records back into bound parameters. A caller opens the database first, through OpenSystemDb or
 * the inherited Open, and then calls the queries. They work on one current row held in the object,
 * so reading a result must be finished before another query starts. Full rows come from "select *"
 * and are taken by column position, so the table order is a contract shared by the row readers,
 * the inserts and PolicyParams. A formula leaves as one "/"-joined text through
 * GetPolicyInfoToString and comes back through ImportFuncInfo.
 */
#include "foundation/formula_db.h"

#include <cstdlib>

#include "foundation/log_writer.h"
#include "foundation/path_guard.h"
#include "foundation/text_helpers.h"

namespace {

// Index of the catalogue category for downloaded strategies; InsertFuncInfo stores it as sub_type.
constexpr int kImportedStrategyKind = 4;
// Must equal the number of fields GetPolicyInfoToString joins, as ImportFuncInfo refuses rows with
// fewer.
constexpr std::size_t kRowFields = 11;

// Keeps empty pieces so that positions stay aligned: "1,,3" gives "1", "" and "3". An empty text
// gives one empty piece, not none, which callers have to allow for.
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

// Reads digits up to the first other character: "12x" gives 12, and a text without leading digits
// gives 0.
int LeadingInt(const std::wstring& text) {
    return static_cast<int>(std::wcstol(text.c_str(), nullptr, 10));
}

// The comma goes before each piece but the first, so an empty list gives an empty text, which
// Script_ParseParams turns back into no parameters.
template <class Piece> std::wstring JoinParams(const std::vector<ScriptFuncParam>& params, Piece piece) {
    std::wstring text;
    for (std::size_t i = 0; i < params.size(); ++i) {
        if (i > 0) text += L',';
        text += piece(params[i]);
    }
    return text;
}

// Expects the database to stand on a row of "select * from Keyword", since the fields are taken by
// position.
void ReadKeywordRow(SQLite& db, ScriptKeyword& keyword) {
    db.GetFieldStringW(0, keyword.name);
    db.GetFieldStringW(1, keyword.text1);
    db.GetFieldValue(2, keyword.kind);
    db.GetFieldStringW(3, keyword.enName);
    db.GetFieldStringW(4, keyword.text2);
}

} // namespace

std::vector<ScriptFuncParam> Script_ParseParams(const std::wstring& paraType, const std::wstring& paraName) {
    std::vector<ScriptFuncParam> params;
    // Without this return the split would yield one empty piece, and a formula without parameters
    // would get one of type 0.
    if (paraType.empty()) return params;
    const std::vector<std::wstring> types = SplitWide(paraType, L',');
    const std::vector<std::wstring> names = SplitWide(paraName, L',');
    // The types decide the count: "1,2,3" with the names "a,b" gives three parameters, the third
    // with an empty name, and surplus names are dropped.
    for (std::size_t i = 0; i < types.size(); ++i) {
        ScriptFuncParam param;
        param.type = static_cast<int>(std::wcstol(types[i].c_str(), nullptr, 10));
        if (i < names.size()) param.name = names[i];
        params.push_back(std::move(param));
    }
    return params;
}

std::wstring Script_JoinParamTypes(const std::vector<ScriptFuncParam>& params) {
    return JoinParams(params, [](const ScriptFuncParam& p) { return std::to_wstring(p.type); });
}

std::wstring Script_JoinParamNames(const std::vector<ScriptFuncParam>& params) {
    return JoinParams(params, [](const ScriptFuncParam& p) { return p.name; });
}

ScriptDB::~ScriptDB() {
    // The check lets an owner close the database early; the destructor then does nothing.
    if (IsOpen()) Close();
}

// Needs a current row of "select * from Function". Columns 8 to 10 are skipped; the inserts here
// fill them with empty texts. Without withDetail, info.detailInfo keeps what it held before.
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

bool ScriptDB::OpenSystemDb() {
    return Open(L"system/formula/lib/formula.db");
}

bool ScriptDB::GetAllFuncInfo(std::vector<ScriptFuncInfo>& list) {
    if (!ExcuteQuery("select * from Function")) return false;
    for (; HasRow(); NextRecord()) {
        ScriptFuncInfo info;
        // Loads detailInfo too, unlike GetAllIndicator, which leaves that text empty in its
        // records.
        ReadRow(info, true);
        list.push_back(std::move(info));
    }
    return true;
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
    // Rows arrive in ascending order, so the last index read is also the largest, which
    // AddSortIndicator relies on. If a name occurs twice, the larger index stays in the map. A
    // failed query gives -1 and an empty map, the same as an empty table.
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

// The statement must have exactly one placeholder, for the name. When no row matches, info is left
// as it was.
bool ScriptDB::GetOneRow(const char* sql, const std::wstring& name, ScriptFuncInfo& info) {
    if (!ExcuteQuery(sql, {foundation::SqlValue(name)})) return false;
    const bool found = HasRow();
    if (found) ReadRow(info, true);
    // Reading stops at the first row, so the statement is ended here instead of being left half
    // read, which in SQLite can hold a read lock. The fields must be taken before this call.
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
    // The query selects a single column, so detailInfo is field 0 here and not 13 as in ReadRow.
    if (found) GetFieldStringW(0, detailInfo);
    Finalize();
    return found;
}

bool ScriptDB::ImportFuncInfo(const std::wstring& rowText, int subType, const std::wstring& displayName) {
    // A "/" inside the description would shift every later field: the last field keeps the rest.
    std::vector<std::wstring> fields;
    std::size_t start = 0;
    // Makes at most ten cuts, leaving the eleventh field for whatever follows. A row ending in
    // "/1/a/b", with isMain "1" as its tenth field, gets "a/b" as its description. With only nine
    // separators the result is ten fields, and the row is refused below.
    while (fields.size() + 1 < kRowFields) {
        const std::size_t end = rowText.find(L'/', start);
        if (end == std::wstring::npos) break;
        fields.push_back(rowText.substr(start, end - start));
        start = end + 1;
    }
    fields.push_back(rowText.substr(start));
    if (fields.size() < kRowFields) {
        File_Log("ScriptDB::ImportFuncInfo", "策略数据不完整,共%d段", static_cast<int>(fields.size()));
        return false;
    }
    // The formula name becomes the file names of the plug-in and its scripts.
    if (!File_CheckNameComponent("ScriptDB::ImportFuncInfo", Fun_UnicodeToGbk(fields[0]))) return false;

    // Each suffix is added to the base, not to the last try: with "MA" and "MA_1" taken the result
    // is "MA_2", not "MA_1_2". The lookup ignores ASCII case, so "ma" also counts as taken by
    // "MA".
    const std::wstring base = displayName.empty() ? fields[7] : displayName;
    std::wstring name = base;
    ScriptFuncInfo existing;
    for (int n = 1; GetFuncInfoByName(name, existing); ++n)
        name = base + L"_" + std::to_wstring(n);

    // One value for each of the 14 Function columns in table order. Field 8, the sub_type in the
    // text, is passed over in favour of the subType argument. From there on fields and columns
    // differ: field 9 goes to column 12 and field 10 to column 13.
    const SqlParams values = {
        fields[0],
        LeadingInt(fields[1]),
        fields[2],
        LeadingInt(fields[3]),
        fields[4],
        fields[5],
        LeadingInt(fields[6]),
        name,
        "",
        "",
        "",
        subType,
        LeadingInt(fields[9]),
        fields[10],
    };
    return ExecuteDML("insert into Function values(?,?,?,?,?,?,?,?,?,?,?,?,?,?)", values);
}

bool ScriptDB::InsertFuncInfo(const std::wstring& rowText, const std::string& displayName) {
    return ImportFuncInfo(rowText, kImportedStrategyKind, Fun_GbkToUnicode(displayName));
}

bool ScriptDB::DeleteFuncInfo(const std::wstring& displayName) {
    // The comparison has no upper(), so pass the spelling as stored: a name that GetFuncInfoByName
    // finds in another case is not deleted.
    return ExecuteDML("delete from Function where displayname=?", {foundation::SqlValue(displayName)});
}

bool ScriptDB::AddFuncInfo(const ScriptFuncInfo& info) {
    const SqlParams values = {
        info.funcname,
        info.type,
        info.filename,
        info.compiled,
        Script_JoinParamTypes(info.params),
        Script_JoinParamNames(info.params),
        info.returnType,
        info.displayname,
        "",
        "",
        "",
        info.subType,
        info.isMain,
        "",
    };
    if (!ExecuteDML("insert into Function values(?,?,?,?,?,?,?,?,?,?,?,?,?,?)", values)) return false;
    // Runs only after the Function row is in, so a refused formula gets no sort index.
    return AddSortIndicator(info.funcname);
}

bool ScriptDB::UpdateFuncInfo(const std::wstring& displayName, const ScriptFuncInfo& info) {
    // The values bind in the order of the question marks, with the old name last. When
    // info.displayname differs from displayName, the row is renamed. isMain and detailInfo keep
    // their stored values.
    return ExecuteDML(
        "update Function set funcname=?, type=?, filename=?, compiled=?, para_type=?, para_name=?, "
        "\"return\"=?, displayname=?, sub_type=? where displayname=?",
        {info.funcname, info.type, info.filename, info.compiled, Script_JoinParamTypes(info.params),
         Script_JoinParamNames(info.params), info.returnType, info.displayname, info.subType, displayName});
}

bool ScriptDB::UpdateFuncDescription(const std::wstring& displayName, const std::wstring& detailInfo,
                                     int type, int isMain, std::optional<int> subType) {
    // An absent subType leaves the stored category alone. It is an optional because 0 is itself a
    // category and could not mean "not given".
    if (subType)
        return ExecuteDML(
            "update Function set detailInfo=?, type=?, sub_type=?, isMain=? where displayname=?",
            {detailInfo, type, *subType, isMain, displayName});
    return ExecuteDML("update Function set detailInfo=?, type=?, isMain=? where displayname=?",
                      {detailInfo, type, isMain, displayName});
}

std::wstring ScriptDB::GetPolicyInfoToString(const std::wstring& displayName) {
    ScriptFuncInfo info;
    if (!GetFuncInfoByName(displayName, info)) return {};
    // The order is the one ImportFuncInfo expects. The fourth field is "1" whatever the row's
    // compiled value is, and detailInfo comes last because only the last field may contain "/" on
    // import.
    const std::vector<std::wstring> fields = {
        info.funcname,
        std::to_wstring(info.type),
        info.filename,
        L"1",
        Script_JoinParamTypes(info.params),
        Script_JoinParamNames(info.params),
        std::to_wstring(info.returnType),
        info.displayname,
        std::to_wstring(info.subType),
        std::to_wstring(info.isMain),
        info.detailInfo,
    };
    std::wstring text;
    for (std::size_t i = 0; i < fields.size(); ++i)
        text += (i > 0 ? L"/" : L"") + fields[i];
    return text;
}

bool ScriptDB::AddSortIndicator(const std::wstring& funcname) {
    std::map<std::string, int> sortMap;
    const int last = GetSortIndicator(sortMap);
    // With the indexes 0, 1 and 5 stored the new row gets 6; in an empty table -1 + 1 gives 0.
    return ExecuteDML("insert into SortIndicator values(?,?)", {funcname, last + 1});
}

bool ScriptDB::AddCallRelation(const std::wstring& indicator, const std::wstring& script) {
    return ExecuteDML("insert into CallRelation values(?,?)", {indicator, script});
}

bool ScriptDB::DeleteCallRelation(const std::wstring& script) {
    // Matches the called script, so the relations of all indicators that call it go at once.
    return ExecuteDML("delete from CallRelation where becalled=?", {script});
}

bool ScriptDB::GetKeyWordList(std::vector<ScriptKeyword>& list) {
    if (ExcuteQuery("select * from Keyword"))
        for (; HasRow(); NextRecord()) {
            ScriptKeyword keyword;
            ReadKeywordRow(*this, keyword);
            list.push_back(std::move(keyword));
        }
    return !list.empty();
}

bool ScriptDB::GetKeyWord(const std::wstring& word, bool chinese, ScriptKeyword& keyword) {
    // A column name cannot be bound as a parameter, so the choice is between two fixed statements
    // and just the word is bound.
    const char* sql =
        chinese ? "select * from Keyword where name=?" : "select * from Keyword where en_name=?";
    if (!ExcuteQuery(sql, {word})) return false;
    const bool found = HasRow();
    if (found) ReadKeywordRow(*this, keyword);
    Finalize();
    return found;
}

bool ScriptDB::GetAllConstantInfo(std::vector<ScriptConstant>& list, int type) {
    // Set by rows read in this call, so entries already in the list do not make the answer true.
    bool read = false;
    if (ExcuteQuery("select * from constant where type=?", {type}))
        for (; HasRow(); NextRecord()) {
            ScriptConstant constant;
            GetFieldStringW(0, constant.name);
            GetFieldStringW(1, constant.cnName);
            GetFieldValue(2, constant.type);
            list.push_back(std::move(constant));
            read = true;
        }
    return read;
}

// Takes the columns in the same order in which PolicyParams writes them; a change to one needs the
// same change in the other.
void ScriptDB::ReadPolicyRow(ScriptPolicyInfo& info) {
    GetFieldValue(0, info.id);
    GetFieldStringW(1, info.name);
    GetFieldValue(2, info.compiled);
    GetFieldStringW(3, info.scriptPath);
    GetFieldStringW(4, info.dllPath);
    GetFieldStringW(5, info.indiCfg);
    GetFieldValue(6, info.hasRule);
    GetFieldStringW(7, info.ruleCfg);
    GetFieldStringW(8, info.displayname);
    GetFieldValue(9, info.type);
    GetFieldStringW(10, info.exchangeCode);
    GetFieldStringW(11, info.exchangeName);
    GetFieldStringW(12, info.goodsCode);
    GetFieldStringW(13, info.goodsName);
    GetFieldStringW(14, info.contractCode);
    GetFieldValue(15, info.dataSource);
    GetFieldStringW(16, info.availCycle);
    GetFieldStringW(17, info.productProperty);
    GetFieldStringW(18, info.tradeKind);
    GetFieldStringW(19, info.contractName);
    GetFieldStringW(20, info.number);
    GetFieldStringW(21, info.provider);
    GetFieldStringW(22, info.comment);
}

bool ScriptDB::ReadPolicyRows(const std::string& sql, const SqlParams& params,
                              std::vector<ScriptPolicyInfo>& list) {
    // Success means that rows were added: a list that came in with three entries and gains none
    // answers false.
    const std::size_t before = list.size();
    if (ExcuteQuery(sql, params))
        for (; HasRow(); NextRecord()) {
            ScriptPolicyInfo info;
            ReadPolicyRow(info);
            list.push_back(std::move(info));
        }
    return list.size() > before;
}

bool ScriptDB::GetAllPolicyInfo(std::vector<ScriptPolicyInfo>& list, int type) {
    // 8 drops the filter instead of being compared. GetPolicyInfoByName has no such case and
    // compares any type as given.
    constexpr int kEveryType = 8;
    if (type == kEveryType) return ReadPolicyRows("select * from Policy", {}, list);
    return ReadPolicyRows("select * from Policy where type=?", {type}, list);
}

bool ScriptDB::GetPolicyInfoByName(const std::wstring& name, int type, std::vector<ScriptPolicyInfo>& list) {
    return ReadPolicyRows("select * from Policy where name=? and type=?", {name, type}, list);
}

namespace {

// The id and columns 1-22 of a Policy row: the 23 columns in table order.
SqlParams PolicyParams(int id, const ScriptPolicyInfo& info) {
    // Serves both the insert and the update, so the order must fit the table's columns as well as
    // the numbers ?1 to ?23 in UpdatePolicyInfo.
    return {id,
            info.name,
            info.compiled,
            info.scriptPath,
            info.dllPath,
            info.indiCfg,
            info.hasRule,
            info.ruleCfg,
            info.displayname,
            info.type,
            info.exchangeCode,
            info.exchangeName,
            info.goodsCode,
            info.goodsName,
            info.contractCode,
            info.dataSource,
            info.availCycle,
            info.productProperty,
            info.tradeKind,
            info.contractName,
            info.number,
            info.provider,
            info.comment};
}

} // namespace

bool ScriptDB::AddPolicyInfo(const ScriptPolicyInfo& info) {
    return ExecuteDML("insert into Policy values(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)",
                      PolicyParams(info.id, info));
}

bool ScriptDB::UpdatePolicyInfo(int id, const ScriptPolicyInfo& info) {
    // The numbered placeholders let the id stay first in the list although "where" stands last: ?1
    // is the id and ?2 the name. The row is chosen by the id argument; info.id is not used.
    return ExecuteDML(
        "update Policy set name=?2, compiled=?3, script_path=?4, dll_path=?5, indi_cfg=?6, "
        "has_rule=?7, rule_cfg=?8, displayname=?9, type=?10, exchange_code=?11, exchange_name=?12, "
        "goods_code=?13, goods_name=?14, contract_code=?15, data_source=?16, avail_cycle=?17, "
        "product_property=?18, trade_kind=?19, contract_name=?20, number=?21, provider=?22, "
        "comment=?23 where id=?1",
        PolicyParams(id, info));
}
