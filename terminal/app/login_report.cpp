/*
 * Builds the session report as one HTTP request, sends it to the business server and reads the
 * JSON reply. Login_ReportSession does the work: the periodic kind first passes the minute gate,
 * then the identity, adapter address and installed version are joined into the query. The gate's
 * clock is shared by callers and guarded by a mutex, while the run status lands in an atomic
 * readable without it.
 */
#include "terminal/app/login_report.h"

#include <json/json.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "foundation/app_paths.h"
#include "foundation/file_helpers.h"
#include "foundation/identity.h"
#include "foundation/json_files.h"
#include "foundation/json_text.h"
#include "foundation/server_table.h"
#include "platform/adapter_address.h"
#include "platform/clock.h"
#include "refdata/http_transfer.h"

std::atomic<std::int32_t> g_accountRunStatus{0};

namespace {

constexpr int kBusinessServerType = 1;
constexpr std::int64_t kOnlineReportGapMs = 60000;

std::mutex g_reportClockLock;
bool g_reportClockStarted = false;
std::int64_t g_lastOnlineReportMs = 0;

std::int64_t NowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(platform::Now().time_since_epoch()).count();
}

// The first online report starts the clock; later ones go out once the minute has passed.
bool OnlineReportDue() {
    std::lock_guard lock(g_reportClockLock);
    const std::int64_t now = NowMs();
    // The first call stores now and falls through to a difference of 0, so it answers false.
    // Started at 0 ms, a call at 60000 is still refused and one at 60001 passes.
    if (!g_reportClockStarted) {
        g_reportClockStarted = true;
        g_lastOnlineReportMs = now;
    }
    if (now - g_lastOnlineReportMs <= kOnlineReportGapMs) return false;
    // The minute restarts before anything is sent, so a report that then fails is not repeated
    // until the next minute has passed.
    g_lastOnlineReportMs = now;
    return true;
}

std::string InstalledVersion() {
    std::string version;
    JsonValueFile(UI_UpdateJsonPath(File_GetAppPath())).GetString(version, "ver");
    return version;
}

} // namespace

bool Sys_GetMacText(std::string& out) {
    const auto address = platform::FirstAdapterAddress();
    if (!address) return false;
    // Six pairs of hex digits, five dashes and the terminating zero make exactly 18 characters.
    char text[18];
    std::snprintf(text, sizeof text, "%02X-%02X-%02X-%02X-%02X-%02X", (*address)[0], (*address)[1],
                  (*address)[2], (*address)[3], (*address)[4], (*address)[5]);
    out = text;
    return true;
}

std::int32_t Login_ReportSession(std::int32_t kind, bool flag) {
    if (kind == kReportOnline && !OnlineReportDue()) return -1;
    std::string mac;
    // Without an adapter mac stays empty and the report still goes out with that field blank.
    Sys_GetMacText(mac);
    std::string host;
    int port = 0;
    File_GetSeverValue(host, port, kBusinessServerType);
    const std::string fields = UserIdentity::GetUserId() + "|" + std::to_string(kind) + "|" +
                               mac + "||" + (flag ? "0" : "1") + "|" + InstalledVersion();
    std::srand(static_cast<unsigned>(platform::NowSeconds()));
    const std::string path = "/Login/reclogininfoB.ashx?appKey=" + fields + "|" + std::to_string(std::rand());
    // The logout goes out once: the closing window does not wait for a dead server three times over.
    const int rounds = kind == kReportLogout ? 1 : 3;
    std::string reply;
    bool received = false;
    for (int round = 0; round < rounds && !received; ++round)
        received = HttpDownloadFileToMem(host, port, path, reply);
    if (!received) return -1;
    Json::Value root;
    // isObject is tested before the lookup because JsonCpp's operator[] with a name is not valid
    // on an array or a number.
    if (!Json_Parse(reply, root) || !root.isObject() || !root["login"].isInt()) return -1;
    // Reached only with a valid "login"; a reply without an integer "runstatus" keeps the earlier
    // status.
    if (root["runstatus"].isInt()) g_accountRunStatus = root["runstatus"].asInt();
    return root["login"].asInt();
}

void Login_ResetReportClockForTesting() {
    std::lock_guard lock(g_reportClockLock);
    g_reportClockStarted = false;
    g_lastOnlineReportMs = 0;
}
