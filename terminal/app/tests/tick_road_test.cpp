// The strategy data thread's hand-over of one tick, by the contract's filter type and the
// trading environment, and the quotes-list thread's; no worker runs here.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "foundation/tests/install_tree.h"
#include "marketstore/tick_store.h"
#include "terminal/app/tests/recording_consumers.h"
#include "terminal/app/tick_road.h"
#include "trading/books/trading_core.h"
#include "trading/orders/trade_env.h"

namespace {

// The road tests subscribe contracts, feed ticks to the tick store through OnDataDepth and then
// call TickRoad_PolicyPass or TickRoad_ListPass themselves, so the hand-over has finished when the
// call returns and nothing has to be waited for. Three global queues show what was queued, and the
// recording consumers show what was delivered directly. Queues, consumer pointer, ready flag and
// trading environment are global, so the fixture sets them up and puts them back around each test.
// The closing queue test works on local queues alone.
constexpr std::uintptr_t kOwner = 0x7a11;

// Zero-filling leaves filterType at 0, so a type read after a pass was put there on the road, not
// by the test. Time is the same for every tick; tests tell ticks apart by code and last.
TickRecord TickOf(const char* code, double last) {
    TickRecord tick;
    std::memset(&tick, 0, sizeof tick);
    TickRecord_SetText(tick.code, code);
    tick.last = tick.open = last;
    tick.time = 1712714400;
    return tick;
}

// Pops until the queue is empty, which also leaves it ready for the next case. Types are appended,
// never cleared, so one vector can gather several queues.
std::size_t Drain(TickQueue& queue, std::vector<int>* types = nullptr) {
    std::size_t count = 0;
    TickRecord tick;
    while (queue.TryPop(tick)) {
        ++count;
        if (types != nullptr) types->push_back(tick.filterType);
    }
    return count;
}

class TickRoadTest : public InstallTreeTest {
protected:
    void SetUp() override {
        InstallTreeTest::SetUp();
        TickRoad_ClearQueues();
        TickRoad_SetConsumers(&consumers_);
        bUIReady = true;
    }
    void TearDown() override {
        // Subscriptions are undone with the keys the subscribe calls returned, under the same
        // owner.
        for (const std::string& key : listKeys_)
            Tv_UnSubHqListData(kOwner, key);
        for (const std::string& key : chartKeys_)
            Tv_UnSubHqData(kOwner, key);
        // The road holds a pointer to a fixture member, so it must be reset before the fixture is
        // destroyed.
        TickRoad_SetConsumers(nullptr);
        bUIReady = false;
        g_tradeEnv = ENV_NONE;
        TickRoad_ClearQueues();
    }
    // An order waiting for the simulated exchange in the environment, which every tick serves.
    static void HoldAnOrder(int env) {
        // The order is for rb2405 even when the ticks carry another code: what the route cases
        // need is that some order waits in the environment. env indexes managers unchecked, so
        // callers pass list environments only.
        TradeVar order;
        order.strCode = "rb2405";
        order.tradeDirection = DIR_OPEN_LONG;
        order.vol = 1;
        Trade_Core().managers[env]->PushOrder(order);
    }
    // Accepts the waiting order with a tick of its own contract, then clears the working orders.
    // TearDown does not do this, so a test that holds an order has to release it, or later ticks
    // in that environment would still go to simulated matching.
    static void ReleaseOrders(int env) {
        Trade_Core().managers[env]->AcceptPendingOrder(TickOf("rb2405", 1));
        Trade_Core().managers[env]->ClearWorkingOrders();
    }
    // Watches `code` so that its filter type becomes `type` (1 a chart, 2 a quotes list, 3 both).
    void Watch(const char* code, int type) {
        // The type is read as two bits, so 3 makes both subscriptions and keeps both keys. Note
        // that the two calls take owner and code in opposite order.
        if (type & 1) chartKeys_.push_back(Tv_SubHqData(kOwner, code, kLiveSeriesType));
        if (type & 2) listKeys_.push_back(Tv_SubHqListData(code, kOwner));
    }

