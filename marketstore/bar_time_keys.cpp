/*
 * Turns a contract's trading day into a sorted table of bars and finds the bar that accepts a
 * given time. Kline_BuildCodeTimes picks the route by kind: short periods have the day's sessions
 * cut into bars, then widened into accepting intervals, a day takes its sessions whole, and longer
 * periods work out a calendar span and shrink it to its trading days. These routes end in
 * CodeTimeMap::Set, and lookups go through CodeTimeMap::Find. Days and times are in seconds. The
 * replaceable trade-day check is the one piece of global state here, guarded by a mutex.
 */
#include "marketstore/bar_time_keys.h"

#include <algorithm>
#include <cstdint>
#include <mutex>
#include <utility>

#include "foundation/time_helpers.h"
#include "refdata/instrument_info.h"

namespace {

std::mutex g_checkMutex;
TradeDayCheck g_tradeDayCheck;

bool IsTradeDay(const std::string& code, std::int64_t day) {
    // The check is copied under the lock and called after it is released, so a slow check blocks
    // nobody and one that calls the setter can't deadlock.
    TradeDayCheck check;
    {
        std::lock_guard guard(g_checkMutex);
        check = g_tradeDayCheck;
    }
    return check ? check(code, day) : CFuturesInstrumentInfo::IsValidTradeDay(code, day);
}

std::int64_t DayFromText(const std::string& tradingDay) {
    return Fun_ParseDateToMs(tradingDay) / 1000;
}

std::vector<marketstore::SessionInterval> SessionsOf(const std::string& exchange, const std::string& code,
                                                     std::int64_t day) {
    std::vector<marketstore::SessionInterval> sessions;
    Kline_GetDaySessions(sessions, exchange, code, Fun_TimeToString(day, kTimeCompactDate));
    return sessions;
}

// The first and last trading days of [first, last] by the calendar. The forward search stops at
// the span's last day and the backward one at the first trading day found, so both end.
bool TradingSpan(const std::string& code, std::int64_t& first, std::int64_t& last) {
    // Both ends are moved in place. On failure `first` has walked up to `last`, so for a week
    // without trading days the caller's empty entry lands on Friday, not Monday.
    while (!IsTradeDay(code, first)) {
        if (first >= last) return false;
        first += 86400;
    }
    while (last > first && !IsTradeDay(code, last))
        last -= 86400;
    return true;
}

void BuildLongPeriod(const std::string& exchange, const std::string& code, std::int64_t first,
                     std::int64_t last, marketstore::CodeTimeMap& map) {
    if (!TradingSpan(code, first, last)) {
        map.Set(first, 0, 0);
        return;
    }
    const auto firstSessions = SessionsOf(exchange, code, first);
    const auto lastSessions = SessionsOf(exchange, code, last);
    if (firstSessions.empty() || lastSessions.empty()) {
        map.Set(first, 0, 0);
        return;
    }
    // The bar time is the first trading day's midnight, while the interval runs from a minute
    // before that day's first session to a minute past the last day's final one. With sessions
    // from 09:00 to 15:00 that is 08:59 up to, but not including, 15:01.
    map.Set(first, firstSessions.front().start - 60, lastSessions.back().end + 60);
}

} // namespace

void Kline_SetTradeDayCheckForTesting(TradeDayCheck check) {
    std::lock_guard guard(g_checkMutex);
    g_tradeDayCheck = std::move(check);
}

int Fun_DaysInYear(int year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0 ? 366 : 365;
}

int Fun_DaysInMonth(int year, int month) {
    static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // A month outside 1 to 12 gives 30, which also keeps the table index in range.
    if (month < 1 || month > 12) return 30;
    return month == 2 && Fun_DaysInYear(year) == 366 ? 29 : kDays[month - 1];
}

bool Kline_PeriodKind(std::int32_t period, const char*& kind, std::int32_t& count) {
    // The count is 1 even when the result is false, whereas `kind` is then left untouched. Zero
    // and negative periods count as "S"; Kline_SplitSessionsIntoBars yields no bars for such a
    // step.
    count = 1;
    if (period < 86400) {
        kind = "S";
        count = period;
    } else if (period == 86400) {
        kind = "D";
    } else if (period == 604800) {
        kind = "W";
    } else if (period == 2592000) {
        kind = "MN";
    } else if (period == 7776000) {
        kind = "Q";
    } else if (period == 31536000) {
        kind = "Y";
    } else {
        return false;
    }
    return true;
}

