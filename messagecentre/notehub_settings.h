#pragma once

#include <cstddef>
#include <string>

// Notehub's settings, section [Notehub] of config/config.ini. Every period has the shipped
// value as its default; tests shorten them.
//   NoticeHost: host (and ":port") of the notice server; empty: the business server's.
//   CrashPeriodMs 10000, MessagePollMs 100, NoticePeriodMs 300000, NetGoodPeriodMs 60000,
//   NetBadPeriodMs 2000, DrainPeriodMs 1000, FlashPeriodMs 500: the periods of the threads and
//   timers; CrashListMaxBytes 65536: the largest crash list read (a longer one is set aside).
struct NotehubSettings {
    std::string noticeHost;
    int crashPeriodMs = 10000;
    int messagePollMs = 100;
    int noticePeriodMs = 300000;
    int netGoodPeriodMs = 60000;
    int netBadPeriodMs = 2000;
    int drainPeriodMs = 1000;
    int flashPeriodMs = 500;
    std::size_t crashListMaxBytes = 65536;
};

NotehubSettings Notehub_LoadSettings();
