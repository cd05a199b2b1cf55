#pragma once

// Time and text helpers of the formula runtime. Times are seconds since 1970 read in the
// machine's local time zone, as bar times are.

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

#include "formula_records.h"

// Times a calendar conversion can take; beyond them (and for NaN) there is no local time.
inline bool FormulaTime_InRange(double seconds) {
    return std::isfinite(seconds) && std::fabs(seconds) <= 1e15;
}

// Local calendar fields of a time; false when the time cannot be converted.
inline bool FormulaTime_Local(double seconds, std::tm& out) {
    if (!FormulaTime_InRange(seconds)) return false;
    const std::time_t t = static_cast<std::time_t>(seconds);
    return localtime_r(&t, &out) != nullptr;
}

// The local clock time of a time. Bars arrive in time order and many fall into one hour, so the
// local-time conversion runs once per hour of bars: within the hour the minutes and seconds follow
// from the distance to its start.
struct FormulaClockTime {
    int hour = 0;
    int minute = 0;
    int second = 0;
};
inline FormulaClockTime FormulaTime_Clock(double seconds) {
    struct Hour {
        std::int64_t start = 1; // an empty window until the first conversion
        std::int64_t end = 0;
        int hour = 0;
    };
    thread_local Hour cached;
    if (!FormulaTime_InRange(seconds)) return {};
    const std::int64_t t = static_cast<std::int64_t>(seconds);
    if (t < cached.start || t >= cached.end) {
        std::tm tm{};
        if (!FormulaTime_Local(seconds, tm)) return {};
        cached.start = t - tm.tm_min * 60 - tm.tm_sec;
        cached.end = cached.start + 3600;
        cached.hour = tm.tm_hour;
    }
    const int intoHour = static_cast<int>(t - cached.start);
    return {cached.hour, intoHour / 60, intoHour % 60};
}

// Seconds since local midnight (hour * 3600 + minute * 60 + second); 0 when not convertible.
inline std::int64_t FormulaTime_SecondsOfDay(double seconds) {
    const FormulaClockTime clock = FormulaTime_Clock(seconds);
    return clock.hour * 3600 + clock.minute * 60 + clock.second;
}

// A bar time as text in format 0-9: a date part, a time part and a millisecond part, each in
// one of two spellings or absent. Any other number gives an empty text. Formats 6 to 9 end with
// the time value modulo 1000.
inline std::string FormatBarTime(double seconds, int format) {
    struct Layout {
        const char* date;  // year, month, day
        const char* gap;   // between date and time
        const char* clock; // hour, minute, second
        const char* milli;
    };
    static constexpr Layout kLayouts[] = {
        {"%04d-%02d-%02d", " ", "%02d:%02d:%02d", nullptr},
        {"%04d-%02d-%02d", "", nullptr, nullptr},
        {nullptr, "", "%02d:%02d:%02d", nullptr},
        {"%04d%02d%02d", "", "%02d%02d%02d", nullptr},
        {"%04d%02d%02d", "", nullptr, nullptr},
        {nullptr, "", "%02d%02d%02d", nullptr},
        {"%04d-%02d-%02d", " ", "%02d:%02d:%02d", ".%03d"},
        {nullptr, "", "%02d:%02d:%02d", ".%03d"},
        {"%04d%02d%02d", "", "%02d%02d%02d", "%03d"},
        {nullptr, "", "%02d%02d%02d", "%03d"},
    };
    std::tm tm{};
    if (format < 0 || format > 9 || !FormulaTime_Local(seconds, tm)) return {};
    const Layout& layout = kLayouts[format];
    char part[32];
    std::string text;
    if (layout.date) {
        std::snprintf(part, sizeof part, layout.date, tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
        text.append(part).append(layout.gap);
    }
    if (layout.clock) {
        std::snprintf(part, sizeof part, layout.clock, tm.tm_hour, tm.tm_min, tm.tm_sec);
        text.append(part);
    }
    if (layout.milli) {
        std::snprintf(part, sizeof part, layout.milli,
                      static_cast<int>(static_cast<std::int64_t>(seconds) % 1000));
        text.append(part);
    }
    return text;
}

// Appends every piece of `text` that ends at `separator`, reading the text as if one more
// separator followed it; empty pieces stay. An empty separator yields the whole text.
inline void SplitText(std::string_view text, std::string_view separator, std::vector<std::string>& pieces) {
    if (separator.empty()) {
        pieces.emplace_back(text);
        return;
    }
    std::size_t from = 0;
    for (std::size_t at; (at = text.find(separator, from)) != std::string_view::npos;
         from = at + separator.size())
        pieces.emplace_back(text.substr(from, at - from));
    pieces.emplace_back(text.substr(from));
}

// Hour, minute or second of the last bar of a data source: the pieces of its time in format 2.
inline int GetBarHour(const DataSourceRecord& data) {
    return FormulaTime_Clock(data.BarTime(0)).hour;
}
inline int GetBarMinute(const DataSourceRecord& data) {
    return FormulaTime_Clock(data.BarTime(0)).minute;
}
inline int GetBarSecond(const DataSourceRecord& data) {
    return FormulaTime_Clock(data.BarTime(0)).second;
}
