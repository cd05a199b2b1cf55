// The drawing tools over the main area: anchors placed at their bars on every paint, the pixels
// written back into the records for the hit tests (stock_graph_tools.cpp).

#include <QPen>
#include <QPolygon>
#include <QRect>
#include <algorithm>
#include <cmath>

#include "charts/kline/paint_context.h"
#include "charts/kline/tool_data.h"
#include "ui/font.h"

using namespace Qt::StringLiterals;

namespace {

constexpr double kRayReach = 2000; // rays run this many times their direction from P1

struct Pixel {
    int x = 0;
    int y = 0;
};

// Points are ordered by x, by y where x is equal (the order a segment's ends are compared in).
bool Before(const Pixel& a, const Pixel& b) {
    return a.x != b.x ? a.x < b.x : a.y < b.y;
}

} // namespace

// A pen style of 2 draws dotted and any other value solid; a recorded width of 0 or below is
// raised to 1.
void GraphPainter::ToolPen(const ToolStyle& style) {
    SetPen(static_cast<ui::ColorRef>(style.color), style.penStyle == 2 ? Qt::DotLine : Qt::SolidLine,
           std::max(style.penWidth, 1));
}

void GraphPainter::Handle(int x, int y) {
    Frame({x - 7, y - 7, x + 7, y + 7}, c.m_toolPoint);
}

// The price is read back from pixel row y, so it is the price of the line as drawn. It stands
// above the line and the ratio below it, both ending at the area's right edge.
void GraphPainter::LevelLabels(int x, int y, const QString& ratio) {
    const ChartRect& m = g.mainArea;
    const QPen pen = dc.pen(); // the tool's, for the levels still to come
    const QString price = PriceText(g.PriceAtPoint({x, y}));
    Text(m.right - TextWidth(price), y - 14, price, c.m_text1);
    Text(m.right - TextWidth(ratio), y + 1, ratio, c.m_text1);
    dc.setPen(pen);
}

void GraphPainter::VerticalMarker(int x, const QString& label) {
    const ChartRect& m = g.mainArea;
    const QPen pen = dc.pen();
    Line(x, m.top, x, m.bottom);
    if (!label.isEmpty()) Text(x, m.bottom - 14, label, c.m_text1);
    dc.setPen(pen);
}

// With draw false nothing is painted and only the size comes back, so a caller can measure a block
// before it has a position. Widths are taken in the current font, which must be set first; the
// height includes the spacing after the last line.
QSize GraphPainter::TextBlock(int x, int y, const QString& text, int spacing, bool draw, ui::ColorRef color) {
    const int lineHeight = TextHeight() + spacing;
    const QStringList lines = text.split(QChar(10));
    int width = 0;
    for (int k = 0; k < lines.size(); ++k) {
        width = std::max(width, TextWidth(lines[k]));
        if (draw) Text(x, y + k * lineHeight, lines[k], color);
    }
    return {width, static_cast<int>(lines.size()) * lineHeight};
}

// The tip is at the second point. The barbs start 10 pixels back along the line and 10 to either
// side of it: from (0, 0) to (100, 0) they run from (90, 10) and (90, -10) to the tip.
void GraphPainter::ArrowHead(int x1, int y1, int x2, int y2) {
    const double dx = x2 - x1;
    const double dy = y2 - y1;
    const int length = static_cast<int>(std::sqrt(dx * dx + dy * dy) + 0.5);
    if (length == 0) return; // no direction to point in
    const double ux = dx / length;
    const double uy = dy / length;
    const double bx = x2 - 10 * ux;
    const double by = y2 - 10 * uy;
    Line(Chart_ToPixel(bx - 10 * uy), Chart_ToPixel(by + 10 * ux), x2, y2);
    Line(Chart_ToPixel(bx + 10 * uy), Chart_ToPixel(by - 10 * ux), x2, y2);
}