std::vector<marketstore::SessionInterval>
Kline_SplitSessionsIntoBars(const std::vector<marketstore::SessionInterval>& sessions, std::int64_t step) {
    std::vector<marketstore::SessionInterval> bars;
    if (sessions.empty() || step <= 0) return bars;
    // `t` is the start of the bar being built and `end` the end of the session it has reached.
    // Take sessions 09:00-10:15 and 10:30-11:30. Half-hour steps cut the third bar to 10:00-10:15,
    // as its full end, 10:30, does not pass the next start. Hour steps give 09:00-10:00, then
    // 10:00-11:00 across the break, then 11:00-11:30 cut at the day's end.
    std::size_t i = 0;
    std::int64_t t = sessions[0].start;
    std::int64_t end = sessions[0].end;
    const std::int64_t lastEnd = sessions.back().end;
    // Counts nominal seconds, a full step even for a cut bar, and bounds the layout to a day's
    // worth.
    std::int64_t emitted = 0;
    while (t < lastEnd && emitted < 86400) {
        const std::int64_t u = t + step;
        if (u <= end) {
            bars.push_back({t, u});
            t = u;
            emitted += step;
            if (u == end) {
                if (++i >= sessions.size()) break;
                t = sessions[i].start;
                end = sessions[i].end;
            }
        } else if (end == lastEnd) {
            bars.push_back({t, lastEnd}); // the day's last bar is cut at the day's end
            break;
        } else {
            if (++i >= sessions.size()) break;
            if (u <= sessions[i].start) {
                bars.push_back({t, end}); // cut at the session's end
                t = sessions[i].start;
                end = sessions[i].end;
                emitted += step;
            } else {
                // `t` stays put, so the next turn tests the same bar against the later session end
                // and may cross further breaks.
                end = sessions[i].end; // the bar runs over the break into the next session
            }
        }
    }
    return bars;
}

void Kline_StoreBarIntervals(const std::vector<marketstore::SessionInterval>& sessions,
                             const std::vector<marketstore::SessionInterval>& bars,
                             marketstore::CodeTimeMap& map) {
    map.reserve(map.size() + bars.size());
    for (const marketstore::SessionInterval& bar : bars) {
        const std::int64_t bs = bar.start;
        const std::int64_t be = bar.end;
        // Start of the latest session the bar has run out of, 0 while there is none. A 10:00-11:00
        // bar over sessions 09:00-10:15 and 10:30-11:30 sets it to 09:00 in the first and is
        // stored in the second as [10:00, 11:00).
        std::int64_t carry = 0;
        for (const marketstore::SessionInterval& s : sessions) {
            if (be <= s.start || bs >= s.end) continue;
            // With one-minute bars from 09:00 to 15:00, the 09:00 bar accepts [08:59:00, 09:01:00)
            // and the 14:59 bar [14:59:00, 15:00:01), so a tick stamped exactly 15:00:00 still has
            // a bar.
            if (bs >= s.start && be <= s.end) {
                // The day's first bar takes the minute before the session, a session's last bar
                // its closing second.
                map.Set(bs, bs == s.start ? bs - 60 : bs, be == s.end ? be + 1 : be);
                break;
            }
            if (bs >= s.start) {
                carry = s.start; // runs past this session's end
            } else if (carry > 0 && bs >= carry && be <= s.end) {
                map.Set(bs, bs == carry ? bs - 60 : bs, be == s.end ? be + 1 : be);
                break;
            } else if (carry > 0 && bs >= carry) {
                // still running past this session too
            } else if (be > s.end) {
                carry = s.start;
            }
        }
    }
}

