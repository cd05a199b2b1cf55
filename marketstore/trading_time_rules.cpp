/*
 * Works out on which clock times a product trades on a given day, from JSON rule files and a small
 * built-in table. Kline_GetDaySessions runs the whole path: day text to local midnight, contract
 * code to product, product and year to a rule, weekday to a group, then sessions to absolute
 * intervals, shifted by an hour for foreign exchanges in winter. The rule files are parsed on
 * first use into two caches that share one mutex with the night-end table. That table is separate
 * from the files and stays empty until Kline_InitTradeTimeRule has run; before that no tick counts
 * as a night-session end.
 */
#include "marketstore/trading_time_rules.h"

#include <json/json.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <fstream>
#include <map>
#include <mutex>
#include <utility>

#include "foundation/file_helpers.h"
#include "foundation/json_text.h"
#include "foundation/text_helpers.h"
#include "foundation/time_helpers.h"
#include "refdata/instrument_info.h"

namespace {

// product -> end time hhmmss -> validity spans (first, last), both inclusive.
using NightEndRuleTable =
    std::map<std::string, std::map<std::string, std::vector<std::pair<std::int64_t, std::int64_t>>>>;

// The one mutex guards the table and both caches. In the caches an absent value means "try to
// load", while an empty list means "loaded, no rules" and is not loaded again.
struct RuleState {
    std::mutex mutex;
    NightEndRuleTable nightEnds;
    std::optional<std::vector<TradeTimeRule>> rules2015; // absent until loaded
    std::optional<std::vector<TradeTimeRule>> rules;
};

// Built on first call, which C++ makes thread-safe, so use does not depend on the initialization
// order of other globals.
RuleState& Rules() {
    static RuleState state;
    return state;
}

constexpr const char* kRuleFile2015 = "update/tradingtimerule2015.json";
constexpr const char* kRuleFile = "update/tradingtimerule.json";

// Element i of a rule array; past the end, or not a number that fits, reads as 0.
std::int32_t ArrayInt(const Json::Value& array, Json::ArrayIndex i) {
    if (!array.isArray() || i >= array.size() || !array[i].isNumeric()) return 0;
    return Json_Int(array[i]);
}

// A count read from the array, cut to the entries of `width` elements the rest of the array can
// hold (one more for an entry it holds in part), so a broken count cannot run away.
std::int32_t BoundedCount(std::int32_t count, Json::ArrayIndex next, Json::ArrayIndex size,
                          Json::ArrayIndex width) {
    // With count 1000, next 1, size 8 and width 3, seven elements are left, (7 + 2) / 3 gives 3,
    // and 3 is returned. Negative counts become 0.
    if (count <= 0) return 0;
    const Json::ArrayIndex left = next < size ? size - next : 0;
    const auto most = static_cast<std::int64_t>((left + width - 1) / width);
    return static_cast<std::int32_t>(std::min<std::int64_t>(count, most));
}

// Decodes one flat array: the group count, then per group the first weekday, last weekday and
// session count, followed by four numbers per session. [1, 0, 4, 1, 0, 900, 0, 1500] gives one
// group for Monday to Friday with one session from 09:00 to 15:00. The index i runs on through all
// groups, so the order of the reads is the file format.
TradeTimeRule ReadRule(const std::string& product, const Json::Value& array) {
    TradeTimeRule rule;
    rule.strProduct = product;
    const Json::ArrayIndex size = array.size();
    Json::ArrayIndex i = 0;
    rule.nGroupCount = BoundedCount(ArrayInt(array, 0), 1, size, 3);
    i = 1;
    for (std::int32_t g = 0; g < rule.nGroupCount; ++g) {
        TradeTimeGroup group;
        group.nFromWeekday = ArrayInt(array, i++);
        group.nToWeekday = ArrayInt(array, i++);
        // The count sits at i and its sessions begin at i + 1, hence the bound from there; i
        // itself moves past the count only afterwards.
        group.nSessionCount = BoundedCount(ArrayInt(array, i), i + 1, size, 4);
        ++i;
        for (std::int32_t s = 0; s < group.nSessionCount; ++s) {
            TradeSession session;
            session.nStartDay = ArrayInt(array, i++);
            session.nStartTime = ArrayInt(array, i++);
            session.nEndDay = ArrayInt(array, i++);
            session.nEndTime = ArrayInt(array, i++);
            group.sessions.push_back(session);
        }
        rule.groups.push_back(std::move(group));
    }
    return rule;
}

// Walks the four object levels; only the third level's keys (the products) mean anything.
std::vector<TradeTimeRule> ReadRules(const Json::Value& root) {
    std::vector<TradeTimeRule> rules;
    if (!root.isObject()) return rules;
    for (const std::string& k1 : root.getMemberNames()) {
        const Json::Value& level2 = root[k1];
        if (!level2.isObject()) continue;
        for (const std::string& k2 : level2.getMemberNames()) {
            const Json::Value& level3 = level2[k2];
            if (!level3.isObject()) continue;
            for (const std::string& product : level3.getMemberNames()) {
                const Json::Value& level4 = level3[product];
                if (!level4.isObject()) continue;
                // Product names are stored in GBK, so lookups by strProduct must pass GBK text
                // too.
                const std::string name = Fun_Utf8ToGbk(product);
                for (const std::string& k4 : level4.getMemberNames()) {
                    const Json::Value& array = level4[k4];
                    // Each array becomes a record of its own, so a product can occur several times
                    // in the list; the lookup takes the first.
                    if (array.isArray()) rules.push_back(ReadRule(name, array));
                }
            }
        }
    }
    return rules;
}

// Local midnight of a calendar day, with month 1..12. struct tm counts years from 1900 and months
// from 0, hence the offsets.
std::int64_t DateOf(int year, int month, int day) {
    std::tm fields{};
    fields.tm_year = year - 1900;
    fields.tm_mon = month - 1;
    fields.tm_mday = day;
    fields.tm_isdst = 0;
    return static_cast<std::int64_t>(std::mktime(&fields));
}

} // namespace

