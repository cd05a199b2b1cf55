#include "marketstore/bar_time_keys.h"

#include <gmock/gmock.h>

#include <set>

#include "foundation/program_files.h"
#include "kline_fixture.h"
#include "refdata/instrument_info.h"

namespace kline_test {
namespace {

using testing::ElementsAre;

constexpr const char* kDropped = "dropped";

struct KeyCase {
    const char* code;
    const char* tick;
    const char* key; // kDropped: the tick belongs to no bar
};

class BarTimeKeysTest : public KlineTest {
protected:
    // The bar a lone tick opens in a new series of the period, or kDropped.
    static std::string KeyOf(const std::string& code, std::int32_t period, const std::string& tick) {
        KLine series(code, period, kPriceLast, 0);
        series.OnTick(TickBar(code, tick, 3500, 10));
        if (series.LiveBars().empty()) return kDropped;
        EXPECT_EQ(series.LiveBars().size(), 1u);
        return BarTimes(series.LiveBars()).front();
    }

    static void ExpectKeys(std::int32_t period, const std::vector<KeyCase>& cases) {
        for (const KeyCase& c : cases)
            EXPECT_EQ(KeyOf(c.code, period, c.tick), c.key)
                << c.code << " tick " << c.tick << " period " << period;
    }

    // Weekdays trade except the given holidays.
    static void UseCalendar(std::set<std::string> holidays) {
        Kline_SetTradeDayCheckForTesting([holidays](const std::string&, std::int64_t day) {
            const int weekday = Kline_LocalTime(day).tm_wday;
            return weekday != 0 && weekday != 6 && !holidays.count(Fun_TimeToString(day, kTimeCompactDate));
        });
    }

