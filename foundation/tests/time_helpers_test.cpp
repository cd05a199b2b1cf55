#include "foundation/time_helpers.h"
#include "foundation/trade_hours.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <string>
#include <thread>

#include "platform/clock.h"

namespace {

// 2016-05-02 22:59:59 in UTC+8 (tests run in Asia/Shanghai).
constexpr std::int64_t kSample = 1462201199;

class TimeHelpersTest : public testing::Test {
protected:
    void SetUp() override {
        clock_.Set(std::chrono::system_clock::from_time_t(kSample));
        platform::SetClockForTesting(&clock_);
    }
    void TearDown() override { platform::SetClockForTesting(nullptr); }
    platform::FakeClock clock_;
};

TEST_F(TimeHelpersTest, FormatsEveryNumber) {
    const std::pair<int, const char*> cases[] = {
        {0, "2016-05-02 22:59:59"},
        {6, "2016-05-02 22:59:59"},
        {1, "2016-05-02"},
        {2, "22:59:59"},
        {7, "22:59:59"},
        {3, "20160502225959"},
        {8, "20160502225959"},
        {4, "20160502"},
        {5, "225959"},
        {9, "225959"},
        {11, "2016"},
        {10, ""},
        {12, ""},
        {-1, ""},
    };
    for (const auto& [format, text] : cases)
        EXPECT_EQ(Fun_TimeToString(kSample, format), text) << format;
    EXPECT_EQ(Fun_GetCurTimeString(kTimeLog), "2016-05-02 22:59:59");
    EXPECT_EQ(Fun_GetCurTime(), kSample);
}

TEST_F(TimeHelpersTest, ParsesEachKindAndRefusesOtherForms) {
    const std::int64_t today = Fun_GetTodayStart();
    const std::int64_t day = kSample - (22 * 3600 + 59 * 60 + 59);
    struct Case {
        const char* text;
        int kind;
        std::int64_t expected;
    };
    const Case cases[] = {
        {"2016-05-02 22:59:59", 0, kSample},
        {"2016-05-02 22:59:59", 6, kSample},
        {"2016-05-02", 1, day},
        {"2016-5-2", 1, 0},
        {"2016/05/02", 1, 0},
        {"01:02:03", 2, today + 3723},
        {"01-02-03", 2, 0},
        {"20160502225959", 3, kSample},
        {"20160502", 4, day},
        {"010203", 5, today + 3723},
        {"01:02:03.456", 7, today + 3723},
        {"20160502225959123", 8, kSample},
        {"010203456", 9, today + 3723},
        {"20160502 22:59:59", 10, kSample},
        {"2016-05-02 22:59:59", 10, 0},
        {"20160502", 12, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Fun_ParseTimeByKind(c.text, c.kind), c.expected) << c.text << " " << c.kind;
    EXPECT_EQ(Fun_ParseDateTimeSpaced("20160502 22:59:59"), Fun_ParseDateTimeCompact("20160502225959"));
    EXPECT_EQ(Fun_ParseDateTimeFull("2016-05-02 22:59:59"), kSample);
    EXPECT_EQ(Fun_ParseDateTimeDash("2016-05-02"), day);
    EXPECT_EQ(Fun_ParseTimeColon("00:00:10"), today + 10);
}

TEST_F(TimeHelpersTest, NormalisesOutOfRangeFields) {
    // Month 13 of 2016 is January 2017.
    EXPECT_EQ(Fun_ParseDateCompact("20161302"), Fun_ParseDateCompact("20170102"));
    EXPECT_EQ(Fun_ParseDateCompact("20170101"), 1483200000);
}

// The day start is kept per thread: asking for other days in turn gives each its own midnight.
TEST_F(TimeHelpersTest, DayStartsFollowTheDayAskedFor) {
    const std::int64_t may2 = Fun_ParseDateCompact("20160502");
    const std::int64_t may3 = Fun_ParseDateCompact("20160503");
    const std::int64_t jan1 = Fun_ParseDateCompact("20170101");
    const struct {
        std::int64_t time;
        std::int64_t start;
    } cases[] = {{may2 + 10, may2}, {may2 + 86399, may2}, {may3, may3},         {may3 + 5, may3},
                 {may2 + 1, may2},  {jan1 + 7200, jan1},  {may3 + 86399, may3}, {may3 + 86400, may3 + 86400}};
    for (const auto& c : cases)
        EXPECT_EQ(Fun_GetDayStart(c.time), c.start) << c.time;
}

TEST_F(TimeHelpersTest, DayParts) {
    EXPECT_EQ(Fun_GetDayStart(kSample), Fun_ParseDateCompact("20160502"));
    EXPECT_EQ(Fun_GetTodayStart(), Fun_GetDayStart(kSample));
    EXPECT_EQ(Fun_GetDaySeconds(kSample), 22 * 3600 + 59 * 60 + 59);
    EXPECT_EQ(Fun_FormatDateWeekday(kSample), "\xD0\xC7\xC6\xDA"
                                              "1"); // 星期1: a Monday
    EXPECT_EQ(Fun_CompactDateToText("20160501"), "\xD0\xC7\xC6\xDA"
                                                 "0");
    // Not a date: the weekday of time 0, a Thursday east of Greenwich.
    EXPECT_EQ(Fun_CompactDateToText("2016051"), "\xD0\xC7\xC6\xDA"
                                                "4");
    EXPECT_EQ(Fun_GetDatePart("2016-05-02 22:59:59"), "2016-05-02");
    EXPECT_EQ(Fun_GetDatePart("2016"), "2016");
    EXPECT_EQ(Fun_DateDashed("20160502"), "2016-05-02");
    EXPECT_EQ(Fun_DateDashed("2016"), "2016");
}

TEST_F(TimeHelpersTest, TimesAreSixtyFourBits) {
    const std::int64_t after2038 = 4102444800; // 2100-01-01 00:00 UTC
    EXPECT_EQ(Fun_TimeToString(after2038, kTimeDateTime), "2100-01-01 08:00:00");
    EXPECT_EQ(Fun_ParseDateTimeFull("2100-01-01 08:00:00"), after2038);
}

// Texts and times of one day are computed from the day kept on the thread: each second, the
// midnight either side and a day asked for again must read as the zone has them.
TEST_F(TimeHelpersTest, KeptDayFollowsSecondsAndMidnights) {
    const struct {
        std::int64_t time;
        const char* text;
    } cases[] = {
        {kSample, "2016-05-02 22:59:59"},         {kSample + 1, "2016-05-02 23:00:00"},
        {kSample + 3600, "2016-05-02 23:59:59"},  {kSample + 3601, "2016-05-03 00:00:00"},
        {kSample + 3602, "2016-05-03 00:00:01"},  {kSample - 82799, "2016-05-02 00:00:00"},
        {kSample - 82800, "2016-05-01 23:59:59"}, {kSample + 1, "2016-05-02 23:00:00"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Fun_TimeToString(c.time, kTimeDateTime), c.text) << c.time;
        EXPECT_EQ(Fun_ParseDateTimeFull(c.text), c.time) << c.text;
    }
    // More days in turn than are kept, twice over: each reads as its own.
    for (int round = 0; round < 2; ++round)
        for (int day = 0; day < 6; ++day)
            EXPECT_EQ(Fun_TimeToString(kSample + day * 86400, kTimeDateTime),
                      "2016-05-0" + std::to_string(2 + day) + " 22:59:59");
    EXPECT_EQ(Fun_TimeToString(kSample + 3601, kTimeCompactClock), "000000");
    EXPECT_EQ(Fun_TimeToString(kSample + 3601, kTimeDate), "2016-05-03");
    // Fields beyond a day's clock are carried over as mktime does.
    EXPECT_EQ(Fun_ParseDateTimeFull("2016-05-02 25:00:00"), kSample + 7201);
    EXPECT_EQ(Fun_ParseDateTimeFull("2016-05-02 -1:00:00"), kSample - 82799 - 3600);
}

// The day kept per thread must not carry an offset across a daylight-saving switch: in a zone
// with one, every hour of three days around it reads as localtime_r, strftime and mktime give
// it. The zone is changed on a thread of its own, whose kept days start empty.
TEST_F(TimeHelpersTest, DaylightSavingDaysReadAsTheZoneHasThem) {
    std::string failures;
    std::thread([&] {
        setenv("TZ", "Europe/Berlin", 1);
        tzset();
        // 2016-03-27: 02:00 CET became 03:00 CEST, at 01:00 UTC.
        const std::int64_t from = 1458950400; // 2016-03-26 00:00 UTC
        for (std::int64_t t = from; t < from + 3 * 86400; t += 1799) {
            const std::time_t tt = static_cast<std::time_t>(t);
            std::tm f{};
            localtime_r(&tt, &f);
            char text[32];
            std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &f);
            if (Fun_TimeToString(t, kTimeDateTime) != text) failures += std::string(" format ") + text;
            std::tm standard = f;
            standard.tm_isdst = 0;
            if (Fun_ParseDateTimeFull(text) != static_cast<std::int64_t>(std::mktime(&standard)))
                failures += std::string(" parse ") + text;
        }
        setenv("TZ", "Asia/Shanghai", 1);
        tzset();
    }).join();
    EXPECT_EQ(failures, "");
}

} // namespace

namespace {

TEST(TradeHours, WindowsOfBothEditionsIncludeTheirBounds) {
    struct Case {
        int h, m, s;
        bool foreign, inside;
    };
    for (const Case& c :
         {Case{9, 0, 0, false, true}, Case{8, 59, 59, false, false}, Case{11, 31, 0, false, true},
          Case{11, 31, 1, false, false}, Case{12, 0, 0, false, false}, Case{15, 16, 0, false, true},
          Case{15, 16, 1, false, false}, Case{20, 59, 59, false, false}, Case{23, 59, 59, false, true},
          Case{0, 0, 0, false, true}, Case{2, 1, 0, false, true}, Case{2, 1, 1, false, false},
          Case{9, 0, 0, true, false}, Case{9, 15, 0, true, true}, Case{16, 45, 0, true, false},
          Case{17, 15, 0, true, true}, Case{3, 0, 0, true, true}, Case{3, 0, 1, true, false}})
        EXPECT_EQ(Sys_IsInTradeHours(c.h * 3600 + c.m * 60 + c.s, c.foreign), c.inside)
            << c.h << ":" << c.m << ":" << c.s << " foreign=" << c.foreign;
}

} // namespace
