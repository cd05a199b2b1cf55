// The main window's workers wake once per batch and pace the displays: the last tick of every
// burst must still reach each consumer, and the stop must not wait out a pause or a wait. While
// the feed is quiet they sleep; the top bar wakes for its duties.

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <thread>

#include "foundation/tests/install_tree.h"
#include "foundation/time_helpers.h"
#include "platform/clock.h"
#include "marketstore/tick_store.h"
#include "terminal/app/run_flag.h"
#include "terminal/app/tests/recording_consumers.h"
#include "terminal/app/tick_road.h"
#include "terminal/app/workers.h"
#include "tools/testing/test_deadline.h"
#include "tools/testing/thread_cpu.h"
#include "trading/orders/trade_env.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr std::uintptr_t kOwner = 0x3a7e;

class WorkersWakeTest : public InstallTreeTest {
protected:
    void SetUp() override {
        InstallTreeTest::SetUp();
        At("20240410100000");
        platform::SetClockForTesting(&clock_);
        TopRefresh_ResetDailyClearForTesting();
        for (const char* rules : {"tradingtimerule.json", "tradingtimerule2015.json"})
            fs::copy_file(std::string(SUITE_SOURCE_DIR) + "/tools/fixtures/update/" + rules,
                          PathOf(std::string("update/") + rules), fs::copy_options::overwrite_existing);
        TickRoad_ClearQueues();
        TickRoad_SetConsumers(&consumers_);
        bUIReady = true;
        g_tradeEnv = ENV_REAL_SIM;
        chartKey_ = Tv_SubHqData(kOwner, "rb2405", kLiveSeriesType);
        listKey_ = Tv_SubHqListData("rb2405", kOwner);
        Tv_SetTickIntake(true, [](const TickRecord&) {});
    }
    void TearDown() override {
        Tv_SetTickIntake(false, nullptr);
        g_policyFunQuit.Set(0);
        g_simTradeQuit.Set(0);
        workers_.Join();
        Tv_UnSubHqListData(kOwner, listKey_);
        Tv_UnSubHqData(kOwner, chartKey_);
        TickRoad_SetConsumers(nullptr);
        bUIReady = false;
        g_tradeEnv = ENV_NONE;
        TickRoad_ClearQueues();
        platform::SetClockForTesting(nullptr);
    }

    void At(const char* compact) {
        clock_.Set(std::chrono::system_clock::from_time_t(Fun_ParseDateTimeCompact(compact)));
    }
    void Send(int n) {
        const TickRecord tick = Quote(n);
        Tv_Hq_DataCallBack(&tick);
    }
    bool EveryPaneHas(std::size_t ticks) const {
        for (const auto pane : {RecordingConsumers::kCharts, RecordingConsumers::kLists, RecordingConsumers::kTopBar})
            if (consumers_.Count(pane) != ticks) return false;
        return true;
    }
    // The strategy data thread and both displays back in their waits for the next tick.
    static bool RoadWaits() {
        return Tv_TickStore().TakerWaits() && g_topBarTickQueue.TakerWaits() && g_hqListTickQueue.TakerWaits();
    }

    static TickRecord Quote(int n) {
        TickRecord tick;
        std::memset(&tick, 0, sizeof tick);
        TickRecord_SetText(tick.code, "rb2405");
        tick.time = static_cast<double>(Fun_ParseDateTimeCompact("20240410100000")) + n * 0.001;
        tick.last = tick.open = tick.high = tick.low = 3500 + n;
        tick.bidPrice[0] = tick.last - 1;
        tick.askPrice[0] = tick.last;
        tick.bidVolume[0] = tick.askVolume[0] = 10;
        tick.volume = 100 + n;
        return tick;
    }

    platform::FakeClock clock_;
    RecordingConsumers consumers_;
    MainWindowWorkers workers_;
    std::string chartKey_;
    std::string listKey_;
};

