#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <future>
#include <thread>

#include <sqlite3.h>

#include "engine_fixture.h"
#include "foundation/mem_pool.h"
#include "marketstore/kline_store.h"
#include "marketstore/tick_store.h"
#include "refdata/replay_db.h"
#include "strategy/playback.h"
#include "strategy/progress_map.h"
#include "tools/testing/test_deadline.h"
#include "trading/books/last_quote.h"
#include "trading/books/trading_core.h"
#include "trading/orders/tests/fake_instruments.h"
#include "trading/orders/trade_env.h"

namespace engine_test {
namespace {

using refdata_test::BarBytes;
using refdata_test::MinuteBars;
using refdata_test::WriteBars;
using standin::Rule;

// Only a guard against a hang: a run of 100,000 records under TSan on a loaded machine takes
// about half a minute.
const auto kDeadline = suite_testing::Scaled(std::chrono::seconds(10));
constexpr char kCode[] = "rb2405";

// What the host's callback saw, shared with the playback thread.
class CallbackLog {
public:
    // The callback; `onRecord` runs on the playback thread with the number of the record (from 1).
    PlaybackCallback Callback(std::function<void(int)> onRecord = {}) {
        return [this, onRecord](std::int32_t kind, const BarRecord* record, ViewKey) {
            int n = 0;
            {
                std::lock_guard guard(lock_);
                if (kind == kPlaybackEndKind) {
                    ++ends_;
                } else {
                    records_.push_back(*record);
                    n = static_cast<int>(records_.size());
                }
            }
            changed_.notify_all();
            if (n > 0 && onRecord) onRecord(n);
        };
    }
    bool WaitEnd() {
        std::unique_lock guard(lock_);
        return changed_.wait_for(guard, kDeadline, [this] { return ends_ > 0; });
    }
    int Ends() {
        std::lock_guard guard(lock_);
        return ends_;
    }
    std::vector<BarRecord> Records() {
        std::lock_guard guard(lock_);
        return records_;
    }

private:
    std::mutex lock_;
    std::condition_variable changed_;
    std::vector<BarRecord> records_;
    int ends_ = 0;
};

// A view of the probe and Avgline on one-minute playback series of rb2405, the real K-line
// store and replay database, the stand-in serving the day files, and pauses recorded instead of
// waited for.
class PlaybackTest : public EngineTest {
protected:
    static constexpr ViewKey kView = 0xE100;

    void SetUp() override {
        EngineTest::SetUp();
        Pm_SetKlineStore(nullptr);
        Kline_InitStore();
        Data_CloseHisDb();
        std::filesystem::create_directories(File("resource/Template"));
        std::filesystem::copy_file(std::string(SUITE_OUT_DIR) + "/resource/Template/reback.db",
                                   File("resource/Template/reback.db"),
                                   std::filesystem::copy_options::overwrite_existing);
        LoadReferenceData();
        for (char letter : {'t', 'f'})
            CFuturesInstrumentInfo::SetCodeDownloadAddr(kCode, letter, "his", "", host_, server_.Port(), "");
        Pm_SetPlaybackPauseForTesting([this](std::int32_t ms) {
            std::lock_guard guard(pauseLock_);
            pauses_.push_back(ms);
        });
    }
    void TearDown() override {
        Pm_StopPlayback(0);
        Pm_StopPlayback(kView);
        Pm_SetPlaybackPauseForTesting(nullptr);
        Pm_SetPlaybackStopPump(nullptr);
        g_tradeEnv = ENV_NONE;
        Data_CloseHisDb();
        EngineTest::TearDown();
        Kline_Release();
    }

