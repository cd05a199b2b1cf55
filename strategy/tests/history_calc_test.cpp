#include <chrono>
#include <future>

#include "engine_fixture.h"
#include "refdata/playback_history.h"
#include "strategy/history_calc.h"
#include "strategy/progress_map.h"
#include "tools/testing/test_deadline.h"

namespace engine_test {
namespace {

using refdata_test::BarBytes;
using refdata_test::MinuteBars;
using refdata_test::WriteBars;
using standin::Rule;

std::string HistoryFixture(const std::string& name) {
    return platform::ReadFile(std::string(SUITE_SOURCE_DIR) + "/tools/fixtures/history/" + name);
}

// The factor does not rise steadily with the period: 10 and 300 double the bars, 600 and 1800
// multiply them by six (1500 x 6 = 9000), while 60, 240 and 3600 ask for the plain number.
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

// The longest span depends on n. With n 0 the end is held to 180 days after the start, 20240101 to
// 20240629; with n 3 it is 540 days, 20230101 to 20240624. The n 2 and n 30 spans of 335 and 1796
// days pass unchanged, as does an end before the start.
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
    // The number of files times the records of the last one: 3 x 1000 = 3000. The 7 records of the
    // first file play no part, and a file listed twice counts twice.
    EXPECT_EQ(Pm_CalMaxProgress({File("hisdata/f/a.dat"), File("hisdata/f/a.dat"), File("hisdata/f/b.dat")}),
              3000);
    EXPECT_EQ(Pm_CalMaxProgress({}), -1);
    // The last file is missing, so the result is 0 although the first holds 1000 records.
    EXPECT_EQ(Pm_CalMaxProgress({File("hisdata/f/b.dat"), File("hisdata/f/none.dat")}), 0);
    Pm_SetProgressMax(801, 200);
    Pm_ScaleMapCount(801, 0.75);
    EXPECT_EQ(Pm_GetProgress(801).current, 150);
    // Scaling up stops at the maximum of 200.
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
    // Three names give two batches: the missing file adds none and does not stop the others.
    EXPECT_EQ(store_->Batches(key), 2);
    EXPECT_EQ(store_->HistoryBars(key), 10u);
    EXPECT_FALSE(Pm_GetHisDataToStore(key, 60, {}));

