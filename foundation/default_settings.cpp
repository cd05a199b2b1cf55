/*
 * Looks up settings in one section of the ini file and falls back to a literal. The public
 * functions only supply the key and the fallback to ReadDefault, which keeps no value between
 * calls.
 */
#include "foundation/default_settings.h"

#include "foundation/server_table.h"
#include "platform/profile.h"

namespace {

std::string ReadDefault(const char* key, const char* builtIn) {
    const std::string ini = File_GetConfigIniPath();
    if (ini.empty()) return builtIn;
    std::string value = platform::ProfileGetString(ini, "Defaults", key, builtIn);
    // A key that is present but empty also gives the built-in value, so an empty entry cannot
    // blank out a setting.
    return value.empty() ? builtIn : value;
}

} // namespace

std::string DefaultBusinessServer() {
    return ReadDefault("DefaultBusinessServer", "127.0.0.1");
}

std::string DefaultPreLoginAccount() {
    return ReadDefault("DefaultPreLoginAccount", "guest");
}

std::string DefaultPreLoginPassword() {
    return ReadDefault("DefaultPreLoginPassword", "907381");
}

std::string QuoteLoginToken() {
    return ReadDefault("QuoteLoginToken", "907381");
}

std::string PublishKeyDigest() {
    return ReadDefault("PublishKeyDigest", "md5");
}

std::string PublishKeyPassword() {
    return ReadDefault("PublishKeyPassword", "pwd");
}

std::string SupervisionPhone() {
    return ReadDefault("SupervisionPhone", "");
}
