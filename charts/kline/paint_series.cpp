/*
 * Turns the indicator series of a stock chart into lines, rectangles and marker bitmaps.
 * KlineOutputs and ValueCurves choose outputs and pass them to per-style painters, which place
 * points by bar index; TimeShareOutputs draws by itself and places points by time of day within
 * the session. The index-based painters cut their series to the visible bars, and most of them
 * then merge the bars that share a pixel column, so the stroke count follows the width and not the
 * bar count. Strokes are gathered first and drawn afterwards in groups of one pen colour.
 */
#include <algorithm>
#include <cmath>
#include <tuple>
#include <utility>

#include "charts/kline/marker_bitmaps.h"
#include "charts/kline/paint_context.h"
#include "charts/kline/series_geometry.h"

namespace {

// Keeps loops over the outputs between 0 and kMaxOutputs: a negative count gives no passes, and a
// count that is too large cannot run past the maximum.
int OutputsOf(const IndicatorInfo& info) {
    return std::clamp(info.outputCount, 0, IndicatorInfo::kMaxOutputs);
}

// The visible indices that a series of `size` entries holds.
bool VisibleSpan(const CStockGraph& g, std::size_t size, int& from, int& to) {
    // With firstVisible -3, lastVisible 50 and 40 entries the span is 0 to 39. An empty series
    // gives to = -1, which lies below the lowest possible from, so the result is false.
    from = std::max(g.firstVisible, 0);
    to = std::min(g.lastVisible, static_cast<int>(size) - 1);
    return from <= to;
}

// The visible indices of a series drawn in an area that has a range to draw with.
bool DrawableSpan(const CStockGraph& g, int area, std::size_t size, int& from, int& to) {
    // The range is dereferenced unchecked, so callers must have ruled out a null range for the
    // area; KlineOutputs and ValueCurves do that before they call a painter. When the range is not
    // drawable, from and to keep their old values.
    return g.Range(area)->Drawable() && VisibleSpan(g, size, from, to);
}

// The lowest and highest y of the values of a range without gaps: a mapping that never turns
// back takes them at the range's extremes.
template <class Map> std::pair<int, int> MappedSpan(Map y, const SeriesExtremes& e) {
    // Pixel y usually grows downwards, so the lowest value can have the largest y, and an inverted
    // axis turns that round. If 10 maps to 300 and 20 maps to 100, the result is {100, 300} in
    // either order.
    const int a = y(e.min);
    const int b = y(e.max);
    return {std::min(a, b), std::max(a, b)};
}

} // namespace

// An lcolor of -1 means that the output brings no colour of its own and takes the palette's
// m_text2.
ui::ColorRef GraphPainter::OutputColor(const IndicatorOutput& out) const {
    return out.lcolor == -1 ? c.m_text2 : static_cast<ui::ColorRef>(out.lcolor);
}

// Picks a painter for each output by its target style, and for lines also by lstyle. An output
// whose data pointer is null is passed over. One call covers either the main area or the other
// areas, so a full chart needs a call with each value of mainOnly.
void GraphPainter::KlineOutputs(bool closeLine, bool mainOnly) {
    // Both bar series are looked up once for the whole pass, because a volume or signal output has
    // no opens, closes or times itself and borrows them from another indicator's bars. Either may
    // be null, which VolumeBars accepts and the signal case below tests for.
    const std::vector<BarRecord>* volumeBars = CStockGraph::KlineBars(g.klineIndicators, true);
    const std::vector<BarRecord>* signalBars = CStockGraph::KlineBars(g.klineIndicators, false);
    if (g.mainArea.Width() < g.rightBlank) return;
    for (const IndicatorInfo* info : g.klineIndicators) {
        if (info == nullptr) continue;
        // A negative area number counts as the main area, 0.
        const int area = std::max(info->numShowRect, 0);
        // The two sides must agree: with mainOnly true an indicator in area 2 is skipped, with
        // mainOnly false one in area 0 is. The null checks on area and range are what let the
        // painters dereference both.
        if (mainOnly != (area == 0) || g.Area(area) == nullptr || g.Range(area) == nullptr) continue;
        for (int o = 0; o < OutputsOf(*info); ++o) {
            const IndicatorOutput& out = info->outputs[o];
            switch (out.targetStyle) {
            case kStyleLine:
                if (out.line == nullptr) break;
                if (out.lstyle == 0 || out.lstyle == 1)
                    ValueLine(*info, out, area);
                else if (out.lstyle == 2)
                    Sticks(out, area);
                else if (out.lstyle == 3)
                    VolumeBars(out, area, volumeBars);
                break;
            case kStyleKline:
                if (out.kline == nullptr) break;
                if (closeLine)
                    CloseLine(*out.kline, area);
                else
                    Candles(*out.kline, area);
                break;
            case kStylePerBar:
                if (out.perBar != nullptr) Markers(*out.perBar, area);
                break;
            case kStyleFills:
                // TradeSignals is given no area: it places its arrows on the scale of area 0,
                // whatever area the indicator names.
                if (out.fills != nullptr && g.showTradeSignals && signalBars != nullptr)
                    TradeSignals(*out.fills, *signalBars);
                break;
            default:
                break;
            }
        }
    }
}

