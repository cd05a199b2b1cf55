/*
 * Keeps the user's contract codes in one global list. Adding and deleting change only memory;
 * loading replaces the list from the user's JSON file, and saving writes it out whole, so an edit
 * lasts only once UI_SaveUserSel has run.
 */
#include "terminal/quotes/user_selection.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "foundation/app_paths.h"
#include "foundation/file_helpers.h"
#include "foundation/identity.h"
#include "foundation/json_files.h"

std::vector<std::string> g_userSelCodes;

void UI_AddUserSel(const std::string& code) {
    g_userSelCodes.push_back(code);
}

void UI_DelUserSel(const std::string& code) {
    const auto it = std::find(g_userSelCodes.begin(), g_userSelCodes.end(), code);
    if (it != g_userSelCodes.end()) g_userSelCodes.erase(it);
}

std::string UI_UserSelPath() {
    return UI_UserDirPath(File_GetAppPath()) + UserIdentity::GetUserId() + "/userSel.json";
}

void UI_LoadUserSel() {
    Json::Value root;
    if (!JsonDocFile::Load(UI_UserSelPath(), root)) return;
    // Cleared before the shape is checked: a file that loads but holds no "userSel" array leaves
    // an empty list.
    g_userSelCodes.clear();
    const Json::Value& list = root.isObject() ? root["userSel"] : Json::Value::nullSingleton();
    if (!list.isArray()) return;
    for (const Json::Value& entry : list) {
        const Json::Value& code = entry.isObject() ? entry["EnCode"] : Json::Value::nullSingleton();
        // An entry without a string "EnCode" still takes its place, as an empty code.
        g_userSelCodes.push_back(code.isString() ? code.asString() : std::string());
    }
}

bool UI_SaveUserSel() {
    const std::string path = UI_UserSelPath();
    std::error_code ec;
    // The error-code overload does not throw on failure; the result comes from the save alone.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
    Json::Value root(Json::objectValue);
    root["version_number"] = 1;
    Json::Value& list = root["userSel"] = Json::Value(Json::arrayValue);
    for (const std::string& code : g_userSelCodes) {
        Json::Value entry(Json::objectValue);
        entry["EnCode"] = code;
        list.append(entry);
    }
    return JsonDocFile::Save(path, root);
}
