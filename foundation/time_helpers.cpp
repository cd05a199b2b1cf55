/*
 * Turns seconds since 1970 into local calendar texts and parses such texts back. Formatting breaks
 * a time down through LocalFields, which remembers recent days per thread. Parsing checks the
 * length and separators of the requested kind, cuts out the numbers and has ToTime build the
 * seconds, from the date in the text or, for clock-only kinds, from today's. The kept days rely on
 * a time zone that stays unchanged: after a change, threads would go on using midnights of the old
 * zone.
 */
#include "foundation/time_helpers.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "platform/clock.h"

namespace {

// A local day kept on the thread: the order road formats and parses times of the same few days
// over and over, and each localtime_r or mktime looks at the zone. A day whose offset from UTC
// changes (a daylight-saving switch) is not kept. The zone is set once at start.
struct LocalDay {
    // Start and end both 0 make an empty range, so a slot not filled yet matches no time.
    std::int64_t start = 0;
    std::int64_t end = 0; // [start, end): the day's seconds
    // The broken-down midnight also supplies weekday, day of the year and offset for every other
    // second of the day.
    std::tm midnight{};
};

// The uncached way to the calendar fields. localtime_r fills the caller's structure, so threads do
// not share the static one of localtime.
std::tm ZoneFields(std::int64_t time) {
    const std::time_t t = static_cast<std::time_t>(time);
    std::tm fields{};
    localtime_r(&t, &fields);
    return fields;
}

// Both members are compared, since a zone can change its offset without changing the
// daylight-saving flag.
bool SameOffset(const std::tm& a, const std::tm& b) {
    return a.tm_gmtoff == b.tm_gmtoff && a.tm_isdst == b.tm_isdst;
}

// Looks for a kept day that contains the time and adds the clock to its midnight; on a miss it
// asks the zone and keeps the day if its offset is constant. At UTC+8 the time 100000 is 11:46:40,
// so the day starts at 100000 - 42400 = 57600, and a later call with 91800 needs only the division
// below.
std::tm LocalFields(std::int64_t time) {
    // A few days: the clock's today and the market's day of the quotes alternate.
    thread_local std::array<LocalDay, 4> days;
    thread_local std::size_t oldest = 0;
    for (const LocalDay& day : days) {
        if (time < day.start || time >= day.end) continue;
        std::tm fields = day.midnight;
        // Lies between 0 and 86399, so it fits an int. For 91800 - 57600 = 34200 the lines below
        // give 9 hours, 570 % 60 = 30 minutes and 0 seconds.
        const auto second = static_cast<int>(time - day.start);
        fields.tm_hour = second / 3600;
        fields.tm_min = second / 60 % 60;
        fields.tm_sec = second % 60;
        return fields;
    }
    const std::tm fields = ZoneFields(time);
    // Subtracting the clock reading finds midnight only if the offset did not change since then;
    // the test further down confirms that before the day is kept.
    const std::int64_t start = time - (fields.tm_hour * 3600 + fields.tm_min * 60 + fields.tm_sec);
    const std::tm midnight = ZoneFields(start);
    const std::tm next = ZoneFields(start + 86400);
    // The time, its midnight and the following midnight must share one offset, and both ends must
    // read 00:00:00. Otherwise the day does not have 86400 evenly counted seconds, and adding
    // seconds to midnight would give wrong clock times.
    if (SameOffset(fields, midnight) && SameOffset(midnight, next) && midnight.tm_hour == 0 &&
        midnight.tm_min == 0 && midnight.tm_sec == 0 && next.tm_hour == 0 && next.tm_min == 0 &&
        next.tm_sec == 0) {
        days[oldest] = {start, start + 86400, midnight};
        // Slots are filled in turn, so the fifth day replaces the first.
        oldest = (oldest + 1) % days.size();
    }
    return fields;
}

// mktime of a date read from a text (standard time, tm_isdst 0), the day's midnight kept per
// thread: within a day without an offset change the clock adds its seconds.
std::int64_t StandardTime(int year, int month, int mday, int hour, int minute, int second) {
    // mktime works in local time and carries values beyond their range into the next field: 30
    // February 2024 becomes 1 March 2024.
    const auto make = [&](int h, int m, int s) {
        std::tm fields{};
        fields.tm_year = year - 1900;
        fields.tm_mon = month - 1;
        fields.tm_mday = mday;
        fields.tm_isdst = 0;
        fields.tm_hour = h;
        fields.tm_min = m;
        fields.tm_sec = s;
        return static_cast<std::int64_t>(std::mktime(&fields));
    };
    const bool inDay = hour >= 0 && hour < 24 && minute >= 0 && minute < 60 && second >= 0 && second < 60;
    // A clock such as 25:00:00 is left to mktime, which carries it into the next day; the kept
    // midnight serves only times within the day.
    if (!inDay) return make(hour, minute, second);
    thread_local int keptYear = 0, keptMonth = 0, keptDay = 0;
    thread_local std::int64_t keptStart = 0;
    thread_local bool kept = false;
    if (!kept || year != keptYear || month != keptMonth || mday != keptDay) {
        const std::int64_t start = make(0, 0, 0);
        // -1 is how mktime reports failure. The day is kept only if its last second lies 86399
        // after its first, which shows that no offset change falls in between.
        kept = start != -1 && make(23, 59, 59) == start + 86399;
        // With `kept` false the next call computes everything anew, whatever date the other
        // variables still hold.
        if (!kept) return make(hour, minute, second);
        keptYear = year;
        keptMonth = month;
        keptDay = mday;
        keptStart = start;
    }
    // For 09:30:00 this adds 9 * 3600 + 30 * 60 = 34200 to the kept midnight.
    return keptStart + hour * 3600 + minute * 60 + second;
}

// The decimal number of the field text[pos, pos + length), as atoi reads it: leading white
// space, a sign, then digits up to the first other character.
int Field(const std::string& text, std::size_t pos, std::size_t length) {
    // Both bounds are clipped to the text, so a field behind its end is empty and reads as 0.
    const std::size_t end = std::min(text.size(), pos + length);
    std::size_t i = std::min(pos, end);
    while (i < end && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r')))
        ++i;
    bool negative = false;
    if (i < end && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    int value = 0;
    // Callers ask for at most four characters, so the value cannot overflow.
    for (; i < end && text[i] >= '0' && text[i] <= '9'; ++i)
        value = value * 10 + (text[i] - '0');
    return negative ? -value : value;
}

bool HasAt(const std::string& text, std::size_t pos, char c) {
    return pos < text.size() && text[pos] == c;
}

// The defaults fill what a kind does not carry: a text with only a date means 00:00:00 of that
// day.
struct ParsedFields {
    bool dateFromText = true;
    int year = 1970, month = 1, day = 1;
    int hour = 0, minute = 0, second = 0;
};

std::int64_t ToTime(const ParsedFields& p) {
    // Dates from a text are taken as standard time, while a bare clock time belongs to today and
    // so depends on when it is parsed.
    if (p.dateFromText) return StandardTime(p.year, p.month, p.day, p.hour, p.minute, p.second);
    // Today's local date with its own daylight-saving state.
    std::tm fields = LocalFields(Fun_GetCurTime());
    fields.tm_hour = p.hour;
    fields.tm_min = p.minute;
    fields.tm_sec = p.second;
    return static_cast<std::int64_t>(std::mktime(&fields));
}

// The arguments are the positions of the first digits, which lets the same reader serve dashed (0,
// 5, 8) and compact (0, 4, 6) dates. Nothing is range-checked here.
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
    // Which fields each format number prints and whether with separators.
    enum class Fields { kDateTime, kDate, kClock, kYear };
    struct Layout {
        int number;
        Fields fields;
        bool separated;
    };
    // Several numbers share a layout, for example 0 and 6. Number 10 is absent because it exists
    // for parsing only, so printing it gives an empty text.
    static constexpr Layout kLayouts[] = {
        {0, Fields::kDateTime, true},  {6, Fields::kDateTime, true}, {1, Fields::kDate, true},
        {2, Fields::kClock, true},     {7, Fields::kClock, true},    {3, Fields::kDateTime, false},
        {8, Fields::kDateTime, false}, {4, Fields::kDate, false},    {5, Fields::kClock, false},
        {9, Fields::kClock, false},    {11, Fields::kYear, false},
    };
    const Layout* layout = nullptr;
    for (const Layout& candidate : kLayouts) {
        if (candidate.number == format) layout = &candidate;
    }
    if (layout == nullptr) return {};
    const std::tm f = LocalFields(time);
    const int year = f.tm_year + 1900, month = f.tm_mon + 1;
    // Every order and fill formats times: digits are written without printf.
    char buffer[64];
    char* out = buffer;
    // Needs a value from 0 to 99: 7 is written as "07". The lambdas share `out`, so the order of
    // the calls is the order of the text.
    const auto two = [&out](int v) {
        *out++ = static_cast<char>('0' + v / 10);
        *out++ = static_cast<char>('0' + v % 10);
    };
    const auto date = [&] {
        // 2024 is written as 20 and 24. A year outside four digits would break the two-digit
        // writer and goes through snprintf, whose count moves `out` past it.
        if (year >= 0 && year <= 9999) {
            two(year / 100);
            two(year % 100);
        } else {
            out += std::snprintf(out, 16, "%04d", year);
        }
        // The year layout shares this lambda and stops before month and day.
        if (layout->fields == Fields::kYear) return;
        if (layout->separated) *out++ = '-';
        two(month);
        if (layout->separated) *out++ = '-';
        two(f.tm_mday);
    };
    const auto clock = [&] {
        two(f.tm_hour);
        if (layout->separated) *out++ = ':';
        two(f.tm_min);
        if (layout->separated) *out++ = ':';
        two(f.tm_sec);
    };
    switch (layout->fields) {
    case Fields::kDateTime:
        date();
        if (layout->separated) *out++ = ' ';
        clock();
        break;
    case Fields::kDate:
    case Fields::kYear:
        date();
        break;
    case Fields::kClock:
        clock();
        break;
    }
    return std::string(buffer, out);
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
    // The key is stored before mktime runs, because mktime rewrites the structure it is given.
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

// Read from the local clock fields, without needing the day's start: 09:30:00 gives 34200.
int Fun_GetDaySeconds(std::int64_t time) {
    const std::tm f = LocalFields(time);
    return f.tm_hour * 3600 + f.tm_min * 60 + f.tm_sec;
}

std::string Fun_FormatDateWeekday(std::int64_t time) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "星期%d", LocalFields(time).tm_wday);
    return buffer;
}

// Parses the date and breaks the result down again, so "20240105", a Friday, gives 星期5.
std::string Fun_CompactDateToText(const std::string& date) {
    return Fun_FormatDateWeekday(Fun_ParseDateCompact(date));
}

std::string Fun_GetDatePart(const std::string& text) {
    // A shorter text is returned whole, since substr stops at the end and position 0 is valid even
    // for an empty text.
    return text.substr(0, 10);
}

std::string Fun_DateDashed(const std::string& date) {
    if (date.size() < 8) return date; // no fixed positions to read
    // Reads fixed positions without checking for digits; characters behind the eighth are dropped.
    return date.substr(0, 4) + "-" + date.substr(4, 2) + "-" + date.substr(6, 2);
}

// Each kind checks the length first, then its separators, and only then reads fields at fixed
// positions. The digits themselves are not checked. Since 0 reports a rejected text, it cannot be
// told apart from the first second of 1970.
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
        // The text holds no date, so ToTime takes today's.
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
        // Colons and blanks are dropped wherever they stand, and only the remaining length counts:
        // "20240105 09:30:00" becomes "20240105093000" and is read once more as kind 3.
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
