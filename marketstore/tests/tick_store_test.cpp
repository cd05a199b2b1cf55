/*
 * Exercises a TickStore against a fake adapter whose Subs() and UnSubs() list the codes the store
 * passed on. A subscription returns a series key, raises that series' count and the contract's
 * filter count, and the same key is handed back to release it. The filter counts, kept apart for
 * lists ("_1") and other owners ("_0"), decide the type by which OnDataDepth drops, files or
 * queues a tick. TakeTick and TakeTicks then drain the queue, checking again that the contract is
 * still wanted.
 */
#include "marketstore/tick_store.h"

#include <gtest/gtest.h>

#include "fake_adapter.h"

namespace {

using marketstore_test::FakeAdapterStore;
using marketstore_test::MakeTick;
using Strings = std::vector<std::string>;

// Owners are plain numbers here. The two bases lie far apart, so kList + 2 and kChart + 1 never
// name the same owner.
constexpr std::uintptr_t kList = 0x1000;
constexpr std::uintptr_t kChart = 0x2000;

// gtest builds a new fixture object for each test. Protected inheritance lets the test bodies use
// the fake's store, Subs() and UnSubs() directly.
class TickStoreTest : public ::testing::Test, protected FakeAdapterStore {
protected:
    // value() throws when the key has no series, so a missing series fails the test instead of
    // passing for a count of 0.
    std::int32_t Count(const std::string& key) { return store.CopySeries(key).value().count; }
    std::int32_t TypeOf(const std::string& code) { return store.FilterCodeGetType(MakeTick(code, 0, 0)); }
};

TEST_F(TickStoreTest, ListSubscriptionsShareOneSeriesAndAChartRaisesTheType) {
    for (std::uintptr_t owner : {kList, kList + 1, kList + 2})
        EXPECT_EQ(store.SubHqListData("rb1710", owner), "rb1710_2_0");
    EXPECT_EQ(Count("rb1710_2_0"), 3);
    // Sharing a series does not merge the adapter calls: three owners of one contract give three
    // subscriptions.
    EXPECT_EQ(Subs(), (Strings{"rb1710", "rb1710", "rb1710"}));
    EXPECT_EQ(store.FilterCount("rb1710_1"), 3);
    EXPECT_EQ(TypeOf("rb1710"), kHqFilterList);

    const std::string chartKey = store.SubHqData(kChart, "rb1710", kLiveSeriesType);
    EXPECT_EQ(chartKey, "rb1710_2_0");
    EXPECT_EQ(Count("rb1710_2_0"), 4);
    EXPECT_EQ(store.FilterCount("rb1710_0"), 1);
    EXPECT_EQ(TypeOf("rb1710"), kHqFilterBoth); // the cached type follows the counts

    store.UnSubHqData(kChart, chartKey);
    EXPECT_EQ(Count("rb1710_2_0"), 3);
    EXPECT_FALSE(store.FilterCount("rb1710_0"));
    EXPECT_EQ(TypeOf("rb1710"), kHqFilterList);
    // Three list owners still hold the contract, so the chart's release must not reach the
    // adapter.
    EXPECT_TRUE(UnSubs().empty());
}

// The last release keeps the series under its key with a count of 0 and drops only its bars, which
// is why CopySeries still yields a value afterwards.
TEST_F(TickStoreTest, LastReleaseEmptiesTheSeriesAndUnsubscribesOnce) {
    const std::string key = store.SubHqData(kChart, "rb1710", kLiveSeriesType);
    ASSERT_TRUE(store.OnDataDepth(MakeTick("rb1710", 100, 5)));
    store.UnSubHqData(kChart, key);
    const TickSeries series = store.CopySeries(key).value();
    EXPECT_EQ(series.count, 0);
    EXPECT_TRUE(series.liveBars.empty());
    EXPECT_EQ(UnSubs(), Strings{"rb1710"});
    EXPECT_FALSE(store.OnDataDepth(MakeTick("rb1710", 101, 6))); // released: nobody wants it
}

// The alias rbZL and the contract rb1710 have separate series but the same real code at the
// adapter. Unsubscribing has to wait until neither series has a subscriber; the next test releases
// them in the opposite order.
TEST_F(TickStoreTest, MainAliasFilesUnderItsKeyAndSubscribesTheRealContract) {
    const std::string alias = store.SubHqData(kChart, "rbZL", kLiveSeriesType);
    const std::string real = store.SubHqData(kChart + 1, "rb1710", kLiveSeriesType);
    EXPECT_EQ(store.CopySeries(alias)->code, "rb1710");
    EXPECT_EQ(Subs(), (Strings{"rb1710", "rb1710"}));

    store.UnSubHqData(kChart, alias);
    EXPECT_TRUE(UnSubs().empty()); // rb1710_2_0 still has a subscriber
    store.UnSubHqData(kChart + 1, real);
    EXPECT_EQ(UnSubs(), Strings{"rb1710"});
}

TEST_F(TickStoreTest, ReleasingTheContractKeepsAnAliasThatStandsForIt) {
    const std::string alias = store.SubHqData(kChart, "rbZL", kLiveSeriesType);
    const std::string real = store.SubHqData(kChart + 1, "rb1710", kLiveSeriesType);
    store.UnSubHqData(kChart + 1, real);
    EXPECT_TRUE(UnSubs().empty());
    store.UnSubHqData(kChart, alias);
    EXPECT_EQ(UnSubs(), Strings{"rb1710"});
}

TEST_F(TickStoreTest, TicksAreFiledAndQueuedByFilterType) {
    // Nobody: dropped. Others: filed, series made on the first tick. List only, no series: queued.
    EXPECT_FALSE(store.OnDataDepth(MakeTick("cu1801", 1, 1)));
    EXPECT_EQ(store.QueuedTicks(), 0u);

    store.FilterCodeAddData("ag1712", 0); // a wanting owner without a series
    EXPECT_TRUE(store.OnDataDepth(MakeTick("ag1712", 1, 1)));
    // A series made by a tick holds that tick's bar but has a count of 0, since only subscriptions
    // raise it.
    const TickSeries made = store.CopySeries("ag1712_2_0").value();
    EXPECT_EQ(made.count, 0);
    EXPECT_EQ(made.liveBars.size(), 1u);

    store.FilterCodeAddData("au1712", 1);
    EXPECT_TRUE(store.OnDataDepth(MakeTick("au1712", 1, 1)));
    EXPECT_FALSE(store.CopySeries("au1712_2_0"));
    // The ag1712 and au1712 ticks are both queued, though only the first was filed; the dropped
    // cu1801 tick never got here.
    EXPECT_EQ(store.QueuedTicks(), 2u);

    TickRecord taken{};
    ASSERT_TRUE(store.TakeTick(taken));
    EXPECT_EQ(TickRecord_Text(taken.code), "ag1712");
    EXPECT_EQ(taken.filterType, kHqFilterOthers);
    store.FilterCodeDelData("au1712", 1); // released while queued: skipped
    // The au1712 tick was still queued, but its type is looked at again on taking, so the call
    // finds nothing to hand out.
    EXPECT_FALSE(store.TakeTick(taken));
}

// The strategy data thread's batches: buffers that go round between the FIFO and the taker
// must never bring back a tick of an earlier, longer batch, and single takes mix with batches.
TEST_F(TickStoreTest, BatchesOfTicksComeInOrderWithTheirTypesAndNothingStale) {
    store.FilterCodeAddData("ag1712", 0);
    store.FilterCodeAddData("au1712", 1);
    const auto times = [](const std::vector<TickRecord>& ticks) {
        std::vector<std::pair<double, int>> out;
        for (const TickRecord& tick : ticks)
            out.emplace_back(static_cast<double>(tick.time), tick.filterType); // packed: copied
        return out;
    };
    using Seen = std::vector<std::pair<double, int>>;
    // Times 2 and 5 belong to au1712 and the rest to ag1712, so the release below must remove one
    // tick from the middle and one from the end, leaving 1, 3 and 4.
    for (double t : {1, 2, 3, 4})
        store.OnDataDepth(MakeTick(t == 2 ? "au1712" : "ag1712", t, t));
    store.OnDataDepth(MakeTick("au1712", 5, 5));
    store.FilterCodeDelData("au1712", 1); // released while queued: both of its ticks skipped
    std::vector<TickRecord> out;
    EXPECT_EQ(store.TakeTicks(out), 3u);
    EXPECT_EQ(times(out), (Seen{{1, 1}, {3, 1}, {4, 1}}));

    out.clear();
    store.OnDataDepth(MakeTick("ag1712", 6, 6));
    EXPECT_EQ(store.TakeTicks(out), 1u);
    EXPECT_EQ(times(out), (Seen{{6, 1}})) << "a shorter batch after a longer one";

    for (double t : {7, 8, 9})
        store.OnDataDepth(MakeTick("ag1712", t, t));
    TickRecord single{};
    ASSERT_TRUE(store.TakeTick(single));
    EXPECT_EQ(static_cast<double>(single.time), 7);
    store.OnDataDepth(MakeTick("ag1712", 10, 10));
    // The single take removed 7, leaving 8, 9 and 10. The result counts only what this call added,
    // 3, while the vector now holds 4 with the 6 from before.
    EXPECT_EQ(store.TakeTicks(out), 3u) << "appended after what the taker holds";
    EXPECT_EQ(times(out), (Seen{{6, 1}, {8, 1}, {9, 1}, {10, 1}}));
    EXPECT_EQ(store.QueuedTicks(), 0u);
    EXPECT_EQ(store.TakeTicks(out), 0u);
}

TEST_F(TickStoreTest, ClearAllDataEmptiesSeriesAndKeepsCounts) {
    const std::string key = store.SubHqListData("rb1710", kList);
    store.SubHqData(kChart, "rb1710", kLiveSeriesType);
    store.OnDataDepth(MakeTick("rb1710", 100, 5));
    // The temporary vector lives until the end of the full statement, so data() stays valid during
    // the call.
    store.AddHisData(std::vector{marketstore_test::MakeBar("rb1710", 50, 1)}.data(), 1, key);
    store.ClearAllData();
    const TickSeries series = store.CopySeries(key).value();
    EXPECT_EQ(series.count, 2);
    EXPECT_TRUE(series.liveBars.empty());
    EXPECT_TRUE(series.historyBars.empty());
    EXPECT_EQ(series.firstTime, 0);
}

TEST_F(TickStoreTest, EmptyCodesAndUnknownKeysChangeNothing) {
    EXPECT_EQ(store.SubHqListData("", kList), "");
    EXPECT_EQ(store.SubHqData(kChart, "", kLiveSeriesType), "");
    EXPECT_EQ(store.UnSubHqListData(kList, ""), kHqFilterNone);
    EXPECT_FALSE(store.ClearTickData("rb1710_2_0"));
    // Raises the "_0" count without making a series, so the release below has a count to lower but
    // no series to touch.
    store.FilterCodeAddData("rb1710", 0);
    EXPECT_EQ(store.UnSubDataType(kChart, "rb1710_2_0", 0), kHqFilterNone); // count only
    EXPECT_FALSE(store.FilterCount("rb1710_0"));
    EXPECT_TRUE(Subs().empty());
    EXPECT_TRUE(UnSubs().empty());
}

TEST_F(TickStoreTest, StrategySeriesReleaseItsFilterEntryAndNeverReachTheAdapter) {
    constexpr std::uintptr_t kStrategy = 0x7ffd12345678;
    const std::string key = store.SubHqData(kStrategy, "rb1710", 1);
    // A type 1 key ends in its owner in decimal, here 140724908873336, where live keys end in 0
    // and are shared. The owner needs more than 32 bits, so a narrowed one would give another key.
    EXPECT_EQ(key, "rb1710_1_" + std::to_string(kStrategy));
    EXPECT_EQ(TypeOf("rb1710"), kHqFilterOthers);
    store.UnSubHqData(kStrategy, key);
    EXPECT_EQ(TypeOf("rb1710"), kHqFilterNone);
    EXPECT_TRUE(Subs().empty());
    EXPECT_TRUE(UnSubs().empty());
}

TEST_F(TickStoreTest, DeleteUnsubscribesEveryLiveContractOnceAndRemovesAll) {
    store.SubHqListData("rb1710", kList);
    store.SubHqData(kChart, "rbZL", kLiveSeriesType);
    store.SubHqData(kChart, "cu1801", kLiveSeriesType);
    store.DeleteTickStore();
    // Three subscriptions cover two contracts: the list and the alias both stand for rb1710, which
    // is unsubscribed once.
    EXPECT_EQ(UnSubs(), (Strings{"cu1801", "rb1710"}));
    EXPECT_FALSE(store.CopySeries("rb1710_2_0"));
    EXPECT_FALSE(store.FilterCount("rb1710_1"));
    // The type map stays: a tick that still comes is filed in a series made anew, not in the
    // removed one.
    EXPECT_TRUE(store.OnDataDepth(MakeTick("cu1801", 1, 1)));
    EXPECT_EQ(store.CopySeries("cu1801_2_0").value().liveBars.size(), 1u);
}

TEST_F(TickStoreTest, UnboundAdapterOnlyLogsAndStillResolves) {
    store.BindAdapter(nullptr, nullptr);
    // Resolving the alias does not depend on the adapter callbacks, so the real code comes back
    // even with none bound.
    EXPECT_EQ(store.HqSubCode("rbZL"), "rb1710");
    EXPECT_TRUE(Subs().empty());
}

} // namespace