    RecordingConsumers consumers_;
    std::vector<std::string> listKeys_;
    std::vector<std::string> chartKeys_;
};

// One watched tick per case; the four counts say how many copies each destination should receive.
struct RouteCase {
    int filterType;
    int env;
    std::size_t simMatching, topBar, quotesList, charts;
};

// Worked out from the road: types 1 and 3 go to the views and, outside playback, to simulated
// matching while an environment's order waits (with none the matching has nothing to do); types
// 2 and 3 to the top bar and the quotes lists; every type to the charts while the environment is
// simulation or the real account.
const RouteCase kRoutes[] = {
    {1, ENV_HIS_SIM, 0, 0, 0, 0}, {1, ENV_REAL_SIM, 1, 0, 0, 1}, {1, ENV_REAL, 1, 0, 0, 1},
    {2, ENV_HIS_SIM, 0, 1, 1, 0}, {2, ENV_REAL_SIM, 0, 1, 1, 1}, {2, ENV_REAL, 0, 1, 1, 1},
    {3, ENV_HIS_SIM, 0, 1, 1, 0}, {3, ENV_REAL_SIM, 1, 1, 1, 1}, {3, ENV_REAL, 1, 1, 1, 1},
    {3, ENV_NONE, 0, 1, 1, 0},
};

TEST_F(TickRoadTest, EachConsumerGetsTheTicksOfItsFilterTypeInEachEnvironment) {
    for (const RouteCase& route : kRoutes) {
        SCOPED_TRACE(testing::Message()
                     << "filter type " << route.filterType << ", environment " << route.env);
        // Each case gets its own code because subscriptions last until TearDown: a code watched as
        // type 1 and then as type 2 would have become type 3.
        const std::string code = "rb24" + std::to_string(route.filterType) + std::to_string(route.env);
        Watch(code.c_str(), route.filterType);
        g_tradeEnv = route.env;
        if (Trade_IsListEnv(route.env)) HoldAnOrder(route.env);
        // The recorder keeps the deliveries of earlier cases, so only the growth in its count
        // belongs to this one.
        const std::size_t chartsBefore = consumers_.Count(RecordingConsumers::kCharts);

        ASSERT_TRUE(Tv_TickStore().OnDataDepth(TickOf(code.c_str(), 3500)));
        ASSERT_TRUE(TickRoad_PolicyPass());

        std::vector<int> types;
        EXPECT_EQ(Drain(g_simMatchTickQueue, &types), route.simMatching);
        EXPECT_EQ(Drain(g_topBarTickQueue, &types), route.topBar);
        EXPECT_EQ(Drain(g_hqListTickQueue, &types), route.quotesList);
        const auto charts = consumers_.Seen(RecordingConsumers::kCharts);
        ASSERT_EQ(charts.size() - chartsBefore, route.charts);
        if (route.charts != 0) types.push_back(charts.back().type);
        // With {3, ENV_REAL} the vector holds four 3s, one per destination. With {1, ENV_HIS_SIM}
        // it is empty, and Each holds for an empty vector, so the counts above carry that case.
        EXPECT_THAT(types, testing::Each(route.filterType)) << "the type byte of every hand-over";
        EXPECT_FALSE(TickRoad_PolicyPass()) << "one tick, one pass";
        if (Trade_IsListEnv(route.env)) ReleaseOrders(route.env);
    }
}

TEST_F(TickRoadTest, TheSimulatedMatchingGetsTicksOnlyWhileAnOrderWaitsForThem) {
    Watch("rb2405", 1);
    g_tradeEnv = ENV_REAL_SIM;
    ASSERT_TRUE(Tv_TickStore().OnDataDepth(TickOf("rb2405", 3500)));
    ASSERT_TRUE(TickRoad_PolicyPass());
    EXPECT_EQ(g_simMatchTickQueue.Size(), 0u);
    EXPECT_EQ(consumers_.Count(RecordingConsumers::kCharts), 1u) << "the charts still get it";

    // Subscription and environment stay as they were; the waiting order is what lets the second
    // tick through to matching.
    HoldAnOrder(ENV_REAL_SIM);
    ASSERT_TRUE(Tv_TickStore().OnDataDepth(TickOf("rb2405", 3501)));
    ASSERT_TRUE(TickRoad_PolicyPass());
    EXPECT_EQ(Drain(g_simMatchTickQueue), 1u);
    ReleaseOrders(ENV_REAL_SIM);
}

TEST_F(TickRoadTest, AContractNobodyWatchesNeverReachesTheStrategyThread) {
    g_tradeEnv = ENV_REAL_SIM;
    // The store already refuses the tick, returning false, so the pass that follows finds nothing
    // to take.
    EXPECT_FALSE(Tv_TickStore().OnDataDepth(TickOf("zz9999", 10)));
    EXPECT_FALSE(TickRoad_PolicyPass());
    // Sizes are unsigned, so a zero sum means that each queue is empty.
    EXPECT_EQ(g_simMatchTickQueue.Size() + g_topBarTickQueue.Size() + g_hqListTickQueue.Size(), 0u);
}

TEST_F(TickRoadTest, ChartsWaitForTheMainWindowToBeReady) {
    Watch("rb2405", 3);
    g_tradeEnv = ENV_REAL_SIM;
    bUIReady = false;
    ASSERT_TRUE(Tv_TickStore().OnDataDepth(TickOf("rb2405", 3500)));
    // The pass still reports a tick taken: one arriving before the window is ready is consumed
    // without reaching the charts.
    ASSERT_TRUE(TickRoad_PolicyPass());
    EXPECT_EQ(consumers_.Count(RecordingConsumers::kCharts), 0u);
    EXPECT_EQ(g_hqListTickQueue.Size(), 1u) << "the quotes lists are not held back";
}

TEST_F(TickRoadTest, TheQuotesListThreadHandsItsQueueToTheListsInOrder) {
    TickRecord first = TickOf("rb2405", 1);
    // These ticks bypass the store and the policy pass, so the test sets their filter types by
    // hand.
    first.filterType = kHqFilterList;
    TickRecord second = TickOf("ag2406", 2);
    second.filterType = kHqFilterBoth;
    g_hqListTickQueue.Push(first);
    g_hqListTickQueue.Push(second);
    // Each pass hands over one tick; the third finds the queue empty and returns false.
    EXPECT_TRUE(TickRoad_ListPass());
    EXPECT_TRUE(TickRoad_ListPass());
    EXPECT_FALSE(TickRoad_ListPass());
    const auto lists = consumers_.Seen(RecordingConsumers::kLists);
    ASSERT_EQ(lists.size(), 2u);
    EXPECT_EQ(lists[0].code, "rb2405");
    EXPECT_EQ(lists[1].code, "ag2406");
    EXPECT_EQ(lists[1].type, kHqFilterBoth);
}

} // namespace

