/*
 * Tests what the tick store keeps for a subscribed contract and how it feeds that to a data
 * source. Live ticks and history batches go into a series; FillDataSource then gives the whole of
 * it and UpdateDataSource only what the caller's list lacks, both turning running day volumes into
 * volumes per tick. Further tests hold the store to its bound on live bars, measured on the heap,
 * and check its time ranges and the reading of single bars.
 */
#include <malloc.h>

#include <gtest/gtest.h>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
// The sanitizer runtime's count of the bytes its allocator hands out.
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#endif

#include "fake_adapter.h"
#include "foundation/time_helpers.h"
#include "marketstore/tick_store.h"

namespace {

using marketstore_test::MakeBar;
using marketstore_test::MakeTick;

constexpr double kNine = 1500000000; // any whole second

class TickFeedTest : public ::testing::Test, protected marketstore_test::FakeAdapterStore {
protected:
    // The subscription creates the series; its key is what the history and feed calls need, while
    // live ticks find the series by their contract code.
    void SetUp() override { key = store.SubHqData(0x10, "rb1710", kLiveSeriesType); }

    // Bars one second apart from `start`, oldest first.
    static std::vector<BarRecord> Bars(double start, std::initializer_list<double> volumes) {
        std::vector<BarRecord> bars;
        // The list's current size serves as the offset in seconds, so three volumes give start,
        // start + 1 and start + 2.
        for (double volume : volumes)
            bars.push_back(MakeBar("rb1710", start + static_cast<double>(bars.size()), volume));
        return bars;
    }
    // A failed ASSERT in a helper leaves only the helper; the test marks the failure but runs on.
    void AddHistory(const std::vector<BarRecord>& bars) {
        ASSERT_TRUE(store.AddHisData(bars.data(), bars.size(), key));
    }
    void AddLive(double time, double volume) {
        ASSERT_TRUE(store.OnDataDepth(MakeTick("rb1710", time, volume)));
    }
    static std::vector<double> Volumes(const std::vector<BarRecord>& bars) {
        std::vector<double> out;
        for (const BarRecord& bar : bars)
            out.push_back(double{bar.volume});
        return out;
    }
    static std::vector<double> Times(const std::vector<BarRecord>& bars) {
        std::vector<double> out;
        for (const BarRecord& bar : bars)
            out.push_back(double{bar.time});
        return out;
    }

