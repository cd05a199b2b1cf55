/*
 * Works out which days a code traded, from its main-contract history and the shared holiday set.
 * CalValidateTradeDayFromDay cuts the history to a range and lists the days that are not holidays;
 * GetLastTradeDays calls it with a widening range until it has enough days, then stores the answer
 * in the shared calendar tables. One mutex guards those tables and is held just for a lookup or a
 * store, not across calls that take it again.
 */
#include <cstdio>

#include "foundation/log_writer.h"
#include "foundation/time_helpers.h"
#include "refdata/instrument_info.h"
#include "refdata/refdata_tables.h"

namespace {

constexpr std::int64_t kDay = 86400;
// Stops the doubling in GetLastTradeDays; it is compared before a doubling, so the last window may
// be up to about twice this long.
constexpr std::int64_t kLongestLookBack = 20 * 366 * kDay;

// The set is searched for the exact number, so a time within a holiday is not found unless it
// equals the stored value. Weekdays are not tested here.
bool IsHoliday(std::int64_t day) {
    refdata::Calendar& k = refdata::CalendarTables();
    std::shared_lock lock(k.mutex);
    return k.holidays.count(day) != 0;
}

// Index of the first span holding `t`, or -1.
int SpanHolding(const std::vector<MainContractSpan>& spans, std::int64_t t) {
    for (std::size_t i = 0; i < spans.size(); ++i)
        if (spans[i].startTime <= t && t <= spans[i].endTime) return static_cast<int>(i);
    return -1;
}

// The trading days from `endDay` back over `window` seconds, oldest first.
std::vector<std::string> DaysBefore(const std::string& code, const std::string& endDay, std::int64_t window) {
    // A failed search gives an empty list. With endDay 20240410 and a window of 30 days the range
    // starts at 20240311.
    std::vector<std::string> days;
    std::map<std::string, std::vector<std::string>> contracts;
    const std::string startDay = Fun_TimeToString(Fun_ParseDateCompact(endDay) - window, kTimeCompactDate);
    CFuturesInstrumentInfo::CalValidateTradeDayFromDay(code, startDay, endDay, days, contracts);
    return days;
}

} // namespace

bool CFuturesInstrumentInfo::IsValidTradeDay(const std::string& code, std::int64_t day) {
    if (IsHoliday(day)) return false;
    if (day > Fun_GetCurTime()) return true;
    std::vector<MainContractSpan> spans;
    LoadMainContractHistory(code, spans);
    // The first day of the history counts: a span starts at the midnight of its first day.
    return !spans.empty() && spans.front().startTime <= day && day <= spans.back().endTime;
}

