#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include "charts/kline/graph_colors.h"
#include "charts/kline/graph_paint.h"
#include "charts/kline/marker_bitmaps.h"
#include "charts/kline/series_geometry.h"
#include "charts/kline/stock_graph.h"
#include "charts/kline/tests/chart_fixture.h"
#include "charts/kline/tests/installed_chart_test.h"
#include "charts/kline/tool_data.h"
#include "ui/font.h"
#include "ui/gdi.h"

using namespace Qt::StringLiterals;

namespace {

// Charts painted as the terminal paints them, saved for a person to look at.
class ChartRender : public InstalledChartTest {
protected:
    // Ticks of a busy minute for the quotation panel.
    static void FeedTicks(CStockGraph& g, double last) {
        TickRecord t{};
        TickRecord_SetText(t.code, "IF2403");
        t.preSettlement = last - 12.4;
        t.preClose = last - 10;
        t.openPrice = last - 8;
        t.high = last + 6;
        t.low = last - 20;
        t.upperLimit = t.preSettlement * 1.1;
        t.lowerLimit = t.preSettlement * 0.9;
        t.preOpenInterest = 120000;
        t.volume = 80000;
        t.openInterest = 121000;
        t.time = chart_fixture::MorningOf20240301() + 3600 * 5 + 600;
        const int changes[][2] = {{5, 5}, {3, -3}, {0, 4}, {-6, 6}, {2, 8}, {-1, 3}, {4, 4}, {0, 2}, {-2, 9}};
        for (int k = 0; k < 14; ++k) {
            const int* change = changes[k % 9];
            t.time += 1;
            t.volume += std::abs(change[1]) + 1;
            t.openInterest += change[0];
            t.last = last + (k % 5 - 2) * 0.2;
            t.askPrice[0] = t.last + 0.2;
            t.bidPrice[0] = t.last;
            t.askVolume[0] = 11 + k;
            t.bidVolume[0] = 7 + k;
            g.AddTickDetail(t);
        }
    }

    static void Save(const QImage& image, const char* name) {
        ASSERT_TRUE(image.save(QString::fromUtf8(SUITE_OUT_DIR) + u"/"_s + QString::fromLatin1(name)));
    }

    static QImage Paint(CStockGraph& g, int width, int height) {
        QImage image(width, height, QImage::Format_RGB32);
        QPainter dc(&image);
        StockGraph_Paint(g, dc, {0, 0, width, height});
        return image;
    }

    static int CountColour(const QImage& image, ui::ColorRef color, const ChartRect& r) {
        const QRgb wanted = ui::Color_FromRef(color).rgb();
        int n = 0;
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x)
                n += image.pixel(x, y) == wanted;
        return n;
    }
};

TEST_F(ChartRender, MarkerBitmapsComeFromTheInstallTree) {
    const MarkerBitmaps& bitmaps = MarkerBitmaps::Installed();
    for (int id = 0; id < 6; ++id)
        EXPECT_TRUE(bitmaps.Has(id)) << MarkerBitmaps::FileName(id);
    EXPECT_FALSE(bitmaps.Has(6));
    QImage image(40, 40, QImage::Format_RGB32);
    image.fill(Qt::black);
    QPainter dc(&image);
    EXPECT_FALSE(bitmaps.DrawMarkerBitmap(dc, 9, 0, 20, 20));
    ASSERT_TRUE(bitmaps.DrawMarkerBitmap(dc, 0, 5, 20, 20)); // below the point
    dc.end();
    // White is transparent: the background stays black round the arrow; nothing above y + 5.
    EXPECT_EQ(image.pixel(20, 10), qRgb(0, 0, 0));
    EXPECT_EQ(image.pixel(15, 26), qRgb(0, 0, 0));
    EXPECT_NE(image.pixel(20, 35), qRgb(0, 0, 0));
}