// Bursts of one, of a pass's worth and of many ticks, each sent while the workers sit idle in
// their waits and pauses: every tick of the burst, the last one included, reaches the charts,
// the quotes lists and the top bar, and the simulated matching takes all it was given.
TEST_F(WorkersWakeTest, TheLastTickOfEachBurstReachesEveryConsumerAndTheStopJoinsAtOnce) {
    workers_.Start(1);
    std::size_t sent = 0;
    for (const int burst : {1, 20, 200}) {
        std::this_thread::sleep_for(std::chrono::milliseconds(300)); // every worker idle again
        for (int k = 0; k < burst; ++k) {
            const TickRecord tick = Quote(static_cast<int>(sent++));
            Tv_Hq_DataCallBack(&tick);
        }
        for (const auto pane :
             {RecordingConsumers::kCharts, RecordingConsumers::kLists, RecordingConsumers::kTopBar})
            EXPECT_TRUE(suite_testing::WaitUntil([&] { return consumers_.Count(pane) == sent; },
                                                 std::chrono::seconds(10)))
                << "burst " << burst << " pane " << pane << ": " << consumers_.Count(pane) << " of " << sent;
        EXPECT_TRUE(suite_testing::WaitUntil([] { return g_simMatchTickQueue.Size() == 0; },
                                             std::chrono::seconds(10)))
            << "burst " << burst;
    }
    // The workers sit in waits of up to a second and display pauses: the stop cuts them short.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const auto stop = Clock::now();
    g_policyFunQuit.Set(0);
    g_simTradeQuit.Set(0);
    workers_.Join();
    // Waits not cut short would still hold the join for most of their second.
    EXPECT_LT(Clock::now() - stop, std::chrono::milliseconds(800));
    EXPECT_EQ(workers_.Count(), 0u);
}

// A quiet feed wakes none of the road's workers (they once looked every second); a tick wakes
// each one it is for.
TEST_F(WorkersWakeTest, TheRoadsWorkersSleepWhileTheFeedIsQuietAndATickWakesThem) {
    const std::set<pid_t> test = testsupport::CurrentThreadIds();
    workers_.Start(1);
    Send(0);
    ASSERT_TRUE(suite_testing::WaitUntil([&] { return EveryPaneHas(1); }, std::chrono::seconds(10)));
    ASSERT_TRUE(suite_testing::WaitUntil(RoadWaits, std::chrono::seconds(10)));
    const auto quiet0 = testsupport::UseByThreadNameExcept(test);
    // Longer than any wait the workers had with nothing to do.
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    const auto quiet = testsupport::UseBetween(quiet0, testsupport::UseByThreadNameExcept(test));
    for (const char* name : {"Policy_DataFun", "TopRefresh", "HqListRefresh", "SimMatching", "DrawLineOrder"}) {
        ASSERT_TRUE(quiet.count(name)) << name;
        EXPECT_EQ(quiet.at(name).waits, 0) << name << " woke with nothing to do";
    }

    const auto woken0 = testsupport::UseByThreadNameExcept(test);
    Send(1);
    EXPECT_TRUE(suite_testing::WaitUntil([&] { return EveryPaneHas(2); }, std::chrono::seconds(10)));
    for (const char* name : {"Policy_DataFun", "TopRefresh", "HqListRefresh"})
        EXPECT_TRUE(suite_testing::WaitUntil(
            [&] { return testsupport::UseBetween(woken0, testsupport::UseByThreadNameExcept(test))[name].waits > 0; },
            std::chrono::seconds(10)))
            << name;
}

// The top bar, asleep on a quiet feed, still wakes for its 06:00 clear of the tick series.
TEST_F(WorkersWakeTest, ASleepingTopBarEmptiesTheSeriesAtSixOClock) {
    At("20240410055958");
    workers_.Start(1);
    Send(0);
    ASSERT_TRUE(suite_testing::WaitUntil([&] { return EveryPaneHas(1); }, std::chrono::seconds(10)));
    // Back in its wait: the day's first pass of the clear ran before 06:00.
    ASSERT_TRUE(suite_testing::WaitUntil(RoadWaits, std::chrono::seconds(10)));
    ASSERT_EQ(Tv_TickStore().CopySeries(chartKey_)->liveBars.size(), 1u);
    At("20240410060001");
    EXPECT_TRUE(suite_testing::WaitUntil([&] { return Tv_TickStore().CopySeries(chartKey_)->liveBars.empty(); },
                                         std::chrono::seconds(10)));
}

} // namespace
