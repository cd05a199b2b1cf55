#include "foundation/time_helpers.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "platform/clock.h"

namespace {

std::tm LocalFields(std::int64_t time) {
    const std::time_t t = static_cast<std::time_t>(time);
    std::tm fields{};
    localtime_r(&t, &fields);
    return fields;
}

// The decimal number of the field text[pos, pos + length), as atoi reads it.
int Field(const std::string& text, std::size_t pos, std::size_t length) {
    return std::atoi(text.substr(pos, length).c_str());
}

bool HasAt(const std::string& text, std::size_t pos, char c) {
    return pos < text.size() && text[pos] == c;
}

struct ParsedFields {
    bool dateFromText = true;
    int year = 1970, month = 1, day = 1;
    int hour = 0, minute = 0, second = 0;
};

std::int64_t ToTime(const ParsedFields& p) {
    std::tm fields{};
    if (p.dateFromText) {
        fields.tm_year = p.year - 1900;
        fields.tm_mon = p.month - 1;
        fields.tm_mday = p.day;
        fields.tm_isdst = 0;
    } else {
        // Today's local date with its own daylight-saving state.
        fields = LocalFields(Fun_GetCurTime());
    }
    fields.tm_hour = p.hour;
    fields.tm_min = p.minute;
    fields.tm_sec = p.second;
    return static_cast<std::int64_t>(std::mktime(&fields));
}

void ReadDate(const std::string& text, std::size_t y, std::size_t m, std::size_t d, ParsedFields& p) {
    p.year = Field(text, y, 4);
    p.month = Field(text, m, 2);
    p.day = Field(text, d, 2);
}

void ReadClock(const std::string& text, std::size_t h, std::size_t m, std::size_t s, ParsedFields& p) {
    p.hour = Field(text, h, 2);
    p.minute = Field(text, m, 2);
    p.second = Field(text, s, 2);
}

} // namespace

std::string Fun_TimeToString(std::int64_t time, int format) {
    enum class Fields { kDateTime, kDate, kClock, kYear };
    struct Layout {
        int number;
        const char* text;
        Fields fields;
    };
    static constexpr Layout kLayouts[] = {
        {0, "%04d-%02d-%02d %02d:%02d:%02d", Fields::kDateTime},
        {6, "%04d-%02d-%02d %02d:%02d:%02d", Fields::kDateTime},
        {1, "%04d-%02d-%02d", Fields::kDate},
        {2, "%02d:%02d:%02d", Fields::kClock},
        {7, "%02d:%02d:%02d", Fields::kClock},
        {3, "%04d%02d%02d%02d%02d%02d", Fields::kDateTime},
        {8, "%04d%02d%02d%02d%02d%02d", Fields::kDateTime},
        {4, "%04d%02d%02d", Fields::kDate},
        {5, "%02d%02d%02d", Fields::kClock},
        {9, "%02d%02d%02d", Fields::kClock},
        {11, "%04d", Fields::kYear},
    };
    const Layout* layout = nullptr;
    for (const Layout& candidate : kLayouts) {
        if (candidate.number == format) layout = &candidate;
    }
    if (layout == nullptr) return {};
    const std::tm f = LocalFields(time);
    const int year = f.tm_year + 1900, month = f.tm_mon + 1;
    char buffer[64];
    switch (layout->fields) {
    case Fields::kDateTime:
        std::snprintf(buffer, sizeof buffer, layout->text, year, month, f.tm_mday, f.tm_hour, f.tm_min,
                      f.tm_sec);
        break;
    case Fields::kDate:
        std::snprintf(buffer, sizeof buffer, layout->text, year, month, f.tm_mday);
        break;
    case Fields::kClock:
        std::snprintf(buffer, sizeof buffer, layout->text, f.tm_hour, f.tm_min, f.tm_sec);
        break;
    case Fields::kYear:
        std::snprintf(buffer, sizeof buffer, layout->text, year);
        break;
    }
    return buffer;
}

std::string Fun_GetCurTimeString(int format) {
    return Fun_TimeToString(Fun_GetCurTime(), format);
}

std::int64_t Fun_GetCurTime() {
    return static_cast<std::int64_t>(platform::NowSeconds());
}