// Adds to days and contracts without clearing them, and its result looks at their whole content,
// so they must be passed in empty.
bool CFuturesInstrumentInfo::CalValidateTradeDayFromDay(
    const std::string& code, const std::string& startDay, const std::string& endDay,
    std::vector<std::string>& days, std::map<std::string, std::vector<std::string>>& contracts) {
    constexpr const char* kTag = "CFuturesInstrumentInfo::CalValidateTradeDayFromDay";
    const std::string startText = refdata::CompactDay(kTag, startDay);
    const std::string endText = refdata::CompactDay(kTag, endDay);
    if (startText.empty() || endText.empty()) return false;
    const std::int64_t s = Fun_ParseDateCompact(startText);
    const std::int64_t e = Fun_ParseDateCompact(endText);
    if (s > e) return false;
    std::vector<MainContractSpan> spans;
    LoadMainContractHistory(code, spans);
    if (spans.empty()) return false;
    // The first start and the last end stand for the whole history, which needs the spans in time
    // order.
    const std::int64_t h0 = spans.front().startTime;
    const std::int64_t h1 = spans.back().endTime;
    const int last = static_cast<int>(spans.size()) - 1;
    int first = -1, final = -1;
    // Both ends lie within the history: the spans holding s and e are cut to them. With spans 1-10
    // and 11-20, s=5 and e=13 leave 5-10 and 11-13. Only this local copy changes.
    if (h0 <= s && e <= h1) {
        for (int i = 0; i <= last; ++i) {
            if (first < 0 && spans[i].startTime <= s && s <= spans[i].endTime) {
                first = i;
                spans[i].startTime = s;
            }
            if (final < 0 && spans[i].startTime <= e && e <= spans[i].endTime) {
                final = i;
                spans[i].endTime = e;
                if (first < 0) first = i;
            }
        }
    } else if (e == h0) {
        first = final = 0;
    } else if (s == h1) {
        first = final = last;
    } else if (s < h0 && e > h1) {
        first = 0;
        final = last;
    } else if (s < h0 && h0 < e && e <= h1) {
        first = 0;
        final = SpanHolding(spans, e);
        if (final >= 0) spans[final].endTime = e;
    } else if (h0 <= s && s < h1 && e > h1) {
        first = SpanHolding(spans, s);
        if (first >= 0) spans[first].startTime = s;
        final = last;
    }
    if (first < 0 || final < 0) {
        // A single-day query that meets no span fails quietly; a longer range is logged.
        if (startDay != endDay) {
            char message[512];
            std::snprintf(message, sizeof(message),
                          "错误:strCode=%s,  strStartDay=%s, strEndData=%s这个合约没有有效的周期值",
                          code.c_str(), startDay.c_str(), endDay.c_str());
            File_Log("CFuturesInstrumentInfo::CalValidateTradeDayFromDay", "%s\r\n", message);
        }
        return false;
    }
    for (int i = first; i <= final; ++i) {
        const MainContractSpan& span = spans[i];
        std::string contract = span.hy;
        LetterCodeToDateCode(contract);
        // Both end days count: from midnight of the 1st to any time on the 3rd, the division gives
        // 2 and the total is 3.
        const std::int64_t count = (span.endTime - span.startTime) / kDay + 1;
        for (std::int64_t n = 0; n < count; ++n) {
            const std::int64_t t = span.startTime + n * kDay;
            if (IsHoliday(t)) continue;
            const std::string day = Fun_TimeToString(t, kTimeCompactDate);
            contracts[contract].push_back(day);
            days.push_back(day);
        }
    }
    return !days.empty() || !contracts.empty();
}

bool CFuturesInstrumentInfo::HasValidTradeDays(const std::string& code, const std::string& startDay,
                                               const std::string& endDay) {
    std::vector<std::string> days;
    std::map<std::string, std::vector<std::string>> contracts;
    return CalValidateTradeDayFromDay(code, startDay, endDay, days, contracts);
}

std::string CFuturesInstrumentInfo::MakeTradeDayKey(const std::string& code, const std::string& endDay,
                                                    std::int32_t n) {
    return code + "_" + endDay + "_" + std::to_string(n);
}

void CFuturesInstrumentInfo::GetLastTradeDays(const std::string& code, const std::string& endDay,
                                              std::int32_t n, std::vector<std::string>& out) {
    out.clear();
    const std::string key = MakeTradeDayKey(code, endDay, n);
    refdata::Calendar& k = refdata::CalendarTables();
    {
        // The lock ends with this block: DaysBefore takes it again through IsHoliday, and the
        // unique lock below could not be had while this thread still held it shared.
        std::shared_lock lock(k.mutex);
        const auto it = k.tradeDays.find(key);
        if (it != k.tradeDays.end()) {
            out = it->second;
            return;
        }
    }
    // Calendar days hold fewer trading days than their number: widen the window until n days
    // are found or it reaches back before the code's history.
    std::vector<MainContractSpan> spans;
    LoadMainContractHistory(code, spans);
    const std::int64_t end = Fun_ParseDateCompact(endDay);
    // At least 30 days: n=12 starts with 30, then 60, 120 and so on; n=40 starts with 40.
    std::int64_t window = n >= 30 ? n * kDay : 30 * kDay;
    std::vector<std::string> days = DaysBefore(code, endDay, window);
    while (static_cast<std::int32_t>(days.size()) < n && !spans.empty() &&
           end - window > spans.front().startTime && window < kLongestLookBack) {
        window *= 2;
        days = DaysBefore(code, endDay, window);
    }
    auto it = days.rbegin();
    // The list runs oldest first, so it is read from the back; compact dates compare as text in
    // date order, and those after endDay are passed over.
    while (it != days.rend() && *it > endDay)
        ++it;
    for (; it != days.rend() && static_cast<std::int32_t>(out.size()) < n; ++it)
        out.push_back(*it);
    std::unique_lock lock(k.mutex);
    // Threads that missed the same key each compute it, and the last one's list stays. Lists
    // shorter than n are stored too.
    k.tradeDays[key] = out;
}
