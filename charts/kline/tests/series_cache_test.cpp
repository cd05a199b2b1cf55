#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "charts/kline/series_blocks.h"
#include "charts/kline/series_cache.h"
#include "charts/kline/series_geometry.h"
#include "charts/kline/stock_graph.h"
#include "charts/kline/tests/chart_fixture.h"
#include "strategy/policy_engine.h"

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

SeriesField FieldOf(const std::vector<double>& v) {
    return {reinterpret_cast<const std::byte*>(v.data()), sizeof(double), 0};
}

// Every query over lo..hi against a scan of the values.
void ExpectQueriesMatchScan(const SeriesBlocks& blocks, const std::vector<double>& v, int lo, int hi,
                            double x) {
    SCOPED_TRACE(testing::Message() << "range " << lo << ".." << hi << " bound " << x);
    double min = INFINITY;
    double max = -INFINITY;
    bool nan = false;
    int firstAbove = -1, firstAtLeast = -1, lastAbove = -1, firstBelow = -1, firstAtMost = -1, lastBelow = -1;
    for (int i = lo; i <= hi; ++i) {
        const double d = v[i];
        if (std::isnan(d)) {
            nan = true;
            continue;
        }
        min = std::min(min, d);
        max = std::max(max, d);
        if (d > x && firstAbove < 0) firstAbove = i;
        if (d >= x && firstAtLeast < 0) firstAtLeast = i;
        if (d > x) lastAbove = i;
        if (d < x && firstBelow < 0) firstBelow = i;
        if (d <= x && firstAtMost < 0) firstAtMost = i;
        if (d < x) lastBelow = i;
    }
    const SeriesExtremes e = blocks.Range(lo, hi);
    EXPECT_EQ(e.min, min);
    EXPECT_EQ(e.max, max);
    EXPECT_EQ(e.nans > 0, nan);
    EXPECT_EQ(blocks.HasNaN(lo, hi), nan);
    EXPECT_EQ(blocks.FirstAbove(lo, hi, x), firstAbove);
    EXPECT_EQ(blocks.FirstAtLeast(lo, hi, x), firstAtLeast);
    EXPECT_EQ(blocks.LastAbove(lo, hi, x), lastAbove);
    EXPECT_EQ(blocks.FirstBelow(lo, hi, x), firstBelow);
    EXPECT_EQ(blocks.FirstAtMost(lo, hi, x), firstAtMost);
    EXPECT_EQ(blocks.LastBelow(lo, hi, x), lastBelow);
}

// Random ranges (short ones, block-aligned ones, the whole series) with bounds taken from the
// values, so that ties are hit.
void ExpectAllQueriesMatch(const SeriesBlocks& blocks, const std::vector<double>& v, std::mt19937& random) {
    const int n = static_cast<int>(v.size());
    ASSERT_EQ(blocks.Size(), n);
    if (n == 0) return;
    std::uniform_int_distribution<int> index(0, n - 1);
    auto bound = [&] {
        const double d = v[index(random)];
        return std::isnan(d) ? 0.5 : d;
    };
    ExpectQueriesMatchScan(blocks, v, 0, n - 1, bound());
    ExpectQueriesMatchScan(blocks, v, 3, 2, bound()); // empty
    for (int k = 0; k < 300; ++k) {
        int lo = index(random);
        int hi = index(random);
        if (lo > hi) std::swap(lo, hi);
        if (k % 3 == 0) hi = std::min(n - 1, lo + static_cast<int>(random() % 20));
        if (k % 7 == 0) lo = lo / 64 * 64;
        ExpectQueriesMatchScan(blocks, v, lo, hi, bound());
    }
}

std::vector<double> RandomValues(int n, std::mt19937& random) {
    std::uniform_int_distribution<int> step(-3, 3);
    std::vector<double> v(n);
    double x = 100;
    for (int i = 0; i < n; ++i) {
        x += step(random); // whole numbers: many equal values
        v[i] = random() % 50 == 0 ? kNaN : x;
    }
    return v;
}

