/*
 * Carries one user's test settings between a TunesmithSetting record and a JSON file; loading and
 * saving build the path through FilePath and use the same seven keys, so a key renamed on one side
 * alone would read back as empty or 0.
 */
#include "optimiser/app/tunesmith_setting.h"

#include "foundation/debug_print.h"
#include "foundation/file_helpers.h"
#include "foundation/json_text.h"

std::string TunesmithSetting::FilePath(const std::string& userId) {
    return File_GetFullPath("system/user/" + userId + "/TunesmithSetting.json");
}

bool TunesmithSetting::LoadSettings(const std::string& userId) {
    std::string text;
    Json::Value root;
    // The tests run left to right and stop at the first failure, before any field is assigned, so
    // the caller's earlier values survive. isObject() also turns away well-formed JSON of another
    // shape, such as a list.
    if (!File_ReadWhole(FilePath(userId), text) || !Json_Parse(text, root) || !root.isObject()) return false;
    ContractDef = Json_ValueAsText(Json_Member(root, "ContractDef"));
    Contract = Json_ValueAsText(Json_Member(root, "Contract"));
    CycType = Json_Int(Json_Member(root, "CycType"));
    CycVal = Json_Int(Json_Member(root, "CycVal"));
    Capital = Json_Int(Json_Member(root, "Capital"));
    TimeStart = Json_ValueAsText(Json_Member(root, "TimeStart"));
    TimeEnd = Json_ValueAsText(Json_Member(root, "TimeEnd"));
    Sys_DebugPrint("0818 LoadSettings()\n");
    Sys_DebugPrint("0818 ContractDef:%s\n", ContractDef.c_str());
    Sys_DebugPrint("0818 Contract:%s\n", Contract.c_str());
    Sys_DebugPrint("0818 LoadSettings() end\n");
    return true;
}

bool TunesmithSetting::SaveSettings(const std::string& userId) const {
    // Created as an object because LoadSettings accepts no other root.
    Json::Value root(Json::objectValue);
    root["ContractDef"] = ContractDef;
    root["Contract"] = Contract;
    root["CycType"] = CycType;
    root["CycVal"] = CycVal;
    root["Capital"] = Capital;
    root["TimeStart"] = TimeStart;
    root["TimeEnd"] = TimeEnd;
    // A failed write returns here, so the debug lines below appear only after a successful save.
    if (!File_WriteWholeAtomic(FilePath(userId), Json_WriteStyled(root))) return false;
    Sys_DebugPrint("0818 SaveSettings()\n");
    Sys_DebugPrint("0818 ContractDef:%s\n", ContractDef.c_str());
    Sys_DebugPrint("0818 Contract:%s\n", Contract.c_str());
    Sys_DebugPrint("0818 SaveSettings() end\n");
    return true;
}