// Draws a full candle where a bar has a pixel column to itself and a single vertical stroke where
// several bars share one. The strokes are only collected during the walk; the painting follows in
// two passes, rising and then falling, so falling strokes end up on top where the two overlap.
void GraphPainter::Candles(const std::vector<BarRecord>& bars, int area) {
    int from = 0;
    int to = 0;
    if (!DrawableSpan(g, area, bars.size(), from, to)) return;
    const double w = g.barWidth;
    const ValueMapper y = g.Mapper(area);
    // One walk over the bars sorts the strokes into rising and falling ones; the rising ones
    // are drawn first.
    struct Strokes {
        std::vector<QLine> lines;
        std::vector<QRect> outlines;
        std::vector<QRect> fills;
        std::vector<QRect> margins;
    };
    Strokes sides[2]; // rising, falling
    const SeriesBlocks& highs = g.seriesCache.Bars(bars, BarField::High);
    const SeriesBlocks& lows = g.seriesCache.Bars(bars, BarField::Low);
    const bool solid[2] = {c.m_bUpSoild, c.m_bDownSoild};
    Series_ForEachColumn(g, from, to, [&](int column, int first, int last) {
        if (first == last) {
            const BarRecord& bar = bars[first];
            // A bar that closes exactly at its open counts as rising.
            const int side = bar.close >= bar.open ? 0 : 1;
            Strokes& out = sides[side];
            // The body's bottom is exclusive: a body from 20 to 28 covers rows 20 to 27. That is
            // why the code uses bodyBottom - 1 wherever it needs the last row.
            const CandleGeometry k = Candle_Geometry(g.BarRight(first), w, y(bar.open), y(bar.close));
            // Each wick runs from its extreme to the nearer edge of the body.
            const int upperEnd = g.invertedAxis ? k.bodyBottom - 1 : k.bodyTop;
            const int lowerEnd = g.invertedAxis ? k.bodyTop : k.bodyBottom - 1;
            out.lines.emplace_back(k.wickX, y(bar.high), k.wickX, upperEnd);
            out.lines.emplace_back(k.wickX, y(bar.low), k.wickX, lowerEnd);
            const QRect body(k.bodyLeft, k.bodyTop, k.bodyRight - k.bodyLeft, k.bodyBottom - k.bodyTop);
            // A body with no width would vanish as a rectangle, so it becomes a vertical line over
            // the same rows. The return ends the work for this column, not for the whole method.
            if (k.bodyLeft == k.bodyRight) {
                out.lines.emplace_back(k.bodyLeft, k.bodyTop, k.bodyLeft, k.bodyBottom - 1);
                return;
            }
            // The body becomes a bare outline when the flag of its side is set and margins are
            // off; otherwise it is filled. With margins on, the frame added below goes round the
            // filled body.
            if (solid[side] && !c.m_bMargin)
                out.outlines.push_back(body);
            else
                out.fills.push_back(body);
            if (c.m_bMargin) out.margins.push_back(body);
            return;
        }
        // Bars sharing this column: one stroke from the highest high to the lowest low, rising or
        // falling by the first open and the last close.
        const double high = highs.ColumnRange(first, last).max;
        const double low = lows.ColumnRange(first, last).min;
        // A column whose first bar opens at 10 and whose last closes at 12 is rising, even if the
        // bars between them fell.
        const int side = bars[last].close >= bars[first].open ? 0 : 1;
        sides[side].lines.emplace_back(column, y(high), column, y(low));
    });
    for (const int side : {0, 1}) {
        const ui::ColorRef color = side == 0 ? c.m_up : c.m_dowm;
        const Strokes& out = sides[side];
        // The pen is changed several times per side and the order matters: wicks first, then fills
        // over them, then outlines and margin frames last so that a fill does not hide them.
        SetPen(c.m_bMargin ? c.m_margin : color);
        Lines(out.lines);
        for (const QRect& r : out.fills)
            dc.fillRect(r, ui::Color_FromRef(color));
        SetPen(color);
        // With a one-pixel pen drawRect reaches one pixel further right and down than fillRect
        // does for the same rectangle. Taking 1 off width and height makes both cover the same
        // pixels: a 5 by 8 body at (10, 20) spans columns 10 to 14 and rows 20 to 27 either way.
        for (const QRect& r : out.outlines)
            if (Covers(r)) dc.drawRect(r.adjusted(0, 0, -1, -1));
        SetPen(c.m_margin);
        for (const QRect& r : out.margins)
            if (Covers(r)) dc.drawRect(r.adjusted(0, 0, -1, -1));
    }
}

