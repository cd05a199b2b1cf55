#pragma once

#include <optional>
#include <vector>

#include "charts/kline/stock_graph.h"

class QPainter;
class QRegion;

// Paints the model's graph type over the client rectangle: the layout, visible range and value
// ranges are recomputed, then the series, scales, titles, order lines, drawing tools and overlays
// drawn in their order. Only the visible bars are read, and bars that share a pixel column merge
// into one, so the cost of a frame follows the window's width, not the bars loaded.
//
// `dirty` is the part of the client this paint covers; what lies outside it is left as it is on
// screen. False when a paint of a part found the layout changed since the last paint: the caller
// must then have the whole painted again.
bool StockGraph_Paint(CStockGraph& graph, QPainter& dc, const ChartRect& client, const QRegion& dirty);

// The whole client.
void StockGraph_Paint(CStockGraph& graph, QPainter& dc, const ChartRect& client);

// What a tick changed on the chart since the paints asked for, as the rectangles to paint again
// (the newest bar's strip and the titles, an area whose value range moved, the countdown, the
// quotation panel), or nothing when the whole chart must be painted (another layout or visible
// range, the crosshair shown, a graph type other than the K-line and close-line charts). Empty
// when nothing shown changed. The chart's frame becomes the one those paints bring.
std::optional<std::vector<ChartRect>> StockGraph_TickDamage(CStockGraph& graph, const ChartRect& client);
