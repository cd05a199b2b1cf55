/*
 * Converts between a count with a unit letter and a length in seconds, and turns a length into
 * display text. Data_GetPeriodText takes its count and letter from Data_GetPeriodUnit, so both
 * split a length alike. The round trip is not exact, because remainders are dropped and large
 * units come back with a count of 1.
 */
#include "refdata/periods.h"

#include <algorithm>

namespace {

constexpr std::int32_t kMinute = 60;
constexpr std::int32_t kHour = 3600;
constexpr std::int32_t kDay = 86400;
constexpr std::int32_t kWeek = 432000;
constexpr std::int32_t kMonth = 2592000;
constexpr std::int32_t kQuarter = 7776000;
constexpr std::int32_t kYear = 25920000;

} // namespace

std::int32_t Data_GetPeriodSeconds(std::int32_t count, char letter) {
    switch (letter) {
    case 'd':
        return std::min(count, 3) * kDay;
    case 'f':
        return count * kMinute;
    case 'h':
        return count * kHour;
    case 's':
        return count % 5 == 0 ? count : -1;
    case 'w':
        return kWeek;
    case 'm':
        return kMonth;
    case 'q':
        return kQuarter;
    case 'y':
        return kYear;
    default:
        // Ticks land here too: 't' gives 0, which Data_GetPeriodUnit reads back as 1 't'.
        return 0;
    }
}

// The week test must precede the day range, which also contains 432000; five days therefore read
// back as 1 'w', not 5 'd'.
void Data_GetPeriodUnit(std::int32_t seconds, std::int32_t& count, char& letter) {
    auto set = [&](std::int32_t c, char l) { count = c, letter = l; };
    if (seconds >= 5 && seconds < kMinute)
        set(seconds, 's');
    else if (seconds >= kMinute && seconds < kHour)
        set(seconds / kMinute, 'f');
    else if (seconds >= kHour && seconds < kDay) {
        // 7200 gives 2 'h', while 5400 is no whole number of hours and gives 90 'f'.
        if (seconds % kHour == 0)
            set(seconds / kHour, 'h');
        else
            set(seconds / kMinute, 'f');
    } else if (seconds == kWeek)
        set(1, 'w');
    else if (seconds >= kDay && seconds < kMonth)
        set(seconds / kDay, 'd');
    else if (seconds == 0)
        set(1, 't');
    else if (seconds == kMonth)
        set(1, 'm');
    else if (seconds == kQuarter)
        set(1, 'q');
    else if (seconds >= kYear)
        set(1, 'y');
}

std::string Data_GetPeriodText(std::int32_t seconds) {
    // Stays 0 for a length without a form: 3 seconds yields the text "0".
    std::int32_t count = 0;
    char letter = 0;
    Data_GetPeriodUnit(seconds, count, letter);
    const char* word = "";
    switch (letter) {
    case 'd':
        word = "天";
        break;
    case 'f':
        word = "分钟";
        break;
    case 'h':
        word = "小时";
        break;
    case 'm':
        word = "月";
        break;
    case 's':
        word = "秒";
        break;
    case 't':
        word = "T";
        break;
    case 'w':
        word = "周";
        break;
    default:
        break;
    }
    return std::to_string(count) + word;
}