std::tm Kline_LocalTime(std::int64_t time) {
    const std::time_t t = static_cast<std::time_t>(time);
    std::tm fields{};
    localtime_r(&t, &fields);
    return fields;
}

// tm_wday counts from Sunday 0; here Sunday becomes 6 and Monday (1) becomes 0, the numbering that
// the rule groups use.
int Kline_MondayWeekday(const std::tm& day) {
    return day.tm_wday == 0 ? 6 : day.tm_wday - 1;
}

void Kline_InitTradeTimeRule() {
    struct Row {
        std::vector<const char*> products;
        const char* endTime;
        const char* span;
    };
    // Each product set has two rows whose spans meet without overlap: for rb the end time 01:00:00
    // holds through 2016-05-02 22:59:59 and 23:00:00 from the next second on. Both bounds count,
    // so a new row must start one second after the former one ends.
    const std::array<Row, 4> rows{{
        {{"rb", "hc", "bu"}, "010000", "20130101000000-20160502225959"},
        {{"rb", "hc", "bu"}, "230000", "20160502230000-20500101000000"},
        {{"a", "b", "m", "i", "jm", "j", "p"}, "023000", "20130101000000-20150508210000"},
        {{"a", "b", "m", "i", "jm", "j", "p"}, "233000", "20150508210001-20500101000000"},
    }};
    RuleState& state = Rules();
    std::lock_guard guard(state.mutex);
    for (const Row& row : rows) {
        std::vector<std::string> halves;
        Fun_SplitString(row.span, "-", halves);
        // at() throws if a span does not split into two halves, so each span needs its "-".
        const std::int64_t first = Fun_ParseTimeByKind(halves.at(0), kTimeCompact);
        const std::int64_t last = Fun_ParseTimeByKind(halves.at(1), kTimeCompact);
        for (const char* product : row.products)
            state.nightEnds[product][row.endTime].emplace_back(first, last);
    }
}

bool Kline_IsNightSessionEndTick(std::int64_t time, const std::string& product) {
    // Turns away negative times as well as those from 2^32 seconds on, since a negative value cast
    // to unsigned has its high bits set.
    if ((static_cast<std::uint64_t>(time) >> 32) != 0) return false;
    RuleState& state = Rules();
    std::lock_guard guard(state.mutex);
    // find, not operator[], so asking about an unknown product adds no entry to the table.
    const auto byProduct = state.nightEnds.find(product);
    if (byProduct == state.nightEnds.end()) return false;
    // The clock part of the time is the key, so a tick one second off the end time finds nothing;
    // the date is checked afterwards against the spans.
    const auto spans = byProduct->second.find(Fun_TimeToString(time, kTimeCompactClock));
    if (spans == byProduct->second.end()) return false;
    return std::any_of(spans->second.begin(), spans->second.end(),
                       [time](const auto& span) { return span.first <= time && time <= span.second; });
}