TEST_F(ChartRender, KlineChartWithIndicatorsCrosshairOrderLinesAndQuotation) {
    auto data = chart_fixture::Make(chart_fixture::RandomWalk(600, 3500, chart_fixture::MorningOf20240301()));
    CStockGraph g;
    g.contractName = "沪深300";
    g.contractCode = "IF2403";
    for (IndicatorInfo* info : data->All())
        g.BindKLineIndicator(info, "IF2403");
    g.showQuotation = true;
    g.statusText = "12秒";
    g.selectedIndicator = &data->average;
    FeedTicks(g, data->bars.back().close);
    CodeLineOrders orders;
    orders.code = "IF2403";
    const double last = data->bars.back().close;
    orders.longLine = chart_fixture::OrderLine(0, last - 6, 3);
    orders.shortLine = chart_fixture::OrderLine(1, last + 8, 0); // no short position: no line
    orders.orders = {chart_fixture::OrderLine(2, last - 14, 1), chart_fixture::OrderLine(5, last + 12, 2),
                     chart_fixture::OrderLine(8, last + 3, 1)};
    g.lineOrders = &orders;
    QImage image = Paint(g, 1280, 720);
    // The crosshair on a bar in the main area, after a first paint has laid the chart out.
    g.crosshair = true;
    g.pointer = {static_cast<int>(g.BarRight(g.lastVisible - 40)) - 5, g.mainArea.top + 120};
    image = Paint(g, 1280, 720);
    Save(image, "kline_chart.png");
    const StockGraphColors& c = StockGraph_Colors();
    // Rising and falling candles in the main area, volume bars in the first indicator area.
    EXPECT_GT(CountColour(image, c.m_up, g.mainArea), 200);
    EXPECT_GT(CountColour(image, c.m_dowm, g.mainArea), 200);
    EXPECT_GT(CountColour(image, c.m_dowm, g.areas[0]), 100);
    // The crosshair line runs down the inner rectangle at the pointer.
    EXPECT_EQ(image.pixel(g.pointer.x, g.areas[1].top + 5), ui::Color_FromRef(c.m_crossLine).rgb());
    // Nothing of the chart, the cursor panel included, is drawn over the quotation panel.
    EXPECT_EQ(image.pixel(1280 - 250, 300), ui::Color_FromRef(c.m_gridRect).rgb());
    EXPECT_EQ(image.pixel(1280 - 250, g.mainArea.top + 100), ui::Color_FromRef(c.m_gridRect).rgb());
}

TEST_F(ChartRender, CursorPanelWidensToItsWidestText) {
    auto data = chart_fixture::Make(chart_fixture::RandomWalk(300, 3500, chart_fixture::MorningOf20240301()));
    CStockGraph g;
    g.klineIndicators = {&data->kline, &data->average};
    Paint(g, 900, 500);
    const int bar = g.lastVisible - 10;
    data->bars[bar].openInterest = 1234567890; // wider than the 50-pixel margin
    data->bars[bar - 1].openInterest = 0;      // and a change as wide
    g.crosshair = true;
    g.pointer = {Series_Column(g, bar), g.mainArea.top + 100};
    const QImage image = Paint(g, 900, 500);
    Save(image, "cursor_panel.png");
    const QRgb frame = ui::Color_FromRef(StockGraph_Colors().m_crossLine).rgb();
    const int width = ui::Gdi_TextExtent(ui::Font_Point(100, u"宋体"_s), u"1234567890"_s).width();
    ASSERT_GT(width + 3, g.rightMargin);
    // Too wide for the space right of the main area, the panel reaches left from the window's
    // edge; its frame stands a pixel clear of the number, which starts at its left + 1.
    const int left = 900 - (width + 3);
    ASSERT_LT(left, g.mainArea.right);
    EXPECT_EQ(image.pixel(left, 200), frame);
    EXPECT_EQ(image.pixel(899, 200), frame);
    EXPECT_NE(image.pixel(898, 200), frame);
    const ChartRect number{left + 1, g.mainArea.top + 232, 899, g.mainArea.top + 232 + 13};
    EXPECT_GT(CountColour(image, StockGraph_Colors().m_text1, number), 20);
}

