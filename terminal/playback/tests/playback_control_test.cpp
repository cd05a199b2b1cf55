// Market playback driven through the main window's message 2025, offscreen: a replay of a
// fixture replay database on the page "历史回放", in the history environment and back.
#include <gtest/gtest.h>

#include <QDir>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <thread>

#include <QWidget>

#include "charts/container/custom_graph.h"
#include "dialogs/playback_panel_host.h"
#include "foundation/file_helpers.h"
#include "foundation/tests/sqlite_test_support.h"
#include "foundation/time_helpers.h"
#include "refdata/replay_db.h"
#include "terminal/account/playback_capital.h"
#include "terminal/app/tick_road.h"
#include "terminal/playback/playback_control.h"
#include "terminal/workspace/zep_wnd.h"
#include "tools/testing/test_deadline.h"
#include "trading/books/trading_core.h"
#include "trading/orders/tests/fake_instruments.h"
#include "ui/recording_seam.h"
#include "ui/snapshot.h"
#include "ui/testing.h"

namespace {

constexpr char kCode[] = "rb2501";
constexpr char kDay[] = "20240304";
constexpr char kDayFile[] = "hisdata/t/rb2501-t-20240304.dat";
constexpr int kBars = 12; // a day file of at least 1 KiB

// The engine's playback over the replay database: the day file is stored in the replay table at
// the start and its records are played on a thread, as many as the test allows.
class ReplayEngine : public PlaybackEngine {
public:
    // Destroying a std::thread that is still joinable ends the program, so it is stopped and
    // joined first.
    ~ReplayEngine() override { Stop(0); }

    bool Start(const strategy::PlaybackStartSetting& setting, ViewKey view, std::int32_t speed) override {
        // Noted before anything can fail, so a test also sees an attempt that was refused. The
        // database call below takes days only: 20240304000000 is cut to 20240304.
        starts.push_back(setting);
        speeds.push_back(speed);
        if (!Data_SaveTvToHisDbInit(setting.code, setting.startTime.substr(0, 8),
                                    setting.endTime.substr(0, 8)))
            return false;
        // As the engine passes over a day the server does not have, the replay then plays nothing.
        const bool stored = Data_SaveOneFileToDb(kDayFile);
        {
            // budget_ is not reset here: records allowed but not yet used carry over to the next
            // replay.
            std::lock_guard guard(lock_);
            stop_ = false;
            paused_ = false;
            stopped_ = false;
            played_ = 0;
        }
        // Stop must have joined the previous thread, because assigning over a joinable std::thread
        // ends the program. The callback is copied into the lambda, as `setting` belongs to the
        // caller.
        thread_ =
            std::thread([this, callback = setting.callback, view, stored] { Run(callback, view, stored); });
        return true;
    }
    void Stop(ViewKey) override {
        // The hook runs once, as a message that a stop lets through.
        if (const auto hook = std::exchange(onStop, nullptr)) hook();
        {
            std::lock_guard guard(lock_);
            stop_ = true;
        }
        changed_.notify_all();
        // Joined without holding lock_: Run takes that lock to see stop_ and again to finish, so
        // holding it here would block both threads for good.
        if (thread_.joinable()) thread_.join();
        std::lock_guard guard(lock_);
        stopped_ = true;
    }
    void Pause() override {
        {
            std::lock_guard guard(lock_);
            // A pause after the end is ignored, so paused_ is not left set on a replay that no
            // longer has anything to hold.
            if (!stopped_) paused_ = true;
        }
        changed_.notify_all();
    }
    void Resume() override {
        {
            std::lock_guard guard(lock_);
            paused_ = false;
        }
        changed_.notify_all();
    }
    void SetSpeed(std::int32_t speed) override { speeds.push_back(speed); }
    bool IsStopped() override {
        std::lock_guard guard(lock_);
        return stopped_;
    }
    bool IsPaused() override {
        std::lock_guard guard(lock_);
        return paused_ && !stopped_;
    }
    bool WaitParked(std::chrono::milliseconds timeout) override {
        std::unique_lock guard(lock_);
        // A stopped replay also ends the wait, since its thread will not park any more and the
        // caller would sit out the whole timeout.
        return changed_.wait_for(guard, timeout, [this] { return parked_ || stopped_; });
    }
    // The first bar cannot be removed. The query is opened again one row after the last bar kept,
    // so a later resume plays the removed bars once more; with one bar left the next read gives
    // row 2.
    int DelLastBar() override {
        std::lock_guard guard(lock_);
        if (played_ <= 1) return -2;
        --played_;
        Data_OpenReplayQuery(Data_CurrentReplayTable(), played_ + 1); // rows count from 1
        return 0;
    }
    void Back(ViewKey, std::int64_t time) override { backs.push_back(time); }
    void ClearData(ViewKey) override { ++clears; }
    void RecalcBefore(ViewKey, std::int64_t time, std::int32_t bars) override {
        // The hook runs before the call is recorded, at the moment when the real engine would be
        // recalculating, so a test can look at the chart's state in between.
        if (onRecalc) onRecalc();
        recalcs.push_back({time, bars});
    }
    void SetPlaybackModel(const trading::AutoTradeModel&, const std::string& code,
                          std::int32_t period) override {
        models.push_back({code, period});
    }
    std::string CurrentCode() override { return starts.empty() ? std::string() : starts.back().code; }

