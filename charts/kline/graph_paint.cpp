#include "charts/kline/graph_paint.h"

#include <algorithm>
#include <cstring>

#include <QRegion>

#include "charts/kline/line_order_store.h"
#include "charts/kline/paint_context.h"
#include "strategy/policy_engine.h"
#include "ui/font.h"
#include "ui/gdi.h"

using namespace Qt::StringLiterals;

namespace {

// Looking a face up in the font database costs more than a frame's texts: made once.
const QFont& Font100() {
    static const QFont font = ui::Font_Point(100, u"宋体"_s);
    return font;
}

} // namespace

GraphPainter::GraphPainter(CStockGraph& graph, QPainter& painter, const QRegion& dirty)
    : g(graph), dc(painter), c(StockGraph_Colors()), font100(Font100()), cell_(ui::Gdi_TextCell(font100)),
      dirty_(dirty) {
    // One-pixel lines and frames stay sharp.
    dc.setRenderHint(QPainter::Antialiasing, false);
    dc.setRenderHint(QPainter::TextAntialiasing, true);
    dc.setBackgroundMode(Qt::OpaqueMode);
    dc.setBackground(ui::Color_FromRef(c.m_bk));
    dc.setBrush(Qt::NoBrush);
    dc.setFont(font100);
}

void GraphPainter::SetPen(ui::ColorRef color, Qt::PenStyle style, int width) {
    QPen pen(ui::Color_FromRef(color), width, style);
    pen.setCapStyle(Qt::FlatCap);
    dc.setPen(pen);
}

void GraphPainter::Fill(const ChartRect& r, ui::ColorRef color) {
    if (r.Width() > 0 && r.Height() > 0)
        dc.fillRect(QRect(r.left, r.top, r.Width(), r.Height()), ui::Color_FromRef(color));
}

void GraphPainter::Frame(const ChartRect& r, ui::ColorRef color) {
    if (r.Width() <= 0 || r.Height() <= 0) return;
    // The pixels of a one-pixel outline, as four fills: a fill keeps to the paint's region where
    // a stroke is worked out whole first.
    const QColor colour = ui::Color_FromRef(color);
    dc.fillRect(QRect(r.left, r.top, r.Width(), 1), colour);
    dc.fillRect(QRect(r.left, r.bottom - 1, r.Width(), 1), colour);
    dc.fillRect(QRect(r.left, r.top, 1, r.Height()), colour);
    dc.fillRect(QRect(r.right - 1, r.top, 1, r.Height()), colour);
}

bool GraphPainter::Covers(const QRect& r) const {
    return dirty_.intersects(r);
}

void GraphPainter::Lines(const std::vector<QLine>& lines) {
    thread_local std::vector<QLine> shown;
    shown.clear();
    for (const QLine& line : lines)
        if (Covers(QRect(line.p1(), line.p2()).normalized().adjusted(-1, -1, 1, 1))) shown.push_back(line);
    if (!shown.empty()) dc.drawLines(shown.data(), static_cast<int>(shown.size()));
}

void GraphPainter::SetFont(const QFont& font) {
    if (dc.font() == font) return;
    dc.setFont(font);
    cell_ = ui::Gdi_TextCell(font);
}

void GraphPainter::Text(int x, int y, const QString& text, ui::ColorRef color) {
    if (text.isEmpty()) return;
    // Shaping a text costs more than the rest of drawing it: one the paint does not cover is left
    // out (a pixel of slack for glyphs that reach past their cell).
    if (!dirty_.intersects(QRect(x - 1, y - 1, TextWidth(text) + 2, TextHeight() + 2))) return;
    dc.setPen(ui::Color_FromRef(color));
    ui::Gdi_TextOut(dc, x, y, text);
}

int GraphPainter::TextWidth(const QString& text) const {
    return ui::Gdi_TextExtent(dc.font(), text).width();
}

int GraphPainter::TextHeight() const {
    return cell_.height;
}

