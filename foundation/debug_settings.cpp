#include "foundation/debug_settings.h"

#include <json/json.h>

#include <algorithm>

#include "foundation/file_helpers.h"
#include "foundation/folder_helpers.h"
#include "foundation/json_text.h"
#include "platform/process.h"

namespace {

// JsonCpp's idea of true, without its exception for texts.
bool FlagOf(const Json::Value& value) {
    switch (value.type()) {
    case Json::nullValue:
        return false;
    case Json::booleanValue:
        return value.asBool();
    case Json::intValue:
        return value.asInt64() != 0;
    case Json::uintValue:
        return value.asUInt64() != 0;
    case Json::realValue:
        return value.asDouble() != 0.0;
    case Json::stringValue:
        return !value.asString().empty();
    case Json::arrayValue:
    case Json::objectValue:
        return value.size() > 0;
    }
    return false;
}

void ReadFlag(const Json::Value& root, const char* key, bool& flag) {
    if (root.isMember(key)) flag = FlagOf(root[key]);
}

} // namespace

const DebugSettings& DebugSettings::Instance() {
    static const DebugSettings settings;
    return settings;
}

DebugSettings::DebugSettings() {
    // Read once: the password must not stay in the environment every child program inherits.
    platform::TakeEnvironmentValue(kAutoLoginPasswordVariable, autoLoginPwd_);

    const std::string path = File_GetFullPath(kDebugSettingsFileName);
    if (!Sys_FileExists(path)) return;
    std::string text;
    Json::Value root;
    if (!File_ReadWhole(path, text) || !Json_Parse(text, root) || !root.isObject()) return;
    ReadFlag(root, "OpenUpdater", openUpdater);
    ReadFlag(root, "OpenServerLogin", openServerLogin);
    ReadFlag(root, "OpenDeveloperVersion", openDeveloperVersion);
    ReadFlag(root, "OpenOnlineRequestLog", openOnlineRequestLog);
    ReadFlag(root, "OpenAutoLogin", openAutoLogin);
    ReadFlag(root, "OpenTestNotehub", openTestNotehub);
    ReadFlag(root, "OpenTestUpdate", openTestUpdate);
    if (root.isMember("AutoLoginId")) autoLoginId = Json_ValueAsText(root["AutoLoginId"]);
}

DebugSettings::~DebugSettings() {
    std::fill(autoLoginPwd_.begin(), autoLoginPwd_.end(), '\0');
}
