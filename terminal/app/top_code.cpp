/*
 * Keeps a user's two parallel lists in one JSON file and turns a change of the codes into
 * subscriptions. A caller can load or save the pair, compare the codes before and after an edit
 * with TopCode_Diff, and hand the results to TopCode_SubscribeAll. No state is held here between
 * calls: the lists and the key map belong to the caller.
 */
#include "terminal/app/top_code.h"

#include <algorithm>
#include <filesystem>

#include "foundation/file_helpers.h"
#include "foundation/identity.h"
#include "foundation/json_files.h"
#include "foundation/text_helpers.h"
#include "marketstore/tick_store.h"

namespace {

// The separator goes before each element but the first: {"a", "b"} gives "a|b", and an empty list
// gives "", which TopCode_Load reads back as two empty lists. An element must not contain "|"
// itself, since loading splits there.
std::string Joined(const std::vector<std::string>& texts) {
    std::string out;
    for (std::size_t i = 0; i < texts.size(); ++i)
        out += (i == 0 ? "" : "|") + texts[i];
    return out;
}

bool Holds(const std::vector<std::string>& list, const std::string& code) {
    return std::find(list.begin(), list.end(), code) != list.end();
}

} // namespace

std::string TopCode_FilePath() {
    return File_GetAppPath() + "user/" + UserIdentity::GetUserId() + "/SaveTopCode.json";
}

void TopCode_Load(std::vector<std::string>& names, std::vector<std::string>& codes) {
    names.clear();
    codes.clear();
    Json::Value root;
    if (!JsonDocFile::Load(TopCode_FilePath(), root) || !root.isObject()) return;
    // On a non-const object operator[] adds a null member for a missing name, so the isString
    // tests below cover absence too.
    const Json::Value& codeText = root["ContractCode"];
    const Json::Value& nameText = root["ContractCodeZn"];
    if (!codeText.isString() || !nameText.isString() || codeText.asString().empty() ||
        nameText.asString().empty())
        return;
    Fun_SplitString(codeText.asString(), "|", codes);
    Fun_SplitString(nameText.asString(), "|", names);
    // The lists are parallel: a file whose two texts disagree in length keeps the common part.
    const std::size_t n = std::min(codes.size(), names.size());
    // With 3 codes and 2 names n is 2 and the third code is dropped, so one index fits both lists.
    codes.resize(n);
    names.resize(n);
}

bool TopCode_Save(const std::vector<std::string>& names, const std::vector<std::string>& codes) {
    Json::Value root(Json::objectValue);
    root["ContractCode"] = Joined(codes);
    root["ContractCodeZn"] = Joined(names);
    std::error_code ignored;
    // The error_code overload does not throw on failure; the function's result is that of the save
    // alone.
    std::filesystem::create_directories(std::filesystem::path(TopCode_FilePath()).parent_path(), ignored);
    return JsonDocFile::Save(TopCode_FilePath(), root);
}

void TopCode_Diff(const std::vector<std::string>& before, const std::vector<std::string>& after,
                  std::vector<std::string>& removed, std::vector<std::string>& added) {
    // The outputs are cleared first, so they must not be the input lists. Before {A, B} and after
    // {B, C} give removed {A} and added {C}; a new order alone gives nothing.
    removed.clear();
    added.clear();
    for (const std::string& code : before)
        if (!Holds(after, code)) removed.push_back(code);
    for (const std::string& code : after)
        if (!Holds(before, code)) added.push_back(code);
}

void TopCode_SubscribeAll(const std::vector<std::string>& codes, bool subscribe, std::uintptr_t owner,
                          std::map<std::string, std::string>& keys) {
    for (const std::string& code : codes) {
        if (subscribe) {
            // A code that already has a key is skipped, so a repeated call or a duplicate code
            // does not subscribe twice.
            if (!keys.count(code)) keys[code] = Tv_SubHqListData(code, owner);
            continue;
        }
        const auto found = keys.find(code);
        if (found == keys.end()) continue;
        Tv_UnSubHqListData(owner, found->second);
        // Dropping the key lets a later subscribe request a new one, and makes a second release of
        // the code do nothing.
        keys.erase(found);
    }
}
