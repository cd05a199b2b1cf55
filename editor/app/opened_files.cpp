/*
 * Keeps one user's list of open scripts in a JSON file, as a single string with "|" between the
 * names. Load has to run first, because it sets the path that the other methods read and write.
 * Nothing is cached: Add and Remove read the list back from the file, change it and write it
 * whole, and skip the write when the list would stay the same.
 */
#include "editor/app/opened_files.h"

#include <algorithm>
#include <filesystem>

#include "foundation/file_helpers.h"
#include "foundation/json_files.h"
#include "foundation/text_helpers.h"

namespace {

constexpr const char* kKey = "OpenedFileList";

} // namespace

void COpenedFileToJson::Load(const std::string& userId) {
    path_ = File_GetFullPath("system/user/" + userId + "/OpenedFile.json");
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(path_).parent_path(), ec);
    Json::Value root;
    // A file that cannot be read, or that lacks the key, is replaced with one holding the empty
    // list.
    if (!JsonDocFile::Load(path_, root) || !root.isMember(kKey)) Save({});
}

std::vector<std::string> COpenedFileToJson::GetList() const {
    Json::Value root;
    std::vector<std::string> names;
    if (!JsonDocFile::Load(path_, root) || !root[kKey].isString()) return names;
    const std::string list = root[kKey].asString();
    if (!list.empty()) Fun_SplitString(list, "|", names);
    return names;
}

void COpenedFileToJson::Add(const std::string& name) {
    std::vector<std::string> names = GetList();
    if (name.empty() || std::find(names.begin(), names.end(), name) != names.end()) return;
    names.push_back(name);
    Save(names);
}

void COpenedFileToJson::Remove(const std::string& name) {
    std::vector<std::string> names = GetList();
    const auto kept = std::remove(names.begin(), names.end(), name);
    // std::remove gives back the end when no entry matched, so an unknown name causes no write.
    if (kept == names.end()) return;
    names.erase(kept, names.end());
    Save(names);
}

void COpenedFileToJson::Save(const std::vector<std::string>& names) {
    std::string list;
    for (const std::string& name : names)
        list += (list.empty() ? "" : "|") + name;
    Json::Value root(Json::objectValue);
    root[kKey] = list;
    JsonDocFile::Save(path_, root);
}
