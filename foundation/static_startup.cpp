#include "foundation/static_startup.h"

#include <json/json.h>

#include <map>
#include <string>
#include <vector>

#include "foundation/file_helpers.h"
#include "foundation/json_text.h"
#include "foundation/log_writer.h"
#include "foundation/program_files.h"
#include "foundation/request_paths.h"
#include "foundation/server_table.h"
#include "foundation/user_databases.h"

namespace {

using UpdateTimes = std::map<std::string, std::string>; // page -> update time, in byte order

// update/FileUpdateTime.json as page -> time; empty when missing or not the expected JSON.
UpdateTimes ReadUpdateTimes() {
    UpdateTimes times;
    std::string text;
    Json::Value root;
    if (!File_ReadUpdateFile(text, kFileUpdateTime) || !Json_Parse(text, root) || !root.isObject())
        return times;
    const Json::Value& data = root["data"];
    if (!data.isArray()) return times;
    for (const Json::Value& entry : data) {
        if (!entry.isObject()) continue;
        times[Json_ValueAsText(entry["page"])] = Json_ValueAsText(entry["update"]);
    }
    return times;
}

// The cached files of each page of the update-time list; a name ending in "/" is a folder whose
// files are meant.
std::map<std::string, std::vector<std::string>> CachedFilesByPage() {
    return {
        {"RecGoods.ashx", {File_GetUpdateFileName(kFileInstrument)}},
        {"RecWorkList.ashx", {File_GetUpdateFileName(kFileHoliday)}},
        // The page of the main-contract history: the one-year contract days and the per-code files.
        {"RecContractDay.ashx", {File_GetUpdateFileName(kFileOneYearGoods), "update/code/"}},
        {"Domainlist.ashx", {File_GetUpdateFileName(kFileServerData)}},
    };
}

void DeleteCachedFile(const std::string& relative) {
    File_Log("UI_NeedToUpdateFile", "删除update 文件%s", relative.c_str());
    if (relative.empty()) return;
    if (relative.back() == '/')
        File_DeleteListedPaths({relative});
    else
        File_DeleteAppFile(relative);
}

} // namespace

void UI_FileSettingInit(int marketEdition) {
    File_Log("UI_FileSettingInit", "UI_FileSettingInit");
    File_Init();
    File_InitSysSet();
    Data_SetMarketEdition(marketEdition);
    Data_InitRequestPaths();
}

void UI_NeedToUpdateFile(const std::function<void()>& fetchUpdateTimeList) {
    File_DeleteListedPaths({"hisdata/d", "hisdata/f", "hisdata/h", "hisdata/m", "hisdata/q", "hisdata/s",
                            "hisdata/w", "hisdata/y"});
    const auto cachedFiles = CachedFilesByPage();
    const UpdateTimes before = ReadUpdateTimes();
    if (fetchUpdateTimeList) fetchUpdateTimeList();
    const UpdateTimes after = ReadUpdateTimes();
    for (const auto& [page, time] : after) {
        const auto old = before.find(page);
        const std::string oldTime = old != before.end() ? old->second : std::string();
        if (!(oldTime < time)) continue;
        const auto files = cachedFiles.find(page);
        if (files == cachedFiles.end()) {
            DeleteCachedFile({}); // a page that caches nothing: logged, nothing deleted
            continue;
        }
        for (const std::string& file : files->second)
            DeleteCachedFile(file);
    }
}
