/*
 * Turns the session ranges in a code's remarks into answers about trading time. IsInTradeTime
 * compares a clock time with the ranges without looking at the day; CalValidateTradeDayTimeZone
 * lays them over the recent trading days and the next one to get spans of absolute time. With more
 * than two ranges, the first is taken as a night session that belongs to the following trading
 * day, which decides what is left out at both ends of the window.
 */
#include <map>

#include "foundation/log_writer.h"
#include "foundation/text_helpers.h"
#include "foundation/time_helpers.h"
#include "refdata/instrument_info.h"

namespace {

constexpr std::int64_t kDay = 86400;
// A day without its next trading day within this many days has a broken calendar.
constexpr int kLongestGap = 400;

struct SessionRange {
    std::string from;
    std::string to;
};

// The session ranges of the code's remarks; a range without "-" is left out.
std::vector<SessionRange> SessionRanges(const std::string& code, std::size_t& count) {
    InstrumentRecord record;
    CFuturesInstrumentInfo::GetInstrumentInfo(code, record);
    std::vector<SessionRange> ranges;
    count = 0;
    if (record.sessionRemarks.empty()) return ranges;
    std::vector<std::string> pieces;
    Fun_SplitString(record.sessionRemarks, "|", pieces);
    count = pieces.size();
    for (const std::string& piece : pieces) {
        std::vector<std::string> ends;
        Fun_SplitString(piece, "-", ends);
        // A piece without both ends still takes its place as an empty range, because the test for
        // the night session goes by position.
        ranges.push_back(ends.size() >= 2 ? SessionRange{ends[0], ends[1]} : SessionRange{});
    }
    return ranges;
}

} // namespace

bool CFuturesInstrumentInfo::IsInTradeTime(const std::string& code, std::int64_t time) {
    const std::string t = Fun_TimeToString(time, kTimeCompactClock);
    std::size_t count = 0;
    for (const SessionRange& range : SessionRanges(code, count)) {
        if (range.from.empty() && range.to.empty()) continue;
        // A range such as 210000-023000 runs past midnight and is tested in two parts, so 010000
        // matches the second. Equal ends also take that branch and match any time.
        if (range.from < range.to) {
            if (range.from <= t && t <= range.to) return true;
        } else if ((range.from <= t && t <= "235959") || ("000000" <= t && t <= range.to)) {
            return true;
        }
    }
    return false;
}

std::int32_t CFuturesInstrumentInfo::CalValidateTradeDayTimeZone(const std::string& code,
                                                                 const std::string& day,
                                                                 std::vector<SessionSpan>& out) {
    constexpr const char* kTag = "CFuturesInstrumentInfo::CalValidateTradeDayTimeZone";
    const std::int64_t d = Fun_ParseDateCompact(day);
    if (d == 0) {
        // A broken day text would walk the calendar from 1970.
        File_Log(kTag, "strCode=%s  strDay=%s 日期格式错误\r\n", code.c_str(), day.c_str());
        return 0;
    }
    std::int64_t next = d + kDay;
    // The walk ends 400 days after d at the latest and goes on with the day then reached.
    for (int step = 1; step < kLongestGap && !IsValidTradeDay(code, next); ++step)
        next += kDay;
    const std::string nextDay = Fun_TimeToString(next, kTimeCompactDate);

    std::size_t r = 0;
    const std::vector<SessionRange> ranges = SessionRanges(code, r);
    if (r == 0) return 0;
    const bool night = r > 2;
    std::vector<std::string> days;
    // With a night session one more day is fetched, which gives only its night hours and is taken
    // off result again: 12 + 1 - 1, against 11 + 1 without one. A short history gives fewer.
    GetLastTradeDays(code, day, night ? 12 : 11, days);
    std::int32_t result = static_cast<std::int32_t>(days.size());
    days.insert(days.begin(), nextDay);
    ++result;

    std::map<std::int64_t, std::int64_t> spans;
    // The list is newest first, with nextDay at 0, so counting down goes through it oldest first.
    for (std::size_t i = days.size(); i-- > 0;) {
        const std::string& listed = days[i];
        for (std::size_t j = 0; j < ranges.size(); ++j) {
            // The night session of the next trading day opens after it; the day sessions of the
            // oldest day belong to a trading day before the window.
            if (night && ((i == 0 && j == 0) || (i == days.size() - 1 && j != 0))) continue;
            const SessionRange& range = ranges[j];
            if (range.from.empty() && range.to.empty()) continue;
            const std::int64_t start = Fun_ParseDateTimeCompact(listed + range.from);
            // An end before the start falls on the next calendar day: 210000-023000 on 20240410
            // ends at 20240411023000.
            const std::string endDay =
                range.to < range.from
                    ? Fun_TimeToString(Fun_ParseDateCompact(listed) + kDay, kTimeCompactDate)
                    : listed;
            spans[start] = Fun_ParseDateTimeCompact(endDay + range.to);
        }
    }
    for (const auto& [start, end] : spans)
        out.emplace_back(start, end);
    if (night) --result;
    if (spans.empty())
        File_Log(kTag, "strCode=%s  strDay=%s  dayNum=%d计算有效时间错误\r\n\r\n", code.c_str(), day.c_str(),
                 result);
    return result;
}
