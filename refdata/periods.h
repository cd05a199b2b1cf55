#pragma once

#include <cstdint>
#include <string>

// Period arithmetic: a count with a unit letter ("t" ticks, "s" seconds, "f" minutes, "h" hours,
// "d" days, "w" week, "m" month, "q" quarter, "y" year) or a length in seconds. A week counts five
// days, a month 30, a quarter 90 and a year 300.

// Seconds of a period; -1 for a seconds count that is not a multiple of 5. Day periods longer
// than three days count as three; w, m, q and y ignore the count.
std::int32_t Data_GetPeriodSeconds(std::int32_t count, char letter);
// Count and letter of a length; both untouched for a length without a form.
void Data_GetPeriodUnit(std::int32_t seconds, std::int32_t& count, char& letter);
// The count followed by the unit word ("5分钟", "1T").
std::string Data_GetPeriodText(std::int32_t seconds);
