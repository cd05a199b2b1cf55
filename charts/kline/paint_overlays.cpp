/*
 * Draws the text and lines that lie over the bars: last-price tags, the panel of values under the
 * crosshair, titles, swing prices, status text and order lines. Positions come from the graph's
 * geometry (its areas, ValueToY, BarAtX) and the output goes through SetFont, SetPen, Text and
 * Line. TextWidth and TextHeight measure in the font set last, so a step sets its font before it
 * measures. DrawLineOrders also takes the store lock. MaskOutsideMain paints over the margins, so
 * it has to run before anything that should stay visible there.
 */
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>

#include <QHash>
#include <QRect>

#include "charts/kline/line_order.h"
#include "charts/kline/line_order_store.h"
#include "charts/kline/paint_context.h"
#include "charts/kline/series_geometry.h"
#include "ui/font.h"
#include "ui/gdi.h"
#include "ui/text.h"

using namespace Qt::StringLiterals;

namespace {

// The format must take exactly one double; text beyond 63 characters is cut off.
QString Number(const char* format, double value) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, format, value);
    return QString::fromLatin1(buffer);
}

// The keys are lengths in seconds: a week counts as 5 days of 86400, a month as 30, a year as 300.
// A unit outside the table gives an empty text, so the title then shows the bare cycle number.
const char16_t* UnitText(int unit) {
    switch (unit) {
    case 0:
        return u"TICK";
    case 1:
        return u"秒";
    case 60:
        return u"分钟";
    case 3600:
        return u"小时";
    case 86400:
        return u"日";
    case 432000:
        return u"周";
    case 2592000:
        return u"月";
    case 25920000:
        return u"年";
    default:
        return u"";
    }
}

} // namespace

void GraphPainter::DrawLastPriceTags() {
    SetFont(font100);
    for (const IndicatorInfo* info : g.klineIndicators) {
        if (info == nullptr) continue;
        // A negative area number counts as the main area, here and in the swing prices.
        const int area = std::max(info->numShowRect, 0);
        const ChartRect* r = g.Area(area);
        if (r == nullptr || g.Range(area) == nullptr || !g.Range(area)->Drawable()) continue;
        // The clamp keeps a bad output count from indexing past the outputs array.
        for (int o = 0; o < std::clamp(info->outputCount, 0, IndicatorInfo::kMaxOutputs); ++o) {
            const IndicatorOutput& out = info->outputs[o];
            if (out.targetStyle != kStyleKline || out.kline == nullptr) continue;
            // An output with an empty bar series ends the search in this indicator, while one
            // without any series is merely skipped.
            if (out.kline->empty()) break;
            const int y = g.ValueToY(area, out.kline->back().close);
            const int x = r->right;
            const QString text = PriceText(out.kline->back().close);
            // The price stands right of the area with its top 13 pixels above the price's height;
            // the line at that height then underlines it from 5 pixels past the text back to the
            // area's edge.
            Text(x, y - 13, text, c.m_turn);
            SetPen(c.m_turn);
            Line(x + TextWidth(text) + 5, y, x, y);
        }
    }
}

