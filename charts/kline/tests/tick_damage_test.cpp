#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QRegion>
#include <functional>

#include "charts/kline/graph_paint.h"
#include "charts/kline/stock_graph.h"
#include "charts/kline/tests/chart_fixture.h"
#include "charts/kline/tests/installed_chart_test.h"

namespace {

constexpr int kWidth = 1100;
constexpr int kHeight = 600;
constexpr ChartRect kClient{0, 0, kWidth, kHeight};

// A chart of the fixture's indicators (K-line, two averages, volume, oscillator), painted once,
// and the engine's changes to its bars.
struct PaintedChart {
    explicit PaintedChart(unsigned seed = 7) {
        data = chart_fixture::Make(
            chart_fixture::RandomWalk(400, 3500, chart_fixture::MorningOf20240301(), 60, seed));
        g.contractName = "沪深300";
        g.contractCode = "IF2403";
        for (IndicatorInfo* info : data->All())
            g.BindKLineIndicator(info, "IF2403");
        g.statusText = "31秒";
        screen = Whole();
    }

    // A tick of the newest bar: its close, its volume and the values computed from them.
    void Retick(double close, double addedVolume) {
        BarRecord& bar = data->bars.back();
        bar.close = close;
        bar.volume += addedVolume;
        const std::size_t n = data->bars.size();
        data->ma5.back().value = chart_fixture::MovingAverage(data->bars, 5)[n - 1].value;
        data->ma20.back().value = chart_fixture::MovingAverage(data->bars, 20)[n - 1].value;
        data->volume.back().value = bar.volume;
        data->diff.back().value = data->ma5.back().value - data->ma20.back().value;
        data->sticks.back().value = data->diff.back().value;
    }

    // The first tick of a new bar, every series one longer.
    void NewBar() {
        BarRecord next = data->bars.back();
        next.time += 60;
        data->bars.push_back(next);
        for (auto* series : {&data->ma5, &data->ma20, &data->volume, &data->diff, &data->sticks})
            series->push_back({next.time, series->back().value, series->back().type});
        data->markers.push_back({next.time, next.low, -1});
    }

    QImage Whole() {
        QImage image(kWidth, kHeight, QImage::Format_RGB32);
        QPainter dc(&image);
        StockGraph_Paint(g, dc, kClient);
        return image;
    }

    // A paint of `region` over what is on screen, clipped as the window system clips it.
    bool PaintOver(const QRegion& region) {
        QPainter dc(&screen);
        dc.setClipRegion(region);
        return StockGraph_Paint(g, dc, kClient, region);
    }