    Pm_SetPolicyRunMode(0xD100, REAL_DATA);
    ASSERT_TRUE(Pm_RecalcPolicyFromStore(2, 0xD100, 0));
    EXPECT_FALSE(Pm_RecalcPolicyFromStore(1, 0xD100, 0)); // another kind
    // The probe runs once per bar, 4 + 6 = 10.
    EXPECT_EQ(Executions(0xD100, 0), 10);
    Pm_Lock(L"test");
    const DataSourceRecord& main = *Pm_FindEntry(0xD100, 0)->bound[0];
    EXPECT_EQ(main.BarCount(), 10);
    // Index 0 is the newest bar: six minute bars from 09:00 end at 09:05.
    EXPECT_EQ(main.BarTime(0), Fun_ParseDateTimeCompact("20240409090500"));
    EXPECT_EQ(+main.latest.askPrice, 0); // history passes see no quotes
    Pm_Unlock(L"test");
}

// The walk of the main-contract index (tools/fixtures/history/rbZL-f.json) fetches 10-bar day
// files from the stand-in until 25 bars are on disk: 9, 8 and 3 April.
class HistoryRecalcTest : public EngineTest {
protected:
    // The stall delays only the index answer, not the day files. Ten bars a file give 10, 20, then
    // 30, so a request for 25 needs the third file.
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
    // The view key is also the progress id. The maximum has to be set first, as scaling leaves an
    // id without one alone.
    Pm_SetProgressMax(static_cast<std::int32_t>(kView), 100);
    EXPECT_EQ(Pm_UseHisCalPolicy(2, 25, "20240401", "20240409", kView), "20240401");
    EXPECT_EQ(store_->Batches(key), 3);
    // All 30 bars are run, not just the 25 asked for, because whole day files are loaded.
    EXPECT_EQ(Executions(kView, 0), 30);
    EXPECT_EQ(Pm_GetViewBarCount(kView), 30);
    EXPECT_EQ(Pm_GetPolicyRunMode(kView), REAL_DATA); // as it was
    EXPECT_EQ(Pm_GetProgress(static_cast<std::int32_t>(kView)).current, 87);
}

TEST_F(HistoryRecalcTest, LivePassesDoNotWaitForTheDownload) {
    // The index answer stalls 1.5 s, inside the client's 3 s time-out: a live pass that waited for
    // the download would take most of that stall, one that does not is far quicker.
    const auto bound = std::chrono::milliseconds(1000);
    server_.Script(DayFiles(1500));
    constexpr ViewKey kView = 0xD300;
    ASSERT_EQ(Pm_CreateIndicatorFun(2, kView, nullptr, kProbe, ""), 0);
    Pm_ModifyDataToPolicy(kView, 0, 60, 3, 1e8, "rbZL");
    auto recalc =
        std::async(std::launch::async, [] { Pm_UseHisCalPolicy(2, 25, "20240401", "20240409", kView); });
    // Waiting for the index request makes sure the recalculation has reached the download before
    // the pass is timed. If the wait fails, the early return still blocks until the task ends,
    // since a future from std::async waits in its destructor.
    ASSERT_TRUE(suite_testing::WaitUntil([&] { return !server_.RequestsTo("/webjson/rbZL-f.json").empty(); },
                                         std::chrono::seconds(5)))
        << "the index request at the stand-in";
    const auto before = std::chrono::steady_clock::now();
    Pm_UpdatePolicy(kView, Bar("rbZL", 60, 1));
    EXPECT_LT(std::chrono::steady_clock::now() - before, bound);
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
    // One bar is held back so the view sits just below the limit of 10000.
    store_->AddHisData(key, day.data(), 9999, false);
    ASSERT_TRUE(Pm_RecalcPolicyFromStore(2, 0xD400, 0));
    ASSERT_EQ(Pm_GetViewBarCount(0xD400), 9999);
    // Kind 1 with a time: the day before. 9999 bars: loaded and recalculated again.
    EXPECT_EQ(Pm_UseHisCalPolicyFromKbarNum(Fun_ParseDateCompact("20240410"), 0, 1, 0xD400), "20240409");
    EXPECT_EQ(Executions(0xD400, 0), 9999); // kind 1 has no entry here: nothing recalculated
    Pm_UseHisCalPolicyFromKbarNum(0, 0, 2, 0xD400);
    // The probe's count adds up over recalculations: 9999 from the first load and 9999 more here.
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

namespace engine_test {
namespace {

// A formula and a K-line entry of one view over one series, with `bars` bars of history.
class SharedSeriesTest : public EngineTest {
protected:
    // Puts the formula at position 0 and the K-line entry at 1, both bound to the same series, and
    // stores the history once. It checks with EXPECT because ASSERT cannot be used in a function
    // that returns a value.
    std::string Bind(ViewKey view, std::int32_t kind, int bars) {
        EXPECT_EQ(Pm_CreateIndicatorFun(kind, view, nullptr, kProbe, ""), 0);
        EXPECT_EQ(Pm_CreateIndicatorFun(kind, view, nullptr, kKlineEntry, ""), 1);
        const std::string key = Pm_ModifyDataToPolicy(view, 0, 60, 3, 1e8, "rb2405");
        Pm_ModifyDataToPolicy(view, 1, 60, 3, 1e8, "rb2405");
        const auto day = refdata_test::MinuteBars("rb2405", "20240409000000", bars);
        store_->AddHisData(key, day.data(), day.size(), false);
        return key;
    }
    // Gives a reference into the engine's own entry, so the position must exist and the caller
    // should hold the engine lock while using it.
    static PolicyInfo& Entry(ViewKey view, int position) { return *Pm_FindEntry(view, position); }
    // Follows the output pointer of the K-line entry; comparing its address with a record's bars
    // tells sharing from copying.
    static const std::vector<BarRecord>& Shown(ViewKey view) {
        return *Entry(view, 1).info->outputs[0].kline;
    }
};

TEST_F(SharedSeriesTest, AKlineEntryCalculatedAfterAFormulaShowsTheFormulasBars) {
    constexpr ViewKey kView = 0xD500;
    Bind(kView, 3, 50);
    PmLockGuard lock(L"test");
    ASSERT_TRUE(Pm_RecalcPolicyFromStore(3, kView, 0));
    // The order matters: the K-line entry comes second, when the formula's bars are already loaded
    // and it can point at them.
    ASSERT_TRUE(Pm_RecalcPolicyFromStore(3, kView, 1));
    const std::vector<BarRecord>& formulaBars = Entry(kView, 0).bound[0]->bars;
    EXPECT_EQ(&Shown(kView), &formulaBars);
    ASSERT_EQ(Shown(kView).size(), 50u);
    const double last = Shown(kView).back().time; // the packed field is read by value
    EXPECT_EQ(last, Fun_ParseDateTimeCompact("20240409004900"));
    EXPECT_TRUE(Entry(kView, 1).bound[0]->bars.empty()); // no second copy

    // Emptying or releasing the formula points the K-line entry back at its own record.
    Pm_ClearData(kView, 0);
    EXPECT_EQ(&Shown(kView), &Entry(kView, 1).bound[0]->bars);
    ASSERT_TRUE(Pm_RecalcPolicyFromStore(3, kView, 0));
    ASSERT_TRUE(Pm_RecalcPolicyFromStore(3, kView, 1));
    Pm_ReleasePolicy(kView, 0);
    // The entry's own record was never filled, so it shows no bars now.
    EXPECT_EQ(&Shown(kView), &Entry(kView, 1).bound[0]->bars);
    EXPECT_TRUE(Shown(kView).empty());
    // Alone in its view, it takes the bars itself.
    ASSERT_TRUE(Pm_RecalcPolicyFromStore(3, kView, 1));
    EXPECT_EQ(Entry(kView, 1).bound[0]->bars.size(), 50u);
}

// Kinds 1 and 2 load their own bars even with a calculated formula beside them, unlike kind 3 in
// the test above.
TEST_F(SharedSeriesTest, LiveAndPlaybackKlineEntriesKeepTheirOwnCopy) {
    for (const std::int32_t kind : {1, 2}) {
        const ViewKey view = 0xD600 + kind;
        Bind(view, kind, 30);
        PmLockGuard lock(L"test");
        ASSERT_TRUE(Pm_RecalcPolicyFromStore(kind, view, 0));
        ASSERT_TRUE(Pm_RecalcPolicyFromStore(kind, view, 1));
        EXPECT_EQ(&Shown(view), &Entry(view, 1).bound[0]->bars) << kind;
        EXPECT_EQ(Shown(view).size(), 30u) << kind;
    }
}

TEST_F(SharedSeriesTest, ALongCalculationReusesTheRoomOfTheLastOneUntilTheEngineStops) {
    constexpr ViewKey kView = 0xD700, kChart = 0xD701;
    constexpr int kBars = 12000; // above a MiB of bars
    // A chart's view hands its room to the engine's spare when it is cleared.
    Bind(kChart, 2, kBars);
    PmLockGuard lock(L"test");
    ASSERT_TRUE(Pm_RecalcPolicyFromStore(2, kChart, 0));
    Pm_ClearData(kChart, 0);
    EXPECT_GE(Pm_SpareBarsCapacity(), static_cast<std::size_t>(kBars));
    Pm_ReleaseViewPolicies(kChart);

    // A runner keeps its own across a clear, whatever its size; the spare stays where it is.
    Bind(kView, 3, kBars);
    ASSERT_TRUE(Pm_RecalcPolicyFromStore(3, kView, 0));
    const BarRecord* room = Entry(kView, 0).bound[0]->bars.data();
    const std::size_t spare = Pm_SpareBarsCapacity();
    Pm_ClearData(kView, 0);
    EXPECT_EQ(Pm_SpareBarsCapacity(), spare);
    const std::vector<BarRecord> between(kBars); // would take the room, had it been freed
    ASSERT_TRUE(Pm_RecalcPolicyFromStore(3, kView, 0));
    EXPECT_EQ(Entry(kView, 0).bound[0]->bars.data(), room);
    EXPECT_EQ(Entry(kView, 0).bound[0]->bars.size(), static_cast<std::size_t>(kBars));

    // A formula loaded after the first was released gets its room too.
    Pm_ReleasePolicy(kView, 0);
    // Position 0 was released but is not given out again, and the K-line entry still holds 1, so
    // the new formula gets 2.
    ASSERT_EQ(Pm_CreateIndicatorFun(3, kView, nullptr, kProbe, ""), 2);
    Pm_ModifyDataToPolicy(kView, 2, 60, 3, 1e8, "rb2405");
    ASSERT_TRUE(Pm_RecalcPolicyFromStore(3, kView, 2));
    EXPECT_EQ(Entry(kView, 2).bound[0]->bars.data(), room);
    const double first = Entry(kView, 2).bound[0]->bars.front().time,
                 last = Entry(kView, 2).bound[0]->bars.back().time;
    // Bars are 60 s apart, so 12000 of them span 11999 steps, 719940 s.
    EXPECT_EQ(last, first + 60.0 * (kBars - 1));

    Pm_ReleasePolicy(kView, 2);
    EXPECT_GT(Pm_SpareBarsCapacity(), 0u);
    // The spare goes with the engine. TearDown calls Pm_Release once more after this.
    Pm_Release();
    EXPECT_EQ(Pm_SpareBarsCapacity(), 0u);
}

} // namespace
} // namespace engine_test
