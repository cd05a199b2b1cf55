#pragma once

// The painter of one paint: the model, the colours and fonts, and the drawing steps, which the
// paint sequences (graph_paint.cpp) call in their order.

#include <QFont>
#include <QLine>
#include <QPainter>
#include <QRect>
#include <QRegion>
#include <QSize>
#include <QString>
#include <vector>

#include "charts/kline/graph_colors.h"
#include "charts/kline/stock_graph.h"
#include "charts/kline/tool_data.h"
#include "ui/gdi.h"

class GraphPainter {
public:
    // `dirty`: the part of the window this paint covers; texts wholly outside it are not drawn.
    GraphPainter(CStockGraph& graph, QPainter& dc, const QRegion& dirty);

    // --- Primitives (Windows rectangles: right and bottom one past the last pixel) ---
    void SetPen(ui::ColorRef color, Qt::PenStyle style = Qt::SolidLine, int width = 1);
    void Line(int x0, int y0, int x1, int y1) { dc.drawLine(x0, y0, x1, y1); }
    // The lines that reach the paint's region.
    void Lines(const std::vector<QLine>& lines);
    // Whether the paint covers a part of `r`.
    bool Covers(const QRect& r) const;
    void Fill(const ChartRect& r, ui::ColorRef color);
    void Frame(const ChartRect& r, ui::ColorRef color); // Draw3dRect with one colour
    void SetFont(const QFont& font);
    // TextOut (ui::Gdi_TextOut): the text's cell with its top left at (x, y), on the background
    // colour; the cell is as high as the font's pixel size.
    void Text(int x, int y, const QString& text, ui::ColorRef color);
    int TextWidth(const QString& text) const;
    int TextHeight() const;

    // --- Steps ---
    void FrameAreas();
    void PriceScale(bool lines, bool labels);
    void TimeLabels();
    void KlineOutputs(bool closeLine, bool mainOnly);
    void TimeShareOutputs();
    void ValueCurves();
    void TimeSharePriceScale();
    void TimeShareTimeScale();
    void IndicatorTitles(bool mainPass);
    void Crosshair(bool timeShare);
    void DrawSwingPrices();
    void DrawTitle(bool shortForm);
    void DrawTimeShareTitle();
    void DrawLastPriceTags();
    void DrawBorderDragLine();
    void DrawStatusText();
    void DrawCursorInfo();
    void DrawLineOrders();
    void DrawQuotation(const ChartRect& client);
    // The drawing tools of the chart's tool data; writes their pixels back for the hit tests.
    void DrawTools();
    void MaskOutsideMain(const ChartRect& client);

    CStockGraph& g;
    QPainter& dc;
    const StockGraphColors& c;
    QFont font100;

private:
    void Candles(const std::vector<BarRecord>& bars, int area);
    void CloseLine(const std::vector<BarRecord>& bars, int area);
    void ValueLine(const IndicatorInfo& info, const IndicatorOutput& out, int area);
    void Sticks(const IndicatorOutput& out, int area);
    void VolumeBars(const IndicatorOutput& out, int area, const std::vector<BarRecord>* bars);
    void Markers(const PerBarList& points, int area);
    void TradeSignals(const std::vector<FormulaFill>& fills, const std::vector<BarRecord>& bars);
    void PriceScaleOf(int area, bool lines, bool labels);
    // x of a time in a time-share area; false outside the shown sessions.
    bool TimeShareX(double time, const ChartRect& r, int& x) const;
    QString PriceText(double value) const;
    QString DateTimeLabel(double time, const char* format) const;
    ui::ColorRef OutputColor(const IndicatorOutput& out) const;

    // --- Drawing tools (paint_tools.cpp) ---
    void ToolPen(const ToolStyle& style);
    void Handle(int x, int y); // the selection square of an anchor
    void DrawSignal(SignalMark& s, int x, int y);
    void DrawPointTool(PointTool& t, bool selected);
    void DrawTwoPointTool(TwoPointTool& t, bool selected, int i1, int i2);
    void DrawThreePointTool(ThreePointTool& t, bool selected);
    // The ends of the line through two points on the main area's border; false when it misses.
    bool BorderEnds(int x1, int y1, int x2, int y2, ChartPoint& e1, ChartPoint& e2) const;
    void Segment(int x1, int y1, int x2, int y2); // the part inside the main area
    void ArrowHead(int x1, int y1, int x2, int y2);
    void AngleLabels(const TwoPointTool& t);
    void LevelLabels(int x, int y, const QString& ratio);
    void VerticalMarker(int x, const QString& label);
    // The lines of a text (split at line feeds), drawn when `draw`; its size.
    QSize TextBlock(int x, int y, const QString& text, int spacing, bool draw, ui::ColorRef color);

    // Widths are ui::Gdi_TextExtent's, which keeps them per font and text.
    ui::TextCell cell_;
    QRegion dirty_;
};
