#pragma once

#include <functional>

#include "charts/kline/stock_graph.h"

class QPainter;

// What the chart window adds to a paint: its drawing tools, drawn in the K-line chart after
// the order lines and before the margins are cleared.
struct GraphPaintHooks {
    std::function<void(QPainter&)> drawTools;
};

// Paints the model's graph type over the client rectangle: the layout, visible range and value
// ranges are recomputed, then the series, scales, titles and overlays drawn in their order.
// Only the visible bars are read, and bars that share a pixel column merge into one, so the
// cost of a frame follows the window's width, not the bars loaded.
void StockGraph_Paint(CStockGraph& graph, QPainter& dc, const ChartRect& client,
                      const GraphPaintHooks& hooks = {});