    // Lets `n` more records through.
    void Allow(int n) {
        {
            std::lock_guard guard(lock_);
            budget_ += n;
        }
        changed_.notify_all();
    }
    // The wait also ends when the replay stops short of `n`; the second look at played_ then turns
    // that into false, so a test fails quickly and does not wait out the time.
    bool WaitPlayed(int n) {
        std::unique_lock guard(lock_);
        return changed_.wait_for(guard, suite_testing::Scaled(std::chrono::seconds(10)), [&] {
            return played_ >= n || stopped_;
        }) && played_ >= n;
    }
    int Played() {
        std::lock_guard guard(lock_);
        return played_;
    }

    std::vector<strategy::PlaybackStartSetting> starts;
    std::vector<std::int32_t> speeds;
    std::vector<std::int64_t> backs;
    std::vector<std::pair<std::int64_t, std::int32_t>> recalcs;
    std::vector<std::pair<std::string, std::int32_t>> models;
    int clears = 0;
    std::function<void()> onStop;
    std::function<void()> onRecalc;

private:
    // Each pass spends one unit of budget_ before it reads, so finding the end costs a unit too:
    // 12 records need 13. Without a stored day the loop is skipped and only the end is reported.
    void Run(const PlaybackCallback& callback, ViewKey view, bool stored) {
        while (stored) {
            {
                std::unique_lock guard(lock_);
                while (!stop_ && (paused_ || budget_ == 0)) {
                    // Only a pause counts as parked, not a lack of budget. The loop comes round at
                    // each wake-up, so a pause that arrives while the thread waits for budget is
                    // noticed and WaitParked is told.
                    parked_ = paused_;
                    changed_.notify_all();
                    changed_.wait(guard);
                }
                parked_ = false;
                if (stop_) break;
                --budget_;
            }
            if (!Data_NextPlaybackRecord()) break;
            const BarRecord bar = g_playbackBar;
            // Called without lock_, and played_ rises only afterwards. Once WaitPlayed(n) returns
            // true, the bars it counted have already reached the matching queue.
            callback(kPlaybackRecordKind, &bar, view);
            std::lock_guard guard(lock_);
            ++played_;
            changed_.notify_all();
        }
        // The end is reported before stopped_ is set, so when IsStopped turns true by itself the
        // control has already recorded how the replay ended.
        callback(kPlaybackEndKind, nullptr, view);
        std::lock_guard guard(lock_);
        stopped_ = true;
        changed_.notify_all();
    }