void GraphPainter::DrawCursorInfo() {
    if (!g.crosshair) return;
    const ChartRect& m = g.mainArea;
    struct Row {
        int offset;
        QString text;
        ui::ColorRef color;
    };
    std::vector<Row> rows;
    QString stamp; // row 1, in the smaller font
    const std::vector<BarRecord>* bars = nullptr;
    // The first main-area indicator that yields bars supplies the values; the others are not
    // looked at.
    for (const IndicatorInfo* info : g.klineIndicators) {
        if (info != nullptr && info->numShowRect <= 0) {
            bars = CStockGraph::KlineBars({const_cast<IndicatorInfo*>(info)}, false);
            if (bars != nullptr) break;
        }
    }
    const int d = g.BarAtX(g.pointer.x);
    // A pointer off the bars leaves the rows and the stamp empty, and the panel is then drawn
    // without text.
    if (bars != nullptr && d >= 0 && d < static_cast<int>(bars->size())) {
        const BarRecord& bar = (*bars)[d];
        const bool hasPrevious = d > 0;
        // The first bar has no predecessor, so prev stands for the bar itself to keep the
        // reference valid; hasPrevious keeps the meaningless zero changes from being shown.
        const BarRecord& prev = hasPrevious ? (*bars)[d - 1] : bar;
        std::tm tm{};
        const std::time_t t = static_cast<std::time_t>(bar.time);
        if (localtime_r(&t, &tm) != nullptr) {
            char buffer[32];
            // Month-day and clock apart: "12-28 00:43", not the digits run together.
            std::snprintf(buffer, sizeof buffer, "%02d-%02d %02d:%02d", tm.tm_mon + 1, tm.tm_mday, tm.tm_hour,
                          tm.tm_min);
            stamp = QString::fromLatin1(buffer);
        }
        // Each price is coloured against the previous close: below it m_dowm, equal or above m_up.
        // The first bar has nothing to compare with and takes the neutral text colour.
        auto priceColor = [&](double value) {
            if (!hasPrevious) return c.m_text2;
            return prev.close > value ? c.m_dowm : c.m_up;
        };
        const double closeChange = bar.close - prev.close;
        const ui::ColorRef changeColor = prev.close > bar.close ? c.m_dowm : c.m_up;
        // Offsets count from the main area's top: each value stands 15 pixels under its label and
        // the next label 15 below that.
        rows = {{22, u"开盘"_s, c.m_text2},  {37, PriceText(bar.open), priceColor(bar.open)},
                {52, u"最高"_s, c.m_text2},  {67, PriceText(bar.high), priceColor(bar.high)},
                {82, u"最低"_s, c.m_text2},  {97, PriceText(bar.low), priceColor(bar.low)},
                {112, u"收盘"_s, c.m_text2}, {127, PriceText(bar.close), priceColor(bar.close)}};
        // A previous close of 100 and a close of 102 give the rows 2 and 2.00%. A previous close
        // of zero shows "--" in place of a division by zero.
        if (hasPrevious) {
            rows.push_back({142, PriceText(closeChange), changeColor});
            rows.push_back({157,
                            prev.close != 0 ? Number("%0.2f%%", closeChange / prev.close * 100) : u"--"_s,
                            changeColor});
        }
        rows.push_back({172, u"总手"_s, c.m_text2});
        rows.push_back({187, Number("%0.0f", bar.volume), c.m_text1});
        // Like the open interest below, this is the difference to the previous bar, coloured m_up
        // when unchanged.
        if (hasPrevious)
            rows.push_back({202, Number("%0.0f", bar.volume - prev.volume),
                            prev.volume > bar.volume ? c.m_dowm : c.m_up});
        rows.push_back({217, u"持仓"_s, c.m_text2});
        rows.push_back({232, Number("%0.0f", bar.openInterest), c.m_text1});
        if (hasPrevious)
            rows.push_back({247, Number("%0.0f", bar.openInterest - prev.openInterest),
                            prev.openInterest > bar.openInterest ? c.m_dowm : c.m_up});
    }
    // The panel is the right margin wide, or as wide as its widest text with a pixel either side;
    // a wider panel reaches left over the main area rather than over the quotation panel or out
    // of the window.
    const QFont stampFont = ui::Font_Point(93, u"宋体"_s);
    // The stamp is measured in its own font by name, because the rows below are measured in
    // font100.
    int widest = ui::Gdi_TextExtent(stampFont, stamp).width();
    SetFont(font100);
    for (const Row& row : rows)
        widest = std::max(widest, TextWidth(row.text));
    const int width = std::max(g.rightMargin, widest + 3);
    // The panel may not pass this edge: the quotation panel's left side when that is shown,
    // otherwise the window's.
    const int limit = g.showQuotation ? g.client.right - g.panelWidth : g.client.right;
    // With m.right 740, limit 800, a right margin of 60 and a widest text of 77, width is 80 and
    // left becomes 720, so 20 pixels of the main area are covered. If 60 pixels were enough, left
    // would stay at 740.
    const int left = std::min(m.right, limit - width);
    const ChartRect panel{left, m.top, left + width, 285};
    Fill(panel, c.m_bk);
    const int x = panel.left + 1;
    if (!stamp.isEmpty()) {
        // The font is switched for the stamp alone and set back, since the rows were measured in
        // font100.
        SetFont(stampFont);
        Text(x, m.top + 7, stamp, c.m_crossLine);
        SetFont(font100);
    }
    for (const Row& row : rows)
        Text(x, m.top + row.offset, row.text, row.color);
    Frame(panel, c.m_crossLine);
}