// Batches shared by two queues, single pushes, single pops and whole takes mixed: each queue
// gives its ticks once, in order, and a batch handed out is never grown by a later push.
TEST(TickQueueTest, SharedBatchesAndSinglePushesKeepTheirOrder) {
    const auto lasts = [](const std::vector<TickQueue::Slice>& slices) {
        std::vector<double> out;
        for (const TickQueue::Slice& slice : slices)
            for (const TickRecord& tick : slice)
                out.push_back(static_cast<double>(tick.last)); // packed: copied
        return out;
    };
    TickQueue a;
    TickQueue b;
    a.Push(TickOf("rb2405", 1));
    a.Push(TickOf("rb2405", 2));
    auto shared = std::make_shared<std::vector<TickRecord>>();
    for (double last : {3, 4, 5})
        shared->push_back(TickOf("rb2405", last));
    // Both queues receive the same vector, so each must keep its own reading position in it.
    a.PushBatch(shared);
    b.PushBatch(shared);
    a.Push(TickOf("rb2405", 6)); // not into the shared batch
    // An empty batch adds nothing: a holds 2 + 3 + 1 = 6 ticks.
    a.PushBatch(std::make_shared<std::vector<TickRecord>>());
    EXPECT_EQ(shared->size(), 3u);
    EXPECT_EQ(a.Size(), 6u);
    EXPECT_EQ(b.Size(), 3u);

    TickRecord tick;
    ASSERT_TRUE(a.TryPop(tick));
    EXPECT_EQ(static_cast<double>(tick.last), 1);
    // b reads 3 from the shared batch, yet a must still deliver that 3 below.
    ASSERT_TRUE(b.TryPop(tick));
    EXPECT_EQ(static_cast<double>(tick.last), 3);
    std::vector<TickQueue::Slice> taken;
    // One of a's six ticks was popped, so five remain, spread over slices that keep the push
    // order.
    EXPECT_EQ(a.TakeAll(taken), 5u);
    EXPECT_EQ(lasts(taken), (std::vector<double>{2, 3, 4, 5, 6}));
    EXPECT_EQ(a.Size(), 0u);

    // Pushed while taken still holds its slices, so the new tick must go to storage they do not
    // show.
    a.Push(TickOf("rb2405", 7));
    EXPECT_EQ(lasts(taken), (std::vector<double>{2, 3, 4, 5, 6})) << "a handed-out batch stays as taken";
    taken.clear();
    // b's single pop left 4 and 5 of the shared batch, untouched by a having taken its own share.
    EXPECT_EQ(b.TakeAll(taken), 2u);
    EXPECT_EQ(lasts(taken), (std::vector<double>{4, 5}));
    ASSERT_TRUE(a.TryPop(tick));
    EXPECT_EQ(static_cast<double>(tick.last), 7);
    EXPECT_FALSE(a.TryPop(tick));
    EXPECT_FALSE(b.TryPop(tick));
}
