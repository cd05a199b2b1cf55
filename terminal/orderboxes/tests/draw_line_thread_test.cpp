// The draw-line thread's work beside the window thread's line handling, a chart reading the
// store and the simulated matching filling orders: the store ends in step with the orders.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "charts/kline/line_order_store.h"
#include "terminal/app/tick_road.h"
#include "terminal/orderboxes/draw_line_orders.h"
#include "terminal/orderboxes/tests/trading_fixture.h"
#include "ui/recording_seam.h"

namespace {

class NoCharts : public DrawLineCharts {
public:
    void ArmOrderTool(const LineOrder&) override {}
    void DeleteChartLineOrders() override {}
    void ResolveLineOrderSide(LineOrder&) override {}
};

class DrawLineThreadTest : public TradingCoreTest {};

TEST_F(DrawLineThreadTest, TheStoreFollowsTheOrdersWhileTheWindowThreadChangesThem) {
    LineOrder_ClearCodeMap();
    Quote("rb2501", 3517.0);
    ui::RecordingSeam seam;
    NoCharts charts;
    DrawLineOrders orders(charts);

    std::atomic<bool> running{true};
    // As the main window's draw-line thread: every queued record, under the charts' hand-over lock.
    std::thread drawLine([&] {
        std::vector<TradeVar> batch;
        while (running.load()) {
            batch.clear();
            Trade_DrawLineQueue().WaitTakeAll(batch, std::chrono::milliseconds(20));
            for (const TradeVar& record : batch) {
                const std::lock_guard lock(g_hqListLock);
                DrawLine_ApplyRecord(record);
            }
        }
    });
    // A chart painting its lines.
    std::atomic<std::size_t> seen{0};
    std::thread chart([&] {
        while (running.load()) {
            const LineOrderLock lock = LineOrder_Lock();
            for (const auto& [code, set] : LineOrder_CodeMap())
                seen = set.orders.size() + static_cast<std::size_t>(set.longLine.volume);
        }
    });
    // The simulated matching filling an open order and the core asking for the position lines.
    std::thread matching([&] {
        for (int i = 0; i < 20 && running.load(); ++i) {
            Open("rb2501", DIR_OPEN_LONG, 1);
            Trade_PushDrawLineCommand(DRAW_POSITION_LINES);
        }
    });

    std::set<int> kept;
    for (int i = 0; i < 40; ++i) {
        LineOrder line;
        line.kind = i % 2 == 0 ? 2 : 3;
        line.code = "rb2501";
        line.volume = 1;
        line.price = 3400.0 + i;
        orders.OnGraphMsgOrderLine(QString::fromUtf16(u"LINE_ORDER"), line);
        const TradeVar filed = Conditional("rb2501").back();
        line.orderRef = filed.orderRef;
        line.price += 0.5;
        orders.OnGraphMsgOrderLine(QString::fromUtf16(u"LINE_ORDER_MODIFY_PLAY"), line);
        if (i % 3 == 0)
            orders.OnGraphMsgOrderLine(QString::fromUtf16(u"LINE_ORDER_DELETE"), line);
        else
            kept.insert(line.orderRef);
    }
    matching.join();
    running = false;
    drawLine.join();
    chart.join();
    // What the thread had not taken yet when it stopped.
    for (const TradeVar& record : DrainLineQueue())
        DrawLine_ApplyRecord(record);

    std::set<int> stored;
    int longVolume = 0;
    {
        const LineOrderLock lock = LineOrder_Lock();
        for (const LineOrder& line : LineOrder_CodeMap()["rb2501"].orders)
            stored.insert(line.orderRef);
        longVolume = LineOrder_CodeMap()["rb2501"].longLine.volume;
    }
    EXPECT_EQ(stored, kept);
    EXPECT_EQ(longVolume, 20);
    EXPECT_TRUE(seam.Records().empty());
}

} // namespace