// Draws the contract's name, then market and code in brackets; shortForm leaves out the cycle
// number and its unit.
void GraphPainter::DrawTitle(bool shortForm) {
    // The title is drawn piece by piece: the strike of its size glues "(" and ")" to the code.
    SetFont(ui::Font_Clear(font100));
    const ChartRect& m = g.mainArea;
    const QString name = ui::Text_FromGbk(g.contractName);
    Text(m.left + 6, 3, name, c.m_text2);
    // The name begins 6 pixels in, so 24 leaves a gap of 18 between it and the bracket.
    int x = m.left + TextWidth(name) + 24;
    QStringList pieces{u"("_s, ui::Text_FromGbk(g.marketName), u" "_s, ui::Text_FromGbk(g.contractCode),
                       u")"_s};
    if (!shortForm) pieces << QString::number(g.cycleValue) << QString::fromUtf16(UnitText(g.cycleUnit));
    // Each piece moves x on by its own measured width, so the pieces join without gaps.
    for (const QString& piece : pieces) {
        Text(x, 3, piece, c.m_text2);
        x += TextWidth(piece);
    }
}

void GraphPainter::DrawTimeShareTitle() {
    SetFont(ui::Font_Point(100, u"宋体"_s));
    DrawTitle(true);
}

void GraphPainter::DrawSwingPrices() {
    SetFont(font100);
    // The number of bars that fill 100 pixels: a barWidth of 8 gives 12. Narrower bars widen the
    // window, so zooming out does not crowd the chart with labels.
    const int window = std::max(0, static_cast<int>(100 / g.barWidth));
    for (const IndicatorInfo* info : g.klineIndicators) {
        if (info == nullptr) continue;
        const int area = std::max(info->numShowRect, 0);
        const ChartRect* r = g.Area(area);
        const ValueRange* range = g.Range(area);
        if (r == nullptr || range == nullptr || !range->Drawable()) continue;
        for (int o = 0; o < std::clamp(info->outputCount, 0, IndicatorInfo::kMaxOutputs); ++o) {
            const IndicatorOutput& out = info->outputs[o];
            if (out.targetStyle != kStyleKline || out.kline == nullptr || out.kline->empty()) continue;
            const std::vector<BarRecord>& bars = *out.kline;
            // The highs and lows come from the graph's series cache, keyed by the bars and the
            // field, and serve both the search for swings and the label prices.
            const SeriesBlocks& highs = g.seriesCache.Bars(bars, BarField::High);
            const SeriesBlocks& lows = g.seriesCache.Bars(bars, BarField::Low);
            // Equal highs (or lows) a few bars apart would print one price over itself: a label
            // that would overlap the last one drawn of its kind and text is left out, so the
            // earliest bar of such a run keeps it. Labels come left to right, so the last one
            // drawn is the nearest.
            QHash<QString, QRect> drawn[2];
            // Only visible bars are searched; firstVisible can be negative, hence the lower bound
            // of 0.
            for (const SwingLabel& label :
                 Series_SwingLabels(g, highs, lows, std::max(g.firstVisible, 0), g.lastVisible, window)) {
                const int column = Series_Column(g, label.bar);
                const double price = label.high ? highs.At(label.bar) : lows.At(label.bar);
                const QString text = PriceText(price);
                const int y = g.ValueToY(area, price);
                // On an inverted axis larger values lie lower, so a high is the bar's bottom end
                // there and its label goes below, a low's above.
                const bool above = label.high != g.invertedAxis;
                const int width = TextWidth(text);
                QRect cell(column - width / 2, above ? y - 14 : y, width, TextHeight());
                // A label that would reach into the title line (the indicators' names at the
                // area's top) goes beside its bar instead, at the height of its price.
                const int titleBottom = r->top + TextHeight() + 2;
                if (cell.top() < titleBottom)
                    cell.moveTo(column + static_cast<int>(g.barWidth / 2) + 2, std::max(titleBottom, y - TextHeight() / 2));
                // A text seen for the first time gets a null rectangle, which intersects nothing,
                // so its label is drawn. The cell is stored only when drawn, so later labels are
                // compared with a visible one and not with one left out.
                QRect& last = drawn[label.high][text];
                if (last.intersects(cell)) continue;
                last = cell;
                Text(cell.left(), cell.top(), text, label.high ? c.m_up : c.m_dowm);
            }
        }
    }
}

