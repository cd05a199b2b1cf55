#include <chrono>
#include <future>

#include "engine_fixture.h"
#include "refdata/playback_history.h"
#include "strategy/history_calc.h"
#include "strategy/progress_map.h"

namespace engine_test {
namespace {

using refdata_test::BarBytes;
using refdata_test::MinuteBars;
using refdata_test::WriteBars;
using standin::Rule;

std::string HistoryFixture(const std::string& name) {
    return platform::ReadFile(std::string(SUITE_SOURCE_DIR) + "/tools/fixtures/history/" + name);
}

TEST(RequestSize, LongerPeriodsAskForMoreBars) {
    struct Case {
        std::int32_t period;
        std::int32_t bars;
        std::int32_t request;
    };
    for (const Case& c :
         {Case{300, 1000, 2000}, Case{1800, 1000, 6000}, Case{60, 1000, 1000}, Case{600, 1500, 9000},
          Case{240, 1000, 1000}, Case{10, 1000, 2000}, Case{3600, 1000, 1000}})
        EXPECT_EQ(Pm_RequestSize(c.period, c.bars), c.request) << c.period << " x " << c.bars;
}

TEST(PlaybackLimits, TheEndIsCutToTheLongestSpanOfThePeriod) {
    struct Case {
        std::int32_t n;
        const char* start;
        const char* end;
        const char* limited;
    };
    for (const Case& c :
         {Case{0, "20240101", "20241201", "20240629"}, Case{2, "20240101", "20241201", "20241201"},
          Case{3, "20230101", "20241201", "20240624"}, Case{30, "20200101", "20241201", "20241201"},
          Case{0, "20241201", "20240101", "20240101"}}) {
        std::string end = c.end;
        Pm_LimitPlaybackEnd(c.start, end, c.n);
        EXPECT_EQ(end, c.limited) << c.n << " " << c.start;
    }
}

TEST_F(EngineTest, ProgressScalesAndCountsTheRecordsOfTheLastFile) {
    WriteBars("hisdata/f/a.dat", MinuteBars("rb2405", "20240401090000", 7));
    WriteBars("hisdata/f/b.dat", MinuteBars("rb2405", "20240402090000", 1000));
    EXPECT_EQ(Pm_CalMaxProgress({File("hisdata/f/a.dat"), File("hisdata/f/a.dat"), File("hisdata/f/b.dat")}),
              3000);
    EXPECT_EQ(Pm_CalMaxProgress({}), -1);
    EXPECT_EQ(Pm_CalMaxProgress({File("hisdata/f/b.dat"), File("hisdata/f/none.dat")}), 0);
    Pm_SetProgressMax(801, 200);
    Pm_ScaleMapCount(801, 0.75);
    EXPECT_EQ(Pm_GetProgress(801).current, 150);
    Pm_ScaleMapCount(801, 1.5);
    EXPECT_EQ(Pm_GetProgress(801).current, 200);
    Pm_ScaleMapCount(802, 0.5); // no maximum: left alone
    EXPECT_EQ(Pm_GetProgress(802).current, 0);
}

TEST_F(EngineTest, DayFilesReachTheSeriesNewestFileFirstAndMissingOnesAreSkipped) {
    ASSERT_EQ(Pm_CreateIndicatorFun(2, 0xD100, nullptr, kProbe, ""), 0);
    const std::string key = Pm_ModifyDataToPolicy(0xD100, 0, 60, 3, 1e8, "rb2405");
    WriteBars("hisdata/f/rb2405-f-20240408.dat", MinuteBars("rb2405", "20240408090000", 4));
    WriteBars("hisdata/f/rb2405-f-20240409.dat", MinuteBars("rb2405", "20240409090000", 6));
    EXPECT_TRUE(Pm_GetHisDataToStore(key, 60,
                                     {File("hisdata/f/rb2405-f-20240408.dat"), File("hisdata/f/gone.dat"),
                                      File("hisdata/f/rb2405-f-20240409.dat")}));
    EXPECT_EQ(store_->Batches(key), 2);
    EXPECT_EQ(store_->HistoryBars(key), 10u);
    EXPECT_FALSE(Pm_GetHisDataToStore(key, 60, {}));

    Pm_SetPolicyRunMode(0xD100, REAL_DATA);
    ASSERT_TRUE(Pm_RecalcPolicyFromStore(2, 0xD100, 0));
    EXPECT_FALSE(Pm_RecalcPolicyFromStore(1, 0xD100, 0)); // another kind
    EXPECT_EQ(Executions(0xD100, 0), 10);
    Pm_Lock(L"test");
    const DataSourceRecord& main = *Pm_FindEntry(0xD100, 0)->bound[0];
    EXPECT_EQ(main.BarCount(), 10);
    EXPECT_EQ(main.BarTime(0), Fun_ParseDateTimeCompact("20240409090500"));
    EXPECT_EQ(+main.latest.askPrice, 0); // history passes see no quotes
    Pm_Unlock(L"test");
}

// The walk of the main-contract index (tools/fixtures/history/rbZL-f.json) fetches 10-bar day
// files from the stand-in until 25 bars are on disk: 9, 8 and 3 April.
class HistoryRecalcTest : public EngineTest {
protected:
    std::vector<Rule> DayFiles(int stallMs = 0) const {
        std::vector<Rule> rules{
            Rule::For("/webjson/rbZL-f.json").Body(HistoryFixture("rbZL-f.json")).StallMs(stallMs)};
        for (const char* day : {"20240403", "20240408", "20240409"})
            rules.push_back(Rule::For(std::string("/his/2024/") + day + "/rb2405-f-" + day + ".dat.zep")
                                .Body(BarBytes(MinuteBars("rb2405", std::string(day) + "090000", 10)))
                                .Gzip());
        return rules;
    }
    void SetUp() override {
        EngineTest::SetUp();
        Data_ClearMainIndexCacheForTesting();
        CFuturesInstrumentInfo::SetCodeDownloadAddr("rb2405", 'f', "his", "", host_, server_.Port(), "");
    }
};

TEST_F(HistoryRecalcTest, AViewIsRecalculatedOverDownloadedHistoryWithProgress) {
    server_.Script(DayFiles());
    constexpr ViewKey kView = 0xD200;
    ASSERT_EQ(Pm_CreateIndicatorFun(2, kView, nullptr, kProbe, ""), 0);
    const std::string key = Pm_ModifyDataToPolicy(kView, 0, 60, 3, 1e8, "rbZL");
    Pm_SetPolicyRunMode(kView, REAL_DATA);
    Pm_SetProgressMax(static_cast<std::int32_t>(kView), 100);
    EXPECT_EQ(Pm_UseHisCalPolicy(2, 25, "20240401", "20240409", kView), "20240401");
    EXPECT_EQ(store_->Batches(key), 3);
    EXPECT_EQ(Executions(kView, 0), 30);
    EXPECT_EQ(Pm_GetViewBarCount(kView), 30);
    EXPECT_EQ(Pm_GetPolicyRunMode(kView), REAL_DATA); // as it was
    EXPECT_EQ(Pm_GetProgress(static_cast<std::int32_t>(kView)).current, 87);
}

TEST_F(HistoryRecalcTest, LivePassesDoNotWaitForTheDownload) {
    server_.Script(DayFiles(1500));
    constexpr ViewKey kView = 0xD300;
    ASSERT_EQ(Pm_CreateIndicatorFun(2, kView, nullptr, kProbe, ""), 0);
    Pm_ModifyDataToPolicy(kView, 0, 60, 3, 1e8, "rbZL");
    auto recalc =
        std::async(std::launch::async, [] { Pm_UseHisCalPolicy(2, 25, "20240401", "20240409", kView); });
    std::this_thread::sleep_for(std::chrono::milliseconds(300)); // the index request is stalled now
    const auto before = std::chrono::steady_clock::now();
    Pm_UpdatePolicy(kView, Bar("rbZL", 60, 1));
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::milliseconds(500));
    recalc.get();
    EXPECT_EQ(Pm_GetViewBarCount(kView), 30);
}

} // namespace
} // namespace engine_test

