/*
 * Edits and reads single members of JSON files on disk. Both classes load the file again for each
 * get or set, so the root they hold is only working storage and the file is what counts.
 * JsonDocFile saves in the styled form and JsonValueFile in the compact one, both through an
 * atomic whole-file write.
 */
#include "foundation/json_files.h"

#include <filesystem>
#include <fstream>
#include <system_error>

#include "foundation/file_helpers.h"
#include "foundation/json_text.h"

namespace {

// Loads the document at `path` into `root` and, when it is an object, its member `key` into `out`.
void ReadMemberText(const std::string& path, Json::Value& root, const std::string& key, std::string& out) {
    // A missing key yields the null default, whose text is empty, so `out` is cleared; a failed
    // load or a root that is no object leaves `out` alone.
    if (JsonDocFile::Load(path, root) && root.isObject())
        out = Json_ValueAsText(root.get(key, Json::Value()));
}

} // namespace

JsonDocFile::JsonDocFile() = default;
JsonDocFile::~JsonDocFile() = default;

bool JsonDocFile::Load(const std::string& path, Json::Value& root) {
    std::string text;
    return File_ReadWhole(path, text) && Json_Parse(text, root);
}

bool JsonDocFile::Save(const std::string& path, const Json::Value& root) {
    return File_WriteWholeAtomic(path, Json_WriteStyled(root));
}

void JsonDocFile::Open(const std::string& path) {
    path_ = path;
    std::error_code ec;
    if (!std::filesystem::exists(path_, ec)) std::ofstream(path_, std::ios::binary) << "{}\n";
}

bool JsonDocFile::SetValue(const std::string& key, const std::string& value) {
    // Saving after a failed load would put an empty document over the file.
    if (!Load(path_, root_) || !root_.isObject()) return false;
    // The root was loaded just above, so members changed in the file since the last call survive
    // this save.
    root_[key] = value;
    return Save(path_, root_);
}

void JsonDocFile::GetValue(const std::string& key, std::string& out) {
    ReadMemberText(path_, root_, key, out);
}

JsonValueFile::JsonValueFile() = default;
JsonValueFile::JsonValueFile(std::string path) : path_(std::move(path)) {}
JsonValueFile::~JsonValueFile() = default;

bool JsonValueFile::Load(const std::string& path, Json::Value& root) {
    return JsonDocFile::Load(path, root);
}

void JsonValueFile::GetString(std::string& out, const std::string& key) {
    ReadMemberText(path_, root_, key, out);
}

bool JsonValueFile::SetString(const std::string& key, const std::string& value) {
    // The object test matters because indexing an array or a plain value by a text key makes
    // JsonCpp throw.
    if (!Load(path_, root_) || !root_.isObject()) return false;
    root_[key] = value;
    return File_WriteWholeAtomic(path_, Json_WriteCompact(root_));
}
