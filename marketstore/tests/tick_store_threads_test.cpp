#include <atomic>
#include <thread>

#include <gtest/gtest.h>

#include "fake_adapter.h"
#include "marketstore/tick_store.h"

namespace {

using marketstore_test::MakeTick;

// Ticks arrive on one thread, subscriptions come and go on another and the strategy data
// thread drains the FIFO; nothing may be lost between intake and FIFO, and counts must balance.
TEST(TickStoreThreads, TicksWhileSubscribing) {
    marketstore_test::FakeAdapterStore fixture;
    TickStore& store = fixture.store;
    const std::string key = store.SubHqData(1, "rb1710", kLiveSeriesType);
    constexpr int kTicks = 20000;
    std::atomic<bool> producing{true};
    std::atomic<int> accepted{0};
    std::atomic<int> taken{0};

    std::thread adapter([&] {
        for (int i = 0; i < kTicks; ++i) {
            const char* code = (i % 2) ? "rb1710" : "cu1801";
            if (store.OnDataDepth(MakeTick(code, i, i))) ++accepted;
        }
        producing = false;
    });
    std::thread ui([&] {
        for (int i = 0; producing; ++i) {
            const std::string cu = store.SubHqData(100 + i, "cu1801", kLiveSeriesType);
            const std::string list = store.SubHqListData("rb1710", 200 + i);
            BarRecord bar{};
            store.GetLastTickBar("rb1710", bar);
            store.UnSubHqData(100 + i, cu);
            store.UnSubHqListData(200 + i, list);
        }
    });
    std::thread strategy([&] {
        TickRecord tick{};
        while (producing || store.QueuedTicks() > 0) {
            if (store.TakeTick(tick)) {
                ++taken;
                EXPECT_NE(tick.filterType, kHqFilterNone);
            }
        }
    });
    adapter.join();
    ui.join();
    strategy.join();

    // Every rb1710 tick stays wanted through the chart's subscription and is filed.
    EXPECT_GE(accepted.load(), kTicks / 2);
    EXPECT_EQ(store.CopySeries(key)->liveBars.size(), static_cast<std::size_t>(kTicks / 2));
    EXPECT_GE(taken.load(), kTicks / 2);
    EXPECT_LE(taken.load(), accepted.load());
    EXPECT_EQ(store.CopySeries(key)->count, 1);
    EXPECT_EQ(store.CopySeries("cu1801_2_0")->count, 0);
    // Each round subscribes cu1801 and rb1710 and unsubscribes only cu1801 at the adapter.
    EXPECT_EQ(fixture.Subs().size(), 1 + 2 * fixture.UnSubs().size());
}

} // namespace
