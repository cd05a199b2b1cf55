#pragma once

#include "charts/kline/stock_graph.h"

class QPainter;

// Paints the model's graph type over the client rectangle: the layout, visible range and value
// ranges are recomputed, then the series, scales, titles, order lines, drawing tools and overlays
// drawn in their order. Only the visible bars are read, and bars that share a pixel column merge
// into one, so the cost of a frame follows the window's width, not the bars loaded.
void StockGraph_Paint(CStockGraph& graph, QPainter& dc, const ChartRect& client);