TEST(SeriesBlocks, QueriesMatchAScanOfTheValues) {
    std::mt19937 random(11);
    for (const int n : {0, 1, 7, 8, 9, 64, 65, 511, 512, 4096 + 77}) {
        SCOPED_TRACE(n);
        const std::vector<double> v = RandomValues(n, random);
        SeriesBlocks blocks;
        blocks.Sync(FieldOf(v), n, 0);
        ExpectAllQueriesMatch(blocks, v, random);
        SeriesBlocks reading; // no summaries: every query reads the values
        reading.Sync(FieldOf(v), n, 0, 0);
        ExpectAllQueriesMatch(reading, v, random);
    }
}

TEST(SeriesBlocks, AppendedChangedAndDroppedValuesAreTakenFromTheFirstChange) {
    std::mt19937 random(5);
    std::vector<double> v = RandomValues(3000, random);
    SeriesBlocks blocks;
    blocks.Sync(FieldOf(v), 3000, 0);
    // A live value changing, bars appended across block boundaries, the newest dropped (a step
    // back in playback), values all NaN at the end.
    struct Step {
        int append;
        int drop;
        double last;
    };
    const Step steps[] = {{0, 0, 1e6}, {1, 0, -1e6}, {70, 0, 42}, {0, 1, 7}, {0, 9, 3}, {600, 0, kNaN}};
    for (const Step& s : steps) {
        const int unchanged = static_cast<int>(v.size()) - 1 - s.drop;
        for (int k = 0; k < s.drop; ++k)
            v.pop_back();
        const std::vector<double> more = RandomValues(s.append, random);
        v.insert(v.end(), more.begin(), more.end());
        v.back() = s.last;
        blocks.Sync(FieldOf(v), static_cast<int>(v.size()), unchanged);
        ExpectAllQueriesMatch(blocks, v, random);
    }
}

// Frames that walk the columns of a layout: the same layout again, the newest value changed,
// the whole series replaced, another column width; each answer as Range gives it.
TEST(SeriesBlocks, ColumnRangesFollowChangesBetweenFrames) {
    struct Frame {
        int width; // values per column
        int unchanged; // -1: the series as it was
        double newest;
    };
    const Frame frames[] = {{40, -1, 0}, {40, -1, 0}, {40, 4999, 1e6}, {40, 4999, -1e6},
                            {40, 0, 5},  {40, -1, 0}, {50, -1, 0},  {50, 4990, kNaN}};
    std::mt19937 random(3);
    std::vector<double> v = RandomValues(5000, random);
    SeriesBlocks blocks;
    blocks.Sync(FieldOf(v), 5000, 0);
    for (const Frame& f : frames) {
        SCOPED_TRACE(testing::Message() << "width " << f.width << " unchanged " << f.unchanged);
        if (f.unchanged == 0)
            v = RandomValues(5000, random);
        if (f.unchanged >= 0) {
            v.back() = f.newest;
            blocks.Sync(FieldOf(v), 5000, f.unchanged);
        }
        blocks.BeginFrame();
        for (int lo = 0; lo < 5000; lo += f.width) {
            const int hi = std::min(lo + f.width - 1, 4999);
            const SeriesExtremes e = blocks.ColumnRange(lo, hi);
            const SeriesExtremes expected = blocks.Range(lo, hi);
            ASSERT_EQ(e.min, expected.min) << lo;
            ASSERT_EQ(e.max, expected.max) << lo;
            ASSERT_EQ(e.nans, expected.nans) << lo;
        }
    }
}