std::int64_t Fun_GetDayStart(std::int64_t time) {
    std::tm fields = LocalFields(time);
    // Every fill asks for its day, and mktime looks at the zone file each time: the last day
    // asked for on the thread is kept.
    thread_local int year = -1, yearDay = -1;
    thread_local std::int64_t start = 0;
    if (fields.tm_year == year && fields.tm_yday == yearDay) return start;
    year = fields.tm_year;
    yearDay = fields.tm_yday;
    fields.tm_hour = fields.tm_min = fields.tm_sec = 0;
    fields.tm_isdst = 0;
    start = static_cast<std::int64_t>(std::mktime(&fields));
    return start;
}

std::int64_t Fun_GetTodayStart() {
    return Fun_GetDayStart(Fun_GetCurTime());
}

int Fun_GetDaySeconds(std::int64_t time) {
    const std::tm f = LocalFields(time);
    return f.tm_hour * 3600 + f.tm_min * 60 + f.tm_sec;
}

std::string Fun_FormatDateWeekday(std::int64_t time) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "星期%d", LocalFields(time).tm_wday);
    return buffer;
}

std::string Fun_CompactDateToText(const std::string& date) {
    return Fun_FormatDateWeekday(Fun_ParseDateCompact(date));
}

std::string Fun_GetDatePart(const std::string& text) {
    return text.substr(0, 10);
}

std::string Fun_DateDashed(const std::string& date) {
    if (date.size() < 8) return date; // no fixed positions to read
    return date.substr(0, 4) + "-" + date.substr(4, 2) + "-" + date.substr(6, 2);
}

std::int64_t Fun_ParseTimeByKind(const std::string& text, int kind) {
    ParsedFields p;
    switch (kind) {
    case 0:
    case 6:
        if (text.size() != 19 || !HasAt(text, 4, '-') || !HasAt(text, 7, '-') || !HasAt(text, 10, ' ') ||
            !HasAt(text, 13, ':') || !HasAt(text, 16, ':'))
            return 0;
        ReadDate(text, 0, 5, 8, p);
        ReadClock(text, 11, 14, 17, p);
        break;
    case 1:
        if (text.size() != 10 || !HasAt(text, 4, '-') || !HasAt(text, 7, '-')) return 0;
        ReadDate(text, 0, 5, 8, p);
        break;
    case 2:
    case 7:
        if (text.size() != (kind == 2 ? 8u : 12u) || !HasAt(text, 2, ':') || !HasAt(text, 5, ':')) return 0;
        if (kind == 7 && !HasAt(text, 8, '.')) return 0;
        p.dateFromText = false;
        ReadClock(text, 0, 3, 6, p);
        break;
    case 3:
    case 8:
        if (text.size() != (kind == 3 ? 14u : 17u)) return 0;
        ReadDate(text, 0, 4, 6, p);
        ReadClock(text, 8, 10, 12, p);
        break;
    case 4:
        if (text.size() != 8) return 0;
        ReadDate(text, 0, 4, 6, p);
        break;
    case 5:
    case 9:
        if (text.size() != (kind == 5 ? 6u : 9u)) return 0;
        p.dateFromText = false;
        ReadClock(text, 0, 2, 4, p);
        break;
    case 10: {
        std::string compact;
        for (const char c : text) {
            if (c != ':' && c != ' ') compact += c;
        }
        return compact.size() == 14 ? Fun_ParseTimeByKind(compact, 3) : 0;
    }
    default:
        return 0;
    }
    // The millisecond fields of kinds 7, 8 and 9 are dropped: the result counts whole seconds.
    return ToTime(p);
}

std::int64_t Fun_ParseDateTimeFull(const std::string& text) {
    return Fun_ParseTimeByKind(text, 0);
}
std::int64_t Fun_ParseDateTimeDash(const std::string& text) {
    return Fun_ParseTimeByKind(text, 1);
}
std::int64_t Fun_ParseTimeColon(const std::string& text) {
    return Fun_ParseTimeByKind(text, 2);
}
std::int64_t Fun_ParseDateTimeCompact(const std::string& text) {
    return Fun_ParseTimeByKind(text, 3);
}
std::int64_t Fun_ParseDateCompact(const std::string& text) {
    return Fun_ParseTimeByKind(text, 4);
}
std::int64_t Fun_ParseDateTimeSpaced(const std::string& text) {
    return Fun_ParseTimeByKind(text, 10);
}
