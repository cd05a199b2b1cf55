#pragma once

// Which bar of a period a tick or bar time belongs to. A series lays out the bars of one
// trading day (`CodeTimeMap`) from the sessions of the trading-time rules and looks times up in
// it; the layout of a week, month, quarter or year asks the trading calendar for its first and
// last trading days.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "marketstore/trading_time_rules.h"

// One bar of the layout: its time and the interval [from, to) of times it accepts. An entry
// without an interval (from == to) stands for a day that has no sessions.
struct CodeTimeEntry {
    std::int64_t barTime = 0;
    std::int64_t from = 0;
    std::int64_t to = 0;
    bool HasInterval() const { return from != to; }
    bool operator==(const CodeTimeEntry&) const = default;
};

// The bars of one trading day in ascending bar time, one entry per bar time.
using CodeTimeMap = std::vector<CodeTimeEntry>;

// The layout kind and count of a period in seconds ("S" and the period under a day, "D", "W",
// "MN", "Q", "Y" with 1); false for a period of a day or more that has no kind.
bool Kline_PeriodKind(std::int32_t period, const char*& kind, std::int32_t& count);

// Lays out `map` for the trading day (YYYYMMDD) by kind ("S", "M", "H" with `count` seconds,
// minutes or hours; "D", "W", "MN", "Q", "Y"). An exchange text holding '_' counts from the
// part after its first '_'.
void Kline_BuildCodeTimes(const std::string& exchange, const std::string& code, const std::string& tradingDay,
                          std::string_view kind, CodeTimeMap& map, std::int32_t count);
// Cuts the sessions into bars [start, end] of `step` seconds (at most a day's worth).
std::vector<SessionInterval> Kline_SplitSessionsIntoBars(const std::vector<SessionInterval>& sessions,
                                                         std::int64_t step);
// Gives each bar the interval of times it accepts and puts it into `map`.
void Kline_StoreBarIntervals(const std::vector<SessionInterval>& sessions,
                             const std::vector<SessionInterval>& bars, CodeTimeMap& map);
// The entry of `map` whose interval holds `time`; false when none does.
bool Kline_FindCodeTime(const CodeTimeMap& map, std::int64_t time, std::int64_t& barTime, std::int64_t& from,
                        std::int64_t& to);

int Fun_DaysInMonth(int year, int month);
int Fun_DaysInYear(int year);

// The trading calendar the week, month, quarter and year layouts ask (contract code, local
// midnight); the reference data's by default. Empty restores it.
using TradeDayCheck = std::function<bool(const std::string& code, std::int64_t day)>;
void Kline_SetTradeDayCheckForTesting(TradeDayCheck check);
