/*
 * Reads and writes a user's evaluation settings as one JSON object. Both public functions get the
 * present file through ReadRoot, which returns either an object or null. Reading checks each value
 * on its own, so one bad entry leaves only its own field empty. Writing starts from a new object
 * and carries over just the contract, so other members of the old file are not kept.
 */
#include "evaluation/desk/evaluation_config.h"

#include <json/json.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <limits>

#include "foundation/config_modify.h"
#include "foundation/file_helpers.h"
#include "foundation/identity.h"
#include "foundation/json_text.h"
#include "foundation/time_helpers.h"
#include "foundation/user_settings.h"

namespace {

// A parsed value of 0 or less counts as no date.
std::optional<std::int64_t> DateOf(const Json::Value& value) {
    if (!value.isString()) return std::nullopt;
    const std::int64_t date = Fun_ParseDateCompact(value.asString());
    return date > 0 ? std::optional<std::int64_t>(date) : std::nullopt;
}

// A contract code: letters and digits, as the catalogue's codes are.
std::optional<std::string> ContractOf(const Json::Value& value) {
    if (!value.isString()) return std::nullopt;
    const std::string code = value.asString();
    // Accepts 1 to 30 characters. The lambda takes unsigned char because isalnum is undefined for
    // negative char values, which bytes above 127 can be.
    const bool fits = !code.empty() && code.size() <= 30 &&
                      std::all_of(code.begin(), code.end(), [](unsigned char c) { return std::isalnum(c) != 0; });
    return fits ? std::optional<std::string>(code) : std::nullopt;
}

Json::Value ReadRoot() {
    std::string text;
    Json::Value root;
    if (!File_ReadWhole(File_GetFullPath(File_GetUserSetFilePath(kUserFileEvaluation)), text) ||
        !Json_Parse(text, root) || !root.isObject())
        return Json::Value(Json::nullValue);
    return root;
}

} // namespace

EvaluationConfig EvaluationConfig_Read() {
    EvaluationConfig config;
    const Json::Value root = ReadRoot();
    if (!root.isObject()) return config;
    std::int64_t capital = 0;
    // The upper limit is that of int32, the type EvaluationConfig_Write takes for the capital.
    if (root.isMember("nInitCapital") &&
        Json_WholeNumber(Json_Member(root, "nInitCapital"), std::numeric_limits<std::int32_t>::max(), capital))
        config.capital = capital;
    config.startDate = DateOf(Json_Member(root, "strStartTime"));
    config.endDate = DateOf(Json_Member(root, "strEndTime"));
    config.contract = ContractOf(Json_Member(root, "strContract"));
    return config;
}

bool EvaluationConfig_Write(std::int32_t capital, std::int64_t startDate, std::int64_t endDate) {
    Json::Value root(Json::objectValue);
    root["nInitCapital"] = capital;
    root["strStartTime"] = Fun_TimeToString(startDate, kTimeCompactDate);
    root["strEndTime"] = Fun_TimeToString(endDate, kTimeCompactDate);
    // The old file is read before it is replaced. Its contract passes the same check as on
    // reading, so a malformed one is dropped here.
    if (const Json::Value before = ReadRoot(); before.isObject()) {
        if (const auto contract = ContractOf(Json_Member(before, "strContract"))) root["strContract"] = *contract;
    }
    const std::filesystem::path path = File_GetFullPath(File_GetUserSetFilePath(kUserFileEvaluation));
    std::error_code ec;
    // The error code keeps this call from throwing; a folder that could not be made shows up as a
    // failed write below.
    std::filesystem::create_directories(path.parent_path(), ec);
    if (!File_WriteWholeAtomic(path.string(), Json_WriteStyled(root))) return false;
    // Reached only after a successful write, so a failed one marks no change.
    File_SetConfigModify(UserIdentity::GetUserId(), "EvaluationConfig");
    return true;
}
