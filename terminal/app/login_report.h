#pragma once

#include <atomic>
#include <cstdint>
#include <string>

// The session report to the business server: at login, every minute while the main window
// runs, and at close. The server answers whether the account may stay logged in and the run
// status the service has set for it.

enum LoginReportKind : std::int32_t {
    kReportLogout = -1,    // the main window closes
    kReportLogin = 1,      // login; no login mark of the account exists
    kReportOnline = 2,     // periodic report of a running session
    kReportStaleLogin = 3, // login while the mark of an earlier, unfinished session exists
};

// "runstatus" of the last reply that parsed: 2 bars the real account from opening, 3 from trading.
extern std::atomic<std::int32_t> g_accountRunStatus;

// Sends the report and answers the reply's "login"; -1 when nothing was sent (an online report
// within a minute of the last one; the first online report only starts the minute), when the
// server could not be reached, or when the reply is not an object with an integer "login".
// `flag` is the developer switch OpenServerLogin ("0" in the report when set, else "1").
std::int32_t Login_ReportSession(std::int32_t kind, bool flag);

// The MAC text "%02X-%02X-%02X-%02X-%02X-%02X" of the first network adapter; false, `out`
// untouched, when there is none.
bool Sys_GetMacText(std::string& out);

// The online report's minute starts afresh.
void Login_ResetReportClockForTesting();
