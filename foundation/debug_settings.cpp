/*
 * Fills one settings object from two sources: a password file named by an environment variable,
 * and a JSON object of switches. The constructor reads the password first, so it is set even when
 * the JSON file is missing or malformed; after that, keys that are present replace the member
 * defaults. Instance keeps the object in a local static, which the language initialises once even
 * if several threads call it, and hands it out as const.
 */
#include "foundation/debug_settings.h"

#include <json/json.h>

#include <algorithm>
#include <cstdlib>

#include "foundation/file_helpers.h"
#include "foundation/folder_helpers.h"
#include "foundation/json_text.h"
#include "foundation/log_writer.h"
#include "platform/owner_file.h"
#include "platform/process.h"

namespace {

constexpr std::size_t kPasswordFileBytes = 4096;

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
    // A missing key leaves the default alone, but a key that is present with null sets the flag to
    // false.
    if (root.isMember(key)) flag = FlagOf(root[key]);
}

// Overwrites the whole buffer, also what a shorter text left beyond its end.
void Wipe(std::string& text) {
    // Growing to the present capacity needs no new allocation, so the zeros land on the same
    // storage that held the text.
    text.resize(text.capacity());
    std::fill(text.begin(), text.end(), '\0');
    text.clear();
}

// The first line of the password file; a file others may read is refused, and the log says why.
void ReadAutoLoginPassword(std::string& password) {
    std::string inEnvironment;
    if (platform::TakeEnvironmentValue(kAutoLoginPasswordVariable, inEnvironment)) {
        Wipe(inEnvironment);
        // The log gets the names of the two variables, not the value that was found.
        File_Log("DebugSettings", "%s is not read: name a file only this user can read with %s",
                 kAutoLoginPasswordVariable, kAutoLoginPasswordFileVariable);
    }
    // The file's name is no secret: a terminal the roll-back starts again logs in with it too.
    const char* named = std::getenv(kAutoLoginPasswordFileVariable);
    // Unset and empty are treated alike: the password stays empty and nothing is logged.
    if (!named || !*named) return;
    const std::string path = named;
    std::string bytes;
    const platform::OwnerFileRead read = platform::ReadOwnerOnlyFile(path, bytes, kPasswordFileBytes);
    if (read == platform::OwnerFileRead::kRead) {
        // Without a line end the search gives npos and the whole text is taken. "abc\r\ndef" gives
        // "abc"; a file that begins with a line break gives an empty password.
        password.assign(bytes, 0, bytes.find_first_of("\r\n"));
    } else {
        File_Log("DebugSettings", "the automatic login's password file %s is %s", path.c_str(),
                 read == platform::OwnerFileRead::kUnsafe ? "not a file of this user's alone (mode 0600)"
                                                          : "missing or unreadable");
    }
    Wipe(bytes);
}

} // namespace

const DebugSettings& DebugSettings::Instance() {
    static const DebugSettings settings;
    return settings;
}

DebugSettings::DebugSettings() {
    ReadAutoLoginPassword(autoLoginPwd_);

    const std::string path = File_GetFullPath(kDebugSettingsFileName);
    if (!Sys_FileExists(path)) return;
    std::string text;
    Json::Value root;
    // The order of the tests matters: JsonCpp's isMember must not be called on an array or a plain
    // value, so isObject has to hold before the keys are read.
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
    Wipe(autoLoginPwd_);
}
