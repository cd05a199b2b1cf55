/*
 * Builds the message centre's settings from the program's ini file. The struct's defaults come
 * first and are overwritten key by key, so a missing file or key still leaves a usable value.
 */
#include "messagecentre/notehub_settings.h"

#include "foundation/server_table.h"
#include "platform/profile.h"

namespace {

constexpr const char* kSection = "Notehub";

// Zero and negative values count as unset: DrainPeriodMs=0 gives 1000, so no thread or timer runs
// with an empty period.
int Period(const std::string& ini, const char* key, int fallback) {
    const int value = platform::ProfileGetInt(ini, kSection, key, fallback);
    return value > 0 ? value : fallback;
}

} // namespace

NotehubSettings Notehub_LoadSettings() {
    NotehubSettings settings;
    const std::string ini = File_GetConfigIniPath();
    if (ini.empty()) return settings;
    settings.noticeHost = platform::ProfileGetString(ini, kSection, "NoticeHost", "");
    settings.crashPeriodMs = Period(ini, "CrashPeriodMs", settings.crashPeriodMs);
    settings.messagePollMs = Period(ini, "MessagePollMs", settings.messagePollMs);
    settings.noticePeriodMs = Period(ini, "NoticePeriodMs", settings.noticePeriodMs);
    settings.netGoodPeriodMs = Period(ini, "NetGoodPeriodMs", settings.netGoodPeriodMs);
    settings.netBadPeriodMs = Period(ini, "NetBadPeriodMs", settings.netBadPeriodMs);
    settings.drainPeriodMs = Period(ini, "DrainPeriodMs", settings.drainPeriodMs);
    settings.flashPeriodMs = Period(ini, "FlashPeriodMs", settings.flashPeriodMs);
    // The helper's result is above 0, so the cast back to size_t can't wrap.
    settings.crashListMaxBytes = static_cast<std::size_t>(
        Period(ini, "CrashListMaxBytes", static_cast<int>(settings.crashListMaxBytes)));
    return settings;
}
