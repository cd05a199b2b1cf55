#pragma once

// Pixel geometry of the series steps, apart from painting so that it can be checked by itself.

#include <algorithm>

#include "charts/kline/stock_graph.h"

// A candle of the cell whose right edge is `cellRight` (unrounded): the wick's x and the body
// from left to right and top to bottom, right and bottom one past the last pixel.
struct CandleGeometry {
    int wickX = 0;
    int bodyLeft = 0;
    int bodyRight = 0;
    int bodyTop = 0;
    int bodyBottom = 0;
};
CandleGeometry Candle_Geometry(double cellRight, double barWidth, int yOpen, int yClose);

// The pixel column of bar i: where its wick or line point falls.
inline int Series_Column(const CStockGraph& g, int i) {
    return Chart_ToPixel(g.BarRight(i) - 0.5 * g.barWidth);
}

// Walks the bars from..to in runs that share one pixel column and calls run(column, first,
// last) for each. Wider than a pixel every bar is a run of its own; narrower, the bars of a
// column merge, so a frame costs what its columns cost however many bars they hold.
template <class Run> void Series_ForEachColumn(const CStockGraph& g, int from, int to, Run run) {
    const double w = g.barWidth;
    int i = from;
    while (i <= to) {
        const int column = Series_Column(g, i);
        int j = i;
        if (w < 1) {
            // Jump close to the column's last bar, then settle on it exactly.
            const double rest = (column + 1 - (g.BarRight(i) - 0.5 * w)) / w;
            j = std::clamp(i + static_cast<int>(std::min(rest, 1e9)) - 1, i, to);
            while (j > i && Series_Column(g, j) != column)
                --j;
        }
        while (j < to && Series_Column(g, j + 1) == column)
            ++j;
        run(column, i, j);
        i = j + 1;
    }
}