// dx counts only through the length, so the angle stays between -90 and 90 whether P2 is left or
// right of P1: dx 30 and dy 40 give length 50 and asin(0.8), 53.13 degrees.
void GraphPainter::AngleLabels(const TwoPointTool& t) {
    const int dx = t.p2.x - t.p1.x;
    const int dy = t.p2.y - t.p1.y;
    const float length = std::sqrt(static_cast<float>(dx * dx + dy * dy));
    if (length <= 0) return;
    const double angle = std::asin(dy / length) * 180 / M_PI;
    const QString angleText = QString::number(angle, 'f', 2) + u"度（角度）"_s;
    Text(t.p1.x - TextWidth(angleText), t.p1.y, angleText, c.m_text1);
    const int i1 = g.BarIndexAtX(t.p1.x);
    const int i2 = g.BarIndexAtX(t.p2.x);
    // Two anchors on one bar would make the division below one by zero; only the angle is shown
    // then.
    if (i1 == i2) return;
    const double change = (g.PriceAtPoint({t.p2.x, t.p2.y}) - g.PriceAtPoint({t.p1.x, t.p1.y})) / (i2 - i1);
    const QString slope =
        u"变动单位"_s + QString::number(static_cast<int>(change + 0.5)) + u"/周期（斜率）"_s;
    Text(t.p1.x - TextWidth(slope), t.p1.y + 14, slope, c.m_text1);
}

// The kind picks colour and direction separately: up to 1 takes m_up, 2 and 3 m_dowm, the rest
// m_turn, while 0, 3 and 5 point up. The corners are stored in the mark as the polygon is built.
void GraphPainter::DrawSignal(SignalMark& s, int x, int y) {
    const ui::ColorRef color = s.kind <= 1 ? c.m_up : s.kind <= 3 ? c.m_dowm : c.m_turn;
    const int x0 = x - 6;
    const bool up = s.kind == 0 || s.kind == 3 || s.kind == 5;
    const int y0 = up ? y : y - 12;
    const int shape[2][7][2] = {
        {{3, 6}, {0, 6}, {6, 0}, {12, 6}, {9, 6}, {9, 14}, {3, 14}},
        {{3, 8}, {0, 8}, {6, 14}, {12, 8}, {9, 8}, {9, 0}, {3, 0}},
    };
    QPolygon polygon;
    for (int k = 0; k < 7; ++k) {
        s.outline[k] = {x0 + shape[up ? 0 : 1][k][0], y0 + shape[up ? 0 : 1][k][1]};
        polygon << QPoint(s.outline[k].x, s.outline[k].y);
    }
    SetPen(color);
    dc.setBrush(ui::Color_FromRef(color));
    dc.drawPolygon(polygon);
    dc.setBrush(Qt::NoBrush);
    if (s.kind != 1 && s.kind != 3) return;
    SetPen(c.m_bk, Qt::SolidLine, 1);
    // The stripes cross the arrow's shaft in the background colour. For kind 1 the shares of the
    // 14-pixel height cut to 2 and 5, inside the down arrow's shaft (0 to 8); for kind 3 the
    // mirrored shares give 11 and 8, inside the up arrow's (6 to 14).
    const double a = s.kind == 1 ? 4.0 / 21 : 1 - 4.0 / 21;
    const double b = s.kind == 1 ? 8.0 / 21 : 1 - 8.0 / 21;
    for (const double share : {a, b}) {
        const int ys = y0 + static_cast<int>(14 * share);
        Line(x0 + 3, ys, x0 + 10, ys);
    }
}