TEST_F(ChartRender, ToolGeometryFromTheirAnchors) {
    auto data = chart_fixture::Make(chart_fixture::RandomWalk(300, 3500, chart_fixture::MorningOf20240301()));
    CStockGraph g;
    g.klineIndicators = {&data->kline};
    ToolData tools;
    g.toolData = &tools;
    Paint(g, 1000, 500);
    const ChartRect m = g.mainArea;
    const int newest = g.lastVisible;
    const double low = g.PriceAtY(m.bottom - 60);
    const double high = g.PriceAtY(m.top + 60);
    const int color = 0x00C8FF;
    const QRgb ink = ui::Color_FromRef(color).rgb();
    auto two = [&](int kind, int bar1, double price1, int bar2, double price2) {
        TwoPointTool t;
        t.kind = kind;
        t.style.color = color;
        t.time1 = data->bars[bar1].time;
        t.price1 = price1;
        t.time2 = data->bars[bar2].time;
        t.price2 = price2;
        return t;
    };
    // A golden ratio from a low to a high: seven levels to the right edge.
    tools.twoPointTools = {two(9, newest - 60, low, newest - 40, high)};
    QImage image = Paint(g, 1000, 500);
    const TwoPointTool& golden = tools.twoPointTools[0];
    const int dy = golden.p2.y - golden.p1.y;
    for (const double k : {0.0, 0.191, 0.382, 0.5, 0.618, 0.809, 1.0}) {
        const int y = static_cast<int>(golden.p1.y + k * dy);
        EXPECT_EQ(image.pixel(m.right - 80, y), ink) << k; // runs on to the right edge
        EXPECT_EQ(image.pixel(golden.p1.x + 1, y), ink) << k;
    }
    EXPECT_NE(image.pixel(golden.p1.x - 2, golden.p1.y), ink); // starts at P1

    // A Fibonacci time series 5 bars wide: markers at 0, 5, 8, 10, 13 and 18 bars from P1.
    tools.twoPointTools = {two(12, newest - 80, low, newest - 75, low)};
    image = Paint(g, 1000, 500);
    const int x1 = tools.twoPointTools[0].p1.x;
    const int probeY = m.top + 10;
    for (const int bars : {0, 5, 8, 10, 13, 18})
        EXPECT_EQ(image.pixel(static_cast<int>(x1 + g.barWidth * bars), probeY), ink) << bars;
    EXPECT_NE(image.pixel(static_cast<int>(x1 + g.barWidth * 3), probeY), ink);

    // A horizontal line on the main area's top edge is not drawn; one below it is.
    PointTool level;
    level.style.color = color;
    level.time = data->bars[newest - 10].time;
    level.price = g.PriceAtY(m.top);
    tools.twoPointTools.clear();
    tools.pointTools = {level};
    image = Paint(g, 1000, 500);
    EXPECT_EQ(CountColour(image, color, m), 0);
    tools.pointTools[0].price = g.PriceAtY(m.top + 30);
    image = Paint(g, 1000, 500);
    EXPECT_GT(CountColour(image, color, {m.left, m.top + 25, m.right, m.top + 35}), m.Width() / 2);

    // Annotations: the label above an anchor in the lower half, below one in the upper half.
    PointTool note;
    note.kind = 2;
    note.text = u"压力位";
    note.style.color = color;
    note.time = data->bars[newest - 30].time;
    note.price = low;
    PointTool upper = note;
    upper.price = high;
    tools.pointTools = {note, upper};
    Paint(g, 1000, 500);
    EXPECT_LT(tools.pointTools[0].label.y, tools.pointTools[0].anchor.y);
    EXPECT_GT(tools.pointTools[1].label.y, tools.pointTools[1].anchor.y);
    EXPECT_GT(tools.pointTools[0].labelTime, 0); // placed: it moves with the chart from now on
    EXPECT_GT(tools.pointTools[0].labelWidth, 0);
}

