/*
 * Stresses the shared line-order map: a writer thread churns one contract's set while the test
 * thread paints and hit-tests a chart of the same contract. An atomic flag ends the writer, which
 * then leaves a known final state. Counts and hits are checked only after the join, so they don't
 * depend on timing.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <atomic>
#include <thread>

#include "charts/kline/graph_paint.h"
#include "charts/kline/line_order_store.h"
#include "charts/kline/tests/chart_fixture.h"
#include "ui/testing.h"

namespace {

// The main window's draw-line-order thread adds, deletes, clears and refreshes lines of the
// store while the UI thread paints the chart and points at its lines.
TEST(ChartLineOrderThreads, StoreChangesWhileTheChartPaintsAndHitTests) {
    ui::test::EnsureApplication();
    const std::string code = "rb2405";
    auto data = chart_fixture::Make(chart_fixture::RandomWalk(500, 3500, chart_fixture::MorningOf20240301()));
    CStockGraph g;
    g.contractCode = code;
    g.klineIndicators = {&data->kline};
    const double last = data->bars.back().close;
    std::atomic<bool> stop{false};
    std::atomic<int> rounds{0};
    std::thread orders([&] {
        int ref = 1;
        while (!stop) {
            for (int k = 0; k < 4; ++k) {
                LineOrder o = chart_fixture::OrderLine(2 + k, last + k - 2, 1);
                o.code = code;
                o.orderRef = ref++;
                LineOrder_AddToCodeMap(o);
            }
            // The second of the four just added: round one uses 1 to 4, leaves ref at 5 and
            // deletes 2.
            LineOrder_DeleteFromCodeMap(code, ref - 3);
            LineOrder_SetCodePositionLines(code, rounds % 3, 1, last - 6, last + 6);
            if (rounds % 5 == 4) LineOrder_ClearCodeMap();
            ++rounds;
        }
        // Whatever round the loop stopped in, one order and no position lines remain.
        LineOrder_ClearCodeMap();
        LineOrder kept = chart_fixture::OrderLine(2, last + 3, 1);
        kept.code = code;
        LineOrder_AddToCodeMap(kept);
    });
    QImage image(800, 400, QImage::Format_RGB32);
    int paints = 0;
    // Both minimums must be met, however unevenly the two threads are scheduled.
    while (rounds < 200 || paints < 50) {
        {
            // The scope ends this painter before another opens on the image.
            QPainter dc(&image);
            StockGraph_Paint(g, dc, {0, 0, 800, 400});
        }
        for (int y = g.mainArea.top; y < g.mainArea.bottom; y += 7) {
            g.HitTestDrawOrder(300, y);
            g.HitTestPositionLine(300, y);
        }
        ++paints;
    }
    stop = true;
    orders.join();
    QPainter dc(&image);
    StockGraph_Paint(g, dc, {0, 0, 800, 400});
    ASSERT_NE(g.lineOrders, nullptr);
    EXPECT_EQ(g.lineOrders->orders.size(), 1u);
    EXPECT_TRUE(g.HitTestDrawOrder(300, g.ValueToY(0, last + 3)));
    EXPECT_FALSE(g.HitTestPositionLine(300, g.ValueToY(0, last - 6) + 20));
    // Clearing empties a set but keeps its map entry, so the entry is erased here.
    LineOrder_CodeMap().erase(code);
}

} // namespace
