#include "marketstore/trading_time_rules.h"

#include <gmock/gmock.h>

#include "kline_fixture.h"

namespace kline_test {
namespace {

using testing::ElementsAre;

class TradingTimeRulesTest : public KlineTest {
protected:
    // The day's sessions as "start-end" compact texts.
    static std::vector<std::string> Sessions(const std::string& exchange, const std::string& code,
                                             const std::string& day) {
        std::vector<marketstore::SessionInterval> intervals;
        const int n = Kline_GetDaySessions(intervals, exchange, code, day);
        EXPECT_EQ(n, static_cast<int>(intervals.size()));
        std::vector<std::string> texts;
        for (const marketstore::SessionInterval& s : intervals)
            texts.push_back(Text(s.start) + "-" + Text(s.end));
        return texts;
    }
};

TEST_F(TradingTimeRulesTest, NightSessionEndTableHoldsEachEndTimeInsideItsSpan) {
    struct Case {
        const char* product;
        const char* time;
        bool end;
    };
    const Case cases[] = {
        {"rb", "20160502230000", true},  // first second of the "230000" span
        {"rb", "20160501230000", false}, // before it
        {"rb", "20150602010000", true},  // "010000" span
        {"rb", "20160503010000", false}, // that span ended 2016-05-02 22:59:59
        {"rb", "20150602010001", false}, // another time of day
        {"hc", "20490101230000", true},  // 64-bit spans reach 2050
        {"bu", "20500101230000", false}, // after the span's last second
        {"a", "20150508023000", true},
        {"a", "20150509023000", false}, // the "023000" span ended 2015-05-08 21:00:00
        {"a", "20150508233000", true},  // the "233000" span began 2015-05-08 21:00:01
        {"p", "20301231233000", true},
        {"rb17", "20160502230000", false}, // not in the table
        {"cu", "20160502230000", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Kline_IsNightSessionEndTick(At(c.time), c.product), c.end) << c.product << " " << c.time;
    EXPECT_FALSE(Kline_IsNightSessionEndTick(At("20160502230000") + (std::int64_t{1} << 32), "rb"));
}

TEST_F(TradingTimeRulesTest, TradingDaysTakeTheRuleFileOfTheirYear) {
    // CFFEX opened at 09:15 until 2015 in one file and at 09:30 from 2016 in the other.
    EXPECT_THAT(Sessions("CFFEX", "IF1512", "20151231"),
                ElementsAre("20151231091500-20151231113000", "20151231130000-20151231151500"));
    EXPECT_THAT(Sessions("CFFEX", "IF1601", "20160104"),
                ElementsAre("20160104093000-20160104113000", "20160104130000-20160104150000"));
}

TEST_F(TradingTimeRulesTest, DaySessionsFollowTheWeekdayGroupAndItsDayOffsets) {
    // Monday's night session is Friday's evening; Tuesday's is Monday's, crossing midnight.
    EXPECT_THAT(Sessions("SHFE", "cu2405", "20240408"),
                ElementsAre("20240405210000-20240406010000", "20240408090000-20240408101500",
                            "20240408103000-20240408113000", "20240408133000-20240408150000"));
    EXPECT_THAT(Sessions("SHFE", "au2406", "20240409"),
                ElementsAre("20240408210000-20240409023000", "20240409090000-20240409101500",
                            "20240409103000-20240409113000", "20240409133000-20240409150000"));
    // No group for Saturday, no rule for the product, a date that is not eight characters.
    EXPECT_TRUE(Sessions("SHFE", "rb2405", "20240413").empty());
    EXPECT_TRUE(Sessions("SHFE", "zz2405", "20240409").empty());
    EXPECT_TRUE(Sessions("SHFE", "rb2405", "2024049").empty());
    EXPECT_TRUE(Sessions("SHFE", "", "20240409").empty());
}

TEST_F(TradingTimeRulesTest, ForeignExchangesShiftTheirSessionsAnHourOutsideSummerTime) {
    struct Case {
        const char* exchange;
        const char* day;
        bool summer;
    };
    const Case cases[] = {
        {"CME", "20170312", true},    // second Sunday of March
        {"CME", "20170310", false},   //
        {"NYMEX", "20171105", true},  // first Sunday of November
        {"CBOT", "20171106", false},  //
        {"LME", "20210328", true},    // last Sunday of March (March 1st a Monday)
        {"IPE", "20210327", false},   //
        {"LIFFE", "20181028", true},  // last Sunday of October (October 1st a Monday)
        {"EUREX", "20181029", false}, //
        {"SHFE", "20170101", true},   // domestic: never shifted
        {"CFFEX", "20170701", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Kline_IsSummerTime(Kline_LocalTime(At(std::string(c.day) + "000000")), c.exchange),
                  c.summer)
            << c.exchange << " " << c.day;

    EXPECT_THAT(Sessions("NYMEX", "CL1707", "20170705"), ElementsAre("20170705060000-20170706050000"));
    EXPECT_THAT(Sessions("NYMEX", "CL1703", "20170310"), ElementsAre("20170310070000-20170311060000"));
    // (-1, 2330, 0, 130) in winter is (-1, 2430, 0, 230): 00:30 to 02:30 of the trading day.
    EXPECT_THAT(Sessions("LME", "CA1801", "20180105"),
                ElementsAre("20180105003000-20180105023000", "20180105100000-20180105160000"));
    // The shift works on a copy: the summer day after still reads the rule as written.
    EXPECT_THAT(Sessions("LME", "CA1807", "20180705"),
                ElementsAre("20180704233000-20180705013000", "20180705090000-20180705150000"));
}

TEST_F(TradingTimeRulesTest, NthWeekdayOfMonthCountsRowsOfAMondayFirstGrid) {
    struct Case {
        const char* year;
        const char* month;
        int n;
        int weekday;
        const char* date; // empty: none
    };
    const Case cases[] = {
        {"2017", "03", 2, 6, "20170312"},
        {"2017", "11", 1, 6, "20171105"},
        {"2021", "03", kLastWeekdayOfMonth, 6, "20210328"},
        {"2018", "10", kLastWeekdayOfMonth, 6, "20181028"},
        {"2018", "10", 1, 0, "20181001"}, // the 1st itself
        {"2017", "03", 1, 0, "20170306"}, // before the 1st's weekday: next row
        {"2024", "02", kLastWeekdayOfMonth, 3, "20240229"},
        {"2018", "12", kLastWeekdayOfMonth, 0, "20181231"},
        {"2017", "03", 5, 6, ""}, // no fifth Sunday
    };
    for (const Case& c : cases) {
        const std::int64_t date = Fun_NthWeekdayOfMonth(c.year, c.month, c.n, c.weekday);
        EXPECT_EQ(date == 0 ? std::string() : Fun_TimeToString(date, kTimeCompactDate), c.date)
            << c.year << c.month << " n=" << c.n << " weekday=" << c.weekday;
    }
}

TEST_F(TradingTimeRulesTest, RuleFileReaderWalksFourLevelsAndTheFirstRecordWins) {
    platform::WriteFile(File("update/tradingtimerule.json"), R"({
        "b": {"x": {"rb": {"r": [1, 0, 4, 1, 0, 1000, 0, 1100]}}},
        "a": {"x": {"rb": {"r": [1, 0, 4, 1, 0, 900, 0, 1000]}, "cu": "not a rule"},
              "y": [1, 2, 3], "z": {"IF": {"r": [1, 0, 4, 1, 0, 930], "s": {"deeper": [1]}}}},
        "c": "ignored"
    })");
    Kline_ReleaseTradeTimeRules();
    const auto rules = Kline_LoadTradeTimeRuleFile(2024);
    ASSERT_TRUE(rules);
    ASSERT_EQ(rules->size(), 3u);
    EXPECT_EQ((*rules)[0].strProduct, "rb");
    EXPECT_EQ((*rules)[1].strProduct, "IF");
    EXPECT_EQ((*rules)[2].strProduct, "rb");
    // The record under the byte-wise smaller level-1 key wins.
    EXPECT_THAT(Sessions("SHFE", "rb2405", "20240409"), ElementsAre("20240409090000-20240409100000"));
    // Elements past the end of an array read as 0.
    EXPECT_THAT(Sessions("CFFEX", "IF2405", "20240409"), ElementsAre("20240409093000-20240409000000"));
}

TEST_F(TradingTimeRulesTest, BrokenRuleArraysReadWhatTheyHoldAndNoMore) {
    // A runaway group count, a text for a number and a fraction.
    platform::WriteFile(File("update/tradingtimerule.json"),
                        R"({"a": {"b": {"rb": {"r": [1000000000, 0, 4, 1, 0, "900", 0, 1500.7]}}}})");
    Kline_ReleaseTradeTimeRules();
    TradeTimeRule rule;
    ASSERT_TRUE(Kline_FindTradeTimeRule(2024, "rb", rule));
    EXPECT_LE(rule.groups.size(), 3u);
    EXPECT_THAT(Sessions("SHFE", "rb2405", "20240409"), ElementsAre("20240409000000-20240409150000"));
}

TEST_F(TradingTimeRulesTest, UnreadableFilesAreTriedAgainButMissingOrBrokenOnesStayEmpty) {
    // An empty file cannot be read whole: nothing is cached and the next use reads the file.
    platform::WriteFile(File("update/tradingtimerule.json"), "");
    Kline_ReleaseTradeTimeRules();
    EXPECT_FALSE(Kline_LoadTradeTimeRuleFile(2024));
    EXPECT_TRUE(Sessions("SHFE", "rb2405", "20240409").empty());
    platform::WriteFile(File("update/tradingtimerule.json"), Fixture("tradingtimerule.json"));
    EXPECT_EQ(Sessions("SHFE", "rb2405", "20240409").size(), 4u);

    // A missing file or a text that is not JSON is an empty cache until the rules are released.
    for (const char* content : {"", "{ not json"}) {
        std::filesystem::remove(File("update/tradingtimerule.json"));
        if (*content) platform::WriteFile(File("update/tradingtimerule.json"), content);
        Kline_ReleaseTradeTimeRules();
        const auto rules = Kline_LoadTradeTimeRuleFile(2024);
        ASSERT_TRUE(rules) << content;
        EXPECT_TRUE(rules->empty());
        EXPECT_TRUE(Sessions("SHFE", "rb2405", "20240409").empty());
        platform::WriteFile(File("update/tradingtimerule.json"), Fixture("tradingtimerule.json"));
        EXPECT_TRUE(Sessions("SHFE", "rb2405", "20240409").empty()) << "not read again";
    }
    // The 2015 cache is its own.
    EXPECT_EQ(Sessions("SHFE", "rb1505", "20150505").size(), 4u);
}

} // namespace
} // namespace kline_test