    static std::vector<std::string> Layout(const std::string& exchange, const std::string& code,
                                           const std::string& day, const std::string& kind,
                                           std::int32_t count) {
        marketstore::CodeTimeMap map;
        Kline_BuildCodeTimes(exchange, code, day, kind, map, count);
        std::vector<std::string> texts;
        for (std::size_t i = 0; i < map.size(); ++i) {
            const marketstore::CodeTimeEntry e = map[i];
            texts.push_back(Fun_TimeToString(e.barTime, kTimeCompactClock) + " [" +
                            Fun_TimeToString(e.from, kTimeCompactClock) + "," +
                            Fun_TimeToString(e.to, kTimeCompactClock) + ")");
        }
        return texts;
    }
};

// Trading day Tuesday 2024-04-09: rb's night session is Monday 21:00-23:00, cu's runs to 01:00,
// au's to 02:30; the day sessions are 09:00-10:15, 10:30-11:30 and 13:30-15:00.
TEST_F(BarTimeKeysTest, OneMinuteBarsFollowTheSessions) {
    ExpectKeys(60, {
                       {"rb2405", "20240408205930", "20240408210000"}, // the minute before the night session
                       {"rb2405", "20240408213015", "20240408213000"},
                       {"rb2405", "20240408225959", "20240408225900"},
                       {"rb2405", "20240409085930", kDropped}, // only the day's first bar is widened
                       {"rb2405", "20240409090000", "20240409090000"},
                       {"rb2405", "20240409101459", "20240409101400"},
                       {"rb2405", "20240409101500", "20240409101400"}, // the session's closing second
                       {"rb2405", "20240409101501", kDropped},
                       {"rb2405", "20240409102000", kDropped}, // the 10:15 break
                       {"rb2405", "20240409102930", kDropped},
                       {"rb2405", "20240409103000", "20240409103000"},
                       {"rb2405", "20240409113000", "20240409112900"},
                       {"rb2405", "20240409120000", kDropped},
                       {"rb2405", "20240409145959", "20240409145900"},
                       {"rb2405", "20240409150000", "20240409145900"}, // a lone closing tick
                       {"rb2405", "20240409150001", kDropped},
                       {"rb2405", "20240409180000", kDropped},
                       {"IF2405", "20240409092930", "20240409093000"}, // no night: the day's first bar
                       {"IF2405", "20240409123000", kDropped},
                   });
}

TEST_F(BarTimeKeysTest, OneMinuteBarsAcrossMidnightAndTheWeekend) {
    ExpectKeys(60, {
                       {"cu2405", "20240409235959", "20240409235900"},
                       {"cu2405", "20240410000000", "20240410000000"},
                       {"cu2405", "20240410010000", "20240410005900"},
                       {"cu2405", "20240410010001", kDropped},
                       {"rb2405", "20240412213000", "20240412213000"}, // Friday night: Monday's day
                       {"au2406", "20240413020000", "20240413020000"}, // Saturday's small hours
                       {"au2406", "20240413023001", kDropped},
                       {"rb2405", "20240413100000", kDropped}, // Saturday
                       {"rb2405", "20240414210000", kDropped}, // Sunday evening
                   });
}

// CL trades 06:00 to 05:00 of the next day: the small hours belong to the previous trading day.
TEST_F(BarTimeKeysTest, ForeignHoursBeforeFiveBelongToThePreviousDay) {
    ExpectKeys(60, {
                       {"CL2406", "20240410030000", "20240410030000"},
                       {"CL2406", "20240410050000", "20240410045900"},
                       {"CL2406", "20240410055930", "20240410060000"},
                       {"CL2406", "20240410053000", kDropped},
                   });
    EXPECT_THAT(LogLines("KLine::make_code_time"), testing::Contains(std::to_string(At("20240410030000")) +
                                                                     " 外盘0点到5点的数据算前一天,减去一天"));
}

// With the catalogue naming CL's exchange, a winter day's sessions start an hour later.
TEST_F(BarTimeKeysTest, ASeriesTakesItsExchangesSummerTimeFromTheCatalogue) {
    File_AttachProgramFiles();
    platform::WriteFile(File("update/Instrument.json"),
                        R"({"NYMEX": {"name": "NYMEX", "source": 1, "instrument": {"CL": {"name": "CL", )"
                        R"("ZL": "CL2407", "valid_instrument": ["CL2401", "CL2407"]}}}})");
    CFuturesInstrumentInfo::GetAndResolveGoods();
    CFuturesInstrumentInfo::CalGoodsAndExchangeData();
    EXPECT_EQ(KLine("CL2401", 60, kPriceLast, 0).Exchange(), "NYMEX");
    EXPECT_EQ(KLine("zz2401", 60, kPriceLast, 0).Exchange(), "CFFEX"); // not in the catalogue
    ExpectKeys(60, {
                       {"CL2401", "20240110063000", kDropped}, // winter: 07:00 to 06:00
                       {"CL2401", "20240110073000", "20240110073000"},
                       {"CL2401", "20240111055959", "20240111055900"},
                       {"CL2407", "20240710063000", "20240710063000"}, // summer: 06:00 to 05:00
                   });
    CFuturesInstrumentInfo::ResetForTesting();
    std::filesystem::remove(File("update/Instrument.json"));
}

TEST_F(BarTimeKeysTest, HourBarsRunOverTheBreakAndAreCutAtSessionEnds) {
    ExpectKeys(3600, {
                         {"rb2405", "20240408210000", "20240408210000"},
                         {"rb2405", "20240408223000", "20240408220000"},
                         {"rb2405", "20240409090000", "20240409090000"},
                         {"rb2405", "20240409100500", "20240409100000"},
                         {"rb2405", "20240409102000", "20240409100000"}, // inside [10:00, 11:00)
                         {"rb2405", "20240409105959", "20240409100000"},
                         {"rb2405", "20240409110000", "20240409110000"},
                         {"rb2405", "20240409113000", "20240409110000"},
                         {"rb2405", "20240409113001", kDropped},
                         {"rb2405", "20240409133000", "20240409133000"},
                         {"rb2405", "20240409143000", "20240409143000"},
                         {"rb2405", "20240409150000", "20240409143000"},
                         {"cu2405", "20240410003000", "20240410000000"},
                         {"cu2405", "20240410010000", "20240410000000"},
                     });
    EXPECT_THAT(Layout("SHFE", "IF2405", "20240409", "S", 3600),
                ElementsAre("093000 [092900,103000)", "103000 [103000,113001)", "130000 [125900,140000)",
                            "140000 [140000,150001)"));
}

TEST_F(BarTimeKeysTest, DayBarsAreKeyedByTheTradingDay) {
    ExpectKeys(86400, {
                          {"rb2405", "20240408205900", "20240409000000"},
                          {"rb2405", "20240408213000", "20240409000000"},
                          {"rb2405", "20240409150000", "20240409000000"},
                          {"rb2405", "20240409150001", kDropped},
                          {"rb2405", "20240412213000", "20240415000000"}, // Friday night reaches Monday
                          {"au2406", "20240413010000", "20240415000000"},
                          {"IF2405", "20240409092900", "20240409000000"},
                      });
}

TEST_F(BarTimeKeysTest, WeekMonthQuarterAndYearBarsAreKeyedByTheirFirstTradingDay) {
    UseCalendar({"20240101", "20240422"});
    ExpectKeys(604800, {
                           {"rb2405", "20240409100000", "20240408000000"},
                           {"rb2405", "20240405213000", "20240408000000"}, // Friday night: next week
                           {"rb2405", "20240423100000", "20240423000000"}, // the Monday is a holiday
                           {"rb2405", "20240422213000", "20240423000000"},
                       });
    ExpectKeys(2592000, {
                            {"rb2405", "20240409100000", "20240401000000"},
                            {"rb2405", "20240329213000", "20240401000000"},
                            {"rb2405", "20240229100000", "20240201000000"},
                        });
    ExpectKeys(7776000, {
                            {"rb2405", "20240409100000", "20240401000000"},
                            {"rb2405", "20240628213000", "20240701000000"},
                        });
    ExpectKeys(31536000, {
                             {"rb2405", "20240409100000", "20240102000000"},
                             {"rb2405", "20241231150000", "20240102000000"},
                         });
    EXPECT_THAT(Layout("SHFE", "rb2405", "20240424", "W", 1), ElementsAre("000000 [205900,150100)"));
}

TEST_F(BarTimeKeysTest, SplittingPeriodsAcrossSessionsKeepsEveryBarInsideTheDay) {
    // Bars of 50 minutes: 22:40 is cut at the night's end, 09:50 runs over the 10:15 break to
    // 10:40, the day's last bar is cut at 15:00.
    EXPECT_THAT(Layout("SHFE", "rb2405", "20240409", "M", 50),
                ElementsAre("210000 [205900,215000)", "215000 [215000,224000)", "224000 [224000,230001)",
                            "090000 [085900,095000)", "095000 [095000,104000)", "104000 [104000,113001)",
                            "133000 [132900,142000)", "142000 [142000,150001)"));
    // "H" counts hours, as "S" counts seconds.
    EXPECT_EQ(Layout("SHFE", "rb2405", "20240409", "H", 1), Layout("SHFE", "rb2405", "20240409", "S", 3600));
    // A one-second series lays the whole day out and no more than a day's worth.
    marketstore::CodeTimeMap map;
    Kline_BuildCodeTimes("SHFE", "au2406", "20240409", "S", map, 1);
    EXPECT_EQ(map.size(), 5.5 * 3600 + 3.75 * 3600);
    Kline_BuildCodeTimes("SHFE", "au2406", "20240409", "S", map, 0);
    // An exchange text with a prefix counts from the part after its first '_'.
    EXPECT_EQ(Layout("X_NYMEX", "CL1703", "20170310", "D", 1), Layout("NYMEX", "CL1703", "20170310", "D", 1));
    EXPECT_THAT(Layout("X_NYMEX", "CL1703", "20170310", "D", 1), ElementsAre("000000 [065900,060001)"));
}

TEST_F(BarTimeKeysTest, TimesBeyondTheLayoutAreDroppedOrAcceptedWithoutABar) {
    // A junk time: before the first session of a day that is not its own.
    KLine junk("rb2405", 60, kPriceLast, 0);
    EXPECT_FALSE(junk.make_code_time(60, At("20240409160000"), true));
    EXPECT_TRUE(junk.CodeTimes().empty());
    EXPECT_THAT(LogLines("KLine::make_code_time"),
                ElementsAre(std::to_string(At("20240409160000")) + " 垃圾数据"));

    // Stamped two hours ahead of the clock: dropped without a layout.
    clock_.Set(std::chrono::system_clock::from_time_t(At("20240409100000")));
    KLine ahead("rb2405", 60, kPriceLast, 0);
    EXPECT_FALSE(ahead.make_code_time(60, At("20240409120000"), true));
    EXPECT_TRUE(ahead.CodeTimes().empty());
    EXPECT_TRUE(ahead.make_code_time(60, At("20240409104500"), true));

    // A period without a layout kind: after five attempts every time is accepted, no bar made.
    KLine twoDays("rb2405", 172800, kPriceLast, 0);
    EXPECT_TRUE(twoDays.make_code_time(172800, At("20240409100000"), true));
    twoDays.OnTick(TickBar("rb2405", "20240409100000", 3500, 10));
    EXPECT_TRUE(twoDays.LiveBars().empty());
}

TEST_F(BarTimeKeysTest, CalendarHelpersCountLeapYears) {
    EXPECT_EQ(Fun_DaysInMonth(2024, 2), 29);
    EXPECT_EQ(Fun_DaysInMonth(1900, 2), 28);
    EXPECT_EQ(Fun_DaysInMonth(2000, 2), 29);
    EXPECT_EQ(Fun_DaysInMonth(2023, 4), 30);
    EXPECT_EQ(Fun_DaysInYear(2100), 365);
    EXPECT_EQ(Fun_DaysInYear(2400), 366);
}

} // namespace
} // namespace kline_test
