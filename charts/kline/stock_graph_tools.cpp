// Hit tests and deletion of the drawing tools, on the pixels their latest paint wrote.

#include <QPoint>
#include <QPolygon>
#include <algorithm>
#include <cstdlib>

#include "charts/kline/stock_graph.h"
#include "charts/kline/tool_data.h"

namespace {

// Inclusive, so a line can be hit in a band of 13 pixels.
constexpr int kTolerance = 6;

// Near the line through a and b: |x - x_line(y)| or |y - y_line(x)| within the tolerance, with
// -100 standing for the missing crossing of a horizontal or vertical line.
bool NearLine(int x, int y, ToolPixel a, ToolPixel b) {
    // One near crossing is enough, which makes steep and flat lines equally easy to hit. For a
    // line from (0,0) to (100,50) and the point (40,23), xLine is 46, 6 pixels away, and yLine is
    // 20, 3 away. The line is endless in both directions; InRange limits it to the segment.
    const int xLine = a.y == b.y ? -100 : a.x + (y - a.y) * (b.x - a.x) / (b.y - a.y);
    const int yLine = a.x == b.x ? -100 : a.y + (x - a.x) * (b.y - a.y) / (b.x - a.x);
    return std::abs(x - xLine) <= kTolerance || std::abs(y - yLine) <= kTolerance;
}

// Within the x range or the y range of the segment a-b.
bool InRange(int x, int y, ToolPixel a, ToolPixel b) {
    // Either range suffices, because a horizontal or vertical segment has a range of a single
    // pixel. For (10,50) to (90,50), the point (40,53) is outside the y range but must still
    // count.
    return (x >= std::min(a.x, b.x) && x <= std::max(a.x, b.x)) ||
           (y >= std::min(a.y, b.y) && y <= std::max(a.y, b.y));
}

bool NearSide(int x, int y, ToolPixel a, ToolPixel b) {
    return NearLine(x, y, a, b) && InRange(x, y, a, b);
}

// The elements behind the erased one move down, so an index kept from before may now name another
// tool.
template <class List> bool Erase(List& list, int index) {
    if (index < 0 || index >= static_cast<int>(list.size())) return false;
    list.erase(list.begin() + index);
    return true;
}

} // namespace

// Tests the filled outline, so the inside counts too. An outline without points contains nothing.
// The first match wins, unlike in the point and three-point tests.
bool CStockGraph::HitTestSignal(int x, int y) {
    if (toolData == nullptr) return false;
    for (std::size_t k = 0; k < toolData->signals.size(); ++k) {
        QPolygon outline;
        for (const ToolPixel& p : toolData->signals[k].outline)
            outline << QPoint(p.x, p.y);
        if (outline.containsPoint(QPoint(x, y), Qt::OddEvenFill)) {
            hoverIndex = static_cast<int>(k);
            return true;
        }
    }
    return false;
}

bool CStockGraph::HitTestPointTool(int x, int y) {
    if (toolData == nullptr) return false;
    bool found = false;
    for (std::size_t k = 0; k < toolData->pointTools.size(); ++k) {
        const PointTool& t = toolData->pointTools[k];
        bool hit = false;
        // Kinds 0 and 1 are compared on one axis only, so they can be hit along the whole chart.
        if (t.kind == 0) {
            hit = std::abs(y - t.anchor.y) <= kTolerance;
        } else if (t.kind == 1) {
            hit = std::abs(x - t.anchor.x) <= kTolerance;
        } else if (t.kind == 2) {
            const bool inLabel = x >= t.label.x - 5 && x <= t.label.x + t.labelWidth + 5 &&
                                 y >= t.label.y - 5 && y <= t.label.y + t.labelHeight + 5;
            // An annotation is hit on its label, widened by 5 pixels, or along the line to it.
            // PressSelects uses the same margin to tell the two apart.
            hit = inLabel || NearSide(x, y, t.anchor, t.leader);
        }
        if (hit) {
            hoverIndex = static_cast<int>(k); // the last match wins
            found = true;
        }
    }
    return found;
}

bool CStockGraph::HitTestTwoPointTool(int x, int y) {
    if (toolData == nullptr) return false;
    for (std::size_t k = 0; k < toolData->twoPointTools.size(); ++k) {
        const TwoPointTool& t = toolData->twoPointTools[k];
        if (!NearLine(x, y, t.p1, t.p2)) continue;
        // Only kind 3 ends at its two points; the other kinds can also be hit beyond them.
        if (t.kind == 3 && !InRange(x, y, t.p1, t.p2)) continue; // on the segment's extension
        hoverIndex = static_cast<int>(k);
        return true;
    }
    return false;
}

bool CStockGraph::HitTestThreePointTool(int x, int y) {
    if (toolData == nullptr) return false;
    bool found = false;
    for (std::size_t k = 0; k < toolData->threePointTools.size(); ++k) {
        const ThreePointTool& t = toolData->threePointTools[k];
        const ToolPixel* p = t.p;
        bool hit = false;
        if (t.kind == 0) {
            // The second line starts at p[2] and runs parallel to the first: p[0] (10,10), p[1]
            // (60,30) and p[2] (20,50) give (70,70). Both lines are endless here.
            const ToolPixel parallel{p[2].x + p[1].x - p[0].x, p[2].y + p[1].y - p[0].y};
            hit = NearLine(x, y, p[0], p[1]) || NearLine(x, y, p[2], parallel);
        } else if (t.kind == 1) {
            // Only the three sides count, not the inside; kind 2 below leaves the side from p[0]
            // to p[2] open.
            hit = NearSide(x, y, p[0], p[1]) || NearSide(x, y, p[1], p[2]) || NearSide(x, y, p[0], p[2]);
        } else if (t.kind == 2) {
            hit = NearSide(x, y, p[0], p[1]) || NearSide(x, y, p[1], p[2]);
        }
        if (hit) {
            hoverIndex = static_cast<int>(k); // the last match wins
            found = true;
        }
    }
    return found;
}

// Works on the hoverKind and hoverIndex of the latest detection, so the hover must be current when
// it is called. Curves, borders and draw orders are not held in these lists and give false.
bool CStockGraph::DeleteHoveredTool() {
    if (toolData == nullptr) return false;
    switch (hoverKind) {
    case kHoverSignal:
        return Erase(toolData->signals, hoverIndex);
    case kHoverPointTool:
        return Erase(toolData->pointTools, hoverIndex);
    case kHoverTwoPointTool:
        return Erase(toolData->twoPointTools, hoverIndex);
    case kHoverThreePointTool:
        return Erase(toolData->threePointTools, hoverIndex);
    default:
        return false;
    }
}
