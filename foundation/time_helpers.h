#pragma once

#include <cstdint>
#include <string>

// Time values are 64-bit seconds since 1970-01-01 00:00:00 UTC; calendar fields are local time.
// "Now" comes from the platform clock.

// Format numbers of Fun_TimeToString (and kinds of Fun_ParseTimeByKind).
enum TimeTextFormat : int {
    kTimeDateTime = 0,        // YYYY-MM-DD hh:mm:ss (also 6, the log format)
    kTimeDate = 1,            // YYYY-MM-DD
    kTimeClock = 2,           // hh:mm:ss (also 7)
    kTimeCompact = 3,         // YYYYMMDDhhmmss (also 8)
    kTimeCompactDate = 4,     // YYYYMMDD
    kTimeCompactClock = 5,    // hhmmss (also 9)
    kTimeLog = 6,             // YYYY-MM-DD hh:mm:ss
    kTimeClockMs = 7,         // parse: hh:mm:ss.mmm
    kTimeCompactMs = 8,       // parse: YYYYMMDDhhmmssmmm
    kTimeCompactClockMs = 9,  // parse: hhmmssmmm
    kTimeDateSpaceClock = 10, // parse: YYYYMMDD hh:mm:ss; print: empty
    kTimeYear = 11,           // print: YYYY
};

std::string Fun_TimeToString(std::int64_t time, int format);
std::string Fun_GetCurTimeString(int format);
std::int64_t Fun_GetCurTime();

std::int64_t Fun_GetDayStart(std::int64_t time); // local midnight of its day
std::int64_t Fun_GetTodayStart();
int Fun_GetDaySeconds(std::int64_t time); // seconds since local midnight

std::string Fun_FormatDateWeekday(std::int64_t time);       // "星期%d", 0 Sunday .. 6 Saturday
std::string Fun_CompactDateToText(const std::string& date); // weekday of YYYYMMDD
std::string Fun_GetDatePart(const std::string& text);       // first 10 characters
std::string Fun_DateDashed(const std::string& date);        // YYYYMMDD -> YYYY-MM-DD

// Parses `text` in the form of `kind`; 0 for a text of another length or separators.
std::int64_t Fun_ParseTimeByKind(const std::string& text, int kind);
std::int64_t Fun_ParseDateTimeFull(const std::string& text);    // kind 0
std::int64_t Fun_ParseDateTimeDash(const std::string& text);    // kind 1
std::int64_t Fun_ParseTimeColon(const std::string& text);       // kind 2
std::int64_t Fun_ParseDateTimeCompact(const std::string& text); // kind 3
std::int64_t Fun_ParseDateCompact(const std::string& text);     // kind 4
std::int64_t Fun_ParseDateTimeSpaced(const std::string& text);  // kind 10