// Takes no lock itself, because Kline_FindTradeTimeRule calls it with the mutex held and
// std::mutex cannot be locked twice by one thread.
std::optional<std::vector<TradeTimeRule>> Kline_LoadTradeTimeRuleFile(int year) {
    const std::string path = File_GetFullPath(year >= 2016 ? kRuleFile : kRuleFile2015);
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::vector<TradeTimeRule>{};
    in.seekg(0, std::ios::end);
    const std::streamoff length = in.tellg();
    // A failed tellg gives -1 and lands here as well. Returning no value, rather than an empty
    // list, lets the caller's cache stay absent, so the next lookup tries the file again.
    if (length <= 0) return std::nullopt;
    in.seekg(0, std::ios::beg);
    std::string text(static_cast<std::size_t>(length), '\0');
    in.read(text.data(), length);
    if (in.gcount() != length) return std::nullopt;
    Json::Value root;
    if (!Json_Parse(text, root)) return std::vector<TradeTimeRule>{};
    return ReadRules(root);
}

bool Kline_FindTradeTimeRule(int year, const std::string& product, TradeTimeRule& rule) {
    RuleState& state = Rules();
    std::lock_guard guard(state.mutex);
    // A reference, so that the load below fills the shared cache and not a local copy.
    std::optional<std::vector<TradeTimeRule>>& cache = year >= 2016 ? state.rules : state.rules2015;
    // Loading happens under the lock: other threads wait for the file instead of reading it a
    // second time.
    if (!cache) cache = Kline_LoadTradeTimeRuleFile(year);
    if (!cache) return false;
    const auto found = std::find_if(cache->begin(), cache->end(),
                                    [&product](const TradeTimeRule& r) { return r.strProduct == product; });
    if (found == cache->end()) return false;
    // Copied out while the lock is held, as Kline_ReleaseTradeTimeRules may free the cached list
    // right after.
    rule = *found;
    return true;
}

void Kline_ReleaseTradeTimeRules() {
    RuleState& state = Rules();
    std::lock_guard guard(state.mutex);
    state.rules.reset();
    state.rules2015.reset();
}

// The result points into `rule` and is valid only while that object lives unchanged; null means no
// group covers the weekday. Both ends of a group's range count, and a range with from above to
// matches nothing.
const TradeTimeGroup* Kline_FindWeekdayGroup(const TradeTimeRule& rule, int weekday) {
    const auto count =
        std::min<std::size_t>(static_cast<std::size_t>(std::max(rule.nGroupCount, 0)), rule.groups.size());
    for (std::size_t g = 0; g < count; ++g) {
        const TradeTimeGroup& group = rule.groups[g];
        if (group.nFromWeekday <= weekday && weekday <= group.nToWeekday) return &group;
    }
    return nullptr;
}

std::int64_t Fun_ParseDateToMs(const std::string& text) {
    if (text.size() != 8) return 0;
    return Fun_ParseTimeByKind(text, kTimeCompactDate) * 1000;
}

// Computes the day number from the weekday of the 1st, then parses the date put together from it.
// The month needs two digits: "3" would make a seven-character date, and the result is 0.
std::int64_t Fun_NthWeekdayOfMonth(const std::string& year, const std::string& month, int n, int weekday) {
    const std::int64_t d1 = Fun_ParseDateToMs(year + month + "01") / 1000;
    if (d1 <= 0) return 0;
    const std::tm first = Kline_LocalTime(d1);
    const int w1 = Kline_MondayWeekday(first);
    const int y = first.tm_year + 1900;
    const int m = first.tm_mon + 1;
    const std::int64_t nextMonth = m == 12 ? DateOf(y + 1, 1, 1) : DateOf(y, m + 1, 1);
    // The day before the next month's 1st carries the length of this month, leap years included.
    const int days = Kline_LocalTime(nextMonth - 86400).tm_mday;
    int day = 0;
    if (n >= 1 && n <= 5) {
        // Row n-1 of the Monday-first grid when the weekday is on or after the 1st's, else row n.
        const int row = weekday >= w1 ? n - 1 : n;
        // March 2024 starts on a Friday (w1 = 4). Its second Sunday has weekday 6, so row is 1 and
        // day is 7 + 6 - 4 + 1 = 10. Its first Monday has weekday 0, before the 1st's, so row is 1
        // and day is 7 + 0 - 4 + 1 = 4.
        day = row * 7 + weekday - w1 + 1;
        if (day < 1 || day > days) day = 0;
    } else {
        // Goes back from the month's end to the first match. For the last Sunday of March 2024, d
        // = 31 gives (4 + 31 - 1) % 7 = 6 at once.
        for (int d = days; d >= 1 && day == 0; --d)
            if ((w1 + d - 1) % 7 == weekday) day = d;
    }
    if (day == 0) return 0;
    char text[16];
    std::snprintf(text, sizeof text, "%02d", day);
    return Fun_ParseDateToMs(year + month + text) / 1000;
}

