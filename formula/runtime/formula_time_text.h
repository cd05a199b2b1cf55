#pragma once

// Time and text helpers of the formula runtime. Times are seconds since 1970 read in the
// machine's local time zone, as bar times are.

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

#include "formula_records.h"

// Times a calendar conversion can take; beyond them (and for NaN) there is no local time.
inline bool FormulaTime_InRange(double seconds) {
    return std::isfinite(seconds) && std::fabs(seconds) <= 1e15;
}

// Calendar fields of `local`, seconds since 1970 counted on the local clock, by the civil
// calendar's arithmetic; the zone fields are left as they are.
inline void FormulaTime_CivilFields(std::int64_t local, std::tm& out) {
    const auto floorDiv = [](std::int64_t a, std::int64_t b) { return a / b - (a % b != 0 && (a < 0) != (b < 0)); };
    const std::int64_t days = floorDiv(local, 86400);
    const auto second = static_cast<int>(local - days * 86400);
    // Years counted from 1 March, so that the leap day ends a year.
    const std::int64_t z = days + 719468;
    const std::int64_t era = floorDiv(z, 146097);
    const std::int64_t dayOfEra = z - era * 146097;
    const std::int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const std::int64_t monthFromMarch = (5 * dayOfYear + 2) / 153;
    const auto mday = static_cast<int>(dayOfYear - (153 * monthFromMarch + 2) / 5 + 1);
    const auto month = static_cast<int>(monthFromMarch < 10 ? monthFromMarch + 2 : monthFromMarch - 10);
    const std::int64_t year = yearOfEra + era * 400 + (month <= 1);
    const bool leap = year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
    static constexpr int kDaysBefore[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
    out.tm_year = static_cast<int>(year - 1900);
    out.tm_mon = month;
    out.tm_mday = mday;
    out.tm_hour = second / 3600;
    out.tm_min = second / 60 % 60;
    out.tm_sec = second % 60;
    out.tm_wday = static_cast<int>((days % 7 + 11) % 7); // 1 January 1970 was a Thursday
    out.tm_yday = kDaysBefore[month] + mday - 1 + (leap && month > 1);
}

// A stretch of times over which the local clock keeps one offset from UTC: [start, end).
struct FormulaZoneSpan {
    std::int64_t start = 1; // empty until the first conversion
    std::int64_t end = 0;
    long offset = 0;
    int isdst = 0;
    const char* zone = nullptr;
};

inline bool FormulaTime_SameOffset(const std::tm& a, const std::tm& b) {
    return a.tm_gmtoff == b.tm_gmtoff && a.tm_isdst == b.tm_isdst &&
           (a.tm_zone == b.tm_zone || (a.tm_zone && b.tm_zone && std::strcmp(a.tm_zone, b.tm_zone) == 0));
}

// The span that starts at `t`, whose fields localtime_r gave as `fields`: to a day later, or to
// the zone's change of offset within that day, found by bisection. Empty when the calendar
// arithmetic does not give the zone's own fields (a zone that counts leap seconds).
inline FormulaZoneSpan FormulaTime_SpanFrom(std::int64_t t, const std::tm& fields) {
    FormulaZoneSpan span{t, t, fields.tm_gmtoff, fields.tm_isdst, fields.tm_zone};
    std::tm civil{};
    FormulaTime_CivilFields(t + fields.tm_gmtoff, civil);
    if (civil.tm_year != fields.tm_year || civil.tm_mon != fields.tm_mon || civil.tm_mday != fields.tm_mday ||
        civil.tm_hour != fields.tm_hour || civil.tm_min != fields.tm_min || civil.tm_sec != fields.tm_sec ||
        civil.tm_wday != fields.tm_wday || civil.tm_yday != fields.tm_yday)
        return span;
    const auto local = [](std::int64_t at, std::tm& out) {
        const std::time_t tt = static_cast<std::time_t>(at);
        return localtime_r(&tt, &out) != nullptr;
    };
    constexpr std::int64_t kDay = 86400;
    std::tm probe{};
    if (!local(t + kDay, probe)) return span;
    if (FormulaTime_SameOffset(probe, fields)) {
        span.end = t + kDay + 1;
        return span;
    }
    std::int64_t same = t, changed = t + kDay; // the offset changes in (same, changed]
    while (changed - same > 1) {
        const std::int64_t middle = same + (changed - same) / 2;
        if (!local(middle, probe)) return span;
        (FormulaTime_SameOffset(probe, fields) ? same : changed) = middle;
    }
    span.end = changed;
    return span;
}

// Local calendar fields of a time; false when the time cannot be converted. localtime_r takes
// the C library's process-wide zone lock, which the runners of an optimisation, one per core,
// would take in turn; `kept` holds the span of the last conversion, and the fields of the times
// inside it are read by arithmetic. Each formula keeps its own span, as plug-in code keeps no
// thread-local data (gcc 12's address sanitizer misreads a loaded library's thread-local blocks
// and its leak check then crashes). The zone is set once at start.
inline bool FormulaTime_Local(double seconds, std::tm& out, FormulaZoneSpan& kept) {
    if (!FormulaTime_InRange(seconds)) return false;
    const std::int64_t t = static_cast<std::int64_t>(seconds);
    if (t < kept.start || t >= kept.end) {
        const std::time_t tt = static_cast<std::time_t>(t);
        if (localtime_r(&tt, &out) == nullptr) return false;
        kept = FormulaTime_SpanFrom(t, out);
        return true;
    }
    out = std::tm{};
    FormulaTime_CivilFields(t + kept.offset, out);
    out.tm_isdst = kept.isdst;
    out.tm_gmtoff = kept.offset;
    out.tm_zone = kept.zone;
    return true;
}

// The local clock time of a time.
struct FormulaClockTime {
    int hour = 0;
    int minute = 0;
    int second = 0;
};
inline FormulaClockTime FormulaTime_Clock(double seconds, FormulaZoneSpan& kept) {
    std::tm tm{};
    if (!FormulaTime_Local(seconds, tm, kept)) return {};
    return {tm.tm_hour, tm.tm_min, tm.tm_sec};
}

// Seconds since local midnight (hour * 3600 + minute * 60 + second); 0 when not convertible.
inline std::int64_t FormulaTime_SecondsOfDay(double seconds, FormulaZoneSpan& kept) {
    const FormulaClockTime clock = FormulaTime_Clock(seconds, kept);
    return clock.hour * 3600 + clock.minute * 60 + clock.second;
}

// A bar time as text in format 0-9: a date part, a time part and a millisecond part, each in
// one of two spellings or absent. Any other number gives an empty text. Formats 6 to 9 end with
// the time value modulo 1000.
inline std::string FormatBarTime(double seconds, int format, FormulaZoneSpan& kept) {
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
    if (format < 0 || format > 9 || !FormulaTime_Local(seconds, tm, kept)) return {};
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
inline int GetBarHour(const DataSourceRecord& data, FormulaZoneSpan& kept) {
    return FormulaTime_Clock(data.BarTime(0), kept).hour;
}
inline int GetBarMinute(const DataSourceRecord& data, FormulaZoneSpan& kept) {
    return FormulaTime_Clock(data.BarTime(0), kept).minute;
}
inline int GetBarSecond(const DataSourceRecord& data, FormulaZoneSpan& kept) {
    return FormulaTime_Clock(data.BarTime(0), kept).second;
}
