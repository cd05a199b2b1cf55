#pragma once

// Pixel geometry of the series steps, apart from painting so that it can be checked by itself.

#include <algorithm>
#include <cmath>
#include <vector>

#include "charts/kline/series_blocks.h"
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

// x of bar i's point in a line, a stick or a marker.
inline int Series_PointColumn(const CStockGraph& g, int i) {
    return Chart_ToPixel(std::trunc(g.BarRight(i)) - 0.5 * g.barWidth);
}

// The first index of from..to at which `reached` holds, which once true stays true as the
// index grows; to + 1 when it never does. It gallops from `from`, so a near answer costs little.
template <class Reached> int Series_FirstWhere(int from, int to, Reached reached) {
    if (from > to || reached(from)) return from;
    int low = from; // not reached
    int step = 1;
    while (low + step <= to && !reached(low + step)) {
        low += step;
        step *= 2;
    }
    int high = std::min(low + step, to + 1); // reached, or past the end
    while (high - low > 1) {
        const int middle = low + (high - low) / 2;
        if (reached(middle))
            high = middle;
        else
            low = middle;
    }
    return high;
}

// As Series_FirstWhere, looking first at `guess` and next to it.
template <class Reached> int Series_FirstWhereNear(int from, int to, int guess, Reached reached) {
    guess = std::clamp(guess, from, to + 1);
    if (guess <= to && !reached(guess)) return Series_FirstWhere(guess + 1, to, reached);
    if (guess == from || !reached(guess - 1)) return guess;
    return Series_FirstWhere(from, guess - 1, reached);
}

// Walks from..to in runs of indices that share a column (columnOf must not fall as the index
// grows) and calls run(column, first, last) for each; a run costs the logarithm of its length.
template <class ColumnOf, class Run> void Series_ForEachRun(int from, int to, ColumnOf columnOf, Run run) {
    for (int i = from; i <= to;) {
        const int column = columnOf(i);
        const int next = Series_FirstWhere(i + 1, to, [&](int j) { return columnOf(j) != column; });
        run(column, i, next - 1);
        i = next;
    }
}

// The runs of bars that share a pixel column: wider than a pixel every bar is a run of its own;
// narrower, the bars of a column merge.
template <class Run> void Series_ForEachColumn(const CStockGraph& g, int from, int to, Run run) {
    Series_ForEachRun(
        from, to, [&g](int i) { return Series_Column(g, i); }, run);
}

// A swing label: bar `bar`'s high (or low) is the highest high (lowest low) of the bars within
// `window` bars on either side.
struct SwingLabel {
    int bar = 0;
    bool high = false;
    bool operator==(const SwingLabel&) const = default;
};

// The swing labels of the visible bars from..to in drawing order: per pixel column the first
// bar of each kind, a bar that is both counting as a high. `highs` and `lows` summarise the bars.
std::vector<SwingLabel> Series_SwingLabels(const CStockGraph& g, const SeriesBlocks& highs,
                                           const SeriesBlocks& lows, int from, int to, int window);
