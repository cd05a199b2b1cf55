/*
 * Checks the chart's layout, visible range, value scales, coordinate mapping, hit tests, labels,
 * quotation panel and colour scheme by their numbers, without drawing. Many tests build a Chart,
 * whose Paint runs the steps that later queries depend on: Layout sizes the areas, VisibleRange
 * picks the bars that fit, and CalMinMaxPrice fits the value ranges to those bars. They change
 * fields of the graph directly and often run Paint again before reading results. The others call
 * free functions or fill in a bare CStockGraph by hand. The colour scheme outlives a single test,
 * so those that load one reset it at the end.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "charts/kline/graph_colors.h"
#include "charts/kline/line_order.h"
#include "charts/kline/price_scale.h"
#include "charts/kline/quotation.h"
#include "charts/kline/series_geometry.h"
#include "charts/kline/stock_graph.h"
#include "charts/kline/tests/chart_fixture.h"

namespace {

// A chart of `count` one-minute bars (all the same price when `flat`).
struct Chart {
    explicit Chart(int count, bool flat = false) {
        std::vector<BarRecord> bars =
            chart_fixture::RandomWalk(count, 3000, chart_fixture::MorningOf20240301());
        // The bars are flattened before Make derives its series, so the averages are flat too.
        if (flat)
            for (BarRecord& b : bars)
                b.open = b.close = b.high = b.low = 3000;
        data = chart_fixture::Make(std::move(bars));
        graph.klineIndicators.push_back(&data->kline);
    }
    // A client rectangle whose main area (no indicator areas, panel hidden) is `mainWidth` wide.
    void Paint(int mainWidth, int height = 400) {
        // Adds back what Layout takes off at the sides while the panel is hidden, so that the main
        // area comes out exactly mainWidth wide.
        const int clientWidth = mainWidth + graph.leftMargin + graph.rightMargin + graph.panelGap;
        graph.Layout({0, 0, clientWidth, height});
        // The order matters: the number of visible bars follows from the width Layout gives the
        // main area, and the value ranges are taken over those bars.
        graph.VisibleRange();
        graph.CalMinMaxPrice(false);
    }
    // Declared before graph and so destroyed after it, since the graph's lists hold raw pointers
    // into this object.
    std::unique_ptr<chart_fixture::Indicators> data;
    CStockGraph graph;
};

TEST(ChartLayout, OneIndicatorAreaGetsItsUnitAndKeepsADraggedShare) {
    Chart chart(100);
    chart.graph.klineIndicators.push_back(&chart.data->vol);
    for (const int height : {300, 433, 517, 1080}) {
        CStockGraph& g = chart.graph;
        // Without areas to carry over, Layout splits afresh at each height instead of keeping the
        // shares of the previous one.
        g.areas.clear();
        g.Layout({0, 0, 800, height});
        const int inner = height - g.topMargin - g.bottomMargin;
        ASSERT_EQ(g.areas.size(), 1u);
        // The main area counts 1.8 units and the indicator area 1. At height 433 the inner height
        // is 400, and 400 / 2.8 truncates to 142; the main area takes the remaining 258, so no
        // pixel is lost to rounding.
        EXPECT_EQ(g.areas[0].Height(), static_cast<int>(inner / 2.8)) << height;
        EXPECT_EQ(g.mainArea.bottom, g.areas[0].top);
        EXPECT_EQ(g.areas[0].bottom, g.inner.bottom);
        EXPECT_EQ(g.mainArea.top, g.inner.top);
    }
    // The user drags the border to the middle; a resize keeps the share.
    CStockGraph& g = chart.graph;
    g.Layout({0, 0, 800, 433});
    g.areaRatios[0] = 0.5;
    g.Layout({0, 0, 800, 833});
    // Top and bottom margins take 33 pixels, which leaves 800 to halve.
    EXPECT_EQ(g.mainArea.Height(), (833 - 33) / 2);
    // A second area splits anew, 1.8 : 1 : 1.
    chart.graph.klineIndicators.push_back(&chart.data->oscillator);
    g.Layout({0, 0, 800, 833});
    // 800 / 3.8 truncates to 210, so the main area keeps 380. The dragged half is gone, because
    // the number of areas changed.
    const int unit = static_cast<int>(800 / 3.8);
    ASSERT_EQ(g.areas.size(), 2u);
    EXPECT_EQ(g.areas[0].Height(), unit);
    EXPECT_EQ(g.areas[1].Height(), unit);
    EXPECT_EQ(g.mainArea.Height(), 800 - 2 * unit);
}

// With the panel hidden the right side gives up 5 + 50 pixels, and with it shown 250 + 50: the
// panel's width replaces the small gap and does not add to it. Time-share mode also moves the left
// edge to 50. Layout runs after each switch, since inner is only read from its result.
TEST(ChartLayout, QuotationPanelTakesItsWidthFromTheRight) {
    CStockGraph g;
    g.Layout({0, 0, 1000, 500});
    EXPECT_EQ(g.inner.right, 1000 - 5 - 50);
    g.showQuotation = true;
    g.Layout({0, 0, 1000, 500});
    EXPECT_EQ(g.inner.right, 1000 - 250 - 50);
    g.SetGraphType(kGraphTimeShare);
    g.Layout({0, 0, 1000, 500});
    EXPECT_EQ(g.inner.left, 50);
}

TEST(ChartVisibleRange, FollowsTheLatestBarAndKeepsOldBarsWhenNotFollowing) {
    Chart chart(1000);
    CStockGraph& g = chart.graph;
    chart.Paint(360);
    EXPECT_EQ(g.mainArea.Width(), 360);
    EXPECT_EQ(g.lastVisible, 999);
    // The 360 pixels hold 30 bars, 970 to 999. The numbers further down rest on this count.
    EXPECT_EQ(g.firstVisible, 970);
    EXPECT_EQ(g.rightEdge, 999 + 2);

    // Panned back: a new bar moves last visible with the data, the shown bars stay.
    g.followLatest = false;
    // Following has to be off, or the view would go back to the newest bar instead of staying at
    // 500.
    g.lastVisible = 500;
    chart.Paint(360);
    const double shownTime = chart.data->bars[g.firstVisible].time;
    // An older bar arrives in front (history loaded further back).
    BarRecord older = chart.data->bars.front();
    // One period earlier keeps the times ascending after the insert at the front.
    older.time -= 60;
    chart.data->bars.insert(chart.data->bars.begin(), older);
    chart.Paint(360);
    // Every old bar moved up one index, so the view must move from 500 to 501 to show the same
    // bars. The time of the first visible bar proves that it did.
    EXPECT_EQ(g.lastVisible, 501);
    EXPECT_EQ(double(chart.data->bars[g.firstVisible].time), shownTime);
    EXPECT_FALSE(g.followLatest);

    // Scrolling right stops with c - 1 empty places after the newest bar.
    g.lastVisible = 5000;
    chart.Paint(360);
    // There are now 1001 bars, the newest at index 1000. Position 1029 is 29 places further right,
    // so of the 30 places only the leftmost holds a bar.
    EXPECT_EQ(g.lastVisible, 30 + 1001 - 2);
    // Reaching the newest bar switches following on again.
    g.followLatest = false;
    g.lastVisible = 1000;
    chart.Paint(360);
    EXPECT_TRUE(g.followLatest);
}

// Ten bars in 30 places give a first visible index of -20. The index is not clamped, so code that
// reads bars from it has to start at max(firstVisible, 0), as the loops in the other tests do.
TEST(ChartVisibleRange, ShortSeriesReachesLeftOfTheData) {
    Chart chart(10);
    chart.Paint(360);
    EXPECT_EQ(chart.graph.lastVisible, 9);
    EXPECT_EQ(chart.graph.firstVisible, 9 + 1 - 30);
}

// A flat series has no span of its own. It first gets 0.2 on each side, a span of 0.4; 20 pixels
// of a 100-pixel area are then worth 0.4 * 20 / 100 = 0.08, added on each side again.
TEST(ChartValueRange, FlatMarketWidensByATickAndTwentyPixels) {
    Chart chart(50, true);
    CStockGraph& g = chart.graph;
    // A main area 100 pixels high.
    chart.Paint(360, 100 + g.topMargin + g.bottomMargin);
    ASSERT_EQ(g.mainArea.Height(), 100);
    EXPECT_NEAR(g.ranges[0].max, 3000 + 0.2 + 0.08, 1e-9);
    EXPECT_NEAR(g.ranges[0].min, 3000 - 0.2 - 0.08, 1e-9);
}

TEST(ChartValueRange, AreasWithoutDataStayUndrawable) {
    Chart chart(50);
    chart.graph.klineIndicators.push_back(&chart.data->oscillator); // area 2; area 1 stays empty
    chart.Paint(360);
    // Range 0 belongs to the main area and range k to indicator area k. The oscillator asks for
    // area 2, so area 1 exists as well, though nothing is bound to it.
    ASSERT_EQ(chart.graph.ranges.size(), 3u);
    EXPECT_TRUE(chart.graph.ranges[0].Drawable());
    EXPECT_FALSE(chart.graph.ranges[1].Drawable());
    EXPECT_TRUE(chart.graph.ranges[2].Drawable());
    // Highs and lows of the visible bars, widened by 20 pixels each side.
    double high = -1e9;
    double low = 1e9;
    for (int i = std::max(chart.graph.firstVisible, 0); i <= chart.graph.lastVisible; ++i) {
        high = std::max(high, double(chart.data->bars[i].high));
        low = std::min(low, double(chart.data->bars[i].low));
    }
    // The pixel margin is worked out from the span before widening; using the widened span would
    // give a larger value.
    const double margin = (high - low) * 20 / chart.graph.mainArea.Height();
    EXPECT_NEAR(chart.graph.ranges[0].max, high + margin, 1e-9);
    EXPECT_NEAR(chart.graph.ranges[0].min, low - margin, 1e-9);
}

// The half-height is the larger distance from basePrice, rounded up to a whole number. 3000.5 and
// 2999.9 lie 0.5 and 0.1 away and give 1; a low of 2990.1 lies 9.9 away and gives 10; 3004 lies
// exactly 4 away and stays 4.
TEST(ChartValueRange, TimeShareScaleIsSymmetricInWholeSteps) {
    struct Case {
        double high, low, expectedHalf;
    };
    const Case cases[] = {
        {3004, 2999, 4.0}, {3000.5, 2999.9, 1.0}, {3000.0, 2990.1, 10.0}, {3001.1, 3000, 2.0}};
    for (const Case& k : cases) {
        CStockGraph g;
        g.SetGraphType(kGraphTimeShare);
        g.basePrice = 3000;
        std::vector<BarRecord> bars = chart_fixture::RandomWalk(3, 3000, 0);
        // One bar gets the wanted high and another the wanted low. The loop then clamps the rest
        // of the random walk, so these two are the extremes of the series.
        bars[0].high = k.high;
        bars[1].low = k.low;
        for (BarRecord& b : bars) {
            b.high = std::min(double(b.high), k.high);
            b.low = std::max(double(b.low), k.low);
        }
        auto data = chart_fixture::Make(bars);
        g.timeShareIndicators.push_back(&data->kline);
        g.Layout({0, 0, 800, 400});
        // The visible range is set by hand, because this test does not go through VisibleRange.
        g.firstVisible = 0;
        g.lastVisible = 2;
        g.TimeShareMinMax();
        EXPECT_NEAR(g.ranges[0].max, 3000 + k.expectedHalf, 1e-9) << k.high;
        EXPECT_NEAR(g.ranges[0].min, 3000 - k.expectedHalf, 1e-9) << k.high;
    }
}

// Labels are the multiples of the step that lie strictly between min and max. From 3500 to 7000
// the step is 1000 and the labels are 4000, 5000 and 6000, without 7000 itself. Between 3.0 and
// 3.07 a step of 0.1 leaves no label at all, which is a valid result.
TEST(ChartPriceScale, StepsDecimalsAndLabels) {
    struct Case {
        double max, min;
        double step;
        int decimals;
        std::vector<double> values;
    };
    const Case cases[] = {
        {3010.0, 3000.0, 5, 0, {3005}},
        {0.45, 0.12, 0.1, 1, {0.2, 0.3, 0.4}},
        {3.07, 3.0, 0.1, 1, {}},
        {1.5, 0.9, 0.2, 1, {1.0, 1.2, 1.4}},
        {105, 100.5, 2, 0, {102, 104}},
        {2.6, -3.5, 2, 0, {-2, 0, 2}},
        {7000, 3500, 1000, 0, {4000, 5000, 6000}},
    };
    for (const Case& k : cases) {
        const PriceScale scale = PriceScale_Make(k.max, k.min);
        EXPECT_DOUBLE_EQ(scale.step, k.step) << k.max;
        EXPECT_EQ(scale.decimals, k.decimals) << k.max;
        // The size check has to be an ASSERT: it ends the test on a mismatch, before the loop
        // could index past the shorter list.
        ASSERT_EQ(scale.values.size(), k.values.size()) << k.max;
        for (std::size_t i = 0; i < k.values.size(); ++i)
            EXPECT_NEAR(scale.values[i], k.values[i], 1e-9);
    }
    // A span of zero gives an empty scale.
    EXPECT_TRUE(PriceScale_Make(3000, 3000).values.empty());
    // With the contract's tick a narrow range near 1 gets steps below 0.1, never below the tick.
    const struct {
        // The span 1.1361 - 1.1301 = 0.006 gets the step 0.002 and three decimals. A span of
        // 0.00012 is so narrow that the tick itself becomes the step: 0.00005 yields two labels,
        // 0.0001 only one.
        double max, min, tick, step;
        int decimals;
        std::vector<double> values;
    } ticked[] = {
        {1.1361, 1.1301, 0.00005, 0.002, 3, {1.132, 1.134, 1.136}},
        {1.13013, 1.13001, 0.00005, 0.00005, 5, {1.13005, 1.13010}},
        {1.13013, 1.13001, 0.0001, 0.0001, 4, {1.1301}},
        {0.45, 0.12, 0.01, 0.1, 1, {0.2, 0.3, 0.4}}, // the table's own spans are as before
        {3010.0, 3000.0, 1, 5, 0, {3005}},
    };
    for (const auto& k : ticked) {
        const PriceScale scale = PriceScale_Make(k.max, k.min, k.tick);
        EXPECT_NEAR(scale.step, k.step, 1e-12) << k.max << " " << k.tick;
        EXPECT_EQ(scale.decimals, k.decimals) << k.max << " " << k.tick;
        ASSERT_EQ(scale.values.size(), k.values.size()) << k.max << " " << k.tick;
        for (std::size_t i = 0; i < k.values.size(); ++i)
            EXPECT_NEAR(scale.values[i], k.values[i], 1e-9);
    }
    // The step table's edges and the decimals of fractional steps.
    EXPECT_EQ(PriceScale_Step(0.39), 0.1);
    EXPECT_EQ(PriceScale_Step(0.4), 0.2);
    EXPECT_EQ(PriceScale_Step(1999), 500);
    EXPECT_EQ(PriceScale_Step(1999999), 500000);
    EXPECT_EQ(PriceScale_Step(3200000), 3000000);
    EXPECT_EQ(PriceScale_Decimals(0.5), 1);
    EXPECT_EQ(PriceScale_Decimals(0.25), 2);
    EXPECT_EQ(PriceScale_Decimals(0.001), 3);
    EXPECT_EQ(Price_Format(3005, 0), "3005");
    EXPECT_EQ(Price_Format(0.3, 1), "0.3");
}

// The requested decimals are held between 2 and 8: 0 and 1 both print 3521.40, and 12 prints
// 1.50000000. Values in between are used as given, so 0.000123 with 5 decimals is rounded to
// 0.00012.
TEST(ChartPriceScale, TitleValuesKeepTheContractsDecimalsAtLeastTwo) {
    const struct {
        double value;
        int decimals;
        const char* text;
    } cases[] = {{1.13815, 5, "1.13815"}, {3521.4, 0, "3521.40"}, {3521.4, 1, "3521.40"},
                 {0.000123, 5, "0.00012"}, {-12.5, 2, "-12.50"}, {1.5, 12, "1.50000000"}};
    for (const auto& c : cases)
        EXPECT_EQ(Price_TitleValue(c.value, c.decimals), c.text) << c.value << " " << c.decimals;
}

TEST(ChartGeometry, CandleBodiesAndDoji) {
    // Width 11, cell right edge 100: wick at 94, body from 90 up to 99 (exclusive).
    const CandleGeometry k = Candle_Geometry(100, 11, 50, 80);
    // The body covers columns 90 to 98, four on each side of the wick. The bottom is exclusive
    // too, so a body down to y = 80 ends at 81, and equal open and close still leave one row to
    // paint.
    EXPECT_EQ(k.wickX, 94);
    EXPECT_EQ(k.bodyLeft, 90);
    EXPECT_EQ(k.bodyRight, 99);
    EXPECT_EQ(k.bodyTop, 50);
    EXPECT_EQ(k.bodyBottom, 81);
    const CandleGeometry doji = Candle_Geometry(100, 11, 60, 60);
    EXPECT_EQ(doji.bodyBottom - doji.bodyTop, 1);
}

TEST(ChartGeometry, BarsMergePerPixelColumnBelowOnePixel) {
    Chart chart(1000);
    CStockGraph& g = chart.graph;
    for (const double width : {11.0, 1.0, 0.5, 0.1}) {
        g.barWidth = width;
        // The width is changed before Paint, since VisibleRange works out from it how many bars
        // fit.
        g.followLatest = true;
        chart.Paint(360);
        int runs = 0;
        int bars = 0;
        int previousColumn = INT32_MIN;
        Series_ForEachColumn(g, std::max(g.firstVisible, 0), g.lastVisible,
                             [&](int column, int first, int last) {
                                 // Strictly rising columns mean that no pixel column is handed out
                                 // twice. Together with the bar total below, this shows that the
                                 // runs cover each visible bar once.
                                 EXPECT_GT(column, previousColumn);
                                 previousColumn = column;
                                 ++runs;
                                 bars += last - first + 1;
                             });
        EXPECT_EQ(bars, g.lastVisible - std::max(g.firstVisible, 0) + 1);
        EXPECT_LE(runs, g.mainArea.Width());
        if (width >= 1) {
            EXPECT_EQ(runs, bars);
        }
        // At a tenth of a pixel per bar the area has room for more than the 1000 bars there are,
        // so all of them must be visited.
        if (width == 0.1) {
            EXPECT_EQ(bars, 1000);
        }
    }
}

TEST(ChartMapping, PricesTimesAndTheInvertedAxis) {
    Chart chart(100);
    CStockGraph& g = chart.graph;
    chart.Paint(360);
    const ValueRange r = g.ranges[0];
    // The newest visible bar ends at the right edge less rightBlank, and the top of the value
    // range sits on the top pixel row.
    EXPECT_EQ(g.PriceToPoint(r.max, g.lastVisible),
              (ChartPoint{g.mainArea.right - g.rightBlank, g.mainArea.top}));
    EXPECT_NEAR(g.ValueToY(0, r.min), g.mainArea.bottom, 1);
    g.invertedAxis = true;
    EXPECT_EQ(g.ValueToY(0, r.max), g.mainArea.bottom);
    // On the inverted axis prices grow downwards, so 40 pixels below the top is 40 pixels' worth
    // above the minimum.
    EXPECT_NEAR(g.PriceAtY(g.mainArea.top + 40), r.min + 40 * (r.max - r.min) / g.mainArea.Height(), 1e-9);
    g.invertedAxis = false;
    // A bar time maps to its bar's centre once tool data is present.
    g.toolData = reinterpret_cast<ToolData*>(&chart);
    const ChartPoint p = g.TimePriceToPoint(chart.data->bars[90].time, r.max);
    EXPECT_EQ(p.x, static_cast<int>(g.BarRight(90)) - 5);
    EXPECT_EQ(g.BarAtX(p.x), 90);
}

TEST(ChartMapping, TimeShareFractionAcrossSessions) {
    CStockGraph g;
    // Two days of two sessions each, 3600 s and 1800 s; the second day is shown.
    g.sessions = {{1000, 4600}, {8000, 9800}, {90000, 93600}, {97000, 98800}};
    g.daysLoaded = 2;
    g.timeShareDays = 1;
    EXPECT_DOUBLE_EQ(g.ShownSessionSeconds(), 5400);
    EXPECT_DOUBLE_EQ(g.TimeToSessionFraction(90000), 0);
    EXPECT_DOUBLE_EQ(g.TimeToSessionFraction(91800), 1800.0 / 5400);
    EXPECT_DOUBLE_EQ(g.TimeToSessionFraction(95000), 3600.0 / 5400); // between sessions
    EXPECT_DOUBLE_EQ(g.TimeToSessionFraction(93600), 3600.0 / 5400);
    EXPECT_DOUBLE_EQ(g.TimeToSessionFraction(98800), 1.0);
    EXPECT_DOUBLE_EQ(g.TimeToSessionFraction(98801), -1.0);
    EXPECT_DOUBLE_EQ(g.TimeToSessionFraction(5000), -1.0);
    g.timeShareDays = 2;
    EXPECT_DOUBLE_EQ(g.ShownSessionSeconds(), 10800);
}

TEST(ChartKeys, ZoomStopsAtItsLimitsAndArrowsSwitchTheCrosshairOn) {
    Chart chart(1000);
    CStockGraph& g = chart.graph;
    chart.Paint(800);
    g.barWidth = 48;
    g.Zoom(true);
    // A zoom step multiplies or divides by 1.2. From 48 one step gives 57.6, and the next, to
    // 69.12, is refused and leaves the width as it was. The same happens downwards after 1.1 /
    // 1.2.
    EXPECT_NEAR(g.barWidth, 57.6, 1e-9);
    g.Zoom(true);
    EXPECT_NEAR(g.barWidth, 57.6, 1e-9);
    EXPECT_FALSE(g.followLatest);
    g.barWidth = 1.1;
    g.Zoom(false);
    EXPECT_NEAR(g.barWidth, 1.1 / 1.2, 1e-9);
    g.Zoom(false);
    EXPECT_NEAR(g.barWidth, 1.1 / 1.2, 1e-9);

    g.barWidth = 11;
    g.followLatest = true;
    chart.Paint(800);
    std::vector<ChartPoint> moves;
    // The callback only records the requested positions, so no real pointer moves during the test.
    g.movePointer = [&](ChartPoint p) { moves.push_back(p); };
    g.crosshair = false;
    // With the crosshair off, the first key press does not step: it switches the crosshair on at
    // the last visible bar, at the height of its close. The second press moves one bar left.
    g.MoveCursorBy(-1);
    EXPECT_TRUE(g.crosshair);
    ASSERT_EQ(moves.size(), 1u);
    EXPECT_EQ(g.BarAtX(moves[0].x), g.lastVisible);
    EXPECT_EQ(moves[0].y, g.ValueToY(0, chart.data->bars[g.lastVisible].close));
    g.MoveCursorBy(-1);
    EXPECT_EQ(g.BarAtX(moves.back().x), g.lastVisible - 1);
}

TEST(ChartBinding, CompactionRenumbersTheAreasLeft) {
    CStockGraph g;
    IndicatorInfo a, b, c, other;
    a.numShowRect = 1;
    b.numShowRect = 3;
    c.numShowRect = 0;
    other.numShowRect = 3;
    g.contractGroupA.push_back({"rb2405", {}});
    g.BindKLineIndicator(&a, "IFZL");
    g.BindKLineIndicator(&b, "IFZL");
    g.BindKLineIndicator(&c, "IFZL");
    g.BindKLineIndicator(&other, "rb2405");
    // A code that is neither the chart's own nor in the group adds the indicator to no list, as
    // the two counts below show.
    g.BindKLineIndicator(&other, "unknown");
    ASSERT_EQ(g.klineIndicators.size(), 3u);
    ASSERT_EQ(g.contractGroupA[0].indicators.size(), 1u);
    g.areas.resize(3); // area 2 was removed
    // Indicators sit in areas 1 and 3 while only two indicator areas are left, so 3 becomes 2. The
    // contract group's list must be renumbered along with the chart's own, and 0, the main area,
    // stays.
    g.CompactAreas();
    EXPECT_EQ(a.numShowRect, 1);
    EXPECT_EQ(b.numShowRect, 2);
    EXPECT_EQ(c.numShowRect, 0);
    EXPECT_EQ(other.numShowRect, 2);
}

TEST(ChartHitTests, AreasBordersAndOrderLines) {
    Chart chart(200);
    CStockGraph& g = chart.graph;
    g.klineIndicators.push_back(&chart.data->vol);
    chart.Paint(600);
    EXPECT_EQ(g.HitTestArea(g.mainArea.left + 1, g.mainArea.top + 1), 0);
    EXPECT_EQ(g.HitTestArea(g.areas[0].left + 1, g.areas[0].top + 1), 1);
    // Right of the plot HitTestArea finds nothing, while AreaIndexAt goes by height alone and
    // still names the main area.
    EXPECT_EQ(g.HitTestArea(g.inner.right + 10, g.mainArea.top + 1), -1);
    EXPECT_EQ(g.AreaIndexAt(g.inner.right + 10, g.mainArea.top + 1), 0);
    // The border can be grabbed up to 6 pixels below the area's top; 7 is too far.
    EXPECT_TRUE(g.HitTestAreaBorder(g.inner.left + 10, g.areas[0].top + 6));
    EXPECT_EQ(g.dragBorderIndex, 0);
    EXPECT_FALSE(g.HitTestAreaBorder(g.inner.left + 10, g.areas[0].top + 7));

    CodeLineOrders set;
    g.lineOrders = &set;
    const double max = g.ranges[0].max;
    // The value of one pixel, used to place the lines at known distances: orders 100 and 102
    // pixels below the top, the position line at 200, well clear of both.
    const double perPixel = (max - g.ranges[0].min) / g.mainArea.Height();
    set.orders.push_back(chart_fixture::OrderLine(2, max - 100 * perPixel, 1));
    set.orders.push_back(chart_fixture::OrderLine(3, max - 102 * perPixel, 1));
    set.longLine = chart_fixture::OrderLine(0, max - 200 * perPixel, 3);
    const int x = g.mainArea.left + 20;
    const int y = g.ValueToY(0, set.orders[1].price);
    EXPECT_TRUE(g.HitTestDrawOrder(x, y));
    // The pointer is exactly on order 1, yet order 0 wins: the first line in the list within reach
    // is taken, not the nearest.
    EXPECT_EQ(g.hoverIndex, 0); // the earlier one, 2 pixels away
    EXPECT_FALSE(g.HitTestDrawOrder(g.mainArea.left, y));
    // A position line is hit up to 3 pixels away and missed at 4.
    EXPECT_TRUE(g.HitTestPositionLine(x, g.ValueToY(0, set.longLine.price) + 3));
    EXPECT_EQ(g.hoverIndex, 1);
    EXPECT_FALSE(g.HitTestPositionLine(x, g.ValueToY(0, set.longLine.price) + 4));
}

TEST(ChartHitTests, CurveUnderThePointer) {
    Chart chart(200);
    CStockGraph& g = chart.graph;
    g.klineIndicators.push_back(&chart.data->average);
    chart.Paint(600);
    // Far enough into the series for both averages to have values.
    const int bar = g.lastVisible - 3;
    const int x = static_cast<int>(g.BarRight(bar)) - 5;
    EXPECT_TRUE(g.HitTestCurve(x, g.ValueToY(0, chart.data->ma5[bar].value) + 2));
    EXPECT_EQ(g.hoverIndicator, &chart.data->average);
    g.hoverIndicator = nullptr;
    // The miss requires that MA20 does not pass through this point either. That depends on the
    // generated prices, so a change to RandomWalk can affect it.
    EXPECT_FALSE(g.HitTestCurve(x, g.ValueToY(0, chart.data->ma5[bar].value) + 30));
}

TEST(ChartLineOrders, LabelsByKind) {
    struct Case {
        std::uint32_t kind;
        const char* label;
    };
    // Kinds 4 and 6 share one label, as do 5 and 7. Kind 9 has none and must give an empty text.
    const Case cases[] = {{2, "买3手 3521.0"},        {3, "卖3手 3521.0"},        {4, "止盈3手 3521.0"},
                          {6, "止盈3手 3521.0"},      {5, "止损3手 3521.0"},      {7, "止损3手 3521.0"},
                          {8, "警 3手 3521.0"},       {11, "平多3手 3521.0"},     {12, "平空3手 3521.0"},
                          {14, "平多做空3手 3521.0"}, {15, "平空做多3手 3521.0"}, {9, ""}};
    for (const Case& k : cases)
        EXPECT_EQ(LineOrder_Label(k.kind, 3, 3521.0, 1), k.label) << k.kind;
    EXPECT_EQ(LineOrder_PositionLabel(true, 3, 3521.0, 1), "多单3手 3521.0");
    EXPECT_EQ(LineOrder_PositionLabel(false, 2, 3.25, 2), "空单2手 3.25");
}

TEST(ChartQuotation, RowsByHeight) {
    struct Case {
        int bottom;
        int fieldRows;
        bool tickList;
        int tickRows;
    };
    // The field rows fill up first, to at most seven, and only then does the tick list appear. At
    // 256 it is present but has no room for a row; at 302 it has two.
    const Case cases[] = {{250, 6, false, 0}, {256, 7, true, 0},  {302, 7, true, 2},
                          {94, 0, false, 0},  {130, 1, false, 0}, {1000, 7, true, 32}};
    for (const Case& k : cases) {
        const QuotationLayout layout = Quotation_Layout(0, k.bottom);
        EXPECT_EQ(layout.fieldRows, k.fieldRows) << k.bottom;
        EXPECT_EQ(layout.tickList, k.tickList) << k.bottom;
        EXPECT_EQ(layout.tickListRows, k.tickRows) << k.bottom;
    }
    EXPECT_FALSE(Quotation_Layout(0, 34).title);
    EXPECT_TRUE(Quotation_Layout(0, 35).title);
    // 2 rows show one tick; 3 kept ticks and 10 rows show only the third.
    EXPECT_EQ(40 - Quotation_FirstShownTick(40, 2), 1);
    EXPECT_EQ(Quotation_FirstShownTick(3, 10), 2);
}

TEST(ChartQuotation, OpenCloseClassifier) {
    struct Case {
        int dOI, dV;
        double price;
        const char* text;
    };
    // With open interest unchanged the price move decides, and 0.00001 counts as no move.
    // Otherwise the two changes are compared: equal ones give 双开, opposite ones 双平, and the
    // remaining cases depend on the sign of the volume change.
    const Case cases[] = {{0, 5, 0.00001, "换手"}, {0, 5, 0.2, "多换"}, {0, 5, -0.2, "空换"},
                          {10, 10, 0, "双开"},     {10, 4, 0, "多开"},  {10, -4, 0, "空开"},
                          {-10, 10, 0, "双平"},    {-4, 10, 0, "空平"}, {-4, 0, 0, "多平"}};
    for (const Case& k : cases)
        EXPECT_STREQ(Quotation_OpenCloseText(k.dOI, k.dV, k.price), k.text) << k.dOI << " " << k.dV;
}

TEST(ChartQuotation, RecentTicksKeepTradesAndReplaceQuotes) {
    RecentTicks ticks;
    TickRecord t{};
    for (int i = 0; i < 3; ++i) {
        t.volume = 100;
        t.last = i;
        ticks.Add(t);
    }
    // The first two are kept as they come; the third, without a trade, replaces the second.
    ASSERT_EQ(ticks.Snapshot().size(), 2u);
    EXPECT_EQ(double(ticks.Snapshot().back().last), 2);
    for (int i = 0; i < 50; ++i) {
        t.volume = 200 + i;
        t.last = 10 + i;
        ticks.Add(t);
    }
    const std::vector<TickRecord> kept = ticks.Snapshot();
    ASSERT_EQ(kept.size(), RecentTicks::kMaxTicks);
    // Only the newest 40 ticks remain. The last 50 carried the prices 10 to 59, so the oldest one
    // kept is 20.
    EXPECT_EQ(double(kept.front().last), 10 + 50 - 40);
    EXPECT_EQ(double(kept.back().last), 59);
}

TEST(ChartColors, SchemeFileOverridesBuiltInValuesKeyByKey) {
    const std::filesystem::path file = std::filesystem::temp_directory_path() / "chart_scheme_test.ini";
    {
        // The inner block closes the stream, so the text is written out before the scheme is read.
        std::ofstream out(file);
        out << "[StockGraph]\nm_bk=16777215\nm_up=255\nm_bDownSoild=1\nm_line[2]=65280\nm_text3=garbage\n";
    }
    StockGraph_ReadColorScheme(file.string());
    const StockGraphColors& c = StockGraph_Colors();
    EXPECT_EQ(c.m_bk, 0xFFFFFFu);
    EXPECT_EQ(c.m_up, 255u);
    EXPECT_TRUE(c.m_bDownSoild);
    EXPECT_EQ(c.m_line[2], 65280u);
    EXPECT_EQ(c.m_text3, 0u);                  // a value that is no number reads as 0
    EXPECT_EQ(c.m_dowm, ui::Rgb(0, 210, 210)); // missing: built-in
    StockGraph_ReadColorScheme((file.string() + ".missing"));
    // A file that cannot be found leaves the current scheme in force; it does not fall back to the
    // built-in one.
    EXPECT_EQ(StockGraph_Colors().m_bk, 0xFFFFFFu);
    StockGraph_ResetColorScheme();
    EXPECT_EQ(StockGraph_Colors().m_bk, 0u);
    std::filesystem::remove(file);
}

TEST(ChartColors, InstalledSchemesReadWhole) {
    const std::string folder = std::string(SUITE_OUT_DIR) + "/config/";
    // Scheme 2 is loaded first so that the background differs from the built-in one. Otherwise the
    // comparisons after scheme 1 would also pass if nothing had been read.
    StockGraph_ReadColorScheme(folder + "colorScheme2.ini");
    EXPECT_EQ(StockGraph_Colors().m_bk, ui::Rgb(255, 255, 255));
    StockGraph_ReadColorScheme(folder + "colorScheme1.ini");
    const StockGraphColors builtIn;
    const StockGraphColors& read = StockGraph_Colors();
    EXPECT_EQ(read.m_bk, builtIn.m_bk);
    EXPECT_EQ(read.m_dowm, builtIn.m_dowm);
    EXPECT_EQ(read.m_line[4], builtIn.m_line[4]);
    EXPECT_EQ(read.m_bUpSoild, builtIn.m_bUpSoild);
    StockGraph_ResetColorScheme();
}

} // namespace