// Expects t.anchor to be set for this paint. Each kind tests the coordinate it depends on, the row
// for 0 and the column for 1 and 2; on or beyond the area's border it returns at once, so the
// handle is left out too.
void GraphPainter::DrawPointTool(PointTool& t, bool selected) {
    const ChartRect& m = g.mainArea;
    const int x = t.anchor.x;
    const int y = t.anchor.y;
    if (t.kind == 0) {
        if (!(m.top < y && y < m.bottom)) return;
        ToolPen(t.style);
        Line(m.left, y, m.right, y);
        const QString price = PriceText(t.price);
        Text(m.right - TextWidth(price), y - 14, price, c.m_text1);
    } else if (t.kind == 1) {
        if (!(m.left < x && x < m.right)) return;
        ToolPen(t.style);
        Line(x, m.top, x, m.bottom);
    } else if (t.kind == 2) {
        if (!(m.left < x && x < m.right)) return;
        const QFont previous = dc.font();
        SetFont(ui::Font_FromLogFont(t.style.font));
        const QString text = QString::fromStdU16String(t.text);
        // A label time of 0 or less means the label has no place yet. It is measured, put above an
        // anchor in the lower half of the area or below one in the upper half, and kept as time
        // and price, so that later paints move it along with the bars.
        if (t.labelTime <= 0) {
            const QSize size = TextBlock(0, 0, text, 3, false, 0);
            t.label.x = x - 15;
            t.label.y = y >= (m.top + m.bottom) / 2 ? y - size.height() - 20 : y + size.height() + 20;
            t.labelTime = g.TimeAtPoint({t.label.x, t.label.y});
            t.labelPrice = g.PriceAtPoint({t.label.x, t.label.y});
        } else {
            const ChartPoint p = g.TimePriceToPoint(t.labelTime, t.labelPrice);
            t.label = {p.x, p.y};
        }
        const QSize size =
            TextBlock(t.label.x, t.label.y, text, 3, true, static_cast<ui::ColorRef>(t.style.color));
        t.labelWidth = size.width();
        t.labelHeight = size.height();
        SetPen(static_cast<ui::ColorRef>(t.style.color));
        if (t.style.frame != 0)
            Frame({t.label.x - 5, t.label.y - 5, t.label.x + t.labelWidth + 5, t.label.y + t.labelHeight + 5},
                  static_cast<ui::ColorRef>(t.style.color));
        // The leader leaves the frame's edge that faces the anchor: the bottom one when the anchor
        // is lower than the label's top, else the top one.
        t.leader = {t.label.x + 10, y > t.label.y ? t.label.y + t.labelHeight + 5 : t.label.y - 5};
        ToolPen(t.style);
        Line(t.leader.x, t.leader.y, x, y);
        // The record's font must not carry over to the tools painted next, which measure and draw
        // in the current font.
        SetFont(previous);
    }
    if (selected) Handle(x, y);
}

// Finds where the endless line through both points crosses the area's border. With an area of
// 0..100 by 0..50 and points (20, 10) and (30, 20), it meets the top at x 10 and the bottom at x
// 60, so the ends are (10, 0) and (60, 50). After false, e1 and e2 must not be used.
bool GraphPainter::BorderEnds(int x1, int y1, int x2, int y2, ChartPoint& e1, ChartPoint& e2) const {
    const ChartRect& m = g.mainArea;
    const double dx = x2 - x1;
    const double dy = y2 - y1;
    // -1 stands for a border the line runs parallel to and avoids a division by zero; it fails the
    // range tests as long as the area has no negative coordinates.
    const int topX = dy != 0 ? Chart_ToPixel(x1 + (m.top - y1) * dx / dy) : -1;
    const int bottomX = dy != 0 ? Chart_ToPixel(x1 + (m.bottom - y1) * dx / dy) : -1;
    const int leftY = dx != 0 ? Chart_ToPixel(y1 + (m.left - x1) * dy / dx) : -1;
    const int rightY = dx != 0 ? Chart_ToPixel(y1 + (m.right - x1) * dy / dx) : -1;
    auto inX = [&](int x) { return x >= m.left && x <= m.right; };
    auto inY = [&](int y) { return y >= m.top && y <= m.bottom; };
    const ChartPoint top{topX, m.top}, bottom{bottomX, m.bottom}, left{m.left, leftY}, right{m.right, rightY};
    if (inX(topX)) {
        e1 = top;
        e2 = inX(bottomX) ? bottom : inY(leftY) ? left : right;
        return true;
    }
    if (inX(bottomX)) {
        e1 = bottom;
        if (inY(leftY))
            e2 = left;
        else if (inY(rightY))
            e2 = right;
        else
            return false;
        return true;
    }
    if (inY(leftY) && inY(rightY)) {
        e1 = left;
        e2 = right;
        return true;
    }
    return false;
}

