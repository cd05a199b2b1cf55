#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "foundation/sqlite_db.h"

// The queries of the formula databases: the library system/formula/lib/formula.db and an
// account's system/user/<account>/userformula.db. Texts of callers are bound as parameters.

struct ScriptFuncParam {
    int type = 0;
    std::wstring name;
};

// One row of the table Function, filled from its columns by position.
struct ScriptFuncInfo {
    std::wstring funcname;               // 0
    int type = 0;                        // 1
    std::wstring filename;               // 2
    int compiled = 0;                    // 3
    std::vector<ScriptFuncParam> params; // 4 para_type and 5 para_name
    int returnType = 0;                  // 6
    std::wstring displayname;            // 7
    int subType = 0;                     // 11: the catalogue category
    int isMain = 0;                      // 12
    std::wstring detailInfo;             // 13, read only by the single-row queries
    std::wstring extraText1, extraText2; // not filled by these queries
};

// One row of the table Policy, its 23 columns in table order.
struct ScriptPolicyInfo {
    int id = 0;
    std::wstring name;
    int compiled = 0;
    std::wstring scriptPath, dllPath, indiCfg;
    int hasRule = 0;
    std::wstring ruleCfg, displayname;
    int type = 0;
    std::wstring exchangeCode, exchangeName, goodsCode, goodsName, contractCode;
    int dataSource = 0;
    std::wstring availCycle, productProperty, tradeKind, contractName, number, provider, comment;
};

// One row of the table Keyword: the Chinese word, its call form, its kind (the class view's
// group), the English word and its call form.
struct ScriptKeyword {
    std::wstring name, text1;
    int kind = 0;
    std::wstring enName, text2;
};

// One row of the table constant.
struct ScriptConstant {
    std::wstring name, cnName;
    int type = 0;
};

// Parameters from the texts of para_type and para_name: both cut at ","; parameter i has the
// leading digits of type piece i (0 without) and name piece i (empty when there is none).
std::vector<ScriptFuncParam> Script_ParseParams(const std::wstring& paraType, const std::wstring& paraName);
// The two texts back: type codes in decimal and names, each joined by ",".
std::wstring Script_JoinParamTypes(const std::vector<ScriptFuncParam>& params);
std::wstring Script_JoinParamNames(const std::vector<ScriptFuncParam>& params);

class ScriptDB : public SQLite {
public:
    ScriptDB() = default;
    ~ScriptDB() override;

    // The library system/formula/lib/formula.db below the program folder.
    bool OpenSystemDb();

    // Appends every Function row; true when the query was prepared.
    bool GetAllFuncInfo(std::vector<ScriptFuncInfo>& list);
    // Appends the indicator rows (type 3; compiled ones only when `compiledOnly`) in the order
    // SQLite returns them; true when the query was prepared.
    bool GetAllIndicator(std::vector<ScriptFuncInfo>& list, bool compiledOnly);
    // Empties the map and fills it from SortIndicator in ascending order (names as stored,
    // UTF-8); the sort index of the last row, -1 when there was none.
    int GetSortIndicator(std::map<std::string, int>& sortMap);
    // The first row whose displayname equals the name, ignoring ASCII case.
    bool GetFuncInfoByName(const std::wstring& displayName, ScriptFuncInfo& info);
    bool GetDetailInfoByChName(const std::wstring& displayName, std::wstring& detailInfo);
    // The first row whose funcname equals the name, ignoring ASCII case.
    bool GetFuncInfoByFormulaName(const std::wstring& formulaName, ScriptFuncInfo& info);
    // Adds an imported formula from its row text (eleven "/"-separated fields; the last keeps
    // any further "/"), under `displayName` or the row's own, with "_1", "_2", ... added while
    // the name is taken, and the given sub_type. False for a row of fewer fields, a formula
    // name that cannot name a file, or a failed insert.
    bool ImportFuncInfo(const std::wstring& rowText, int subType, const std::wstring& displayName);
    // ImportFuncInfo of a downloaded strategy (sub_type 4) under a GBK display name.
    bool InsertFuncInfo(const std::wstring& rowText, const std::string& displayName);
    // Deletes every row whose displayname equals the name exactly.
    bool DeleteFuncInfo(const std::wstring& displayName);
    // Inserts a Function row: columns 0-7, sub_type and isMain from the record, the others
    // empty; then a SortIndicator row for it.
    bool AddFuncInfo(const ScriptFuncInfo& info);
    // Sets funcname, type, filename, compiled, the parameters, return, displayname and
    // sub_type on the rows whose displayname equals the name exactly.
    bool UpdateFuncInfo(const std::wstring& displayName, const ScriptFuncInfo& info);
    // Sets detailInfo, type and isMain (and sub_type when given) on the rows whose
    // displayname equals the name exactly.
    bool UpdateFuncDescription(const std::wstring& displayName, const std::wstring& detailInfo, int type,
                               int isMain, std::optional<int> subType);
    // The row text of a strategy package: funcname, type, filename, "1", para_type, para_name,
    // return, displayname, sub_type, isMain and detailInfo joined by "/"; empty when the name
    // (ASCII case ignored) has no row.
    std::wstring GetPolicyInfoToString(const std::wstring& displayName);
    // A SortIndicator row for the formula after the largest index (0 in an empty table).
    bool AddSortIndicator(const std::wstring& funcname);

    bool AddCallRelation(const std::wstring& indicator, const std::wstring& script);
    bool DeleteCallRelation(const std::wstring& script);

    // Appends every Keyword row; true when the list is not empty.
    bool GetKeyWordList(std::vector<ScriptKeyword>& list);
    // The first row whose name (Chinese) or en_name equals the word.
    bool GetKeyWord(const std::wstring& word, bool chinese, ScriptKeyword& keyword);
    // Appends the constants of the type; true when a row was read.
    bool GetAllConstantInfo(std::vector<ScriptConstant>& list, int type);

    // Appends the Policy rows of the type, every row for type 8; true when the list is not empty.
    bool GetAllPolicyInfo(std::vector<ScriptPolicyInfo>& list, int type);
    bool GetPolicyInfoByName(const std::wstring& name, int type, std::vector<ScriptPolicyInfo>& list);
    bool AddPolicyInfo(const ScriptPolicyInfo& info);
    // Sets columns 1-22 on the row of the id.
    bool UpdatePolicyInfo(int id, const ScriptPolicyInfo& info);

private:
    void ReadRow(ScriptFuncInfo& info, bool withDetail);
    bool GetOneRow(const char* sql, const std::wstring& name, ScriptFuncInfo& info);
    void ReadPolicyRow(ScriptPolicyInfo& info);
    bool ReadPolicyRows(const std::string& sql, const SqlParams& params, std::vector<ScriptPolicyInfo>& list);
};