// Shows where the dragged border stands, only in operator mode 2. The right end is one less
// because the rectangle's right lies past its last pixel while a line includes its end point.
void GraphPainter::DrawBorderDragLine() {
    if (g.m_OperatorMode != 2) return;
    SetPen(c.m_splitterLine);
    Line(g.inner.left, g.dragBorderY, g.inner.right - 1, g.dragBorderY);
}

// The text ends 2 pixels left of the inner right edge, so its width has to be measured in the font
// set here.
void GraphPainter::DrawStatusText() {
    SetFont(font100);
    const QString text = ui::Text_FromGbk(g.statusText);
    if (text.isEmpty()) return;
    Text(g.inner.right - TextWidth(text) - 2, g.mainArea.bottom - 14, text, c.m_text1);
}

void GraphPainter::DrawLineOrders() {
    // Held until the step ends: the set belongs to the shared store, and the loop below walks its
    // order list, which another thread may change.
    const LineOrderLock lock = LineOrder_Lock();
    const CodeLineOrders* set = g.lineOrders;
    const ValueRange* range = g.Range(0);
    // A flat range has no price axis to place a line on.
    if (set == nullptr || range == nullptr || !range->Drawable()) return;
    const ChartRect& m = g.mainArea;
    SetFont(font100);
    // Draws a dotted line across the main area at the price, with a label when there is one. The
    // set's labels are GBK text and are converted here.
    auto line = [&](double price, const std::string& label) {
        const int y = g.ValueToY(0, price);
        SetPen(c.m_crossLine, Qt::DotLine);
        Line(m.left, y, m.right - 1, y);
        if (!label.empty()) Text(m.left + 5, y - 5, ui::Text_FromGbk(label), c.m_text1);
    };
    // A volume of zero means there is no position on that side, so no line is drawn.
    if (set->longLine.volume != 0)
        line(set->longLine.price,
             LineOrder_PositionLabel(true, set->longLine.volume, set->longLine.price, g.nDot));
    if (set->shortLine.volume != 0)
        line(set->shortLine.price,
             LineOrder_PositionLabel(false, set->shortLine.volume, set->shortLine.price, g.nDot));
    for (const LineOrder& order : set->orders)
        line(order.price, LineOrder_Label(order.kind, order.volume, order.price, g.nDot));
    // During a drag a solid line follows the pointer, labelled with the price at its height; the
    // stored lines stay in place beneath it.
    if (g.positionLineDrag) {
        const int y = g.pointer.y;
        SetPen(c.m_crossLine);
        Line(m.left, y, m.right - 1, y);
        Text(m.left + 5, y - 5, PriceText(g.PriceAtY(y)), c.m_text1);
    }
}

// Fills the four bands around the main area with the background, erasing what earlier steps drew
// beyond its borders. The bands overlap at the corners, which does no harm as they share one
// colour.
void GraphPainter::MaskOutsideMain(const ChartRect& client) {
    const ChartRect& m = g.mainArea;
    Fill({client.left, client.top, client.right, m.top}, c.m_bk);
    Fill({m.right, client.top, client.right, client.bottom}, c.m_bk);
    Fill({client.left, client.top, m.left, client.bottom}, c.m_bk);
    Fill({client.left, m.bottom, client.right, client.bottom}, c.m_bk);
}