namespace engine_test {
namespace {

TEST_F(EngineTest, AViewThatHoldsTenThousandBarsIsNotLoadedAgain) {
    ASSERT_EQ(Pm_CreateIndicatorFun(2, 0xD400, nullptr, kProbe, ""), 0);
    const std::string key = Pm_ModifyDataToPolicy(0xD400, 0, 60, 3, 1e8, "rb2405");
    const auto day = refdata_test::MinuteBars("rb2405", "20240409000000", 10000);
    store_->AddHisData(key, day.data(), 9999, false);
    ASSERT_TRUE(Pm_RecalcPolicyFromStore(2, 0xD400, 0));
    ASSERT_EQ(Pm_GetViewBarCount(0xD400), 9999);
    // Kind 1 with a time: the day before. 9999 bars: loaded and recalculated again.
    EXPECT_EQ(Pm_UseHisCalPolicyFromKbarNum(Fun_ParseDateCompact("20240410"), 0, 1, 0xD400), "20240409");
    EXPECT_EQ(Executions(0xD400, 0), 9999); // kind 1 has no entry here: nothing recalculated
    Pm_UseHisCalPolicyFromKbarNum(0, 0, 2, 0xD400);
    EXPECT_EQ(Executions(0xD400, 0), 2 * 9999);
    store_->AddHisData(key, day.data() + 9999, 1, false);
    Pm_RecalcPolicyFromStore(2, 0xD400, 0);
    const double before = Executions(0xD400, 0);
    Pm_UseHisCalPolicyFromKbarNum(0, 0, 2, 0xD400);
    EXPECT_EQ(Executions(0xD400, 0), before); // 10000 bars: left alone
    EXPECT_EQ(Pm_UseHisCalPolicyFromKbarNum(0, 0, 2, 0), "");
}

} // namespace
} // namespace engine_test
