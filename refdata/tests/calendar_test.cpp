/*
 * Checks the trading calendar: which days count, which contract was the main one on them, and when
 * their sessions run. The tests load the fixture's reference data and compare against real 2024
 * dates around weekends, the Spring Festival, Qingming and National Day. Two helpers turn texts
 * into days and spans into texts, so that a failed comparison shows readable times.
 */
#include "refdata_fixture.h"

namespace refdata_test {
namespace {

using testing::ElementsAre;
using testing::ElementsAreArray;
using testing::HasSubstr;

std::int64_t Day(const char* text) {
    return Fun_ParseDateCompact(text);
}

// Writes a span as "start-end" in compact form, for example "20240326090000-20240326101500".
std::vector<std::string> SpanTexts(const std::vector<SessionSpan>& spans) {
    std::vector<std::string> texts;
    for (const auto& [start, end] : spans)
        texts.push_back(Fun_TimeToString(start, kTimeCompact) + "-" + Fun_TimeToString(end, kTimeCompact));
    return texts;
}

TEST_F(RefdataTest, TradingDaysFollowHolidaysAndTheHistory) {
    LoadReferenceData();
    struct Case {
        const char* code;
        const char* day;
        bool valid;
    };
    // Past days need a main-contract history that covers them, future ones only the calendar:
    // "zzZL" has no history, so it passes for June but fails for 8 April.
    for (const Case& c :
         {Case{"rbZL", "20241001", false}, // National Day, in the future
          Case{"rbZL", "20240603", true},  // a future Monday: no history needed
          Case{"zzZL", "20240603", true}, Case{"rbZL", "20240406", false},  // a past Saturday
          Case{"rbZL", "20240212", false},                                  // Spring Festival
          Case{"rbZL", "20240408", true}, Case{"rbZL", "20230901", true},   // the first day of the history
          Case{"rbZL", "20230831", false}, Case{"zzZL", "20240408", false}, // no history
          Case{"rb2405", "20240408", true}}) {
        EXPECT_EQ(CFuturesInstrumentInfo::IsValidTradeDay(c.code, Day(c.day)), c.valid)
            << c.code << " " << c.day;
    }
}

TEST_F(RefdataTest, DaysOfASpanSkipTheSpringFestivalAndFollowTheMainContract) {
    LoadReferenceData();
    std::vector<std::string> days;
    std::map<std::string, std::vector<std::string>> contracts;
    ASSERT_TRUE(
        CFuturesInstrumentInfo::CalValidateTradeDayFromDay("rbZL", "20240205", "20240220", days, contracts));
    // 9 to 18 February drop out as holiday and weekend, leaving six of sixteen calendar days.
    EXPECT_THAT(days, ElementsAre("20240205", "20240206", "20240207", "20240208", "20240219", "20240220"));
    // The map groups the same days by real contract; here one contract holds them all.
    EXPECT_THAT(contracts["rb2405"], ElementsAreArray(days));

    // Emptied so that the next span is judged on its own results.
    days.clear();
    contracts.clear();
    ASSERT_TRUE(
        CFuturesInstrumentInfo::CalValidateTradeDayFromDay("rbZL", "20240411", "20240418", days, contracts));
    // The main contract changes within this span: 15 April is the last day of rb2405 and 16 April
    // the first of rb2410. The 13th and 14th are a weekend.
    EXPECT_THAT(contracts["rb2405"], ElementsAre("20240411", "20240412", "20240415"));
    EXPECT_THAT(contracts["rb2410"], ElementsAre("20240416", "20240417", "20240418"));

    // Before the history up to its first day: the whole first span; start after end: false.
    days.clear();
    contracts.clear();
    ASSERT_TRUE(
        CFuturesInstrumentInfo::CalValidateTradeDayFromDay("cuZL", "20231201", "20240102", days, contracts));
    EXPECT_EQ(contracts.size(), 1u);
    // The days run on to the end of the contract's first span, well past the requested end of 2
    // January.
    EXPECT_EQ(days.front(), "20240102");
    EXPECT_EQ(days.back(), "20240229");
    EXPECT_FALSE(CFuturesInstrumentInfo::HasValidTradeDays("rbZL", "20240220", "20240205"));
    // A reversed span is refused without a log line.
    EXPECT_TRUE(LogLines("CFuturesInstrumentInfo::CalValidateTradeDayFromDay").empty());
    // A single day without trading is an ordinary answer and logs nothing; the ten-day span below,
    // equally without result, leaves exactly one line.
    EXPECT_FALSE(CFuturesInstrumentInfo::HasValidTradeDays("rbZL", "20250101", "20250101"));
    EXPECT_TRUE(LogLines("CFuturesInstrumentInfo::CalValidateTradeDayFromDay").empty());
    EXPECT_FALSE(CFuturesInstrumentInfo::HasValidTradeDays("rbZL", "20250101", "20250110"));
    EXPECT_THAT(
        LogLines("CFuturesInstrumentInfo::CalValidateTradeDayFromDay"),
        ElementsAre("错误:strCode=rbZL,  strStartDay=20250101, strEndData=20250110这个合约没有有效的周期值"));
}

TEST_F(RefdataTest, LastTradeDaysNewestFirst) {
    LoadReferenceData();
    std::vector<std::string> days;
    CFuturesInstrumentInfo::GetLastTradeDays("rbZL", "20240220", 5, days);
    EXPECT_THAT(days, ElementsAre("20240220", "20240219", "20240208", "20240207", "20240206"));
    // Forty trading days reach further back than forty calendar days.
    CFuturesInstrumentInfo::GetLastTradeDays("rbZL", "20240410", 40, days);
    ASSERT_EQ(days.size(), 40u);
    EXPECT_EQ(days.front(), "20240410");
    // 4 days in early February, 9 from the 19th on, 21 in March and 6 in April make 40, reaching
    // back 65 calendar days.
    EXPECT_EQ(days.back(), "20240205");
    EXPECT_EQ(CFuturesInstrumentInfo::MakeTradeDayKey("rbZL", "20240410", 40), "rbZL_20240410_40");
}

TEST_F(RefdataTest, SessionRangesIncludingTheMorningBreak) {
    LoadReferenceData();
    struct Case {
        const char* code;
        const char* clock;
        bool in;
    };
    // Both ends of a session belong to it: 15:00:00 is in, one second later is out, and 10:15:00
    // and 10:30:00 frame the morning break. The night session of au2406 runs past midnight to
    // 02:30:00. A code without known sessions is never in trading time.
    for (const Case& c :
         {Case{"IF2404", "100000", true}, Case{"IF2404", "150000", true}, Case{"IF2404", "120000", false},
          Case{"IF2404", "150001", false}, Case{"au2406", "220000", true}, Case{"au2406", "003000", true},
          Case{"au2406", "023000", true}, Case{"au2406", "030000", false}, Case{"au2406", "205959", false},
          Case{"rb2405", "101500", true}, Case{"rb2405", "102000", false}, Case{"rb2405", "103000", true},
          Case{"zz2405", "100000", false}}) {
        // All clocks sit on the same date, so 00:30 is tested as part of a night session without
        // naming the evening it began.
        const std::int64_t t = Fun_ParseDateTimeCompact(std::string("20240410") + c.clock);
        EXPECT_EQ(CFuturesInstrumentInfo::IsInTradeTime(c.code, t), c.in) << c.code << " " << c.clock;
    }
}

TEST_F(RefdataTest, SessionSpansWithNightSessionsBelongToTheNextTradingDay) {
    LoadReferenceData();
    // Thursday 2024-04-11: twelve trading days back to 2024-03-25 (Qingming closed), then Friday.
    std::vector<SessionSpan> spans;
    EXPECT_EQ(CFuturesInstrumentInfo::CalValidateTradeDayTimeZone("cuZL", "20240411", spans), 12);
    const auto texts = SpanTexts(spans);
    // The first day gives only its night, the next eleven give a night and three day sessions
    // each, and Friday only its three day sessions: 1 + 44 + 3 = 48.
    ASSERT_EQ(texts.size(), 1u + 11u * 4u + 3u);
    EXPECT_EQ(texts.front(), "20240325210000-20240326010000");
    EXPECT_EQ(texts[1], "20240326090000-20240326101500");
    EXPECT_EQ(texts.back(), "20240412133000-20240412150000");
    EXPECT_THAT(texts, testing::Contains("20240403210000-20240404010000"));
    // Friday's own night is left out, since it already belongs to the following Monday.
    EXPECT_THAT(texts, testing::Not(testing::Contains("20240412210000-20240413010000")));

    // The night of the last day before the Spring Festival leads into 19 February.
    spans.clear();
    EXPECT_EQ(CFuturesInstrumentInfo::CalValidateTradeDayTimeZone("rb2405", "20240208", spans), 12);
    const auto festival = SpanTexts(spans);
    const auto night = std::find(festival.begin(), festival.end(), "20240208210000-20240208230000");
    // Must hold before the next check, as stepping on from end() is not allowed.
    ASSERT_NE(night, festival.end());
    ASSERT_NE(night + 1, festival.end());
    // The span after the night of 8 February is eleven days later, with nothing laid out for the
    // holidays between.
    EXPECT_EQ(*(night + 1), "20240219090000-20240219101500");
    EXPECT_EQ(festival.back(), "20240219133000-20240219150000");
}

TEST_F(RefdataTest, SessionSpansWithoutNightAcrossNationalDay) {
    LoadReferenceData();
    std::vector<SessionSpan> spans;
    EXPECT_EQ(CFuturesInstrumentInfo::CalValidateTradeDayTimeZone("IFZL", "20240930", spans), 12);
    const auto texts = SpanTexts(spans);
    // Twelve days back starts at 11 September, which has no night session and so adds nothing. The
    // eleven days after it and 8 October bring two sessions each: 24.
    ASSERT_EQ(texts.size(), 24u);
    EXPECT_EQ(texts.front(), "20240912093000-20240912113000");
    // The last two spans are those of 8 October, so the third from the end is the final one before
    // the holiday.
    EXPECT_EQ(texts[texts.size() - 3], "20240930130000-20240930150000");
    EXPECT_EQ(texts.back(), "20241008130000-20241008150000");

    // No remarks: nothing laid out; a broken day text is refused.
    spans.clear();
    EXPECT_EQ(CFuturesInstrumentInfo::CalValidateTradeDayTimeZone("zz2405", "20240410", spans), 0);
    EXPECT_EQ(CFuturesInstrumentInfo::CalValidateTradeDayTimeZone("IF2404", "2024-04", spans), 0);
    EXPECT_TRUE(spans.empty());
}

} // namespace
} // namespace refdata_test