    std::string key;
};

TEST_F(TickFeedTest, HistoryBatchesStayNewestFirstAndOverlapsAreIgnored) {
    AddHistory(Bars(kNine + 3600, {1, 2})); // "09:00"
    AddHistory(Bars(kNine, {3, 4}));        // "08:00", wholly older
    // This batch starts after the oldest bar already held, so it cannot go in front and is
    // dropped. The call still reports success, since AddHistory asserts it.
    AddHistory(Bars(kNine + 1800, {5, 6})); // overlaps: ignored
    const TickSeries series = store.CopySeries(key).value();
    EXPECT_EQ(Times(series.historyBars), (std::vector<double>{kNine + 3601, kNine + 3600, kNine + 1, kNine}));
    EXPECT_EQ(series.firstTime, static_cast<std::int64_t>(kNine));
    EXPECT_EQ(series.lastTime, static_cast<std::int64_t>(kNine + 3601));
}

TEST_F(TickFeedTest, FillTurnsDayVolumesIntoPerTickVolumes) {
    AddHistory(Bars(kNine, {100, 150, 1300, 20}));
    AddLive(kNine + 3, 25); // the same second as the newest history bar: not fed
    AddLive(kNine + 4.5, 31);
    std::vector<BarRecord> fed;
    std::int32_t historyCount = -1;
    ASSERT_TRUE(store.FillDataSource(key, fed, historyCount));
    // Each volume is the difference to the bar before. The first has none before it and gives 0;
    // 150 - 100 gives 50; the jump from 150 to 1300 is fed as 0; 20 is below 1300, so a new day
    // began and it counts in full; 31 - 20 gives 11. The skipped live tick of 25 is not used as a
    // base either, or the last value would be 6.
    EXPECT_EQ(Volumes(fed), (std::vector<double>{0, 50, 0, 20, 11}));
    EXPECT_EQ(historyCount, 4);
}

TEST_F(TickFeedTest, FillOfAnUnknownOrEmptySeriesFails) {
    std::vector<BarRecord> fed;
    std::int32_t historyCount = 0;
    EXPECT_FALSE(store.FillDataSource("cu1801_2_0", fed, historyCount));
    // The series exists here but has no bars, and that fails like an unknown key.
    EXPECT_FALSE(store.FillDataSource(key, fed, historyCount));
    EXPECT_TRUE(fed.empty());
}

TEST_F(TickFeedTest, UpdateFeedsOnlyUnseenLiveBarsFromTheBarBefore) {
    AddLive(kNine, 500);
    AddLive(kNine + 1, 530);
    std::vector<BarRecord> source;
    std::uint8_t updated = 0;
    // The empty list serves as both the bars already held and the output. The first live bar has
    // no predecessor and gives 0, the second 530 - 500 = 30.
    ASSERT_TRUE(store.UpdateDataSource(key, 0, source, updated, source));
    EXPECT_EQ(updated, 1);
    EXPECT_EQ(Volumes(source), (std::vector<double>{0, 30}));

    AddLive(kNine + 2, 545);
    AddLive(kNine + 3, 4); // a new day
    std::vector<BarRecord> fresh;
    ASSERT_TRUE(store.UpdateDataSource(key, 0, source, updated, fresh));
    // The difference is taken from the last bar seen before, although it is not fed again: 545 -
    // 530 = 15. The total then falls to 4, which starts a new day and counts in full.
    EXPECT_EQ(Volumes(fresh), (std::vector<double>{15, 4}));

    // The store learns what the caller has from this list, so new bars must be added to it before
    // the next call or they would be fed again.
    source.insert(source.end(), fresh.begin(), fresh.end());
    fresh.clear();
    EXPECT_FALSE(store.UpdateDataSource(key, 0, source, updated, fresh));
    EXPECT_EQ(updated, 0);
    EXPECT_FALSE(store.UpdateDataSource("cu1801_2_0", 0, source, updated, fresh));
}

// The bytes the process's heap holds (the sanitizers keep their own count).
std::size_t HeapInUse() {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    return __sanitizer_get_current_allocated_bytes();
#else
    return mallinfo2().uordblks;
#endif
}

// A contract on a quotes page takes a whole session's quotes: what it holds stops at the bound,
// and the ticks the strategy data thread takes leave nothing behind.
TEST_F(TickFeedTest, AShownContractsTicksStopAtTheBound) {
    const std::string shown = store.SubHqListData("cu1801", 0x20);
    constexpr int kQuotes = 100000;
    std::vector<TickRecord> taken;
    // The room is reserved up front, so that growth of the test's own vector does not count as
    // heap use of the store.
    taken.reserve(1000);
    std::size_t atBound = 0;
    for (int i = 0; i < kQuotes; ++i) {
        ASSERT_TRUE(store.OnDataDepth(MakeTick("cu1801", kNine + i, i)));
        if ((i + 1) % 1000 == 0) {
            taken.clear();
            // Exactly the thousand quotes since the last round come out: none is lost and none is
            // handed over twice.
            ASSERT_EQ(store.TakeTicks(taken), 1000u);
        }
        // Both 25000 and 100000 are multiples of 1000, so the waiting ticks have just been taken
        // at each measurement and only what the series keeps is compared.
        if (i + 1 == 25000) atBound = HeapInUse();
    }
    // The sizes are unsigned; taking the smaller one makes a heap that shrank count as 0 instead
    // of wrapping round to a huge number.
    const std::size_t grown = HeapInUse() - std::min(HeapInUse(), atBound);
    const TickSeries series = store.CopySeries(shown).value();
    ASSERT_EQ(series.liveBars.size(), kLiveBarsBound);
    EXPECT_EQ(+series.liveBars.back().time, kNine + kQuotes - 1);
    // The bound drops the oldest bars, so the newest kLiveBarsBound remain, without a gap up to
    // the last quote.
    EXPECT_EQ(+series.liveBars.front().time, kNine + kQuotes - static_cast<double>(kLiveBarsBound));
    // 75000 more quotes unbounded: 7.3 MB.
    EXPECT_LT(grown, 64u * 1024) << grown << " bytes";
    BarRecord last{};
    ASSERT_TRUE(store.GetLastTickBar("cu1801", last));
    // A bar read singly has the running day volume as it came, not the difference a feed gets.
    EXPECT_EQ(+last.volume, kQuotes - 1.0);
}

// A feed that reads the series between the ticks loses none of them to the bound.
TEST_F(TickFeedTest, AFeedGetsEveryTickPastTheBound) {
    std::vector<BarRecord> source;
    std::int32_t history = 0;
    AddLive(kNine, 0);
    ASSERT_TRUE(store.FillDataSource(key, source, history));
    // More than three times the bound, so most of the early bars have left the series by the end
    // and the caller's list cannot be matched by its length against what is kept.
    const int quotes = static_cast<int>(kLiveBarsBound) * 3 + 17;
    std::vector<BarRecord> fresh;
    for (int i = 1; i < quotes; ++i) {
        AddLive(kNine + i, i);
        // The feed has to come back before unread bars are dropped; the second condition fetches
        // the rest after the last tick.
        if (i % 997 == 0 || i + 1 == quotes) {
            std::uint8_t updated = 0;
            fresh.clear();
            ASSERT_TRUE(store.UpdateDataSource(key, history, source, updated, fresh)) << i;
            source.insert(source.end(), fresh.begin(), fresh.end());
        }
    }
    ASSERT_EQ(source.size(), static_cast<std::size_t>(quotes));
    // Bar 0 is left out because, having no predecessor, it was fed with volume 0.
    for (int i = 1; i < quotes; ++i) {
        ASSERT_EQ(+source[i].time, kNine + i);
        ASSERT_EQ(+source[i].volume, 1.0) << i; // each tick traded one more
    }

    // A feed that starts now gets what the series keeps, then each new tick once.
    std::vector<BarRecord> late;
    std::int32_t lateHistory = 0;
    ASSERT_TRUE(store.FillDataSource(key, late, lateHistory));
    // The late feed can only start with the bars still kept, yet its next tick is found and
    // measured against the last of them: quotes - (quotes - 1) = 1.
    ASSERT_EQ(late.size(), kLiveBarsBound);
    AddLive(kNine + quotes, quotes);
    std::uint8_t updated = 0;
    fresh.clear();
    ASSERT_TRUE(store.UpdateDataSource(key, lateHistory, late, updated, fresh));
    ASSERT_EQ(fresh.size(), 1u);
    EXPECT_EQ(+fresh[0].time, kNine + quotes);
    EXPECT_EQ(+fresh[0].volume, 1.0);
}

TEST_F(TickFeedTest, TimeRangesAndDateTexts) {
    // The texts start filled to show that a failed call clears them.
    std::string first = "x";
    std::string last = "x";
    EXPECT_FALSE(store.GetTickDateRange("cu1801_2_0", first, last));
    EXPECT_EQ(first + last, "");

    AddLive(kNine, 1);
    std::int64_t from = -1;
    std::int64_t to = -1;
    ASSERT_TRUE(store.GetSeriesTimeRange(key, from, to));
    // One live tick alone gives no range: the call succeeds but sets both ends to 0, and the date
    // texts come out empty.
    EXPECT_EQ(from, 0);
    EXPECT_EQ(to, 0);
    ASSERT_TRUE(store.GetTickDateRange(key, first, last));
    EXPECT_EQ(first + last, "");

    const double day = 86400;
    AddHistory(Bars(kNine - 2 * day, {1, 2}));
    AddLive(kNine + day, 3);
    ASSERT_TRUE(store.GetSeriesTimeRange(key, from, to));
    // With history two days back and a tick one day ahead, the range runs from the oldest history
    // bar to the newest live one.
    EXPECT_EQ(from, static_cast<std::int64_t>(kNine - 2 * day));
    EXPECT_EQ(to, static_cast<std::int64_t>(kNine + day));
    ASSERT_TRUE(store.GetTickDateRange(key, first, last));
    EXPECT_EQ(first, Fun_TimeToString(from, kTimeCompactDate));
    EXPECT_EQ(last, Fun_TimeToString(to, kTimeCompactDate));
}

TEST_F(TickFeedTest, LiveBarsAreReadNewestFirstAndPlaybackBarsAppend) {
    BarRecord bar{};
    EXPECT_FALSE(store.GetLastTickBar("rb1710", bar));
    AddLive(kNine, 7);
    ASSERT_TRUE(store.OnHisDataDepth(key, MakeBar("rb1710", kNine + 9, 8)));
    EXPECT_FALSE(store.OnHisDataDepth("cu1801_2_0", bar));
    ASSERT_TRUE(store.GetLastTickBar("rb1710", bar));
    // The playback bar was added behind the live tick by key, so it is now the newest bar of the
    // contract.
    EXPECT_EQ(double{bar.volume}, 8);
    // The index counts back from the newest bar, so 1 is the tick of volume 7 and 2 lies beyond
    // the two bars held.
    ASSERT_TRUE(store.GetLiveBar("rb1710", kLiveSeriesType, 1, bar));
    EXPECT_EQ(double{bar.volume}, 7);
    EXPECT_FALSE(store.GetLiveBar("rb1710", kLiveSeriesType, 2, bar));
    EXPECT_EQ(store.CopySeries(key)->lastTime, static_cast<std::int64_t>(kNine + 9));
    EXPECT_EQ(TickStore::GetSeriesKey("rb1710", 5, 77), "rb1710_5_77");
}

} // namespace