    std::unique_ptr<chart_fixture::Indicators> data;
    CStockGraph g;
    QImage screen;
};

QRegion RegionOf(const std::vector<ChartRect>& rects) {
    QRegion region;
    for (const ChartRect& r : rects)
        region += QRect(r.left, r.top, r.Width(), r.Height());
    return region;
}

double Area(const QRegion& region) {
    double area = 0;
    for (const QRect& r : region)
        area += static_cast<double>(r.width()) * r.height();
    return area;
}

class TickDamage : public InstalledChartTest {};

TEST_F(TickDamage, ANewestBarTickRepaintsItsStripToTheWholePaintsPicture) {
    const struct {
        const char* what;
        unsigned seed;
        double mostOfTheChart; // the share of the chart painted again at most
        int untouchedArea;     // an area whose older bars are not painted again
        std::function<void(PaintedChart&)> tick;
    } cases[] = {
        {"a close within the bar", 7, 0.4, 0,
         [](PaintedChart& t) {
             const BarRecord& newest = t.data->bars.back();
             t.Retick((newest.high + newest.low) / 2, 7);
         }},
        // Above the bars within a swing label's reach, below the highest bar shown: the label
        // moves from an older bar to the newest, the scale stays.
        {"a high that takes the swing label", 1, 0.4, 0,
         [](PaintedChart& t) {
             const std::vector<BarRecord>& bars = t.data->bars;
             double nearby = 0;
             double shown = 0;
             for (int i = std::max(t.g.firstVisible, 0); i < static_cast<int>(bars.size()); ++i) {
                 const double high = bars[i].high; // the packed record's field, copied
                 shown = std::max(shown, high);
                 if (i + 12 >= static_cast<int>(bars.size())) nearby = std::max(nearby, high);
             }
             ASSERT_LT(nearby + 0.4, shown);
             t.data->bars.back().high = nearby + 0.4;
             t.Retick(t.data->bars.back().close, 3);
         }},
        // The main area to another scale; the oscillator's area keeps its own.
        {"a high above the scale", 7, 0.85, 2,
         [](PaintedChart& t) {
             t.data->bars.back().high = t.g.ranges[0].max + 50;
             t.Retick(t.data->bars.back().close, 1);
         }},
    };
    for (const auto& c : cases) {
        PaintedChart chart(c.seed);
        CStockGraph& g = chart.g;
        c.tick(chart);
        g.statusText = "30秒";
        const auto damage = StockGraph_TickDamage(g, kClient);
        ASSERT_TRUE(damage.has_value()) << c.what;
        const QRegion region = RegionOf(*damage);
        EXPECT_LT(Area(region), c.mostOfTheChart * kWidth * kHeight) << c.what;
        EXPECT_TRUE(region.contains(QPoint(g.BarCentreX(g.barCount - 1), g.mainArea.top + 50))) << c.what;
        const ChartRect& untouched = *g.Area(c.untouchedArea);
        EXPECT_FALSE(
            region.contains(QPoint(g.BarCentreX(g.firstVisible + 5), untouched.top + untouched.Height() / 2)))
            << c.what;
        EXPECT_TRUE(chart.PaintOver(region)) << c.what;
        // Every pixel as a paint of the whole chart gives it.
        EXPECT_TRUE(chart.screen == chart.Whole()) << c.what;
    }
}

TEST_F(TickDamage, TheCountdownAloneRepaintsOnlyItsPlace) {
    PaintedChart chart;
    chart.g.statusText = "29秒";
    const auto damage = StockGraph_TickDamage(chart.g, kClient);
    ASSERT_TRUE(damage.has_value());
    ASSERT_EQ(damage->size(), 1u);
    EXPECT_EQ(damage->front().right, chart.g.inner.right);
    EXPECT_EQ(damage->front().bottom, chart.g.mainArea.bottom);
    EXPECT_TRUE(chart.PaintOver(RegionOf(*damage)));
    EXPECT_EQ(chart.screen, chart.Whole());
}

TEST_F(TickDamage, ATickThatChangesNothingShownRepaintsNothing) {
    PaintedChart chart;
    const auto damage = StockGraph_TickDamage(chart.g, kClient);
    ASSERT_TRUE(damage.has_value());
    EXPECT_TRUE(damage->empty());
}

TEST_F(TickDamage, AChangedLayoutRepaintsTheWholeChart) {
    const struct {
        const char* what;
        std::function<void(PaintedChart&)> change;
        ChartRect client;
    } cases[] = {
        {"a new bar", [](PaintedChart& t) { t.NewBar(); }, kClient},
        {"the crosshair", [](PaintedChart& t) { t.g.crosshair = true; }, kClient},
        {"another size", [](PaintedChart&) {}, {0, 0, kWidth - 40, kHeight}},
        {"the time-share chart", [](PaintedChart& t) { t.g.SetGraphType(kGraphTimeShare); }, kClient},
    };
    for (const auto& c : cases) {
        PaintedChart chart;
        c.change(chart);
        EXPECT_FALSE(StockGraph_TickDamage(chart.g, c.client).has_value()) << c.what;
    }
}

TEST_F(TickDamage, APartPaintedAfterTheBarsMovedAsksForTheWhole) {
    // The damage was taken, then the engine changed the bars again before the paint came.
    const struct {
        const char* what;
        std::function<void(PaintedChart&)> change;
    } cases[] = {
        {"a new bar", [](PaintedChart& t) { t.NewBar(); }},
        {"the newest bar", [](PaintedChart& t) { t.Retick(t.data->bars.back().open, 5); }},
    };
    for (const auto& c : cases) {
        PaintedChart chart;
        chart.g.statusText = "30秒"; // the countdown alone is damaged
        const auto damage = StockGraph_TickDamage(chart.g, kClient);
        ASSERT_TRUE(damage.has_value()) << c.what;
        c.change(chart);
        EXPECT_FALSE(chart.PaintOver(RegionOf(*damage))) << c.what;
        // A paint of the whole never asks.
        c.change(chart);
        EXPECT_TRUE(chart.PaintOver(QRegion(0, 0, kWidth, kHeight))) << c.what;
    }
}

} // namespace
