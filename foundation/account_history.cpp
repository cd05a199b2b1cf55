/*
 * Keeps the list of login accounts in a JSON file. Each call reads the file afresh, and Add
 * changes two members of the object and writes it back whole, so an object holds nothing but the
 * path.
 */
#include "foundation/account_history.h"

#include <json/json.h>

#include <algorithm>
#include <filesystem>
#include <vector>

#include "foundation/file_helpers.h"
#include "foundation/json_files.h"
#include "foundation/json_text.h"
#include "foundation/text_helpers.h"

namespace {

Json::Value LoadObject(const std::string& path) {
    Json::Value root;
    if (!JsonDocFile::Load(path, root) || !root.isObject()) root = Json::Value(Json::objectValue);
    return root;
}

} // namespace

AccountHistory::AccountHistory() : path_(File_GetFullPath("config/AccountHis.json")) {
    EnsureFile();
}

AccountHistory::~AccountHistory() = default;

// Leaves an existing file alone, so constructing an object never wipes the history; Clear has to
// remove the file first.
void AccountHistory::EnsureFile() const {
    std::error_code ec;
    if (std::filesystem::exists(path_, ec)) return;
    Json::Value root(Json::objectValue);
    root["AccountHis"] = "";
    root["Recent"] = "";
    JsonDocFile::Save(path_, root);
}

void AccountHistory::Add(const std::string& account) {
    Json::Value root = LoadObject(path_);
    std::string history = Json_ValueAsText(root.get("AccountHis", Json::Value()));
    if (history.empty()) {
        history = account;
    } else {
        std::vector<std::string> pieces;
        Fun_SplitString(history, "|", pieces);
        // Whole pieces are compared, not substrings: with "abc|b" stored, adding "ab" gives
        // "abc|b|ab", although "ab" occurs inside "abc".
        if (std::find(pieces.begin(), pieces.end(), account) == pieces.end()) history += "|" + account;
    }
    root["AccountHis"] = history;
    root["Recent"] = account;
    JsonDocFile::Save(path_, root);
}

void AccountHistory::GetHistory(std::string& out) const {
    out = Json_ValueAsText(LoadObject(path_).get("AccountHis", Json::Value()));
}

void AccountHistory::GetRecent(std::string& out) const {
    out = Json_ValueAsText(LoadObject(path_).get("Recent", Json::Value()));
}

void AccountHistory::Clear() {
    std::error_code ec;
    std::filesystem::remove(path_, ec);
    EnsureFile();
}