TEST(SeriesCache, FollowsAppendsTheNewestBarAndRebuilds) {
    std::vector<BarRecord> bars = chart_fixture::RandomWalk(5000, 3000, chart_fixture::MorningOf20240301());
    auto scanHigh = [&](int lo, int hi) {
        double m = -INFINITY;
        for (int i = lo; i <= hi; ++i)
            m = std::max(m, double(bars[i].high));
        return m;
    };
    SeriesCache cache;
    auto high = [&](int lo, int hi) { return cache.Bars(bars, BarField::High).Range(lo, hi).max; };
    const int n = 5000;
    EXPECT_EQ(high(0, n - 1), scanHigh(0, n - 1));
    // The newest bar changes, then a live bar is appended above every other.
    bars.back().high = 1e5;
    EXPECT_EQ(high(n - 200, n - 1), 1e5);
    BarRecord live = bars.back();
    live.high = 2e5;
    live.time += 60;
    bars.push_back(live);
    EXPECT_EQ(high(n - 1, n), 2e5);
    EXPECT_EQ(high(0, n - 1), 1e5);
    // An older bar rebuilt in place is seen once the engine counts a rebuild.
    bars[100].high = 3e5;
    Pm_SeriesChanged();
    EXPECT_EQ(high(0, 999), 3e5);
    // Older history put in front: the first time moves, every index shifts.
    std::vector<BarRecord> older = chart_fixture::RandomWalk(300, 9000, bars.front().time - 300 * 60);
    bars.insert(bars.begin(), older.begin(), older.end());
    EXPECT_EQ(high(0, 299), scanHigh(0, 299));
    EXPECT_EQ(high(0, static_cast<int>(bars.size()) - 1), scanHigh(0, static_cast<int>(bars.size()) - 1));
    // Lines too: values that are not numbers leave gaps, not extremes.
    std::vector<PlotPoint> line = chart_fixture::MovingAverage(bars, 20);
    const SeriesExtremes e = cache.Values(line).Range(0, 30);
    EXPECT_GT(e.nans, 0u);
    double lineMax = -INFINITY;
    for (int i = 19; i <= 30; ++i)
        lineMax = std::max(lineMax, line[i].value);
    EXPECT_EQ(e.max, lineMax);
}

// The swing labels as the chart first found them: every visible bar against the bars within
// the window, by a plain scan, one label of each kind per pixel column.
std::vector<SwingLabel> ScannedSwingLabels(const CStockGraph& g, const std::vector<BarRecord>& bars, int from,
                                           int to, int window) {
    std::vector<SwingLabel> labels;
    const int n = static_cast<int>(bars.size());
    int lastHigh = INT32_MIN;
    int lastLow = INT32_MIN;
    for (int j = from; j <= std::min(to, n - 1); ++j) {
        double top = -INFINITY;
        double bottom = INFINITY;
        for (int k = std::max(0, j - window); k <= std::min(n - 1, j + window); ++k) {
            top = std::max(top, double(bars[k].high));
            bottom = std::min(bottom, double(bars[k].low));
        }
        const int column = Series_Column(g, j);
        const bool high = bars[j].high >= top;
        const bool low = !high && bars[j].low <= bottom;
        if (high && column != lastHigh) {
            lastHigh = column;
            labels.push_back({j, true});
        } else if (low && column != lastLow) {
            lastLow = column;
            labels.push_back({j, false});
        }
    }
    return labels;
}

TEST(SwingLabels, MatchAScanOfEveryBarsWindow) {
    for (const bool flat : {false, true}) {
        std::vector<BarRecord> bars =
            chart_fixture::RandomWalk(4000, 3000, chart_fixture::MorningOf20240301());
        for (BarRecord& b : bars) {
            // Whole prices make many equal highs and lows; flat bars are highs and lows at once.
            b.high = flat ? 3000 : std::round(double(b.high));
            b.low = flat ? 3000 : std::round(double(b.low));
        }
        CStockGraph g;
        g.mainArea = {0, 0, 600, 300};
        SeriesCache cache;
        const SeriesBlocks& highs = cache.Bars(bars, BarField::High);
        const SeriesBlocks& lows = cache.Bars(bars, BarField::Low);
        for (const double width : {11.0, 3.0, 1.0, 0.7, 0.3, 0.1, 0.02}) {
            g.barWidth = width;
            g.lastVisible = width > 1 ? 3000 : 3999;
            const int from = std::max(0, g.lastVisible + 1 - static_cast<int>((600 - g.rightBlank) / width));
            const int window = static_cast<int>(100 / width);
            SCOPED_TRACE(testing::Message() << "width " << width << (flat ? " flat" : ""));
            const std::vector<SwingLabel> expected = ScannedSwingLabels(g, bars, from, g.lastVisible, window);
            EXPECT_FALSE(expected.empty());
            EXPECT_EQ(Series_SwingLabels(g, highs, lows, from, g.lastVisible, window), expected);
        }
    }
}

} // namespace