// The four points lie on one line, so sorting by x, then y, sorts them along it, and the drawn
// part runs from the later start to the earlier end. In an area of 0..100 by 0..50, (20, 10) to
// (80, 70) is drawn from (20, 10) to (60, 50).
void GraphPainter::Segment(int x1, int y1, int x2, int y2) {
    ChartPoint e1, e2;
    if (!BorderEnds(x1, y1, x2, y2, e1, e2)) return;
    Pixel a{x1, y1}, b{x2, y2}, f{e1.x, e1.y}, s{e2.x, e2.y};
    if (Before(b, a)) std::swap(a, b);
    if (Before(s, f)) std::swap(f, s);
    if (Before(b, f) || Before(s, a)) return; // wholly outside the area
    const Pixel from = Before(a, f) ? f : a;
    const Pixel to = Before(s, b) ? s : b;
    Line(from.x, from.y, to.x, to.y);
}

void GraphPainter::DrawTwoPointTool(TwoPointTool& t, bool selected, int i1, int i2) {
    const ChartRect& m = g.mainArea;
    const int x1 = t.p1.x, y1 = t.p1.y, x2 = t.p2.x, y2 = t.p2.y;
    const int dx = x2 - x1;
    const int dy = y2 - y1;
    ChartPoint e1, e2;
    // The test is on the endless line, not the segment: where it misses the area, or both anchors
    // share a pixel, the whole tool is left out, handles included.
    if (t.kind == 1 || !BorderEnds(x1, y1, x2, y2, e1, e2)) return;
    ToolPen(t.style);
    const QRect box =
        QRect(QPoint(std::min(x1, x2), std::min(y1, y2)), QPoint(std::max(x1, x2), std::max(y1, y2)));
    // Starts at P1 and runs through the target far beyond it: P1 (100, 100) and target (110, 105)
    // end at (20100, 10100).
    auto ray = [&](double tx, double ty) {
        Line(x1, y1, Chart_ToPixel(x1 + kRayReach * (tx - x1)), Chart_ToPixel(y1 + kRayReach * (ty - y1)));
    };
    // Lines run from P1's column to the right edge, at shares of the way from P1's row to P2's: y1
    // 300 and dy -200 put 0.382 at 223.6 before the step to a pixel. The first and last share get
    // no label, so ratios must hold two entries fewer than shares.
    auto levels = [&](std::initializer_list<double> shares, const QStringList& ratios) {
        SetPen(static_cast<ui::ColorRef>(t.style.color), Qt::DotLine, 1);
        Line(x1, y1, x2, y2);
        ToolPen(t.style);
        int label = 0;
        const int count = static_cast<int>(shares.size());
        int k = 0;
        for (const double share : shares) {
            const int y = Chart_ToPixel(y1 + share * dy);
            Line(x1, y, m.right, y);
            if (k > 0 && k + 1 < count) LevelLabels(x1, y, ratios[label++]);
            ++k;
        }
    };
    switch (t.kind) {
    case 0:
    case 2:
        Line(e1.x, e1.y, e2.x, e2.y);
        break;
    case 3:
        Segment(x1, y1, x2, y2);
        break;
    case 4: {
        Segment(x1, y1, x2, y2);
        // Half the anchors' distance: dx 60 and dy 80 give 50, and arcs of radius 50, 40 and 60
        // around P2. Squaring in double avoids int overflow for far anchors. Qt takes arc angles
        // in sixteenths of a degree, hence the factor 16.
        const int r = static_cast<int>(0.5 * std::sqrt(double(dx) * dx + double(dy) * dy));
        const int start = y1 > y2 ? 180 * 16 : 0; // the half on P1's side of P2
        for (const int radius : {r, static_cast<int>(0.8 * r), static_cast<int>(1.2 * r)})
            dc.drawArc(QRect(x2 - radius, y2 - radius, 2 * radius, 2 * radius), start, 180 * 16);
        break;
    }
    case 5:
        dc.drawRect(box);
        break;
    case 6:
        dc.drawEllipse(box);
        break;
    case 7:
        dc.drawRect(box);
        // Each share is marked once on the box's side at P2's row and once on the side at P2's
        // column, giving four rays on either side of the diagonal.
        for (const double k : {0.125, 0.25, 0.33, 0.5}) {
            ray(x1 + k * dx, y2);
            ray(x2, y1 + k * dy);
        }
        ray(x2, y2);
        AngleLabels(t);
        break;
    case 8:
        dc.drawRect(box);
        ray(x2, y1 + 0.33 * dy);
        ray(x2, y1 + 0.66 * dy);
        ray(x2, y2);
        AngleLabels(t);
        break;
    case 9:
        levels({0, 0.191, 0.382, 0.5, 0.618, 0.809, 1},
               {u"0.191"_s, u"0.382"_s, u"0.5"_s, u"0.618"_s, u"0.809"_s});
        break;
    case 10:
        levels({0, 0.25, 0.5, 0.75, 1}, {u"25.0%"_s, u"50.0%"_s, u"75.0%"_s});
        break;
    case 11: {
        Segment(x1, y1, x2, y2);
        const int d = i1 - i2;
        // Anchors on one bar give no interval, and the remainder below would divide by zero.
        if (d == 0) break;
        const int from = std::max(g.firstVisible, 0);
        for (int j = from; j <= g.lastVisible; ++j) {
            // A product above 0 means a bar on the side of P1 away from P2. With i1 100 and i2
            // 110, d is -10: bars 100, 110 and 120 get the labels 0, 10 and 20, while bar 90 is
            // passed over.
            if ((j - i1) % d != 0 || (j - i1) * static_cast<long long>(d) > 0) continue;
            VerticalMarker(g.BarCentreX(j), QString::number(std::abs(j - i1)));
        }
        break;
    }
    case 12: {
        Segment(x1, y1, x2, y2);
        const int d = i2 - i1;
        // Distances in bars from P1: d 10 gives 0, 10, 16, 20, 26 and 36. They become pixels
        // through the bar width, not a bar lookup, so a marker can stand where there is no bar.
        const int steps[] = {0,
                             d,
                             static_cast<int>(std::floor(1.618 * d)),
                             2 * d,
                             static_cast<int>(std::floor(2.618 * d)),
                             static_cast<int>(std::floor(3.618 * d))};
        const QString labels[] = {QString::number(d), u"1.000"_s, u"1.618"_s,
                                  u"2.000"_s,         u"2.618"_s, u"3.618"_s};
        for (int k = 0; k < 6; ++k)
            VerticalMarker(Chart_ToPixel(x1 + g.barWidth * steps[k]), labels[k]);
        break;
    }
    case 13: {
        Segment(x1, y1, x2, y2);
        const int d = i2 - i1;
        VerticalMarker(x1, QString::number(d));
        VerticalMarker(Chart_ToPixel(x1 + g.barWidth * d), QString());
        break;
    }
    case 14:
        Segment(x1, y1, x2, y2);
        ArrowHead(x1, y1, x2, y2);
        break;
    default:
        break;
    }
    if (selected) {
        Handle(x1, y1);
        Handle(x2, y2);
    }
}