namespace {

// Where a tick can change a chart whose layout it left as it was (pixels): the line of titles at
// the top of each area, the reach of the newest bar's swing labels (DrawSwingPrices looks 100
// pixels either way) with half a label, and the countdown's place.
constexpr int kTitleLine = 20;
constexpr int kSwingReach = 100;
constexpr int kHalfLabel = 40;
constexpr int kStatusWidth = 160;

// The layout steps of the K-line and close-line charts: areas, visible bars, ranges.
void LayOut(CStockGraph& g, const ChartRect& client, bool closesOnly) {
    g.Layout(client);
    g.VisibleRange();
    g.CalMinMaxPrice(closesOnly);
}

BarRecord NewestBar(const CStockGraph& g) {
    const std::vector<BarRecord>* bars = CStockGraph::KlineBars(g.klineIndicators, false);
    return bars != nullptr && !bars->empty() ? bars->back() : BarRecord{};
}

PaintedFrame FrameOf(const CStockGraph& g) {
    return {{g.client, g.mainArea, g.areas, g.firstVisible, g.lastVisible, g.barCount, g.barWidth,
             g.showQuotation, g.invertedAxis},
            g.ranges,
            NewestBar(g),
            g.statusText};
}

bool SameBar(const BarRecord& a, const BarRecord& b) {
    return std::memcmp(&a, &b, sizeof(BarRecord)) == 0;
}

// Whether two frames draw the bars and values alike (the countdown aside).
bool SameBars(const PaintedFrame& a, const PaintedFrame& b) {
    return a.layout == b.layout && a.ranges == b.ranges && SameBar(a.newest, b.newest);
}

// The first steps of the K-line and close-line charts: the line-order set, background, layout.
// The frame is recorded; whether it draws the bars as the screen was to show them, which a paint
// of a part relies on.
bool PrepareBars(GraphPainter& p, const ChartRect& client, bool closesOnly) {
    CStockGraph& g = p.g;
    g.lineOrders = LineOrder_SelectSet(g.lineOrders, g.contractCode, g.perContractLineOrders);
    p.Fill(client, p.c.m_bk);
    LayOut(g, client, closesOnly);
    p.SetFont(p.font100);
    p.FrameAreas();
    PaintedFrame frame = FrameOf(g);
    const bool same = g.paintedFrame && SameBars(*g.paintedFrame, frame);
    g.paintedFrame = std::move(frame);
    return same;
}

bool PaintKline(GraphPainter& p, const ChartRect& client) {
    CStockGraph& g = p.g;
    const bool same = PrepareBars(p, client, false);
    p.PriceScale(true, false);
    p.DrawSwingPrices();
    p.IndicatorTitles(true);
    p.KlineOutputs(false, true);
    p.DrawLineOrders();
    p.DrawTools();
    p.MaskOutsideMain(client);
    p.FrameAreas();
    p.IndicatorTitles(false);
    p.KlineOutputs(false, false);
    p.PriceScale(false, true);
    p.DrawTitle(false);
    p.DrawLastPriceTags();
    p.DrawBorderDragLine();
    p.DrawStatusText();
    p.TimeLabels();
    if (g.showQuotation) p.DrawQuotation(client);
    p.SetFont(p.font100);
    if (g.crosshair) {
        p.Crosshair(false);
        p.DrawCursorInfo();
    }
    return same;
}

bool PaintCloseLine(GraphPainter& p, const ChartRect& client) {
    CStockGraph& g = p.g;
    const bool same = PrepareBars(p, client, true);
    p.PriceScale(true, true);
    p.DrawSwingPrices();
    p.KlineOutputs(true, true);
    p.DrawLastPriceTags();
    p.IndicatorTitles(true);
    p.DrawTitle(true);
    p.DrawBorderDragLine();
    p.DrawStatusText();
    p.DrawLineOrders();
    p.TimeLabels();
    if (g.crosshair) {
        p.Crosshair(false);
        p.DrawCursorInfo();
    }
    if (g.showQuotation) p.DrawQuotation(client);
    return same;
}

void PaintTimeShare(GraphPainter& p, const ChartRect& client) {
    CStockGraph& g = p.g;
    // Steps of 0.2 leave a contract quoted near 1 flat on a +-70 % scale: below that its tick.
    g.timeSharePriceStep = g.tickSize > 0 ? std::min(0.2, g.tickSize) : 0.2;
    p.Fill(client, p.c.m_bk);
    g.Layout(client);
    p.FrameAreas();
    g.TimeShareVisibleRange();
    g.TimeShareMinMax();
    p.TimeSharePriceScale();
    g.totalTradingSeconds = g.ShownSessionSeconds();
    p.TimeShareTimeScale();
    p.TimeShareOutputs();
    p.DrawBorderDragLine();
    if (g.crosshair) p.Crosshair(true);
    p.DrawTimeShareTitle();
    if (g.showQuotation) p.DrawQuotation(client);
}

void PaintValueCurves(GraphPainter& p, const ChartRect& client) {
    CStockGraph& g = p.g;
    g.showQuotation = false;
    p.Fill(client, p.c.m_bk);
    if (g.klineIndicators.empty() || g.klineIndicators.front() == nullptr) return;
    g.Layout(client);
    p.FrameAreas();
    g.ValueCurveVisibleRange();
    g.ValueCurveMinMax();
    p.PriceScale(true, true);
    p.ValueCurves();
}

} // namespace