    // The tick day files of the days, `n` records each, served by the stand-in.
    void ServeTickDays(const std::vector<std::string>& days, int n) {
        auto rules = ReferenceRules();
        for (const std::string& day : days)
            rules.push_back(Rule::For("/his/2024/" + day + "/rb2405-t-" + day + ".dat")
                                .Body(BarBytes(MinuteBars(kCode, day + "090000", n))));
        server_.Script(rules);
    }
    // The view's probe (position 0) and Avgline (1), kind 1 on the contract's minute series.
    std::string MakeView(std::int32_t period = 60) {
        EXPECT_EQ(Pm_CreateIndicatorFun(1, kView, nullptr, kProbe, ""), 0);
        EXPECT_EQ(Pm_CreateIndicatorFun(1, kView, nullptr, kAvgline, ""), 1);
        const std::string key = Pm_ModifyDataToPolicy(kView, 0, period, 3, 1e8, kCode);
        Pm_ModifyDataToPolicy(kView, 1, period, 3, 1e8, kCode);
        EXPECT_NE(Pm_GetIndicatorInfo(kView, 1), nullptr); // the description the step back trims
        return key;
    }
    static strategy::PlaybackStartSetting Setting(PlaybackCallback callback, const std::string& start,
                                                  const std::string& end, bool staticMode = false,
                                                  std::int32_t period = 60) {
        strategy::PlaybackStartSetting setting;
        setting.callback = std::move(callback);
        setting.period = period;
        setting.staticMode = staticMode;
        setting.liveMode = false;
        setting.code = kCode;
        setting.startTime = start + "000000";
        setting.endTime = end + "235959";
        return setting;
    }
    static PlayBackInfo& Info() { return Pm_GetPlayBackInfo(kView); }
    static std::vector<double> TimesOf(const std::vector<BarRecord>& records) {
        std::vector<double> times;
        for (const BarRecord& record : records)
            times.push_back(+record.time);
        return times;
    }
    static std::size_t LineSize(ViewKey key, int position) {
        strategy::IndicatorSnapshot snapshot;
        Pm_SnapshotIndicator(key, position, snapshot);
        return snapshot.lines.empty() ? 0 : snapshot.lines[0].size();
    }
    static int MainBars(ViewKey key, int position) {
        PmLockGuard lock(L"test");
        const PolicyInfo* entry = Pm_FindEntry(key, position);
        return entry && !entry->bound.empty() ? entry->bound[0]->BarCount() : -1;
    }
    std::vector<std::int32_t> Pauses() {
        std::lock_guard guard(pauseLock_);
        return pauses_;
    }