void GraphPainter::DrawThreePointTool(ThreePointTool& t, bool selected) {
    const ChartRect& m = g.mainArea;
    const ToolPixel* p = t.p;
    ToolPen(t.style);
    if (t.kind == 0) {
        const double dx = p[1].x - p[0].x;
        const double dy = p[1].y - p[0].y;
        // Two parallels along the direction from the first point to the second, one through the
        // first and one through the third, each running out both ways.
        for (const ToolPixel& base : {p[0], p[2]})
            Line(Chart_ToPixel(base.x - kRayReach * dx), Chart_ToPixel(base.y - kRayReach * dy),
                 Chart_ToPixel(base.x + kRayReach * dx), Chart_ToPixel(base.y + kRayReach * dy));
    } else if (t.kind == 1) {
        Line(p[0].x, p[0].y, p[1].x, p[1].y);
        Line(p[1].x, p[1].y, p[2].x, p[2].y);
        Line(p[0].x, p[0].y, p[2].x, p[2].y);
    } else if (t.kind == 2) {
        SetPen(static_cast<ui::ColorRef>(t.style.color), Qt::DotLine, 1);
        Line(p[0].x, p[0].y, p[1].x, p[1].y);
        Line(p[1].x, p[1].y, p[2].x, p[2].y);
        ToolPen(t.style);
        const double shares[] = {0, 0.382, 0.5, 0.618, 1};
        const QString ratios[] = {u"0.000"_s, u"0.382"_s, u"0.500"_s, u"0.618"_s, u"1.000"_s};
        for (int k = 0; k < 5; ++k) {
            // The move from the first to the second point is laid off again from the third: rows
            // 300, 200 and 260 put share 0.5 at 210 and share 1 at 160.
            const int y = Chart_ToPixel(p[2].y - shares[k] * (p[0].y - p[1].y));
            Line(p[1].x, y, m.right, y);
            LevelLabels(p[1].x, y, ratios[k]);
        }
    }
    if (selected)
        for (int k = 0; k < 3; ++k)
            Handle(p[k].x, p[k].y);
}