TEST_F(ChartRender, CloseLineTimeShareAndValueCurveCharts) {
    auto data =
        chart_fixture::Make(chart_fixture::RandomWalk(400, 3500, chart_fixture::MorningOf20240301(), 300));
    CodeLineOrders orders;
    orders.longLine = chart_fixture::OrderLine(0, data->bars.back().close - 4, 2);
    {
        CStockGraph g;
        g.SetGraphType(kGraphCloseLine);
        g.cycleValue = 5;
        for (IndicatorInfo* info : data->All())
            g.BindKLineIndicator(info, g.contractCode);
        orders.code = g.contractCode;
        g.lineOrders = &orders;
        Paint(g, 1280, 720);
        g.crosshair = true;
        g.pointer = {g.mainArea.left + 400, g.mainArea.top + 200};
        const QImage image = Paint(g, 1280, 720);
        Save(image, "close_line_chart.png");
        EXPECT_GT(CountColour(image, StockGraph_Colors().m_tick, g.mainArea), 300);
    }
    {
        // One trading day of minute bars in three sessions, base price the previous settlement.
        const double day = chart_fixture::MorningOf20240301();
        CStockGraph g;
        g.SetGraphType(kGraphTimeShare);
        g.sessions = {{static_cast<std::int64_t>(day), static_cast<std::int64_t>(day + 4500)},
                      {static_cast<std::int64_t>(day + 5400), static_cast<std::int64_t>(day + 9000)},
                      {static_cast<std::int64_t>(day + 16200), static_cast<std::int64_t>(day + 21600)}};
        g.daysLoaded = 1;
        std::vector<BarRecord> bars = chart_fixture::RandomWalk(225, 3500, day);
        for (std::size_t i = 0; i < bars.size(); ++i) {
            const double t = static_cast<double>(i) * 60;
            bars[i].time = day + (t < 4500 ? t : t < 8100 ? t + 900 : t + 8100);
        }
        auto share = chart_fixture::Make(bars);
        g.basePrice = 3500;
        g.timeShareIndicators = {&share->kline, &share->vol};
        g.showQuotation = true;
        FeedTicks(g, bars.back().close);
        Paint(g, 1280, 720);
        g.crosshair = true;
        g.pointer = {g.mainArea.left + 300, g.mainArea.top + 100};
        const QImage image = Paint(g, 1280, 720);
        Save(image, "time_share_chart.png");
        EXPECT_EQ(g.firstVisible, 0);
        EXPECT_EQ(g.lastVisible, 224);
        EXPECT_NEAR(g.ranges[0].max - 3500, 3500 - g.ranges[0].min, 1e-9);
        EXPECT_GT(CountColour(image, StockGraph_Colors().m_tick, g.mainArea), 200);
    }
    {
        // A money curve of a strategy run: the first output a plain line series.
        CStockGraph g;
        g.SetGraphType(kGraphValueCurve);
        std::vector<PlotPoint> money = data->ma20;
        for (PlotPoint& p : money)
            if (std::isnan(p.value)) p.value = 3500;
        IndicatorInfo curve;
        Pm_SetText(curve.chName, "资金");
        IndicatorOutput out = chart_fixture::Output("资金", 0, 0x00F000);
        out.line = &money;
        curve.AddOutput(out);
        g.klineIndicators = {&curve};
        const QImage image = Paint(g, 1280, 720);
        Save(image, "value_curve_chart.png");
        EXPECT_GT(CountColour(image, 0x00F000, g.mainArea), 300);
    }
}

// A live bar appended to the chart's data, every series taking a value for it.
void AppendBar(chart_fixture::Indicators& d, double close) {
    BarRecord bar = d.bars.back();
    bar.time += 60;
    bar.open = bar.close;
    bar.close = close;
    bar.high = std::max(double(bar.open), close) + 1;
    bar.low = std::min(double(bar.open), close) - 1;
    d.bars.push_back(bar);
    for (std::vector<PlotPoint>* line : {&d.ma5, &d.ma20, &d.volume, &d.diff, &d.sticks, &d.markers}) {
        PlotPoint p = line->back();
        p.time = bar.time;
        line->push_back(p);
    }
    d.ma5.back().value = close;
    d.volume.back().value = 900;
}