    std::mutex lock_;
    std::condition_variable changed_;
    std::thread thread_;
    bool stop_ = false;
    bool paused_ = false;
    bool parked_ = false;
    bool stopped_ = true;
    int played_ = 0;
    // Records the thread may still read; at 0 it waits for Allow, which lets a test decide how far
    // a replay gets.
    int budget_ = 0;
};

// The list panel and the playback panel as the control reaches them.
struct HostLog {
    // Set by a test to pretend that strategies are running; the other members record what the
    // control called.
    std::size_t runs = 0;
    int clearedRuns = 0;
    std::vector<int> refreshes;
    int clearedGrids = 0;
    int panelShown = 0;
    std::vector<bool> settingControls;
    std::vector<QString> tabs;
};

// Each test has its own window, container and fake engine, with a host that only logs. Commands go
// through the window's real message map, so Install and the queueing in OnPlayBackMsg are tested
// along with them.
class PlaybackControlTest : public DatabaseTest {
protected:
    static void SetUpTestSuite() { ui::test::EnsureApplication(); }
    void SetUp() override {
        DatabaseTest::SetUp();
        // Times are parsed and printed as local time, so the zone is fixed to make the expected
        // values the same on every machine.
        setenv("TZ", "Asia/Shanghai", 1);
        tzset();
        Data_CloseHisDb();
        CopyBuilt("resource/Template/reback.db");
        WriteDayFile();
        Trade_InstallCore(std::make_shared<FakeInstruments>());
        g_tradeEnv = ENV_REAL_SIM;
        g_bTestLogin = 0;
        // The queue is global: ticks left by an earlier test would otherwise turn up in
        // MatchedPrices.
        while (g_simMatchTickQueue.TryPop(scratch_)) {
        }
        main.Create({}, ui::WS_VISIBLE, QRect(20, 20, 1000, 640), nullptr);
        container.Create({}, ui::WS_CHILD | ui::WS_VISIBLE, QRect(0, 0, 1000, 640), &main);
        control = std::make_unique<CPlaybackControl>(main, container, engine);
        PlaybackHost& host = host_;
        host.strategyRunCount = [this] { return log.runs; };
        host.clearStrategyRuns = [this] { ++log.clearedRuns; };
        host.refreshLists = [this](int kind) { log.refreshes.push_back(kind); };
        host.clearListGrids = [this] { ++log.clearedGrids; };
        host.showPanel = [this] { ++log.panelShown; };
        host.panelCreated = [this] { return log.panelShown > 0; };
        host.enableSettingControls = [this](bool on) { log.settingControls.push_back(on); };
        host.addPageTab = [this](const QString& name) { log.tabs.push_back(name); };
        control->SetHost(host);
        control->Install();
        g_playbackInitCapital = 5000000;
    }
    void TearDown() override {
        // The hook sends commands to the control, so it is removed before the control's destructor
        // stops the engine.
        engine.onStop = nullptr;
        control.reset();
        // The control stops the engine only while it has a view. This call joins the thread in the
        // other cases too, before the database it reads is closed.
        engine.Stop(0);
        Data_CloseHisDb();
        g_playbackInitCapital = 100000000;
        g_tradeEnv = ENV_NONE;
    }

