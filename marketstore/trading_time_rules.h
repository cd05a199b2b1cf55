#pragma once

// The trading sessions of every product: the rule files under update/ (which sessions a trading
// day of each weekday has), the summer-time shift of foreign exchanges, the turning of a
// trading day into absolute session intervals, and the built-in table of historic night-session
// end times. Times are 64-bit seconds since 1970 of the local calendar time; a "date" is a local
// midnight.

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

// One session of a trading day: start and end as a day offset from the trading day (-1 the
// calendar day before) and a clock time hhmm (2100 is 21:00; 2400 and beyond after a shift).
struct TradeSession {
    std::int32_t nStartDay = 0;
    std::int32_t nStartTime = 0;
    std::int32_t nEndDay = 0;
    std::int32_t nEndTime = 0;
};

// The sessions of the weekdays nFromWeekday..nToWeekday (Monday 0 .. Sunday 6).
struct TradeTimeGroup {
    std::int32_t nFromWeekday = 0;
    std::int32_t nToWeekday = 0;
    std::int32_t nSessionCount = 0;
    std::vector<TradeSession> sessions;
};

struct TradeTimeRule {
    std::string strProduct; // GBK
    std::int32_t nGroupCount = 0;
    std::vector<TradeTimeGroup> groups;
};

namespace marketstore {

// Start and end of a session, both belonging to it.
struct SessionInterval {
    std::int64_t start = 0;
    std::int64_t end = 0;
    bool operator==(const SessionInterval&) const = default;
};

} // namespace marketstore

// The "last" occurrence for Fun_NthWeekdayOfMonth (any n outside 1..5 means the last).
inline constexpr int kLastWeekdayOfMonth = -1;

// Fills the built-in night-session end table; a second call appends the same spans again.
void Kline_InitTradeTimeRule();
// True when the time is one of the product's historic night-session end times (hhmmss) and
// lies inside that end time's validity span.
bool Kline_IsNightSessionEndTick(std::int64_t time, const std::string& product);

// The records of the rule file for the year (2016 and later update/tradingtimerule.json, else
// update/tradingtimerule2015.json): an empty list for a missing file or a text that is not JSON,
// none when the file's bytes cannot be read whole (an empty file included).
std::optional<std::vector<TradeTimeRule>> Kline_LoadTradeTimeRuleFile(int year);
// Copies the first record of the product from the year's rule cache (loaded on first use).
bool Kline_FindTradeTimeRule(int year, const std::string& product, TradeTimeRule& rule);
// Frees both rule caches; the next use loads the files again.
void Kline_ReleaseTradeTimeRules();
// The first of the rule's groups that holds the weekday.
const TradeTimeGroup* Kline_FindWeekdayGroup(const TradeTimeRule& rule, int weekday);

// Whether the exchange keeps its written sessions on that day: always for domestic exchanges,
// inside the summer-time span for the American and European ones.
bool Kline_IsSummerTime(const std::tm& day, const std::string& exchange);
// The date of the n-th (1..5, or the last for any other n) weekday (Monday 0 .. Sunday 6) of the
// month; 0 when there is none.
std::int64_t Fun_NthWeekdayOfMonth(const std::string& year, const std::string& month, int n, int weekday);

// Appends one interval per session on the trading day `date`; the number of sessions.
int Kline_SessionsToIntervals(std::vector<marketstore::SessionInterval>& intervals,
                              const std::vector<TradeSession>& sessions, std::int64_t date);
// Appends the session intervals of the contract's trading day (YYYYMMDD); how many.
int Kline_GetDaySessions(std::vector<marketstore::SessionInterval>& intervals, const std::string& exchange,
                         const std::string& code, const std::string& tradingDay);
std::string Kline_GetProductOf(const std::string& code);

// YYYYMMDD to milliseconds since 1970 of its local midnight; 0 for a text of another length.
std::int64_t Fun_ParseDateToMs(const std::string& text);
// Monday 0 .. Sunday 6 of a local calendar day.
int Kline_MondayWeekday(const std::tm& day);
// Local calendar fields of a time.
std::tm Kline_LocalTime(std::int64_t time);