// Joins the closes into one line. Each column adds a link from the last close of the column before
// to its own first close, and a vertical run when its closes differ in y.
void GraphPainter::CloseLine(const std::vector<BarRecord>& bars, int area) {
    int from = 0;
    int to = 0;
    if (!DrawableSpan(g, area, bars.size(), from, to)) return;
    const ValueMapper yOf = g.Mapper(area);
    // Starts one bar before the visible ones so that the line enters from the left edge and does
    // not begin inside the chart. DrawableSpan has already shown that the span is not empty, so
    // the earlier index stays within the series.
    if (g.firstVisible > 0) from = g.firstVisible - 1;
    const SeriesBlocks& closes = g.seriesCache.Bars(bars, BarField::Close);
    std::vector<QLine> lines;
    QPoint previous;
    bool hasPrevious = false;
    Series_ForEachColumn(g, from, to, [&](int, int first, int last) {
        const int x = Chart_ToPixel(g.BarRight(first));
        const auto [yMin, yMax] = MappedSpan(yOf, closes.ColumnRange(first, last));
        const QPoint start(x, yOf(bars[first].close));
        if (hasPrevious) lines.emplace_back(previous, start);
        if (yMin != yMax) lines.emplace_back(x, yMin, x, yMax);
        // The next link leaves from the last close of the column, not from its extreme, so the
        // line keeps the order of the bars.
        previous = QPoint(x, yOf(bars[last].close));
        hasPrevious = true;
    });
    SetPen(c.m_tick);
    Lines(lines);
}