bool StockGraph_Paint(CStockGraph& graph, QPainter& dc, const ChartRect& client, const QRegion& dirty) {
    // The engine's data thread changes the bars and outputs under this lock.
    const PmLockGuard lock(L"StockGraph_Paint");
    dc.save();
    graph.seriesCache.BeginFrame();
    GraphPainter painter(graph, dc, dirty);
    bool laidOutAsBefore = true;
    switch (graph.graphType) {
    case kGraphTimeShare:
        graph.paintedFrame.reset();
        PaintTimeShare(painter, client);
        break;
    case kGraphCloseLine:
        laidOutAsBefore = PaintCloseLine(painter, client);
        break;
    case kGraphValueCurve:
        graph.paintedFrame.reset();
        PaintValueCurves(painter, client);
        break;
    default:
        laidOutAsBefore = PaintKline(painter, client);
        break;
    }
    dc.restore();
    return laidOutAsBefore ||
           (QRegion(client.left, client.top, client.Width(), client.Height()) - dirty).isEmpty();
}

std::optional<std::vector<ChartRect>> StockGraph_TickDamage(CStockGraph& g, const ChartRect& client) {
    if (g.crosshair || !g.paintedFrame || (g.graphType != kGraphKline && g.graphType != kGraphCloseLine))
        return std::nullopt;
    const PmLockGuard lock(L"StockGraph_TickDamage");
    LayOut(g, client, g.graphType == kGraphCloseLine);
    PaintedFrame frame = FrameOf(g);
    const PaintedFrame& shown = *g.paintedFrame;
    if (!(frame.layout == shown.layout) || frame.ranges.size() != shown.ranges.size()) return std::nullopt;
    std::vector<ChartRect> damage;
    if (frame.statusText != shown.statusText)
        damage.push_back({std::max(client.left, g.inner.right - kStatusWidth), g.mainArea.bottom - kTitleLine,
                          g.inner.right, g.mainArea.bottom});
    // The quotation panel shows the recent ticks themselves.
    if (g.showQuotation)
        damage.push_back({client.right - g.panelWidth, client.top, client.right, client.bottom});
    // An area whose range moved is drawn anew to another scale, its scale labels and the tags
    // beside it included (they reach a title line past its edges).
    for (std::size_t a = 0; a < frame.ranges.size(); ++a) {
        if (frame.ranges[a] == shown.ranges[a]) continue;
        const ChartRect* area = g.Area(static_cast<int>(a));
        if (area != nullptr)
            damage.push_back({client.left, std::max(client.top, area->top - kTitleLine), client.right,
                              std::min(client.bottom, area->bottom + kTitleLine)});
    }
    if (!SameBar(frame.newest, shown.newest)) {
        // The newest bar's column, the lines into it and the swing labels within its reach,
        // through every area and the price scale; a newest bar scrolled out of view still moves
        // the last-price tags on the scale. The titles show the newest values.
        const int newest = g.barCount - 1;
        int left = g.mainArea.right;
        if (newest >= std::max(g.firstVisible, 0) && newest <= g.lastVisible)
            left = Chart_ToPixel(g.BarRight(newest) - 2 * g.barWidth) - kSwingReach - kHalfLabel;
        damage.push_back({std::max(client.left, left), client.top, client.right, client.bottom});
        // Below the chart's own title, which no tick changes.
        damage.push_back({client.left, g.mainArea.top + 2, client.right, g.mainArea.top + kTitleLine});
        for (const ChartRect& area : g.areas)
            damage.push_back({client.left, area.top, client.right, area.top + kTitleLine});
    }
    // The paints asked for bring the screen to this frame.
    g.paintedFrame = std::move(frame);
    return damage;
}

void StockGraph_Paint(CStockGraph& graph, QPainter& dc, const ChartRect& client) {
    StockGraph_Paint(graph, dc, client, QRegion(client.left, client.top, client.Width(), client.Height()));
}