    // Writes bars one minute apart from 09:00. Bar i closes at 3502 + i, so a matched price tells
    // which bar it came from: 3502 is the first and 3513 the last of the twelve.
    static void WriteDayFile() {
        std::vector<BarRecord> bars(kBars);
        const double t0 = static_cast<double>(Fun_ParseDateTimeCompact(std::string(kDay) + "090000"));
        for (int i = 0; i < kBars; ++i) {
            BarRecord& bar = bars[static_cast<std::size_t>(i)];
            BarRecord_SetCode(bar, kCode);
            bar.time = t0 + 60 * i;
            bar.open = bar.low = 3500 + i;
            bar.close = bar.high = 3502 + i;
            bar.volume = 10;
        }
        std::filesystem::create_directories(std::filesystem::path(PathOf(kDayFile)).parent_path());
        // The file is the plain memory image of the records, one after another without a header.
        File_WriteWholeAtomic(PathOf(kDayFile), std::string_view(reinterpret_cast<const char*>(bars.data()),
                                                                 bars.size() * sizeof(BarRecord)));
    }
    std::intptr_t Send(const char16_t* text, std::intptr_t wParam = 0,
                       const PlaybackRequest* request = nullptr) {
        // The settings pointer is always null here, so PLAYBACK_VOICE sent this way would do
        // nothing.
        return ui::SendMessage(&main, kMsgPlayback, wParam,
                               PlaybackCommand{QString::fromUtf16(text), request, nullptr});
    }
    // The bars that reached the simulated matching, by their last price.
    std::vector<double> MatchedPrices() {
        std::vector<double> prices;
        TickRecord tick{};
        // Reading empties the queue, so a second call gives only what has come since. The unary
        // plus passes a copy of the value and not a reference to the record's field.
        while (g_simMatchTickQueue.TryPop(tick))
            prices.push_back(+tick.last);
        return prices;
    }
    QString PageName() { return container.Current() != nullptr ? container.Current()->name : QString(); }
    // Covers the whole day of the fixture file. The speed of 80 differs from the default of 1, so
    // the test can see that it is passed on.
    PlaybackRequest Request() const {
        PlaybackRequest r;
        r.code = kCode;
        r.startTime = static_cast<double>(Fun_ParseDateTimeCompact(std::string(kDay) + "000000"));
        r.endTime = static_cast<double>(Fun_ParseDateTimeCompact(std::string(kDay) + "235959"));
        r.speed = 80;
        return r;
    }

