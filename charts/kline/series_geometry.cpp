#include "charts/kline/series_geometry.h"

CandleGeometry Candle_Geometry(double x, double w, int yOpen, int yClose) {
    CandleGeometry c;
    c.wickX = Chart_ToPixel(x - 0.5 * w);
    c.bodyLeft = Chart_ToPixel(x - 0.9 * w);
    c.bodyRight = Chart_ToPixel(x - 0.1 * w) + 1;
    c.bodyTop = std::min(yOpen, yClose);
    c.bodyBottom = std::max(yOpen, yClose) + 1;
    return c;
}

namespace {

// The bars of a..b whose value is the column's extreme and the extreme of their window too: a
// bar qualifies when the nearest bar beyond the extreme on each side lies outside its window.
struct Qualifying {
    double extreme = 0;
    int from = 0; // the qualifying bars lie in from..to
    int to = -1;
};

struct ColumnSpan {
    int first = 0;
    int last = 0;
    double top = 0;
    double bottom = 0;
};

} // namespace

std::vector<SwingLabel> Series_SwingLabels(const CStockGraph& g, const SeriesBlocks& highs,
                                           const SeriesBlocks& lows, int from, int to, int window) {
    const int n = std::min(highs.Size(), lows.Size());
    to = std::min(to, n - 1);
    std::vector<ColumnSpan> columns;
    Series_ForEachColumn(g, from, to, [&](int, int a, int b) {
        columns.push_back({a, b, highs.Range(a, b).max, lows.Range(a, b).min});
    });
    std::vector<SwingLabel> labels;
    for (std::size_t c = 0; c < columns.size(); ++c) {
        const auto [a, b, top, bottom] = columns[c];
        // A neighbouring column that lies within the window of each of this column's bars and
        // goes beyond its extreme leaves it no label of that kind.
        const ColumnSpan* before = c > 0 && columns[c - 1].first >= b - window ? &columns[c - 1] : nullptr;
        const ColumnSpan* after =
            c + 1 < columns.size() && columns[c + 1].last <= a + window ? &columns[c + 1] : nullptr;
        const bool mayHigh = !(before && before->top > top) && !(after && after->top > top);
        const bool mayLow = !(before && before->bottom < bottom) && !(after && after->bottom < bottom);
        if (!mayHigh && !mayLow) continue;
        const int left = std::max(0, a - window);
        const int right = std::min(n - 1, b + window);
        auto between = [&](int beyondLeft, int beyondRight, double extreme) {
            Qualifying q{extreme, a, b};
            if (beyondLeft >= 0) q.from = std::max(a, beyondLeft + window + 1);
            if (beyondRight >= 0) q.to = std::min(b, beyondRight - window - 1);
            return q;
        };
        Qualifying h{top, 0, -1};
        if (mayHigh) h = between(highs.LastAbove(left, a - 1, top), highs.FirstAbove(b + 1, right, top), top);
        Qualifying l{bottom, 0, -1};
        if (mayLow)
            l = between(lows.LastBelow(left, a - 1, bottom), lows.FirstBelow(b + 1, right, bottom), bottom);
        int high = highs.FirstAtLeast(h.from, h.to, h.extreme);
        auto isHigh = [&](int j) { return j >= h.from && j <= h.to && highs.At(j) >= h.extreme; };
        int low = lows.FirstAtMost(l.from, l.to, l.extreme);
        while (low >= 0 && isHigh(low))
            low = lows.FirstAtMost(low + 1, l.to, l.extreme);
        // Labels go in bar order.
        if (high >= 0 && (low < 0 || high < low)) {
            labels.push_back({high, true});
            high = -1;
        }
        if (low >= 0) labels.push_back({low, false});
        if (high >= 0) labels.push_back({high, true});
    }
    return labels;
}
