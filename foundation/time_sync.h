#pragma once

#include <string>
#include <vector>

// Sets the machine's clock from time servers with a simple SNTP query, once at login and about
// once an hour after, on a short-lived thread that only logs its outcome. The servers are a
// setting: section [TimeServer] of config/config.ini, keys Server1, Server2, ... read in order up
// to the first empty one (at most 260, each at most 259 characters), and Port (123 when unset).

enum NtpOutcome : int {
    kNtpNetworkError = 0, // socket, name, send, receive, or no valid answer
    kNtpNotPermitted = 1, // the answer came but the clock was not set (no right to set it)
    kNtpClockSet = 2,
};

// The log text of an outcome.
const char* NTP_OutcomeText(int outcome);

std::vector<std::string> NTP_TimeServerList();
int NTP_TimeServerPort();

// Starts a detached thread running NTP_InitSystemTime.
void NTP_StartSyncThread();

// Asks every server of the list in turn and logs each outcome (a success does not end the
// loop, so the clock ends at the last good answer); 0.
int NTP_InitSystemTime(void* unused = nullptr);

// One SNTP query of `host` (dotted or a name) at the configured port, time-outs of 5000 ms, and
// the setting of the clock to the server's transmit time. Only an answer from that address and
// port that carries our own request's transmit time back, in server mode from a synchronised
// server, is taken. The outcome value.
int NTP_QueryAndSetTime(const std::string& host);