TEST_F(ChartRender, SummariesDrawTheSamePictureAsReadingEveryBar) {
    auto data =
        chart_fixture::Make(chart_fixture::RandomWalk(60000, 3500, chart_fixture::MorningOf20240301()));
    // Gaps in the oscillator and the volume, across columns and inside them.
    for (int i = 30000; i < 30500; ++i)
        data->diff[i].value = data->sticks[i].value = kFormulaInvalid;
    for (int i = 41000; i < 60000; i += 97)
        data->diff[i].value = data->volume[i + 1].value = data->sticks[i + 2].value = kFormulaInvalid;
    for (int i = 100; i < 60000; i += 1500)
        data->markers[i].type = 2;
    for (const int type : {kGraphKline, kGraphCloseLine}) {
        auto setUp = [&](CStockGraph& g) {
            g.SetGraphType(type);
            g.invertedAxis = type == kGraphCloseLine;
            g.klineIndicators = data->All();
            Paint(g, 1600, 900); // lays the chart out
        };
        CStockGraph cached; // kept from paint to paint, as a window keeps it
        setUp(cached);
        // The same view painted by a chart of its own that reads every value.
        auto reference = [&] {
            CStockGraph g;
            g.seriesCache.SetLevels(0);
            setUp(g);
            g.barWidth = cached.barWidth;
            return Paint(g, 1600, 900);
        };
        const int width = cached.mainArea.Width() - cached.rightBlank;
        for (const int visible : {60000, 7000, 1500, 200}) {
            SCOPED_TRACE(testing::Message() << "type " << type << ", " << visible << " bars");
            cached.barWidth = width / (visible + 0.5);
            const QImage image = Paint(cached, 1600, 900);
            EXPECT_EQ(image, reference());
            const StockGraphColors& c = StockGraph_Colors();
            EXPECT_GT(CountColour(image, type == kGraphKline ? c.m_up : c.m_tick, cached.mainArea), 200);
            if (type == kGraphKline && visible == 60000) Save(image, "kline_zoomed_out.png");
            if (type == kGraphKline && visible == 200) Save(image, "kline_200_bars.png");
        }
        for (const int visible : {60000, 1500}) {
            SCOPED_TRACE(testing::Message() << "type " << type << ", " << visible << " bars, live");
            cached.barWidth = width / (visible + 0.5);
            // A live bar comes, then changes to a new high and low; the summaries follow.
            AppendBar(*data, data->bars.back().close + 30);
            EXPECT_EQ(Paint(cached, 1600, 900), reference());
            BarRecord& live = data->bars.back();
            live.high = live.high + 60;
            live.low = live.low - 90;
            data->diff.back().value = 40;
            EXPECT_EQ(Paint(cached, 1600, 900), reference());
        }
    }
}

TEST_F(ChartRender, InvertedAxisAndTinyWindowsDrawWithoutFault) {
    auto data =
        chart_fixture::Make(chart_fixture::RandomWalk(3000, 3500, chart_fixture::MorningOf20240301()));
    for (const int type : {kGraphKline, kGraphCloseLine, kGraphTimeShare, kGraphValueCurve}) {
        CStockGraph g;
        g.SetGraphType(type);
        g.invertedAxis = true;
        g.crosshair = true;
        g.showQuotation = true;
        for (IndicatorInfo* info : data->All())
            g.klineIndicators.push_back(info);
        g.timeShareIndicators = g.klineIndicators;
        for (const auto& [w, h] : {std::pair{1, 1}, {40, 30}, {300, 200}})
            Paint(g, w, h);
        g.barWidth = 0.05; // every bar in view, many per column
        const QImage image = Paint(g, 800, 500);
        EXPECT_EQ(image.width(), 800);
    }
}

} // namespace
