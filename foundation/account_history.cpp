#include "foundation/account_history.h"

#include "foundation/file_helpers.h"
#include "foundation/json_files.h"
#include "foundation/json_text.h"

AccountHistory::AccountHistory() {
    if (!JsonDocFile::Load(File_GetFullPath("config/AccountHis.json"), root_) || !root_.isObject())
        root_ = Json::Value(Json::objectValue);
}

AccountHistory::~AccountHistory() = default;

void AccountHistory::GetRecent(std::string& out) const {
    out = Json_ValueAsText(root_.get("Recent", Json::Value()));
}