// Paints signals first, then the one-, two- and three-point tools, so later ones lie on top.
// Pixels are worked out from time and price right before each draw, as scrolling or a new scale
// moves them.
void GraphPainter::DrawTools() {
    ToolData* data = g.toolData;
    const std::vector<BarRecord>* bars = CStockGraph::KlineBars(g.klineIndicators, true);
    if (data == nullptr || bars == nullptr || bars->empty()) return;
    const int n = static_cast<int>(bars->size());
    dc.setBackground(ui::Color_FromRef(c.m_bk));
    SetFont(font100);
    // low and high bound the bar search: the visible bars for signals, all bars for tools, whose
    // lines can cross the area from an anchor off screen.
    auto place = [&](double time, double price, int low, int high) {
        const int bar = CStockGraph::BarIndexOfTime(*bars, time, low, high);
        return ChartPoint{g.BarCentreX(bar), g.ValueToY(0, price)};
    };
    const int from = std::clamp(g.firstVisible, 0, n - 1);
    const int to = std::clamp(g.lastVisible, 0, n - 1);
    if (from <= to) {
        const double firstTime = (*bars)[from].time;
        const double lastTime = (*bars)[to].time;
        for (SignalMark& s : data->signals) {
            if (s.time < firstTime || s.time > lastTime) continue;
            const ChartPoint p = place(s.time, s.price, from, to);
            DrawSignal(s, p.x, p.y);
        }
    }
    const double oldest = bars->front().time;
    const int mode = g.m_OperatorMode;
    // hoverIndex is shared by the three tool lists, so it counts only when hoverKind or the
    // operator mode points to the list being drawn: kind 4 or a mode from 5 to 7 for the point
    // tools.
    auto selected = [&](int kind, int firstMode, int lastMode, std::size_t index) {
        return (g.hoverKind == kind || (mode >= firstMode && mode <= lastMode)) &&
               g.hoverIndex == static_cast<int>(index);
    };
    for (std::size_t k = 0; k < data->pointTools.size(); ++k) {
        PointTool& t = data->pointTools[k];
        // A tool whose first anchor is older than the oldest bar is not drawn; the loops below
        // likewise test only the first time.
        if (t.time < oldest) continue;
        const ChartPoint p = place(t.time, t.price, 0, n - 1);
        t.anchor = {p.x, p.y};
        DrawPointTool(t, selected(4, 5, 7, k));
    }
    for (std::size_t k = 0; k < data->twoPointTools.size(); ++k) {
        TwoPointTool& t = data->twoPointTools[k];
        if (t.time1 < oldest) continue;
        // The bar indices are passed on because some kinds count their intervals in bars.
        const int i1 = CStockGraph::BarIndexOfTime(*bars, t.time1, 0, n - 1);
        const int i2 = CStockGraph::BarIndexOfTime(*bars, t.time2, 0, n - 1);
        t.p1 = {g.BarCentreX(i1), g.ValueToY(0, t.price1)};
        t.p2 = {g.BarCentreX(i2), g.ValueToY(0, t.price2)};
        DrawTwoPointTool(t, selected(5, 8, 10, k), i1, i2);
    }
    for (std::size_t k = 0; k < data->threePointTools.size(); ++k) {
        ThreePointTool& t = data->threePointTools[k];
        if (t.time[0] < oldest) continue;
        for (int j = 0; j < 3; ++j) {
            const ChartPoint p = place(t.time[j], t.price[j], 0, n - 1);
            t.p[j] = {p.x, p.y};
        }
        DrawThreePointTool(t, selected(6, 11, 14, k));
    }
}
