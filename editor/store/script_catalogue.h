#pragma once

#include <string>
#include <vector>

#include "foundation/formula_db.h"

// The editor's two process-wide catalogue connections: the user catalogue
// system/user/<user>/userformula.db (made from resource/Template/userformula.db on first use)
// and the system catalogue system/formula/lib/formula.db. User scripts have sub_type 5.

inline constexpr int kUserScriptSubType = 5;

// Sets the user folder (relative to the program folder, ending in "/"): `folder`, or
// system/user/<logged-in user>/ when it is empty; copies the template there when the user
// catalogue is missing and opens it as the user catalogue. False when the folder cannot be
// made from the user id or the catalogue does not open.
bool Script_CheckDbValidate(const std::string& folder);
// Script_CheckDbValidate(""), then opens the system catalogue. A failure shows
// "用户数据库打开错误!" or "系统数据库打开错误!" and answers false.
bool Script_OpenDatabases();
void Script_CloseDatabases();

// The user catalogue for sub_type 5, the system catalogue for any other value.
ScriptDB& Script_GetScriptDB(int subType);
// The user folder set by Script_CheckDbValidate (empty before).
std::string Script_GetUserDir();

// Every indicator row (compiled or not) of the user or system catalogue; always true.
bool Script_GetUserIndicators(std::vector<ScriptFuncInfo>& list);
bool Script_GetSystemIndicators(std::vector<ScriptFuncInfo>& list);
