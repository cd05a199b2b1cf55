#include <gtest/gtest.h>

#include "fake_adapter.h"
#include "foundation/time_helpers.h"
#include "marketstore/tick_store.h"

namespace {

using marketstore_test::MakeBar;
using marketstore_test::MakeTick;

constexpr double kNine = 1500000000; // any whole second

class TickFeedTest : public ::testing::Test, protected marketstore_test::FakeAdapterStore {
protected:
    void SetUp() override { key = store.SubHqData(0x10, "rb1710", kLiveSeriesType); }

    // Bars one second apart from `start`, oldest first.
    static std::vector<BarRecord> Bars(double start, std::initializer_list<double> volumes) {
        std::vector<BarRecord> bars;
        for (double volume : volumes)
            bars.push_back(MakeBar("rb1710", start + static_cast<double>(bars.size()), volume));
        return bars;
    }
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
    EXPECT_EQ(Volumes(fed), (std::vector<double>{0, 50, 0, 20, 11}));
    EXPECT_EQ(historyCount, 4);
}

TEST_F(TickFeedTest, FillOfAnUnknownOrEmptySeriesFails) {
    std::vector<BarRecord> fed;
    std::int32_t historyCount = 0;
    EXPECT_FALSE(store.FillDataSource("cu1801_2_0", fed, historyCount));
    EXPECT_FALSE(store.FillDataSource(key, fed, historyCount));
    EXPECT_TRUE(fed.empty());
}

TEST_F(TickFeedTest, UpdateFeedsOnlyUnseenLiveBarsFromTheBarBefore) {
    AddLive(kNine, 500);
    AddLive(kNine + 1, 530);
    std::vector<BarRecord> source;
    std::uint8_t updated = 0;
    ASSERT_TRUE(store.UpdateDataSource(key, 0, source, updated, source));
    EXPECT_EQ(updated, 1);
    EXPECT_EQ(Volumes(source), (std::vector<double>{0, 30}));

    AddLive(kNine + 2, 545);
    AddLive(kNine + 3, 4); // a new day
    std::vector<BarRecord> fresh;
    ASSERT_TRUE(store.UpdateDataSource(key, 0, source, updated, fresh));
    EXPECT_EQ(Volumes(fresh), (std::vector<double>{15, 4}));

    source.insert(source.end(), fresh.begin(), fresh.end());
    fresh.clear();
    EXPECT_FALSE(store.UpdateDataSource(key, 0, source, updated, fresh));
    EXPECT_EQ(updated, 0);
    EXPECT_FALSE(store.UpdateDataSource("cu1801_2_0", 0, source, updated, fresh));
}

TEST_F(TickFeedTest, TimeRangesAndDateTexts) {
    std::string first = "x";
    std::string last = "x";
    EXPECT_FALSE(store.GetTickDateRange("cu1801_2_0", first, last));
    EXPECT_EQ(first + last, "");

    AddLive(kNine, 1);
    std::int64_t from = -1;
    std::int64_t to = -1;
    ASSERT_TRUE(store.GetSeriesTimeRange(key, from, to));
    EXPECT_EQ(from, 0);
    EXPECT_EQ(to, 0);
    ASSERT_TRUE(store.GetTickDateRange(key, first, last));
    EXPECT_EQ(first + last, "");

    const double day = 86400;
    AddHistory(Bars(kNine - 2 * day, {1, 2}));
    AddLive(kNine + day, 3);
    ASSERT_TRUE(store.GetSeriesTimeRange(key, from, to));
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
    EXPECT_EQ(double{bar.volume}, 8);
    ASSERT_TRUE(store.GetLiveBar("rb1710", kLiveSeriesType, 1, bar));
    EXPECT_EQ(double{bar.volume}, 7);
    EXPECT_FALSE(store.GetLiveBar("rb1710", kLiveSeriesType, 2, bar));
    EXPECT_EQ(store.CopySeries(key)->lastTime, static_cast<std::int64_t>(kNine + 9));
    EXPECT_EQ(TickStore::GetSeriesKey("rb1710", 5, 77), "rb1710_5_77");
}

} // namespace