// Entries are added to what `map` already holds, replacing those with the same bar time; clearing
// is up to the caller. An unusable date, an unknown kind or a short period without sessions adds
// nothing, while a day or longer period without sessions gets an entry with no interval.
void Kline_BuildCodeTimes(const std::string& exchange, const std::string& code, const std::string& tradingDay,
                          std::string_view kind, marketstore::CodeTimeMap& map, std::int32_t count) {
    const auto underscore = exchange.find('_');
    const std::string market = underscore == std::string::npos ? exchange : exchange.substr(underscore + 1);
    const std::int64_t day = DayFromText(tradingDay);
    if (day <= 0) return;
    if (kind == "S" || kind == "M" || kind == "H") {
        const std::int64_t step = kind == "S"   ? count
                                  : kind == "M" ? std::int64_t{count} * 60
                                                : std::int64_t{count} * 3600;
        const auto sessions = SessionsOf(market, code, day);
        if (sessions.empty()) return;
        Kline_StoreBarIntervals(sessions, Kline_SplitSessionsIntoBars(sessions, step), map);
        return;
    }
    if (kind == "D") {
        const auto sessions = SessionsOf(market, code, day);
        if (sessions.empty())
            map.Set(day, 0, 0);
        else
            map.Set(day, sessions.front().start - 60, sessions.back().end + 1);
        return;
    }
    const std::tm fields = Kline_LocalTime(day);
    const int year = fields.tm_year + 1900;
    const int month = fields.tm_mon + 1;
    std::int64_t first = 0;
    std::int64_t last = 0;
    if (kind == "W") {
        // Monday to Friday: on a Wednesday (tm_wday 3) this goes back two days and forward two.
        // Sunday is 0, so it belongs to the week that follows it.
        first = day - std::int64_t{fields.tm_wday} * 86400 + 86400;
        last = day + std::int64_t{5 - fields.tm_wday} * 86400;
    } else if (kind == "MN") {
        first = day - std::int64_t{fields.tm_mday} * 86400 + 86400;
        last = day + std::int64_t{Fun_DaysInMonth(year, month) - fields.tm_mday} * 86400;
    } else if (kind == "Q") {
        // August gives 3 * (7 / 3) + 1 = 7, so the quarter starts in July; its 92 days put `last`
        // 91 days after `first`.
        const int firstMonth = 3 * ((month - 1) / 3) + 1;
        first = Fun_ParseDateToMs(std::to_string(year * 10000 + firstMonth * 100 + 1)) / 1000;
        int days = 0;
        for (int m = firstMonth; m < firstMonth + 3; ++m)
            days += Fun_DaysInMonth(year, m);
        last = first + std::int64_t{days} * 86400 - 86400;
    } else if (kind == "Y") {
        first = Fun_ParseDateToMs(std::to_string(year * 10000 + 101)) / 1000;
        last = first + std::int64_t{Fun_DaysInYear(year) - 1} * 86400;
    } else {
        return;
    }
    BuildLongPeriod(market, code, first, last, map);
}

bool Kline_FindCodeTime(const marketstore::CodeTimeMap& map, std::int64_t time, std::int64_t& barTime,
                        std::int64_t& from, std::int64_t& to) {
    marketstore::CodeTimeEntry entry;
    if (!map.Find(time, entry)) return false;
    barTime = entry.barTime;
    from = entry.from;
    to = entry.to;
    return true;
}

marketstore::CodeTimeEntry marketstore::CodeTimeMap::operator[](std::size_t i) const {
    const Slot& slot = slots_[i];
    return {base_ + slot.barTime, base_ + slot.from, base_ + slot.to};
}

bool marketstore::CodeTimeMap::Set(std::int64_t barTime, std::int64_t from, std::int64_t to) {
    // The base changes only while the map is empty, because every stored offset is relative to it.
    if (slots_.empty()) base_ = barTime;
    const bool noInterval = from == to;
    auto offset = [this](std::int64_t t, std::int32_t& out) {
        const std::int64_t d = t - base_;
        if (d < INT32_MIN || d > INT32_MAX) return false;
        out = static_cast<std::int32_t>(d);
        return true;
    };
    Slot slot{};
    if (!offset(barTime, slot.barTime)) return false;
    if (noInterval) {
        // An entry set with 0, 0 therefore reads back with both ends equal to its bar time, not 0;
        // test it with HasInterval.
        slot.from = slot.to = slot.barTime; // no interval, whatever the base
    } else if (!offset(from, slot.from) || !offset(to, slot.to)) {
        return false;
    }
    // Find's binary search relies on this order and on bar times being unique.
    const auto at = std::lower_bound(slots_.begin(), slots_.end(), slot.barTime,
                                     [](const Slot& s, std::int32_t t) { return s.barTime < t; });
    if (at != slots_.end() && at->barTime == slot.barTime)
        *at = slot;
    else
        slots_.insert(at, slot);
    return true;
}

bool marketstore::CodeTimeMap::Find(std::int64_t time, marketstore::CodeTimeEntry& out) const {
    if (slots_.empty()) return false;
    const std::int64_t d = time - base_;
    if (d < INT32_MIN || d > INT32_MAX) return false; // no interval reaches that far
    const auto t = static_cast<std::int32_t>(d);
    auto at = std::upper_bound(slots_.begin(), slots_.end(), t,
                               [](std::int32_t v, const Slot& s) { return v < s.barTime; });
    // A time before the first bar is tried against the first entry, which is how 08:59:30 finds
    // the 09:00 bar. Later entries are reached only from their own bar time on, so an earlier
    // `from` matters just for the first.
    const Slot& slot = at == slots_.begin() ? *at : *(at - 1);
    if (slot.from == slot.to || t < slot.from || t >= slot.to) return false;
    out = {base_ + slot.barTime, base_ + slot.from, base_ + slot.to};
    return true;
}
