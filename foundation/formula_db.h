#pragma once

#include <map>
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

// Parameters from the texts of para_type and para_name: both cut at ","; parameter i has the
// leading digits of type piece i (0 without) and name piece i (empty when there is none).
std::vector<ScriptFuncParam> Script_ParseParams(const std::wstring& paraType, const std::wstring& paraName);

class ScriptDB : public SQLite {
public:
    ScriptDB() = default;
    ~ScriptDB() override;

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
    // Adds an imported strategy from its row text (eleven "/"-separated fields; the last keeps
    // any further "/"), under `displayName` or the row's own, with "_1", "_2", ... added while
    // the name is taken; sub_type 4. False for a row of fewer fields, a formula name that
    // cannot name a file, or a failed insert.
    bool InsertFuncInfo(const std::wstring& rowText, const std::string& displayName);
    // Deletes every row whose displayname equals the name exactly.
    bool DeleteFuncInfo(const std::wstring& displayName);

private:
    void ReadRow(ScriptFuncInfo& info, bool withDetail);
    bool GetOneRow(const char* sql, const std::wstring& name, ScriptFuncInfo& info);
};