// Draws one value series as a line with gaps, then dots on it if its indicator is the selected
// one. The two lambdas form a small state machine: add gathers points into the open column, and
// flush turns that column into strokes.
void GraphPainter::ValueLine(const IndicatorInfo& info, const IndicatorOutput& out, int area) {
    const std::vector<PlotPoint>& points = *out.line;
    int from = 0;
    int to = 0;
    if (!DrawableSpan(g, area, points.size(), from, to)) return;
    const ValueMapper yOf = g.Mapper(area);
    const double w = g.barWidth;
    const SeriesBlocks& values = g.seriesCache.Values(points);
    // Points that fall in one pixel column draw as one vertical run from their lowest to their
    // highest y, joined to the columns before and after; a value that is not a number breaks
    // the line.
    std::vector<QLine> lines;
    // previous is the end of the last finished column, and hasPrevious says whether the next one
    // may join it. The other variables describe the column being gathered and mean something only
    // while open is true.
    QPoint previous;
    bool hasPrevious = false;
    int column = 0;
    int firstY = 0;
    int lastY = 0;
    int minY = 0;
    int maxY = 0;
    bool open = false;
    // With previous at (11, 42) and a column 12 whose points lie at y 40, 35 and 50, this adds a
    // link from (11, 42) to (12, 40), a vertical from 35 to 50, and leaves previous at (12, 50).
    // It may be called with no column open and then does nothing.
    auto flush = [&] {
        if (!open) return;
        // A column to the left of the previous one is not linked, so the line does not run
        // backwards.
        if (hasPrevious && previous.x() <= column) lines.emplace_back(previous, QPoint(column, firstY));
        if (minY != maxY) lines.emplace_back(column, minY, column, maxY);
        previous = QPoint(column, lastY);
        hasPrevious = true;
        open = false;
    };
    auto add = [&](int x, int i) {
        const double v = points[i].value;
        if (std::isnan(v)) {
            // The order counts: flush sets hasPrevious, so it has to be cleared afterwards or the
            // line would bridge the gap.
            flush();
            hasPrevious = false;
            return;
        }
        const int y = yOf(v);
        if (open && x == column) {
            lastY = y;
            minY = std::min(minY, y);
            maxY = std::max(maxY, y);
            return;
        }
        flush();
        column = x;
        firstY = lastY = minY = maxY = y;
        open = true;
    };
    Series_ForEachRun(
        from, to, [&](int i) { return Series_PointColumn(g, i); },
        [&](int x, int first, int last) {
            const SeriesExtremes e = values.ColumnRange(first, last);
            // Runs that contain a gap go point by point, since the extremes alone cannot tell
            // where the line has to break.
            if (e.nans > 0) {
                for (int i = first; i <= last; ++i)
                    add(x, i);
                return;
            }
            // A run without gaps: one step for all its points.
            add(x, first);
            // add has opened the column with the first point alone; its span and last y are now
            // overwritten with those of the whole run, which saves mapping the points in between.
            std::tie(minY, maxY) = MappedSpan(yOf, e);
            lastY = yOf(points[last].value);
        });
    // The last column has no successor to close it, so without this call it would be missing.
    flush();
    SetPen(OutputColor(out));
    Lines(lines);
    if (&info != g.selectedIndicator) return;
    // Spaces the dots about 100 pixels apart: a bar width of 8 gives a dot at every 12th point.
    // Bars wider than 100 would give 0, so the step is held at 1 or more to let the loop advance.
    const int every = std::max(1, static_cast<int>(100 / w));
    const QColor dot = ui::Color_FromRef(c.m_selectPointDot);
    // Rounds from up to a multiple of the step: with from = 30 and a step of 12 the first dot is
    // at index 36. Tying dots to multiples keeps them on the same points while the chart scrolls.
    for (int i = (from + every - 1) / every * every; i <= to; i += every) {
        if (std::isnan(points[i].value)) continue;
        const int y = yOf(points[i].value);
        if (y >= 1 && y <= 1999) dc.fillRect(QRect(Series_PointColumn(g, i) - 2, y - 2, 5, 5), dot);
    }
}

