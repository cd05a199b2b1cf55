#pragma once

// Draw-line orders: a line the trader draws on a chart becomes a conditional order of the
// trading core, and the draw-line thread keeps the charts' order-line store in step with the
// orders and positions the trading core reports through its draw-line queue.

#include <QString>
#include <cstdint>
#include <mutex>

#include "charts/kline/line_order.h"
#include "trading/orders/trade_var.h"

// Serialises the draw-line thread's records with the window thread's order changes.
extern std::mutex g_drawLineLock;

// The order side of a line kind: the direction chosen (4 close long, 2 close short, 3 open long,
// 1 open short, 5 a warning; 0 none) and the memo label (GBK; empty for none).
struct DrawLineSide {
    std::int32_t direction = 0;
    const char* label = "";
};
// Every kind, the resolved close and reverse kinds 11, 12, 14 and 15 included whenever they come:
// a line that the chart reports again after its side was settled keeps that side.
DrawLineSide DrawLine_SideOf(std::uint32_t kind);
// The side of the order: a close-long or reverse-from-long line sells (1), a close-short or
// reverse-from-short line buys (3); other directions stay.
std::int32_t DrawLine_PlacedDirection(std::int32_t chosen);

// The price on the grid of the minimum price change `tick` (nearest step, halves away from
// zero); the price itself for a tick below 0.00001.
double DrawLine_RoundToTick(double price, double tick);

// Fills the order of a line: contract, kind of condition and label, volume, rounded line price
// (dVar1), the last price as the order price (the line price without a quote), the chase ticks
// and the memo "%s 限价=%.2f 追价=%d跳 %s" ending with the memo the order already held.
void FillOrderFromLine(TradeVar& order, const LineOrder& line);

// What the draw-line orders ask of the sub-window container.
class DrawLineCharts {
public:
    virtual ~DrawLineCharts() = default;
    // Every chart of the page enters the draw-line tool with the request's kind and volume.
    virtual void ArmOrderTool(const LineOrder& request) = 0;
    // The focused chart reports all its draw-line orders for deletion.
    virtual void DeleteChartLineOrders() = 0;
    // A close (10) or reverse (13) request becomes 11/12 or 14/15 from the positions of the
    // focused chart, asking the trader when there are both; unchanged without positions.
    virtual void ResolveLineOrderSide(LineOrder& request) = 0;
};

// The main window's side of the draw-line orders, on the window thread.
class DrawLineOrders {
public:
    explicit DrawLineOrders(DrawLineCharts& charts) : charts_(charts) {}

    // The draw-order box: "DRAWORDER" with its request arms the charts, "LINE_ORDER_DELETEALL"
    // deletes the focused chart's lines, "LINE_ORDER_DELETE" makes the next click delete one.
    void OnDrawOrderMsg(const QString& verb, const LineOrder* request);
    // A chart's line: "LINE_ORDER" (drawn), "LINE_ORDER_PASE" (paused), "LINE_ORDER_PLAY" and
    // "LINE_ORDER_MODIFY_PLAY" (resumed or moved), "LINE_ORDER_DELETE", "LINE_ORDER_DELETEALL".
    void OnGraphMsgOrderLine(const QString& verb, const LineOrder& line);

private:
    // Asks what the trader must settle first; false when the line places nothing.
    bool SettleLine(const QString& verb, LineOrder& line);

    DrawLineCharts& charts_;
};

// What the draw-line thread does with one queue record (tradeListType 0 position lines, 2 remove
// a line, 3 add a line, 4 remove all), on the per-contract store, or on the current set in
// history playback. Installed with DrawLine_SetHandler; takes g_drawLineLock.
void DrawLine_ApplyRecord(const TradeVar& record);