bool Kline_IsSummerTime(const std::tm& day, const std::string& exchange) {
    std::tm fields = day;
    // The clock time is cleared because the bounds are midnights; otherwise the last day of the
    // span would count only at its very first second.
    fields.tm_hour = fields.tm_min = fields.tm_sec = 0;
    fields.tm_isdst = 0;
    const std::int64_t t = static_cast<std::int64_t>(std::mktime(&fields));
    char year[16];
    std::snprintf(year, sizeof year, "%04d", fields.tm_year + 1900);
    std::int64_t first = 0;
    std::int64_t last = 0;
    if (exchange == "CBOT" || exchange == "CME" || exchange == "NYBOT" || exchange == "NYMEX") {
        // Second Sunday of March to first Sunday of November; in 2024 that is March 10 to November
        // 3.
        first = Fun_NthWeekdayOfMonth(year, "03", 2, 6);
        last = Fun_NthWeekdayOfMonth(year, "11", 1, 6);
    } else if (exchange == "EUREX" || exchange == "IPE" || exchange == "LIFFE" || exchange == "LME") {
        // Last Sunday of March to last Sunday of October.
        first = Fun_NthWeekdayOfMonth(year, "03", kLastWeekdayOfMonth, 6);
        last = Fun_NthWeekdayOfMonth(year, "10", kLastWeekdayOfMonth, 6);
    } else {
        return true;
    }
    return first <= t && t <= last;
}

// Splits hhmm by division: 2130 is 21 * 3600 + 30 * 60 = 77400 seconds. With start day -1 that
// falls on the evening before `date`. Hours of 24 and more need no special case, as 2430 gives
// 88200 seconds, 00:30 of the following day. Existing intervals are kept.
int Kline_SessionsToIntervals(std::vector<marketstore::SessionInterval>& intervals,
                              const std::vector<TradeSession>& sessions, std::int64_t date) {
    for (const TradeSession& s : sessions) {
        intervals.push_back(
            {date + std::int64_t{s.nStartDay} * 86400 + (s.nStartTime / 100) * 3600 +
                 (s.nStartTime % 100) * 60,
             date + std::int64_t{s.nEndDay} * 86400 + (s.nEndTime / 100) * 3600 + (s.nEndTime % 100) * 60});
    }
    return static_cast<int>(sessions.size());
}

std::string Kline_GetProductOf(const std::string& code) {
    return CFuturesInstrumentInfo::GetProductCode(code);
}

// Each step that finds nothing returns 0 before `intervals` is touched. A group without sessions
// gives 0 too, so the caller cannot tell the two apart.
int Kline_GetDaySessions(std::vector<marketstore::SessionInterval>& intervals, const std::string& exchange,
                         const std::string& code, const std::string& tradingDay) {
    const std::int64_t date = Fun_ParseDateToMs(tradingDay) / 1000;
    if (date <= 0) return 0;
    const std::tm day = Kline_LocalTime(date);
    const std::string product = Kline_GetProductOf(code);
    if (product.empty()) return 0;
    TradeTimeRule rule;
    if (!Kline_FindTradeTimeRule(day.tm_year + 1900, product, rule)) return 0;
    const TradeTimeGroup* group = Kline_FindWeekdayGroup(rule, Kline_MondayWeekday(day));
    if (group == nullptr) return 0;
    // Copied because the group is const and the winter shift changes the times.
    std::vector<TradeSession> sessions = group->sessions;
    if (!Kline_IsSummerTime(day, exchange)) {
        // Winter: the written (summer) sessions start and end an hour later.
        for (TradeSession& s : sessions) {
            // Adding 100 to hhmm is one hour; 2330 becomes 2430, which the conversion carries into
            // the next day.
            s.nStartTime += 100;
            s.nEndTime += 100;
        }
    }
    return Kline_SessionsToIntervals(intervals, sessions, date);
}
