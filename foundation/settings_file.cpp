/*
 * Moves settings between a JSON file, a map of texts and a caller's record. Loading seeds the map
 * with the defaults, lays the file's members over them and lets the subclass fill the record;
 * saving runs the other way. The record is kept by pointer, so it must outlive every later Update.
 */
#include "foundation/settings_file.h"

#include <json/json.h>

#include <filesystem>
#include <utility>

#include "foundation/file_helpers.h"
#include "foundation/json_text.h"
#include "platform/debug_output.h"

SetFileToJson::SetFileToJson() = default;
SetFileToJson::~SetFileToJson() = default;

bool SetFileToJson::Load(const SetFileKeyItem* table, const std::string& fileName, void* record) {
    return LoadFile(table, File_GetFullPath(fileName), record);
}

bool SetFileToJson::LoadFile(const SetFileKeyItem* table, const std::string& fullPath, void* record) {
    path_ = fullPath;
    for (const SetFileKeyItem* item = table; item->type != kSetFileKeyEnd; ++item)
        map_[item->name] = *item;
    record_ = record;
    table_ = table;

    std::error_code error;
    if (!std::filesystem::exists(path_, error)) {
        ReadFromMap(map_, record_);
        return Update();
    }
    std::string text;
    if (!File_ReadFile(path_, text)) {
        ReadFromMap(map_, record_);
        map_.clear();
        return false;
    }
    Json::Value root;
    if (Json_Parse(text, root) && root.isObject()) {
        for (const SetFileKeyItem* item = table_; item->type != kSetFileKeyEnd; ++item) {
            // The const operator[] gives a null value for a missing member, where the non-const
            // one would insert it.
            const Json::Value& member = std::as_const(root)[item->name];
            // A member that is absent (a key added since the file was written) keeps its default.
            if (member.isNull() || member.isArray() || member.isObject()) continue;
            map_[item->name].value = Json_ValueAsText(member);
        }
    }
    ReadFromMap(map_, record_);
    return true;
}

bool SetFileToJson::Update() {
    WriteToMap(map_, record_);
    return Save();
}

bool SetFileToJson::Save() {
    Json::Value root(Json::objectValue);
    // Loading takes over no member outside the key table, so unless WriteToMap adds it, a save
    // drops it from the file.
    for (const auto& [key, item] : map_)
        root[key] = item.value;
    const std::string text = Json_WriteCompact(root);
    platform::DebugOutput("FastWriter:\n" + text);
    return File_WriteWholeAtomic(path_, text);
}