    ui::Wnd main;
    CZEPWnd container;
    ReplayEngine engine;
    std::unique_ptr<CPlaybackControl> control;
    HostLog log;
    PlaybackHost host_;
    TickRecord scratch_{};
};

TEST_F(PlaybackControlTest, CommandOpensThePanelOnlyWhenNothingStandsInTheWay) {
    ui::RecordingSeam seam;
    control->OnMarketPlayback();
    EXPECT_EQ(log.panelShown, 1);

    // Running strategies: "No" keeps them and the panel closed, "Yes" removes them first.
    log.runs = 2;
    seam.AnswerMessageBox(ui::IDNO);
    control->OnMarketPlayback();
    EXPECT_EQ(log.panelShown, 1);
    EXPECT_EQ(log.clearedRuns, 0);
    seam.AnswerMessageBox(ui::IDYES);
    control->OnMarketPlayback();
    EXPECT_EQ(log.clearedRuns, 1);
    EXPECT_EQ(log.refreshes, std::vector<int>{101});
    EXPECT_EQ(log.panelShown, 2);

    // A logged-in real account.
    g_bTestLogin = 1;
    // log.runs is still 2, yet no question about strategies appears: the login is tested first.
    control->OnMarketPlayback();
    EXPECT_EQ(log.panelShown, 2);
    g_bTestLogin = 0;

    // A focused time-sharing chart blocks the command and the start alike.
    const QRect client = container.GetClientRect();
    container.AddWorkSpace(QStringLiteral("页面1"), -1, client.width(), client.height());
    container.AddGraph(0, CZEPCustomGraph::kKindLive, 1, 60, kCode);
    // Both settings are needed: the start looks at the focused pane only, and a graph type of 0
    // would be let through.
    container.Current()->panes[0].focus = true;
    static_cast<CZEPCustomGraph*>(container.Current()->panes[0].view)->SetGraphType(1);
    control->OnMarketPlayback();
    EXPECT_EQ(log.panelShown, 2);
    const PlaybackRequest request = Request();
    // Refused before a page is added or the account is seeded, which is why the page and the
    // environment checked next are still the old ones.
    EXPECT_EQ(Send(u"PLAYBACK", 0, &request), -1);
    EXPECT_EQ(PageName(), u"页面1");
    EXPECT_EQ(g_tradeEnv.load(), ENV_REAL_SIM);

    const QStringList texts = seam.MessageTexts();
    // Two questions about strategies, one refusal for the login, and one refusal each for the
    // command and the start on the time-sharing chart.
    ASSERT_EQ(texts.size(), 5);
    EXPECT_EQ(texts[0], u"实盘模拟有模型策略正在运行,请先删除后再进行行情回放，是否删除？");
    EXPECT_EQ(texts[2], u"您已登录实盘，请先退出实盘，再进行行情回放");
    EXPECT_EQ(texts[3], u"回放操作需切换到K线图!");
    EXPECT_EQ(texts[4], u"回放操作需切换到K线图!");
}

TEST_F(PlaybackControlTest, ReplayRunsPausesStepsBackRestartsAndCloses) {
    ui::RecordingSeam seam;
    const QRect client = container.GetClientRect();
    // Gives the container a page to return to when the replay's page is deleted at the end.
    container.AddWorkSpace(QStringLiteral("页面1"), -1, client.width(), client.height());
    control->OnMarketPlayback();
    const PlaybackRequest request = Request();
    ASSERT_EQ(Send(u"PLAYBACK", 0, &request), 0);
    ASSERT_NE(control->PlaybackView(), nullptr);
    EXPECT_EQ(PageName(), u"历史回放");
    EXPECT_EQ(log.tabs, std::vector<QString>{QString::fromUtf16(kPlaybackPage)});
    EXPECT_EQ(g_tradeEnv.load(), ENV_HIS_SIM);
    ASSERT_EQ(engine.starts.size(), 1u);
    EXPECT_EQ(engine.starts[0].code, kCode);
    EXPECT_EQ(engine.starts[0].startTime, "20240304000000");
    EXPECT_EQ(engine.starts[0].endTime, "20240304235959");
    EXPECT_EQ(engine.starts[0].period, 60);
    EXPECT_EQ(engine.speeds, std::vector<std::int32_t>{80});
    EXPECT_EQ(engine.recalcs.back(), std::make_pair(static_cast<std::int64_t>(request.startTime), 1000));
    // The history books start from the playback capital, one curve point at the start.
    const std::vector<records::CurvePoint> seeded = {{5000000, request.startTime}};
    EXPECT_EQ(Trade_Core().books.GetOneTradeProfitLoss(), seeded);
    EXPECT_EQ(Trade_Core().books.GetMoney(ENV_HIS_SIM).startMoney, 5000000);

    // Three bars reach the simulated matching, in order.
    engine.Allow(3);
    ASSERT_TRUE(engine.WaitPlayed(3));
    EXPECT_EQ(MatchedPrices(), (std::vector<double>{3502, 3503, 3504}));
    QDir().mkpath(QString::fromUtf8(SUITE_OUT_DIR) + QStringLiteral("/../snapshots"));
    ui::Window_SavePng(main, QString::fromUtf8(SUITE_OUT_DIR) +
                                 QStringLiteral("/../snapshots/playback_in_progress.png"));

    // Pause, then two steps back: the second finds the first bar and says so; still paused.
    Send(u"PLAYBACK_PAUSE");
    ASSERT_TRUE(engine.WaitParked(suite_testing::Scaled(std::chrono::seconds(5))));
    Send(u"PLAYBACK_BACKPLAY");
    Send(u"PLAYBACK_BACKPLAY");
    Send(u"PLAYBACK_BACKPLAY");
    // Three bars were played. The first two steps leave 2 and then 1, and the third finds only the
    // first bar and brings the message checked next.
    EXPECT_EQ(engine.Played(), 1);
    EXPECT_EQ(seam.MessageTexts(), QStringList{QString::fromUtf16(u"已到播放的起始时间!")});
    EXPECT_TRUE(engine.IsPaused());

    // Play resumes from the bar after the first without touching the money.
    Trade_Core().books.SetOneTradeProfitLoss(
        {{5000000, request.startTime}, {5000100, request.startTime + 60}});
    Send(u"PLAYBACK_PLAY", 0, &request);
    EXPECT_EQ(engine.backs, std::vector<std::int64_t>{static_cast<std::int64_t>(request.startTime)});
    engine.Allow(2);
    ASSERT_TRUE(engine.WaitPlayed(3));
    // The steps back left the query at row 2, so the second and third bars are matched again, with
    // their closes 3503 and 3504.
    EXPECT_EQ(MatchedPrices(), (std::vector<double>{3503, 3504}));
    // The two points set above are still there: a resume does not seed the account, while a
    // restart would put back the single starting point.
    EXPECT_EQ(Trade_Core().books.GetOneTradeProfitLoss().size(), 2u);

    // Stop keeps page, view and environment; play after a stop starts over with 300 bars.
    Send(u"PLAYBACK_STOP");
    EXPECT_TRUE(engine.IsStopped());
    EXPECT_EQ(PageName(), u"历史回放");
    EXPECT_EQ(g_tradeEnv.load(), ENV_HIS_SIM);
    Send(u"PLAYBACK_PLAY", 0, &request);
    // A second start shows that play after a stop goes through Restart and not through Resume.
    EXPECT_EQ(engine.starts.size(), 2u);
    EXPECT_EQ(engine.recalcs.back().second, 300);
    EXPECT_EQ(Trade_Core().books.GetOneTradeProfitLoss(), seeded);

    // The end of the data enables the panel's settings on the window thread.
    engine.Allow(kBars);
    ASSERT_TRUE(ui::test::WaitUntil([&] { return !log.settingControls.empty(); }));
    // The single entry belongs to the notice of the earlier stop. Twelve records are allowed, and
    // the thread still needs one more unit before it can find the end of the data.
    EXPECT_EQ(log.settingControls, std::vector<bool>{true});

    // A replay played to its end steps its last bar back; once stopped it says so instead.
    engine.Allow(1); // the look past the last record
    // Waiting for the stopped state is enough to know that the control has seen the end, because
    // the engine calls back before it sets that state.
    ASSERT_TRUE(ui::test::WaitUntil([&] { return engine.IsStopped(); }));
    const int atEnd = engine.Played();
    Send(u"PLAYBACK_BACKPLAY");
    EXPECT_EQ(engine.Played(), atEnd - 1);
    Send(u"PLAYBACK_STOP");
    Send(u"PLAYBACK_BACKPLAY");
    // The stop cleared reachedEnd_, so this step is refused before it reaches the engine and the
    // count stays at 11, one less than the 12 at the end.
    EXPECT_EQ(engine.Played(), atEnd - 1);
    EXPECT_EQ(seam.MessageTexts(), (QStringList{QString::fromUtf16(u"已到播放的起始时间!"),
                                                QString::fromUtf16(u"行情回放已经停止,请启动再执行此功能")}));

    // Closing the panel removes the page and goes back to simulation.
    Send(u"PLAYBACK_CLOSE", 200);
    EXPECT_EQ(control->PlaybackView(), nullptr);
    EXPECT_EQ(PageName(), u"页面1");
    EXPECT_EQ(g_tradeEnv.load(), ENV_REAL_SIM);
    EXPECT_EQ(log.clearedGrids, 1);
    // Without a playback a close still empties the list panel, and the other commands do nothing.
    Send(u"PLAYBACK_CLOSE", 200);
    Send(u"PLAYBACK_PAUSE");
    // The second close finds no view, so it leaves pages and environment alone but clears the
    // grids again; the pause after it is dropped by Dispatch.
    EXPECT_EQ(log.clearedGrids, 2);
    EXPECT_EQ(g_tradeEnv.load(), ENV_REAL_SIM);
}

// A cycle change on the replay's page recalculates its chart from the replay's start; another
// page, or the replay's page made again after a switch, is left alone.
TEST_F(PlaybackControlTest, ACycleChangeOnTheReplaysPageRecalculatesItFromTheStart) {
    ui::RecordingSeam seam;
    const QRect client = container.GetClientRect();
    container.AddWorkSpace(QStringLiteral("页面1"), -1, client.width(), client.height());
    container.AddGraph(0, CZEPCustomGraph::kKindLive, 1, 60, kCode);
    const PlaybackRequest request = Request();
    ASSERT_EQ(Send(u"PLAYBACK", 0, &request), 0);
    CZEPCustomGraph* view = control->PlaybackView();
    ASSERT_NE(view, nullptr);
    std::vector<bool> recalculatedDuring;
    // Samples the chart's flag from inside RecalcBefore, the only moment at which OnAddTime has it
    // switched off.
    engine.onRecalc = [&] { recalculatedDuring.push_back(view->Recalculated()); };
    const std::size_t before = engine.recalcs.size();

    container.SetChartCycle(5, 60);
    EXPECT_EQ(view->Graph().cycleValue, 5);
    // One cycle change must bring exactly one recalculation, with the replay's start time and the
    // full 1000 bars.
    ASSERT_EQ(engine.recalcs.size(), before + 1);
    EXPECT_EQ(engine.recalcs.back(), std::make_pair(static_cast<std::int64_t>(request.startTime), 1000));
    EXPECT_EQ(recalculatedDuring, std::vector<bool>{false});
    EXPECT_TRUE(view->Recalculated());
    // The hook holds the chart's address, and the chart is destroyed by the page switch below, so
    // the hook goes first.
    engine.onRecalc = nullptr;

    container.SwitchWorkSpace(QStringLiteral("页面1"), false, true);
    container.SetChartCycle(15, 60);
    container.SwitchWorkSpace(QString::fromUtf16(kPlaybackPage), false, true);
    ASSERT_EQ(PageName(), QString::fromUtf16(kPlaybackPage));
    // The page has the right name again but a new serial and another chart, so LiveView gives null
    // and nothing is recalculated.
    container.SetChartCycle(30, 60);
    EXPECT_EQ(engine.recalcs.size(), before + 1);
    EXPECT_TRUE(seam.MessageTexts().isEmpty());
}

// A close that arrives while a stop waits for the thread runs after it, not inside it.
TEST_F(PlaybackControlTest, CloseDuringAStopWaitsForTheStop) {
    ui::RecordingSeam seam;
    const QRect client = container.GetClientRect();
    container.AddWorkSpace(QStringLiteral("页面1"), -1, client.width(), client.height());
    const PlaybackRequest request = Request();
    ASSERT_EQ(Send(u"PLAYBACK", 0, &request), 0);
    // Runs in the middle of the first Stop made by the replay command. The nested close finds
    // busy_ set and is queued, so the view must still be there when Send returns.
    engine.onStop = [this] {
        Send(u"PLAYBACK_CLOSE", 200);
        EXPECT_NE(control->PlaybackView(), nullptr) << "the close ran inside the stop";
    };
    Send(u"PLAYBACK_REPLAY", 0, &request);
    // The restart was finished first and the queued close ran before the outer Send returned, so
    // no message loop is needed to see its effect.
    EXPECT_EQ(control->PlaybackView(), nullptr);
    EXPECT_EQ(PageName(), u"页面1");
    EXPECT_EQ(g_tradeEnv.load(), ENV_REAL_SIM);
    EXPECT_TRUE(seam.MessageTexts().isEmpty());
}

// The real playback panel: made by the command, its buttons and its close reach the replay, and
// the end of a replay enables its settings again.
TEST_F(PlaybackControlTest, ThePanelsButtonsReachTheReplay) {
    ui::RecordingSeam seam;
    const QRect client = container.GetClientRect();
    container.AddWorkSpace(QStringLiteral("页面1"), -1, client.width(), client.height());
    CPlaybackPanelHost panels(main);
    panels.UseIn(host_);
    // The control took its own copy of the host in SetUp, so the calls changed by UseIn reach it
    // only when the host is set again.
    control->SetHost(host_);
    control->OnMarketPlayback();
    ASSERT_NE(panels.Panel(), nullptr);
    CMarketPlaybackDlg& panel = *panels.Panel();
    EXPECT_TRUE(panel.IsWindowVisible());
    control->OnMarketPlayback();
    EXPECT_EQ(panels.Panel(), &panel) << "one panel for the program";

    const PlaybackRequest request = Request();
    ASSERT_EQ(Send(u"PLAYBACK", 0, &request), 0);
    engine.Allow(2);
    ASSERT_TRUE(engine.WaitPlayed(2));
    panel.ClickButton(CMarketPlaybackDlg::kIdPause);
    EXPECT_TRUE(engine.IsPaused());

    // Switched off by hand, so that finding the date control enabled later can only come from the
    // notice at the end.
    panel.EnableSettingControls(false);
    Send(u"PLAYBACK_PLAY", 0, &request);
    // Two of the twelve bars are played. Ten units bring the rest, the next one finds the end, and
    // one is left over.
    engine.Allow(kBars);
    EXPECT_TRUE(ui::test::WaitUntil([&] { return panel.IsItemEnabled(CMarketPlaybackDlg::kIdStartDate); }));

    // Closing the window itself must lead to the control's Close, seen below in the missing view,
    // the old page and the simulation environment.
    panel.GetWidget()->close();
    EXPECT_EQ(control->PlaybackView(), nullptr);
    EXPECT_EQ(PageName(), u"页面1");
    EXPECT_EQ(g_tradeEnv.load(), ENV_REAL_SIM);
    EXPECT_FALSE(panels.IsShown());
}

TEST_F(PlaybackControlTest, AnUnusableReplayDatabaseRefusesTheStart) {
    ui::RecordingSeam seam;
    // Neither the database nor its template can be had.
    std::filesystem::remove(PathOf("resource/Template/reback.db"));
    // A directory under the database's file name cannot be opened as a file, and without the
    // template no new database can be copied into place.
    std::filesystem::create_directories(PathOf("system/reback/reback.db"));
    const PlaybackRequest request = Request();
    EXPECT_EQ(Send(u"PLAYBACK", 0, &request), -1);
    EXPECT_EQ(seam.MessageTexts(), QStringList{QString::fromUtf16(
                                       u"回放数据异常,请到\"设置->清除历史数据\",清除数据再重新回放!")});
    EXPECT_EQ(control->PlaybackView(), nullptr);
    EXPECT_EQ(g_tradeEnv.load(), ENV_REAL_SIM);
    // The database is tested before the page, the chart and the thread are made, so a refusal
    // leaves nothing to undo.
    EXPECT_TRUE(engine.starts.empty());
}

// A replay that ends without a record says there was no data; one stopped before its first record
// does not.
TEST_F(PlaybackControlTest, AReplayWithoutDataSaysSoAndAStoppedOneDoesNot) {
    ui::RecordingSeam seam;
    control->OnMarketPlayback();
    const PlaybackRequest request = Request();
    ASSERT_EQ(Send(u"PLAYBACK", 0, &request), 0);
    // No record has been allowed yet, so the thread is still waiting for its first one. The
    // control has counted no bar, but the stop was asked for and no message may appear.
    Send(u"PLAYBACK_STOP");
    ASSERT_TRUE(ui::test::WaitUntil([&] { return log.settingControls.size() == 1; }));
    EXPECT_TRUE(seam.MessageTexts().isEmpty());

    // Without the day file the engine still starts, but its thread goes straight to the end. No
    // bar and no requested stop is the case that must be reported.
    std::filesystem::remove(PathOf(kDayFile));
    Send(u"PLAYBACK_PLAY", 0, &request);
    // Both ends enable the setting controls, the stopped one and the empty one, so the second
    // entry shows that the second notice has been handled.
    ASSERT_TRUE(ui::test::WaitUntil([&] { return log.settingControls.size() == 2; }));
    EXPECT_EQ(seam.MessageTexts(),
              QStringList{QString::fromUtf16(u"您选择的时间段没有回放数据，请重新选择时间或合约！")});
    EXPECT_EQ(PageName(), u"历史回放") << "the page stays for another try";
}

} // namespace
