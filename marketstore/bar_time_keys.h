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

namespace marketstore {

// One bar of the layout: its time and the interval [from, to) of times it accepts. An entry
// without an interval (from == to) stands for a day that has no sessions.
struct CodeTimeEntry {
    std::int64_t barTime = 0;
    std::int64_t from = 0;
    std::int64_t to = 0;
    bool HasInterval() const { return from != to; }
    bool operator==(const CodeTimeEntry&) const = default;
};

// The bars of one trading day in ascending bar time, one entry per bar time. Every live series
// keeps one, so an entry is held as three 32-bit offsets from the first bar time set (a layout
// spans at most a year).
class CodeTimeMap {
public:
    bool empty() const { return slots_.empty(); }
    std::size_t size() const { return slots_.size(); }
    std::size_t capacity() const { return slots_.capacity(); }
    void reserve(std::size_t n) { slots_.reserve(n); }
    void clear() { slots_.clear(); }
    CodeTimeEntry operator[](std::size_t i) const;
    CodeTimeEntry front() const { return (*this)[0]; }
    CodeTimeEntry back() const { return (*this)[slots_.size() - 1]; }
    // Sets the entry of `barTime`, keeping the order; false when it lies too far from the others.
    bool Set(std::int64_t barTime, std::int64_t from, std::int64_t to);
    // The entry whose interval holds `time`: the first entry when the time is not after its bar
    // time, else the last entry not after it.
    bool Find(std::int64_t time, CodeTimeEntry& out) const;

private:
    struct Slot {
        std::int32_t barTime;
        std::int32_t from;
        std::int32_t to;
    };
    std::int64_t base_ = 0;
    std::vector<Slot> slots_;
};

} // namespace marketstore

// The layout kind and count of a period in seconds ("S" and the period under a day, "D", "W",
// "MN", "Q", "Y" with 1); false for a period of a day or more that has no kind.
bool Kline_PeriodKind(std::int32_t period, const char*& kind, std::int32_t& count);

// Lays out `map` for the trading day (YYYYMMDD) by kind ("S", "M", "H" with `count` seconds,
// minutes or hours; "D", "W", "MN", "Q", "Y"). An exchange text holding '_' counts from the
// part after its first '_'.
void Kline_BuildCodeTimes(const std::string& exchange, const std::string& code, const std::string& tradingDay,
                          std::string_view kind, marketstore::CodeTimeMap& map, std::int32_t count);
// Cuts the sessions into bars [start, end] of `step` seconds (at most a day's worth).
std::vector<marketstore::SessionInterval>
Kline_SplitSessionsIntoBars(const std::vector<marketstore::SessionInterval>& sessions, std::int64_t step);
// Gives each bar the interval of times it accepts and puts it into `map`.
void Kline_StoreBarIntervals(const std::vector<marketstore::SessionInterval>& sessions,
                             const std::vector<marketstore::SessionInterval>& bars,
                             marketstore::CodeTimeMap& map);
// The entry of `map` whose interval holds `time`; false when none does.
bool Kline_FindCodeTime(const marketstore::CodeTimeMap& map, std::int64_t time, std::int64_t& barTime,
                        std::int64_t& from, std::int64_t& to);

int Fun_DaysInMonth(int year, int month);
int Fun_DaysInYear(int year);

// The trading calendar the week, month, quarter and year layouts ask (contract code, local
// midnight); the reference data's by default. Empty restores it.
using TradeDayCheck = std::function<bool(const std::string& code, std::int64_t day)>;
void Kline_SetTradeDayCheckForTesting(TradeDayCheck check);