    CallbackLog log_;
    std::mutex pauseLock_;
    std::vector<std::int32_t> pauses_;
};

// The name ctest selects the playback tests by.
using playback = PlaybackTest;

TEST_F(playback, SpeedIsClampedAndSetsTheTradingSwitches) {
    struct Case {
        std::int32_t speed;
        std::int32_t stored;
        std::uint8_t fastOrders;
        std::uint8_t orderSounds;
    };
    for (const Case& c :
         {Case{250, 200, 0, 1}, Case{-5, 0, 1, 0}, Case{10, 10, 0, 1}, Case{9, 9, 1, 1}, Case{0, 0, 1, 0}}) {
        Pm_SetPlaybackSpeed(c.speed);
        EXPECT_EQ(Pm_GetPlayBackInfo(Pm_CurrentPlaybackKey()).speed.load(), c.stored) << c.speed;
        EXPECT_EQ(g_bFastPlayback.load(), c.fastOrders) << c.speed;
        EXPECT_EQ(g_bTradeNotify.load(), c.orderSounds) << c.speed;
    }
}

TEST_F(playback, EveryRecordIsPlayedOldestDayFirstPacedByTheSpeedAndTheEndComesOnce) {
    ServeTickDays({"20240401", "20240402"}, 3);
    MakeView();
    std::atomic<std::int32_t> runModeWhilePlaying{0};
    std::atomic<double> quoteTime{0};
    g_tradeEnv = ENV_HIS_SIM;
    // Each record's callback sets the speed of the next record's pause.
    const auto callback = log_.Callback([&](int n) {
        if (n == 1) runModeWhilePlaying = Pm_GetPolicyRunMode(kView);
        if (n == 2) {
            BarRecord quote{};
            quoteTime = +Trade_GetLastQuote(quote, kCode).time; // the history environment's quote
        }
        const std::int32_t next[] = {99, 100, -5};
        if (n >= 2 && n <= 4) Pm_SetPlaybackSpeed(next[n - 2]);
    });
    ASSERT_TRUE(Pm_StartHistoryPlayback(Setting(callback, "20240401", "20240402"), kView, 250));
    EXPECT_EQ(Info().speed.load(), 200);
    ASSERT_TRUE(log_.WaitEnd());
    EXPECT_TRUE(Pm_IsPlaybackStopped());
    Pm_StopPlayback(kView);

    const auto records = log_.Records();
    ASSERT_EQ(records.size(), 6u);
    const auto first = MinuteBars(kCode, "20240401090000", 3);
    const auto second = MinuteBars(kCode, "20240402090000", 3);
    EXPECT_THAT(TimesOf(records), testing::ElementsAre(+first[0].time, +first[1].time, +first[2].time,
                                                       +second[0].time, +second[1].time, +second[2].time));
    EXPECT_EQ(BarRecord_Code(records[0]), kCode);
    EXPECT_EQ(log_.Ends(), 1);
    // 200 -> 600 ms after the first record, then 99, 100 and 0 (no pause).
    EXPECT_THAT(Pauses(), testing::ElementsAre(600, 99, 500));
    EXPECT_EQ(Info().maxProgress.load(), 6);
    EXPECT_EQ(Info().progress.load(), 6);
    EXPECT_EQ(Info().state.load(), kPlaybackStopped);
    EXPECT_GT(Executions(kView, 0), 0);
    EXPECT_EQ(runModeWhilePlaying.load(), HIS_DATA);
    EXPECT_EQ(Pm_GetPolicyRunMode(kView), REAL_DATA);
    EXPECT_EQ(quoteTime.load(), +first[1].time);
    BarRecord quote{};
    EXPECT_EQ(+Trade_GetLastQuote(quote, kCode).time, 0); // no playback runs

    // The playback strategy's logic position is the first one the view's entries hold.
    Pm_SynPolicyLogicPosition(kView, 1, 2, 3500, 0, 0);
    std::int32_t longCount = -1, shortCount = -1;
    double longPrice = 0, shortPrice = 0;
    EXPECT_TRUE(Pm_ReadPlaybackLogicPosition(longCount, longPrice, shortCount, shortPrice));
    EXPECT_EQ(longCount, 2);
    EXPECT_EQ(longPrice, 3500);
    EXPECT_EQ(shortCount, 0);
}

TEST_F(playback, PauseAndResumeChangeOnlyTheirOwnStateAndAStopOfAPausedPlaybackEndsIt) {
    ServeTickDays({"20240401"}, 6);
    MakeView();
    // The playback pauses itself after its second and its fourth record; the fourth waits for
    // both resumes below, so the second resume always meets a playing thread.
    std::atomic<bool> resumedTwice{false};
    const auto callback = log_.Callback([&resumedTwice](int n) {
        if (n == 4) resumedTwice.wait(false);
        if (n == 2 || n == 4) Pm_PausePlayback();
    });
    ASSERT_TRUE(Pm_StartHistoryPlayback(Setting(callback, "20240401", "20240401"), kView, 0));
    ASSERT_TRUE(Info().WaitParked(kDeadline));
    EXPECT_FALSE(Pm_IsPlaybackStopped());
    Pm_PausePlayback(); // paused already: nothing changes
    EXPECT_EQ(Info().state.load(), kPlaybackPaused);
    EXPECT_EQ(log_.Records().size(), 2u);
    // A second start while the thread runs is refused and leaves the record alone.
    EXPECT_FALSE(Pm_StartHistoryPlayback(Setting(callback, "20240402", "20240402"), kView, 50));
    EXPECT_EQ(Info().startTime, "20240401000000");
    EXPECT_EQ(Info().speed.load(), 0);

    Pm_ResumePlayback();
    Pm_ResumePlayback(); // playing: nothing changes
    resumedTwice = true;
    resumedTwice.notify_all();
    ASSERT_TRUE(Info().WaitParked(kDeadline));
    EXPECT_EQ(log_.Records().size(), 4u);

    const auto before = std::chrono::steady_clock::now();
    Pm_StopPlayback(0);
    EXPECT_LT(std::chrono::steady_clock::now() - before, suite_testing::Scaled(std::chrono::seconds(2)));
    EXPECT_EQ(log_.Records().size(), 4u); // the stopped thread plays nothing more
    EXPECT_EQ(log_.Ends(), 1);
    EXPECT_EQ(Pm_CurrentPlaybackKey(), 0);
    EXPECT_TRUE(Pm_IsPlaybackStopped());
    EXPECT_EQ(Info().progress.load(), Info().maxProgress.load());
}

TEST_F(playback, AStopWithKeyZeroAndNothingRunningReturnsAtOnce) {
    ASSERT_EQ(Pm_CurrentPlaybackKey(), 0);
    const auto before = std::chrono::steady_clock::now();
    Pm_StopPlayback(0);
    EXPECT_LT(std::chrono::steady_clock::now() - before,
              suite_testing::Scaled(std::chrono::milliseconds(100)));
    EXPECT_TRUE(Pm_IsPlaybackStopped());
}

// The stop waits in steps that run the host's pump: a callback that waits for the interface
// thread gets its answer and the stop does not lock up.
TEST_F(playback, TheStopLetsTheInterfaceThreadsMessagesThrough) {
    ServeTickDays({"20240401"}, 3);
    MakeView();
    static std::atomic<bool> pumped;
    pumped = false;
    Pm_SetPlaybackStopPump([] { pumped = true; });
    std::promise<void> inCallback;
    std::atomic<bool> answered{false};
    const auto callback = log_.Callback([&](int n) {
        if (n != 1) return;
        inCallback.set_value();
        const auto deadline = std::chrono::steady_clock::now() + kDeadline;
        while (!pumped && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        answered = pumped.load();
    });
    ASSERT_TRUE(Pm_StartHistoryPlayback(Setting(callback, "20240401", "20240401"), kView, 0));
    ASSERT_EQ(inCallback.get_future().wait_for(kDeadline), std::future_status::ready);
    Pm_StopPlayback(kView);
    EXPECT_TRUE(answered);
    EXPECT_EQ(log_.Records().size(), 1u);
    EXPECT_EQ(log_.Ends(), 1);
}

TEST_F(playback, APlaybackWithoutDataEndsAtOnceAndAStepBackThenFindsNoBar) {
    server_.Script(ReferenceRules()); // no day files
    MakeView();
    ASSERT_TRUE(Pm_StartHistoryPlayback(Setting(log_.Callback(), "20240401", "20240401"), kView, 0));
    ASSERT_TRUE(log_.WaitEnd());
    EXPECT_TRUE(log_.Records().empty());
    EXPECT_TRUE(Pm_IsPlaybackStopped());
    // A bar the view holds but its series lacks: nothing is removed, and the recalculation that
    // follows a failed step back leaves the view alone.
    {
        PmLockGuard lock(L"test");
        Pm_FindEntry(kView, 0)->bound[0]->bars.push_back(Bar(kCode, 60, 1));
    }
    EXPECT_EQ(Pm_PlayBackDelLastBar(), -2);
    Pm_PlayBackBack(kView, Fun_ParseDateTimeCompact("20240401090500"));
    EXPECT_EQ(MainBars(kView, 0), 1);
    Pm_StopPlayback(kView);
    EXPECT_EQ(log_.Ends(), 1);
    EXPECT_EQ(Pm_PlayBackDelLastBar(), -1); // no current playback view
}

TEST_F(playback, TwoStepBacksRemoveTwoBarsAndThePlaybackGoesOnFromTheRemovedBar) {
    ServeTickDays({"20240401"}, 6);
    const std::string key = MakeView();
    const auto callback = log_.Callback([](int n) {
        if (n == 4) Pm_PausePlayback();
    });
    ASSERT_TRUE(Pm_StartHistoryPlayback(Setting(callback, "20240401", "20240401"), kView, 0));
    ASSERT_TRUE(Info().WaitParked(kDeadline));
    marketstore::KlineSeriesInfo series;
    ASSERT_TRUE(Kline_CopySeriesInfo(key, series));
    const std::size_t bars = series.liveBars.size();
    ASSERT_GE(bars, 3u);
    const int viewBars = MainBars(kView, 1);
    const std::size_t points = LineSize(kView, 1);
    ASSERT_GT(points, 0u);

    EXPECT_EQ(Pm_PlayBackDelLastBar(), 0);
    EXPECT_EQ(Pm_PlayBackDelLastBar(), 0);
    ASSERT_TRUE(Kline_CopySeriesInfo(key, series));
    EXPECT_EQ(series.liveBars.size(), bars - 2);
    EXPECT_EQ(MainBars(kView, 1), viewBars - 2);
    EXPECT_EQ(LineSize(kView, 1), points - 2);

    // One recalculation: the view's bars are rebuilt from the series; a second call does nothing.
    const double executions = Executions(kView, 0);
    Pm_PlayBackBack(kView, Fun_ParseDateTimeCompact("20240401090500"));
    const double recalculated = Executions(kView, 0);
    EXPECT_GT(recalculated, executions);
    Pm_PlayBackBack(kView, Fun_ParseDateTimeCompact("20240401090500"));
    EXPECT_EQ(Executions(kView, 0), recalculated);

    Pm_ResumePlayback();
    ASSERT_TRUE(log_.WaitEnd());
    // Records 3 and 4 made the two removed bars; they come again, then 5 and 6.
    const auto records = log_.Records();
    const auto day = MinuteBars(kCode, "20240401090000", 6);
    ASSERT_EQ(records.size(), 8u);
    EXPECT_EQ(+records[4].time, +day[2].time);
    EXPECT_EQ(+records[7].time, +day[5].time);
    EXPECT_EQ(log_.Ends(), 1);
}

// The static run over the minute files of the view's period, in the pooled buffer.
class StaticPlaybackTest : public PlaybackTest {
protected:
    // Minute bars of the day written as its local day file (the span is on disk: nothing is fetched).
    static std::vector<BarRecord> WriteDay(const std::string& day, int n) {
        auto bars = MinuteBars(kCode, day + "000000", n, 0.5);
        WriteBars("hisdata/f/rb2405-f-" + day + ".dat", bars);
        return bars;
    }
    // A static run of the day's file stopped while its fifth record is played; `onRecord` sees
    // records 1-5 on the playback thread first.
    void StopAtTheFifthRecord(const std::function<void(int)>& onRecord = {}) {
        std::promise<void> atFifth;
        const auto callback = log_.Callback([&](int n) {
            if (onRecord && n <= 5) onRecord(n);
            if (n != 5) return;
            atFifth.set_value();
            // The stop clears the run flag while this record is still being played.
            const auto deadline = std::chrono::steady_clock::now() + kDeadline;
            while (Info().runFlag && std::chrono::steady_clock::now() < deadline)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
        });
        ASSERT_TRUE(Pm_StartHistoryPlayback(Setting(callback, "20240401", "20240401", true), kView, 0));
        ASSERT_EQ(atFifth.get_future().wait_for(kDeadline), std::future_status::ready);
        Pm_StopPlayback(kView);
    }
};
using static_playback = StaticPlaybackTest;

TEST_F(static_playback, FilesAreReadInPiecesOfTheBufferOldestDayFirstWithQuotesFromTheBarsRange) {
    const auto first = WriteDay("20240401", 100000);
    const auto second = WriteDay("20240402", 10);
    const std::string key = MakeView();
    ASSERT_TRUE(Pm_StartHistoryPlayback(Setting(log_.Callback(), "20240401", "20240402", true), kView, 80));
    ASSERT_TRUE(log_.WaitEnd());
    Pm_StopPlayback(kView);

    const auto records = log_.Records();
    ASSERT_EQ(records.size(), 100010u);
    // Every record once and in order across the three reads of the big file and into the next.
    EXPECT_EQ(+records.front().time, +first.front().time);
    EXPECT_EQ(+records[99999].time, +first.back().time);
    EXPECT_EQ(+records.back().time, +second.back().time);
    EXPECT_TRUE(std::is_sorted(records.begin(), records.end(),
                               [](const BarRecord& a, const BarRecord& b) { return a.time < b.time; }));
    EXPECT_EQ(+records[40000].bidPrice, +first[40000].low);
    EXPECT_EQ(+records[40000].askPrice, +first[40000].high);
    // The first read held 40000 records, so two files count 80000 whatever they hold.
    EXPECT_EQ(Info().maxProgress.load(), 80000);
    EXPECT_EQ(Info().progress.load(), 100010);
    EXPECT_EQ(Info().speed.load(), 0);
    EXPECT_EQ(log_.Ends(), 1);
    marketstore::KlineSeriesInfo series;
    ASSERT_TRUE(Kline_CopySeriesInfo(key, series));
    EXPECT_EQ(series.liveBars.size(), 100010u);
    EXPECT_EQ(MainBars(kView, 0), 100010);
    EXPECT_EQ(CMemPoolFix::Instance().FreeCount(), CMemPoolFix::Instance().Allocated()); // buffer back
}

TEST_F(static_playback, TheFormulasSeeTheBarsLowAsBidAndHighAsAsk) {
    auto bars = MinuteBars(kCode, "20240401090000", 2);
    for (BarRecord& bar : bars) {
        bar.low = 9.5;
        bar.high = 10.5;
    }
    WriteBars("hisdata/f/rb2405-f-20240401.dat", bars);
    MakeView();
    ASSERT_TRUE(Pm_StartHistoryPlayback(Setting(log_.Callback(), "20240401", "20240401", true), kView, 0));
    ASSERT_TRUE(log_.WaitEnd());
    Pm_StopPlayback(kView);
    PmLockGuard lock(L"test");
    const DataSourceRecord& main = *Pm_FindEntry(kView, 0)->bound[0];
    EXPECT_EQ(+main.latest.bidPrice, 9.5);
    EXPECT_EQ(+main.latest.askPrice, 10.5);
    EXPECT_EQ(BarRecord_Code(main.latest), kCode);
}

TEST_F(static_playback, AViewOfTicksHasTheRecordsAddedToItsTickSeries) {
    const auto ticks = MinuteBars(kCode, "20240401090000", 3, 0.5);
    WriteBars("hisdata/t/rb2405-t-20240401.dat", ticks);
    MakeView(0);
    ASSERT_TRUE(Pm_StartHistoryPlayback(Setting(log_.Callback(), "20240401", "20240401", true, 0), kView, 0));
    ASSERT_TRUE(log_.WaitEnd());
    Pm_StopPlayback(kView);
    std::string tickKey;
    {
        PmLockGuard lock(L"test");
        tickKey = Pm_FindEntry(kView, 0)->bound[0]->text2;
    }
    std::vector<BarRecord> series;
    std::int32_t counter = 0;
    ASSERT_TRUE(Tv_TickStore().FillDataSource(tickKey, series, counter));
    EXPECT_THAT(TimesOf(series), testing::ElementsAreArray(TimesOf(ticks)));
    EXPECT_EQ(+series.front().bidPrice, +ticks.front().bidPrice); // ticks keep their own quotes
    EXPECT_EQ(Info().progress.load(), 3);
}

TEST_F(static_playback, AStopDuringTheRunEndsItAfterTheCurrentRecord) {
    WriteDay("20240401", 50);
    MakeView();
    StopAtTheFifthRecord();
    EXPECT_EQ(log_.Records().size(), 5u);
    EXPECT_EQ(Info().progress.load(), 5);
    EXPECT_EQ(log_.Ends(), 1);
    EXPECT_EQ(Info().state.load(), kPlaybackStopped);
}

// The money-curve rows of the history environment in the account's trade file.
std::vector<double> HistoryCurveProfits() {
    std::vector<double> profits;
    sqlite3* db = nullptr;
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_open_v2(ProgramTree().File("system/user/M1001/tradeData.db").c_str(), &db,
                        SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK &&
        sqlite3_prepare_v2(db, "select profitLoss from ProfitAndLossCurve where tradeEnv=0", -1, &stmt,
                           nullptr) == SQLITE_OK)
        while (sqlite3_step(stmt) == SQLITE_ROW)
            profits.push_back(sqlite3_column_double(stmt, 0));
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return profits;
}

TEST_F(static_playback, AStoppedRunWritesTheCurvePointsItsFillsMade) {
    namespace fs = std::filesystem;
    fs::create_directories(ProgramTree().File("resource/Template"));
    fs::copy_file(std::string(SUITE_OUT_DIR) + "/resource/Template/tradeData.db",
                  ProgramTree().File("resource/Template/tradeData.db"), fs::copy_options::overwrite_existing);
    Trade_InstallCore(std::make_shared<FakeInstruments>());
    Trade_Init();
    ASSERT_TRUE(Trade_Core().db.IsOpen());
    TradeSetEnv(ENV_HIS_SIM);
    WriteDay("20240401", 50);
    MakeView();
    std::size_t writtenDuringRun = 0;
    StopAtTheFifthRecord([&](int n) {
        // A closing fill of the run books its point, as the trading core does on this thread.
        Trade_Core().db.SaveOneRecordToProfitAndLossCurve(ENV_HIS_SIM, true, 1000000 + n, 1000000, n,
                                                          1711933200 + n);
        if (n == 5) writtenDuringRun = HistoryCurveProfits().size();
    });
    EXPECT_EQ(writtenDuringRun, 0u) << "the points wait for the run's end";
    EXPECT_EQ(HistoryCurveProfits(), (std::vector<double>{1, 2, 3, 4, 5}));
    g_tradeEnv = ENV_NONE;
    Trade_InstallCore(std::make_shared<FakeInstruments>());
}

} // namespace
} // namespace engine_test