// Draws vertical sticks between the zero level and the values. Each column gives at most one
// stick, which spans zero and the column's values, and takes its position and colour from the last
// valid point.
void GraphPainter::Sticks(const IndicatorOutput& out, int area) {
    const std::vector<PlotPoint>& points = *out.line;
    int from = 0;
    int to = 0;
    if (!DrawableSpan(g, area, points.size(), from, to)) return;
    const ValueMapper yOf = g.Mapper(area);
    const ChartRect& r = *g.Area(area);
    // The inner max keeps the upper limit from dropping below r.top in a very low area, because
    // std::clamp requires ordered limits.
    auto clampY = [&](int y) { return std::clamp(y, r.top, std::max(r.top, r.bottom - 2)); };
    // If zero lies outside the range, the sticks grow from the nearer edge of the area.
    const int zero = clampY(yOf(0));
    // One colour for the output, or each point's own: batch by colour.
    const SeriesBlocks& values = g.seriesCache.Values(points);
    std::vector<std::pair<ui::ColorRef, QLine>> sticks;
    Series_ForEachColumn(g, from, to, [&](int, int first, int last) {
        // Both ends start at zero so that the stick touches it. With zero at y 200, values at 150
        // and 170 give a stick from 150 to 200, while 150 and 230 give 150 to 230.
        int yMin = zero;
        int yMax = zero;
        int lastValid = -1;
        const SeriesExtremes e = values.ColumnRange(first, last);
        if (e.nans == 0) {
            // Clamping does not turn the mapping back, so the two extremes are still enough here.
            const auto [y0, y1] = MappedSpan([&](double v) { return clampY(yOf(v)); }, e);
            yMin = std::min(yMin, y0);
            yMax = std::max(yMax, y1);
            lastValid = last;
        } else {
            for (int i = first; i <= last; ++i) {
                if (std::isnan(points[i].value)) continue;
                const int y = clampY(yOf(points[i].value));
                yMin = std::min(yMin, y);
                yMax = std::max(yMax, y);
                lastValid = i;
            }
        }
        if (lastValid < 0) return;
        const int x = Series_PointColumn(g, lastValid);
        // With an lcolor of -1 the type field of the point is read as its colour.
        const ui::ColorRef color = out.lcolor != -1 ? static_cast<ui::ColorRef>(out.lcolor)
                                                    : static_cast<ui::ColorRef>(points[lastValid].type);
        sticks.push_back({color, QLine(x, yMin, x, yMax)});
    });
    // Sorting brings equal colours together, so the pen is set once per colour; the stable sort
    // keeps the sticks of one colour in their order from the walk.
    std::stable_sort(sticks.begin(), sticks.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<QLine> run;
    for (std::size_t i = 0; i < sticks.size(); ++i) {
        run.push_back(sticks[i].second);
        // A run ends at the last stick or where the next has another colour. The size test comes
        // first so that i + 1 is not read past the end.
        if (i + 1 == sticks.size() || sticks[i + 1].first != sticks[i].first) {
            SetPen(sticks[i].first);
            Lines(run);
            run.clear();
        }
    }
}

// Draws one volume box per column, reaching from the value to the edge of the area: the bottom, or
// the top on an inverted axis. Rising bars are outlined and falling ones filled; boxes at most one
// pixel wide become lines.
void GraphPainter::VolumeBars(const IndicatorOutput& out, int area, const std::vector<BarRecord>* bars) {
    const std::vector<PlotPoint>& points = *out.line;
    int from = 0;
    int to = 0;
    if (!DrawableSpan(g, area, points.size(), from, to)) return;
    const ValueMapper yOf = g.Mapper(area);
    const ChartRect& r = *g.Area(area);
    // Points and bars are paired by index, which makes sense only when both series have the same
    // length. Otherwise the rising or falling test is dropped and the boxes are filled in m_up.
    const bool matched = bars != nullptr && bars->size() == points.size();
    const double w = g.barWidth;
    std::vector<QRect> risingOutlines;
    std::vector<QRect> fallingFills;
    std::vector<QLine> risingLines;
    std::vector<QLine> fallingLines;
    std::vector<QRect> plainFills;
    const SeriesBlocks& values = g.seriesCache.Values(points);
    Series_ForEachColumn(g, from, to, [&](int, int first, int last) {
        // The column shows its largest volume (the first of equals), coloured by that bar; a
        // column that starts without a value shows nothing.
        if (std::isnan(points[first].value)) return;
        const int top = values.FirstAtLeast(first, last, values.ColumnRange(first, last).max);
        const double x = g.BarRight(top);
        // The box runs from 0.9 to 0.1 of the bar width left of the bar's right edge: an edge at
        // 100 and a width of 10 give 91 to 99, which leaves a gap between neighbours.
        const int left = Chart_ToPixel(x - 0.9 * w);
        const int right = Chart_ToPixel(x - 0.1 * w);
        const int y = yOf(points[top].value);
        const int y0 = g.invertedAxis ? r.top : y;
        const int y1 = g.invertedAxis ? y : r.bottom;
        if (!matched) {
            plainFills.emplace_back(left, y0, std::max(1, right - left), y1 - y0);
            return;
        }
        const BarRecord& bar = (*bars)[top];
        if (bar.close >= bar.open) {
            if (right - left <= 1)
                risingLines.emplace_back(left, y0, left, y1 - 1);
            else
                risingOutlines.emplace_back(left, y0, right - left, y1 - y0);
        } else if (right - left <= 1) {
            // Falling boxes end one row earlier than rising ones. The line stops at y1 - 2 to
            // match the fill below, whose height of y1 - y0 - 1 ends on that same row.
            fallingLines.emplace_back(left, y0, left, y1 - 2);
        } else {
            fallingFills.emplace_back(left, y0, right - left, y1 - y0 - 1);
        }
    });
    for (const QRect& rect : plainFills)
        dc.fillRect(rect, ui::Color_FromRef(c.m_up));
    SetPen(c.m_up);
    Lines(risingLines);
    for (const QRect& rect : risingOutlines)
        dc.drawRect(rect.adjusted(0, 0, -1, -1));
    for (const QRect& rect : fallingFills)
        dc.fillRect(rect, ui::Color_FromRef(c.m_dowm));
    SetPen(c.m_dowm);
    Lines(fallingLines);
}

// Draws a bitmap at the value of each point, with the point's type as the bitmap id; a type of -1
// means no marker.
void GraphPainter::Markers(const PerBarList& points, int area) {
    int from = 0;
    int to = 0;
    if (!DrawableSpan(g, area, points.size(), from, to)) return;
    const ValueMapper yOf = g.Mapper(area);
    const MarkerBitmaps& bitmaps = MarkerBitmaps::Installed();
    int lastX = 0;
    int lastY = 0;
    // Starts at an id other than 0, so that a first marker of type 0 at (0, 0) is not taken for a
    // repeat.
    int lastId = -2;
    for (int i = from; i <= to; ++i) {
        const PlotPoint& p = points[i];
        if (p.type == -1 || std::isnan(p.value)) continue;
        const int x = Series_PointColumn(g, i);
        const int y = yOf(p.value);
        // A marker on the very spot of the previous one would draw the same pixels.
        if (x == lastX && y == lastY && p.type == lastId) continue;
        bitmaps.DrawMarkerBitmap(dc, p.type, 0, x, y);
        lastX = x;
        lastY = y;
        lastId = p.type;
    }
}

// Walks fills and bars forward together and draws an arrow for each fill at the high or low of its
// bar. Both must be in ascending time order, since the two searches rely on it.
void GraphPainter::TradeSignals(const std::vector<FormulaFill>& fills, const std::vector<BarRecord>& bars) {
    if (fills.empty() || bars.empty() || !g.Range(0)->Drawable()) return;
    int from = 0;
    int to = 0;
    if (!VisibleSpan(g, bars.size(), from, to)) return;
    const MarkerBitmaps& bitmaps = MarkerBitmaps::Installed();
    const double period = g.BarPeriod();
    // Fills are in time order: the first one of the first visible bar by bisection, then each
    // finds its bar where the bar period puts it (bars are a period apart but for the gaps
    // between sessions), so the bars without fills cost nothing.
    const SeriesBlocks& times = g.seriesCache.Bars(bars, BarField::Time);
    const SeriesBlocks& highs = g.seriesCache.Bars(bars, BarField::High);
    const SeriesBlocks& lows = g.seriesCache.Bars(bars, BarField::Low);
    const double firstTime = bars[from].time;
    // Fills before the first visible bar are skipped here, so the walk starts with the first one
    // that could be drawn.
    auto fill = std::lower_bound(fills.begin(), fills.end(), firstTime,
                                 [](const FormulaFill& f, double t) { return f.time < t; });
    struct Drawn {
        int x, y, id;
        bool operator==(const Drawn&) const = default;
    };
    std::vector<Drawn> column; // the arrows drawn in the current pixel column
    // A fill belongs to the first bar (from the current one on) whose period it falls before
    // the end of; one that falls before that bar's start lies in a gap and is not drawn.
    int i = from;
    while (fill != fills.end() && i <= to) {
        const double time = fill->time;
        // With a period of 60, a bar at 600 and a fill at 780, the fill is 3 periods ahead and the
        // guess is i + 3. A break between sessions makes the guess too high, and the search from
        // there corrects it.
        double ahead = period > 0 ? (time - times.At(i)) / period : 0;
        if (!(ahead > 0)) ahead = 0; // not a number too
        // The distance is capped before the cast, because a fill far in the future could exceed
        // what an int holds. The cap allows to + 1, the position past the last visible bar.
        const int guess = i + static_cast<int>(std::min(ahead, static_cast<double>(to - i + 1)));
        i = Series_FirstWhereNear(i, to, guess, [&](int k) { return time < times.At(k) + period; });
        // No visible bar ends after this fill, and the later fills are later still, so the walk is
        // over.
        if (i > to) break;
        const double begin = times.At(i);
        if (time < begin) {
            ++fill;
            continue;
        }
        const int x = Series_PointColumn(g, i);
        // Count the arrows placed so far on either side of this bar; they start again for the next
        // bar.
        int above = 0;
        int below = 0;
        for (; fill != fills.end() && fill->time < begin + period; ++fill) {
            int id = 0;
            bool atHigh = false;
            // Types 1 and 4 sit at the high with ids 2 and 1; type 2 and the remaining types sit
            // at the low with ids 3 and 0.
            switch (fill->type) {
            case 1:
                id = 2;
                atHigh = true;
                break;
            case 4:
                id = 1;
                atHigh = true;
                break;
            case 2:
                id = 3;
                break;
            default:
                id = 0;
                break;
            }
            const int y = g.ValueToY(0, atHigh ? highs.At(i) : lows.At(i));
            // Arrows stack away from the bar; the inverted axis turns above and below round.
            const int stacked = 16 * (atHigh ? above++ : below++);
            const bool up = atHigh != g.invertedAxis;
            // Swaps 2 with 3 and 1 with 0, which exchanges the ids used at the high with those
            // used at the low.
            const int markerId = g.invertedAxis ? (id == 2 ? 3 : id == 1 ? 0 : id == 3 ? 2 : 1) : id;
            const Drawn marker{x, up ? y - stacked : y + stacked, markerId};
            // Bars that share a pixel column share their arrows: one drawing of each is enough.
            if (std::find(column.begin(), column.end(), marker) != column.end()) continue;
            // The list is emptied as soon as x moves on. The search before it is not misled by old
            // entries, since x is part of the comparison.
            if (!column.empty() && column.front().x != x) column.clear();
            column.push_back(marker);
            bitmaps.DrawMarkerBitmap(dc, markerId, 5, marker.x, marker.y);
        }
        // The inner loop has used up the fills of this bar, so the next fill belongs to a later
        // one.
        ++i;
    }
}

// Places a time by its share of the session: a fraction of 0.25 in an area 400 wide that starts at
// 50 gives 150. A negative fraction means the time has no place; x is then left as it was and the
// result is false.
bool GraphPainter::TimeShareX(double time, const ChartRect& r, int& x) const {
    const double fraction = g.TimeToSessionFraction(time);
    if (fraction < 0) return false;
    x = Chart_ToPixel(fraction * r.Width() + r.left);
    return true;
}

// Draws bar series as a close line and value series as a line or sticks, point by point without
// merging columns. Outputs of another style are passed over, and so are indicators without a
// drawable area.
void GraphPainter::TimeShareOutputs() {
    for (const IndicatorInfo* info : g.timeShareIndicators) {
        if (info == nullptr) continue;
        const int area = std::max(info->numShowRect, 0);
        const ChartRect* r = g.Area(area);
        if (r == nullptr || g.Range(area) == nullptr || !g.Range(area)->Drawable()) continue;
        for (int o = 0; o < OutputsOf(*info); ++o) {
            const IndicatorOutput& out = info->outputs[o];
            std::vector<QLine> lines;
            if (out.targetStyle == kStyleKline && out.kline != nullptr) {
                const std::vector<BarRecord>& bars = *out.kline;
                int from = 0;
                int to = 0;
                if (bars.empty() || g.firstVisible >= static_cast<int>(bars.size())) continue;
                if (!VisibleSpan(g, bars.size(), from, to)) continue;
                int x = 0;
                QPoint previous;
                bool hasPrevious = false;
                // The line starts at the open of the first visible bar, so the move within that
                // bar shows too. If its time has no place, the line starts at the first close that
                // has one.
                if (TimeShareX(bars[from].time, *r, x)) {
                    previous = QPoint(x, g.ValueToY(area, bars[from].open));
                    hasPrevious = true;
                }
                for (int i = from; i <= to; ++i) {
                    // A bar without a place is left out and its neighbours are joined across it;
                    // the value lines below break at such a point instead.
                    if (!TimeShareX(bars[i].time, *r, x)) continue;
                    const QPoint p(x, g.ValueToY(area, bars[i].close));
                    if (hasPrevious && previous != p) lines.emplace_back(previous, p);
                    previous = p;
                    hasPrevious = true;
                }
                SetPen(c.m_tick);
                Lines(lines);
            } else if (out.targetStyle == kStyleLine && out.line != nullptr) {
                const std::vector<PlotPoint>& points = *out.line;
                int from = 0;
                int to = 0;
                if (!VisibleSpan(g, points.size(), from, to)) continue;
                const bool sticks = out.lstyle == 2 || out.lstyle == 3;
                if (!sticks && out.lstyle != 0 && out.lstyle != 1) continue;
                // Keeps the base of the sticks inside the area when zero is outside the range. The
                // tips are not clamped.
                const int zero = std::clamp(g.ValueToY(area, 0), r->top, r->bottom);
                QPoint previous;
                bool hasPrevious = false;
                std::vector<std::pair<ui::ColorRef, QLine>> coloured;
                for (int i = from; i <= to; ++i) {
                    int x = 0;
                    if (std::isnan(points[i].value) || !TimeShareX(points[i].time, *r, x)) {
                        hasPrevious = false;
                        continue;
                    }
                    const QPoint p(x, g.ValueToY(area, points[i].value));
                    if (sticks) {
                        const ui::ColorRef color = out.lcolor != -1
                                                       ? static_cast<ui::ColorRef>(out.lcolor)
                                                       : static_cast<ui::ColorRef>(points[i].type);
                        coloured.push_back({color, QLine(x, zero, x, p.y())});
                    } else if (hasPrevious && previous.x() <= p.x()) {
                        lines.emplace_back(previous, p);
                    }
                    previous = p;
                    hasPrevious = true;
                }
                if (!sticks) {
                    SetPen(OutputColor(out));
                    Lines(lines);
                }
                // The sticks are drawn in point order, so where two share an x the later one lies
                // on top.
                for (const auto& [color, line] : coloured) {
                    SetPen(color);
                    Line(line.x1(), line.y1(), line.x2(), line.y2());
                }
            }
        }
    }
}

// Draws just the first output of each indicator, and only if it is a plain line, in whichever area
// it belongs to. ValueLine does the drawing, so the selected indicator gets its dots here as well.
void GraphPainter::ValueCurves() {
    for (const IndicatorInfo* info : g.klineIndicators) {
        // outputs[0] is read next, so an indicator without outputs has to be left out first.
        if (info == nullptr || info->outputCount <= 0) continue;
        const IndicatorOutput& out = info->outputs[0];
        const int area = std::max(info->numShowRect, 0);
        if (out.targetStyle != 0 || (out.lstyle != 0 && out.lstyle != 1) || out.line == nullptr) continue;
        if (g.Area(area) == nullptr || g.Range(area) == nullptr) continue;
        ValueLine(*info, out, area);
    }
}
