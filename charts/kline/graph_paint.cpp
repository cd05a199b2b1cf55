#include "charts/kline/graph_paint.h"

#include <algorithm>

#include "charts/kline/line_order_store.h"
#include "charts/kline/paint_context.h"
#include "strategy/policy_engine.h"
#include "ui/font.h"
#include "ui/gdi.h"

using namespace Qt::StringLiterals;

GraphPainter::GraphPainter(CStockGraph& graph, QPainter& painter)
    : g(graph), dc(painter), c(StockGraph_Colors()), font100(ui::Font_Point(100, u"宋体"_s)),
      cell_(ui::Gdi_TextCell(font100)) {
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
    SetPen(color);
    dc.drawRect(QRect(r.left, r.top, r.Width() - 1, r.Height() - 1));
}

void GraphPainter::SetFont(const QFont& font) {
    if (dc.font() == font) return;
    dc.setFont(font);
    cell_ = ui::Gdi_TextCell(font);
}

void GraphPainter::Text(int x, int y, const QString& text, ui::ColorRef color) {
    if (text.isEmpty()) return;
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

// The first steps of the K-line and close-line charts: the line-order set, background, areas,
// visible bars, ranges.
void PrepareBars(GraphPainter& p, const ChartRect& client, bool closesOnly) {
    CStockGraph& g = p.g;
    g.lineOrders = LineOrder_SelectSet(g.lineOrders, g.contractCode, g.perContractLineOrders);
    p.Fill(client, p.c.m_bk);
    g.Layout(client);
    p.SetFont(p.font100);
    p.FrameAreas();
    g.VisibleRange();
    g.CalMinMaxPrice(closesOnly);
}

void PaintKline(GraphPainter& p, const ChartRect& client) {
    CStockGraph& g = p.g;
    PrepareBars(p, client, false);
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
}

void PaintCloseLine(GraphPainter& p, const ChartRect& client) {
    CStockGraph& g = p.g;
    PrepareBars(p, client, true);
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

void StockGraph_Paint(CStockGraph& graph, QPainter& dc, const ChartRect& client) {
    // The engine's data thread changes the bars and outputs under this lock.
    const PmLockGuard lock(L"StockGraph_Paint");
    dc.save();
    graph.seriesCache.BeginFrame();
    GraphPainter painter(graph, dc);
    switch (graph.graphType) {
    case kGraphTimeShare:
        PaintTimeShare(painter, client);
        break;
    case kGraphCloseLine:
        PaintCloseLine(painter, client);
        break;
    case kGraphValueCurve:
        PaintValueCurves(painter, client);
        break;
    default:
        PaintKline(painter, client);
        break;
    }
    dc.restore();
}
