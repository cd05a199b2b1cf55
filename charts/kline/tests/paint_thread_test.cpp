#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <atomic>
#include <thread>

#include "charts/kline/graph_paint.h"
#include "charts/kline/tests/chart_fixture.h"
#include "strategy/policy_engine.h"
#include "strategy/view_manager.h"
#include "ui/testing.h"

namespace {

constexpr std::int32_t kPeriod = 60;
constexpr int kBars = 400;

// The terminal's path: the data thread appends finished bars to the K-line store and brings the
// chart's K-line entry up to date under the engine lock, the vector growing (and moving) under
// the chart, while the UI thread paints it again and again.
TEST(ChartPaintThreads, BarsGrowInTheStoreWhileTheChartPaints) {
    ui::test::EnsureApplication();
    Pm_SetKlineStore(Pm_StoreKlineBinding());
    ASSERT_TRUE(Pm_Init("main"));
    const ViewKey view = 41001;
    std::int32_t id = 0;
    const int position = Pm_CreateIndicatorFun(0, view, &id, kKlineEntry, "");
    ASSERT_GE(position, 0);
    // The chart's contract and period, as the container binds them.
    const std::string seriesKey = Pm_ModifyDataToPolicy(view, position, kPeriod, 0, 0, "IF2403");
    ASSERT_FALSE(seriesKey.empty());

    CStockGraph g;
    g.contractCode = "IF2403";
    g.klineIndicators = {Pm_GetIndicatorInfo(view, position)};
    ASSERT_NE(g.klineIndicators[0], nullptr);
    g.crosshair = true;
    g.pointer = {400, 200};

    const std::vector<BarRecord> walk =
        chart_fixture::RandomWalk(kBars, 3500, chart_fixture::MorningOf20240301(), kPeriod);
    std::atomic<int> fed{0};
    std::thread dataThread([&] {
        const auto store = Pm_KlineStore();
        for (const BarRecord& bar : walk) {
            store->FeedSeries(seriesKey, bar, true);
            Pm_UpdatePolicy(view, bar);
            ++fed;
        }
    });
    QImage image(900, 500, QImage::Format_RGB32);
    int paints = 0;
    int seen = 0;
    while (fed < kBars || paints < 20) {
        QPainter dc(&image);
        StockGraph_Paint(g, dc, {0, 0, 900, 500});
        ASSERT_GE(g.barCount, seen); // bars only ever come in
        seen = g.barCount;
        ++paints;
    }
    dataThread.join();
    {
        QPainter dc(&image);
        StockGraph_Paint(g, dc, {0, 0, 900, 500});
    }
    EXPECT_EQ(g.barCount, kBars);
    EXPECT_EQ(g.lastVisible, kBars - 1); // still following the newest bar
    Pm_Release();
    Pm_SetKlineStore(nullptr);
}

} // namespace
