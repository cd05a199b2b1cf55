// The model's side of the pointer: what lies under it, the operation a press starts, and the
// pans, drags and moves while the button is held.

#include <algorithm>
#include <cmath>

#include "charts/kline/line_order_store.h"
#include "charts/kline/stock_graph.h"
#include "charts/kline/tool_data.h"
#include "foundation/log_writer.h"
#include "strategy/policy_engine.h"

namespace {

// The hover kind last seen by any chart: a change repaints.
int g_lastHoverKind = 0;

// Everything but empty space and the two border kinds falls through to the hand, so a new hover
// kind shows the hand until it gets a case of its own.
ChartCursor CursorOf(int hover) {
    switch (hover) {
    case kHoverNothing:
        return ChartCursor::Arrow;
    case kHoverAreaBorder:
        return ChartCursor::SizeNS;
    case kHoverPanelBorder:
        return ChartCursor::SizeNWSE;
    default:
        return ChartCursor::Hand;
    }
}

// Both ends count, so testing x and y against an anchor gives a grab square of 15 by 15 pixels
// around it.
bool Near(int a, int b) {
    return std::abs(a - b) <= 7;
}

} // namespace

// Counts bars back from the right edge of the plotted bars, where lastVisible stands. With
// mainArea.right 800, rightBlank 50, barWidth 10 and lastVisible 99, x = 725 lies 25 pixels left
// of the edge, which truncates to 2 bars and gives bar 97. A position right of the edge counts
// forward instead. The result is -1 when no loaded bar is there.
int CStockGraph::BarIndexAtX(int x) const {
    if (barWidth <= 0) return -1;
    const int bar = lastVisible - static_cast<int>((mainArea.right - rightBlank - x) / barWidth);
    return bar >= 0 && bar < barCount ? bar : -1;
}

// The index is checked against the vector as well, because BarIndexAtX only compares it with
// barCount. -1 means that no bar was found.
double CStockGraph::TimeAtPoint(ChartPoint p) const {
    const int bar = BarIndexAtX(p.x);
    const std::vector<BarRecord>* bars = KlineBars(klineIndicators, false);
    if (bar < 0 || bars == nullptr || bar >= static_cast<int>(bars->size())) return -1;
    return (*bars)[bar].time;
}

// Scales the pixel to seconds of trading, then walks the shown sessions to turn that into clock
// time, so breaks between sessions take no width. This holds only while totalTradingSeconds is the
// sum of the same sessions. 0 means no width, or a point at or past the end of the last session.
double CStockGraph::TimeShareTimeAtPoint(ChartPoint p) const {
    const int width = mainArea.right - mainArea.left;
    if (width <= 0) return 0;
    const double d = (p.x - mainArea.left) * totalTradingSeconds / width;
    double sum = 0;
    for (std::size_t s = FirstShownSession(); s < sessions.size(); ++s) {
        sum += static_cast<double>(sessions[s].end - sessions[s].begin);
        // Steps back from the session's end by what is left of it. For sessions 1000-4600 and
        // 10000-13600 on 600 pixels, an offset of 400 gives d = 4800; sum reaches 7200, so the
        // time is 13600 - 2400 = 11200. A d exactly on a boundary belongs to the later session,
        // because the comparison is strict.
        if (sum > d) return static_cast<double>(sessions[s].end) - (sum - d);
    }
    return 0;
}

// The value is read on the scale of whichever area holds the point, so below the main area it is
// that area's indicator value and not a price. There are two failure values: 0 without ranges and
// -999999 outside the areas.
double CStockGraph::PriceAtPoint(ChartPoint p) const {
    if (ranges.empty()) return 0;
    const int area = HitTestArea(p.x, p.y);
    if (area < 0) return -999999;
    return ValueAtY(area, p.y);
}

// The first test that hits wins, so the order of the chain is the priority where things overlap.
// The tool tests also leave the index of their match in hoverIndex, which PressSelects later
// copies. hoverKind is not touched when nothing hits, so the caller must set it to kHoverNothing
// first.
void CStockGraph::DetectHover(int x, int y) {
    if (HitTestAreaBorder(x, y))
        hoverKind = kHoverAreaBorder;
    else if (HitTestCurve(x, y))
        hoverKind = kHoverIndicator;
    else if (HitTestSignal(x, y))
        hoverKind = kHoverSignal;
    else if (HitTestTwoPointTool(x, y))
        hoverKind = kHoverTwoPointTool;
    else if (HitTestPointTool(x, y))
        hoverKind = kHoverPointTool;
    else if (HitTestThreePointTool(x, y))
        hoverKind = kHoverThreePointTool;
    else if (HitTestDrawOrder(x, y))
        hoverKind = kHoverDrawOrder;
    else if (KlineBars(klineIndicators, false) != nullptr && HitTestPositionLine(x, y))
        hoverKind = kHoverPositionLine;
    // Only a change of kind repaints, so gliding along one curve does not cause a paint for each
    // move.
    if (hoverKind != g_lastHoverKind) {
        g_lastHoverKind = hoverKind;
        if (repaint) repaint();
    }
    cursor = CursorOf(hoverKind);
}

// Border k separates areas[k] from the area above it, which is the main area for k = 0. Only
// dragBorderY changes here; the areas keep their size until ApplyDraggedBorder.
void CStockGraph::DragBorder(int y) {
    if (dragBorderIndex < 0 || dragBorderIndex >= static_cast<int>(areas.size())) return;
    const ChartRect& above = dragBorderIndex == 0 ? mainArea : areas[dragBorderIndex - 1];
    const ChartRect& below = areas[dragBorderIndex];
    // The inner max keeps the upper bound from falling below the lower one, which std::clamp does
    // not allow. With above.top 100 and below.bottom 108 the upper bound would be 103, and it is
    // raised to 105.
    dragBorderY = std::clamp(y, above.top + 5, std::max(above.top + 5, below.bottom - 5));
}

// Stores the border as a fraction of the inner height, measured from its top: inner.top 20, height
// 400 and dragBorderY 320 give 0.75. Layout then derives the areas again, and it runs even if no
// ratio was written.
void CStockGraph::ApplyDraggedBorder() {
    if (dragBorderIndex >= 0 && dragBorderIndex < static_cast<int>(areaRatios.size()) && inner.Height() > 0)
        areaRatios[dragBorderIndex] = static_cast<double>(dragBorderY - inner.top) / inner.Height();
    Layout(client);
}

// Moves times by whole bars, going through bar indexes so that gaps between bar times don't
// matter. It is all or nothing: with 100 bars, saved times on bars 90 and 97 and an offset of 5,
// the second would land on 102, so neither time changes and the result is false. count may be at
// most 3, the size of shifted.
bool CStockGraph::ShiftTimes(const double* saved, double* times, int count, int barOffset) const {
    const std::vector<BarRecord>* bars = KlineBars(klineIndicators, true);
    if (bars == nullptr || bars->empty()) return false;
    const int n = static_cast<int>(bars->size());
    int shifted[3] = {0, 0, 0};
    for (int k = 0; k < count; ++k) {
        shifted[k] = BarIndexOfTime(*bars, saved[k], 0, n - 1) + barOffset;
        if (shifted[k] < 0 || shifted[k] >= n) return false;
    }
    // Written in a second pass, after every index has passed the range check, so a tool is never
    // left half moved.
    for (int k = 0; k < count; ++k)
        times[k] = (*bars)[shifted[k]].time;
    return true;
}

// Runs for each move with the button held. Moves of a whole tool start from the values
// PressSelects saved and add the full distance since the press, so truncation to whole bars does
// not build up. Grabbed anchors simply take the time and price under the pointer.
void CStockGraph::DragSelected(int x, int y) {
    const ChartPoint at{x, y};
    const double time = TimeAtPoint(at);
    const double price = PriceAtPoint(at);
    const double priceShift = price - PriceAtPoint(downPoint);
    // Truncated towards zero: with barWidth 8, a drag of 20 pixels is 2 bars and one of -7 is
    // none.
    const int barOffset = barWidth > 0 ? static_cast<int>((x - downPoint.x) / barWidth) : 0;
    const bool hasBars = KlineBars(klineIndicators, true) != nullptr;
    // The index is checked again on each move, because DeleteHoveredTool can shorten a list while
    // selectedIndex keeps its value.
    auto inList = [&](const auto& list) {
        return selectedIndex >= 0 && selectedIndex < static_cast<int>(list.size());
    };
    ToolData* tools = toolData;
    switch (m_OperatorMode) {
    case 4:
        if (tools != nullptr && inList(tools->signals)) {
            tools->signals[selectedIndex].time = time;
            tools->signals[selectedIndex].price = price;
        }
        break;
    case 5:
    case 6:
    case 7: {
        if (tools == nullptr || !inList(tools->pointTools)) break;
        PointTool& t = tools->pointTools[selectedIndex];
        if (m_OperatorMode == 6) {
            t.time = time;
            t.price = price;
        } else if (m_OperatorMode == 5 && t.kind == 0) {
            // This kind is hit by its height alone, so only the price follows the pointer; the
            // next kind is the counterpart and takes only the time.
            t.price = price;
        } else if (m_OperatorMode == 5 && t.kind == 1) {
            t.time = time;
        } else if (hasBars) { // an annotation moved whole (5) or its label alone (7)
            const bool whole = m_OperatorMode == 5;
            if (whole) t.price = t.savedPrice + priceShift;
            t.labelPrice = t.savedLabelPrice + priceShift;
            const double saved[2] = {t.savedTime, t.savedLabelTime};
            double moved[2] = {t.time, t.labelTime};
            // Passing the arrays from their second element shifts the label alone. When the shift
            // would leave the bars, both times stay, but the prices set above have already
            // followed the pointer.
            if (whole ? ShiftTimes(saved, moved, 2, barOffset)
                      : ShiftTimes(saved + 1, moved + 1, 1, barOffset)) {
                t.time = moved[0];
                t.labelTime = moved[1];
            }
        }
        break;
    }
    case 8:
    case 9:
    case 10: {
        if (tools == nullptr || !inList(tools->twoPointTools)) break;
        TwoPointTool& t = tools->twoPointTools[selectedIndex];
        if (m_OperatorMode == 9) {
            t.time1 = time;
            t.price1 = price;
        } else if (m_OperatorMode == 10) {
            t.time2 = time;
            t.price2 = price;
        } else if (hasBars) {
            t.price1 = t.savedPrice1 + priceShift;
            t.price2 = t.savedPrice2 + priceShift;
            const double saved[2] = {t.savedTime1, t.savedTime2};
            double moved[2] = {t.time1, t.time2};
            if (ShiftTimes(saved, moved, 2, barOffset)) {
                t.time1 = moved[0];
                t.time2 = moved[1];
            }
        }
        break;
    }
    case 11:
    case 12:
    case 13:
    case 14: {
        if (tools == nullptr || !inList(tools->threePointTools)) break;
        ThreePointTool& t = tools->threePointTools[selectedIndex];
        // Modes 12 to 14 hold the grabbed corner: mode 13 moves corner 1. Mode 11 moves all three.
        if (m_OperatorMode >= 12) {
            t.time[m_OperatorMode - 12] = time;
            t.price[m_OperatorMode - 12] = price;
        } else if (hasBars) {
            for (int k = 0; k < 3; ++k)
                t.price[k] = t.savedPrice[k] + priceShift;
            // The result can be ignored, since a refused shift leaves t.time as it was.
            ShiftTimes(t.savedTime, t.time, 3, barOffset);
        }
        break;
    }
    case 15: {
        // Outside the main area the price would come from another scale, so the order keeps its
        // last one.
        if (!mainArea.Contains(x, y) || lineOrders == nullptr) break;
        const LineOrderLock lock = LineOrder_Lock();
        // Looked up by reference and not by selectedIndex, so a list that changed since the press
        // cannot make the drag move another order.
        for (LineOrder& order : lineOrders->orders)
            if (order.orderRef == selectedOrderRef) {
                order.price = price;
                break;
            }
        break;
    }
    default:
        break;
    }
}

void CStockGraph::OnMouseMove(int x, int y) {
    const PmLockGuard lock(L"CStockGraph::OnMouseMove");
    pointer = {x, y};
    hoverKind = kHoverNothing;
    // Hover is looked for only when idle without the crosshair, or with a curve selected. In other
    // modes it stays kHoverNothing, which OnLButtonUp relies on to drop the selection after a
    // drag.
    if ((m_OperatorMode == 1 && !crosshair) || m_OperatorMode == 3) DetectHover(x, y);
    if (!buttonHeld) {
        if (m_OperatorMode == 1 && crosshair && repaint) repaint();
        return;
    }
    // Pans from the position at the press, at twice the pointer's speed: with barWidth 10, a drag
    // of 30 pixels to the left gives 60 / 10 = 6 and raises lastVisible by 6 bars. followLatest
    // goes off, and lastVisible never falls below 1.
    auto pan = [&] {
        followLatest = false;
        const int shift = barWidth > 0 ? static_cast<int>((downPoint.x * 2 - x * 2) / barWidth) : 0;
        lastVisible = std::max(1, shift + lastVisibleAtPress);
    };
    switch (m_OperatorMode) {
    case 0:
        pan();
        break;
    case 1:
        // A move of one pixel still counts as a click. Beyond that, mode 1 becomes mode 0, so
        // later moves pan without this threshold and the release does not toggle the crosshair.
        if (std::abs(x - downPoint.x) < 2) return;
        crosshair = false;
        m_OperatorMode = 0;
        cursor = ChartCursor::SizeWE;
        pan();
        break;
    case 2:
        DragBorder(y);
        break;
    default:
        DragSelected(x, y);
        break;
    }
    if (repaint) repaint();
}

// Turns the hover result into the operation mode that OnMouseMove and OnLButtonUp act on. For
// tools it also saves the current times and prices, the base from which DragSelected measures a
// whole move.
void CStockGraph::PressSelects() {
    ToolData* tools = toolData;
    const ChartPoint at = downPoint;
    switch (hoverKind) {
    case kHoverNothing:
        m_OperatorMode = 1;
        break;
    case kHoverAreaBorder:
        m_OperatorMode = 2;
        break;
    case kHoverIndicator:
        selectedIndicator = hoverIndicator;
        m_OperatorMode = 3;
        if (repaint) repaint();
        break;
    case kHoverSignal:
        selectedIndex = hoverIndex;
        m_OperatorMode = 4;
        break;
    case kHoverPointTool: {
        selectedIndex = hoverIndex;
        if (tools == nullptr || hoverIndex < 0 || hoverIndex >= static_cast<int>(tools->pointTools.size()))
            break;
        PointTool& t = tools->pointTools[hoverIndex];
        t.savedTime = t.time;
        t.savedPrice = t.price;
        t.savedLabelTime = t.labelTime;
        t.savedLabelPrice = t.labelPrice;
        const bool onLabel = t.kind == 2 && at.x >= t.label.x - 5 && at.x <= t.label.x + t.labelWidth + 5 &&
                             at.y >= t.label.y - 5 && at.y <= t.label.y + t.labelHeight + 5;
        // The anchor is tested before the label, so where both are under the pointer the anchor is
        // taken (6), then the label (7), and otherwise the whole tool (5).
        m_OperatorMode = Near(at.x, t.anchor.x) && Near(at.y, t.anchor.y) ? 6 : onLabel ? 7 : 5;
        break;
    }
    case kHoverTwoPointTool: {
        selectedIndex = hoverIndex;
        if (tools == nullptr || hoverIndex < 0 || hoverIndex >= static_cast<int>(tools->twoPointTools.size()))
            break;
        TwoPointTool& t = tools->twoPointTools[hoverIndex];
        t.savedTime1 = t.time1;
        t.savedPrice1 = t.price1;
        t.savedTime2 = t.time2;
        t.savedPrice2 = t.price2;
        // If the two ends lie close together, the first one is grabbed.
        if (Near(at.x, t.p1.x) && Near(at.y, t.p1.y))
            m_OperatorMode = 9;
        else if (Near(at.x, t.p2.x) && Near(at.y, t.p2.y))
            m_OperatorMode = 10;
        else
            m_OperatorMode = 8;
        break;
    }
    case kHoverThreePointTool: {
        selectedIndex = hoverIndex;
        if (tools == nullptr || hoverIndex < 0 ||
            hoverIndex >= static_cast<int>(tools->threePointTools.size()))
            break;
        ThreePointTool& t = tools->threePointTools[hoverIndex];
        m_OperatorMode = 11;
        for (int k = 0; k < 3; ++k) {
            t.savedTime[k] = t.time[k];
            t.savedPrice[k] = t.price[k];
        }
        // A separate loop, because it stops at the first corner near the pointer while all three
        // corners must have been saved.
        for (int k = 0; k < 3; ++k)
            if (Near(at.x, t.p[k].x) && Near(at.y, t.p[k].y)) {
                m_OperatorMode = 12 + k;
                break;
            }
        break;
    }
    case kHoverDrawOrder: {
        selectedIndex = hoverIndex;
        m_OperatorMode = 15;
        // The orders are read and changed under the store lock. The reference is kept for the
        // moves that follow, and the order is made inactive from the press on.
        const LineOrderLock lock = LineOrder_Lock();
        if (lineOrders != nullptr && hoverIndex >= 0 &&
            hoverIndex < static_cast<int>(lineOrders->orders.size())) {
            LineOrder& order = lineOrders->orders[hoverIndex];
            selectedOrderRef = order.orderRef;
            order.active = 0;
        }
        break;
    }
    case kHoverPositionLine:
        selectedIndex = hoverIndex;
        m_OperatorMode = 16;
        positionLineDrag = true;
        break;
    case kHoverPanelBorder:
        m_OperatorMode = 17;
        break;
    default:
        break;
    }
}

// The move runs first, so that hoverKind belongs to the pressed point and not to the last pointer
// event. It takes and releases its own lock before this one is taken. With the crosshair on in
// mode 1 it finds nothing, so a press then cannot grab a tool.
void CStockGraph::OnLButtonDown(int x, int y) {
    OnMouseMove(x, y);
    const PmLockGuard lock(L"CStockGraph::OnLButtonDown");
    pressPoint = downPoint = {x, y};
    hasPressPoint = true;
    lastVisibleAtPress = lastVisible;
    rightBlankAtPress = rightBlank;
    buttonHeld = true;
    PressSelects();
}

void CStockGraph::OnLButtonUp(int x, int y) {
    const PmLockGuard lock(L"CStockGraph::OnLButtonUp");
    File_Log("CStockGraph::OnLButtonUp", "  m_OperatorMode:%d\n", m_OperatorMode);
    buttonHeld = false;
    // Moves during a drag have reset hoverKind, so a dragged tool loses its selection here, while
    // one that was only clicked keeps it.
    if (hoverKind == kHoverNothing) {
        selectedIndex = 0;
        selectedIndicator = nullptr;
    }
    switch (m_OperatorMode) {
    case 1:
        // Mode 1 surviving to the release means that the pointer hardly moved, so this was a
        // click; a pan would have changed the mode to 0.
        if (inner.Contains(x, y)) crosshair = !crosshair;
        break;
    case 2:
        ApplyDraggedBorder();
        m_OperatorMode = 1;
        crosshair = false;
        break;
    case 16:
        positionLineDrag = false; // the mode stays until the next press
        break;
    // The curve stays selected, and OnMouseMove goes on detecting hover in this mode.
    case 3:
        break;
    default: // a pan, a move, the panel border (not offered in this chart)
        m_OperatorMode = 1;
        crosshair = false;
        break;
    }
    if (repaint) repaint();
    File_Log("CStockGraph::OnLButtonUp", "  end\n");
}

// Looks only for the two borders, the panel border within 2 pixels on either side. There is no
// pan: with the button held only an area border moves, and the panel border takes effect at the
// release.
void CStockGraph::OnTimeShareMouseMove(int x, int y) {
    pointer = {x, y};
    hoverKind = kHoverNothing;
    if ((m_OperatorMode == 1 && !crosshair) || m_OperatorMode == 3) {
        if (HitTestAreaBorder(x, y))
            hoverKind = kHoverAreaBorder;
        else if (std::abs(x - (inner.right + rightMargin)) < 3)
            hoverKind = kHoverPanelBorder;
        cursor = CursorOf(hoverKind);
    }
    if (buttonHeld) {
        if (m_OperatorMode != 2) return;
        DragBorder(y);
        if (repaint) repaint();
    } else if (m_OperatorMode == 1 && crosshair && repaint) {
        repaint();
    }
}

void CStockGraph::OnTimeShareLButtonDown(int x, int y) {
    // The time-share move, so that the panel border it finds can be pressed.
    OnTimeShareMouseMove(x, y);
    pressPoint = downPoint = {x, y};
    hasPressPoint = true;
    buttonHeld = true;
    // The move above can leave only these three hover kinds, so no tool mode starts here.
    if (hoverKind == kHoverNothing)
        m_OperatorMode = 1;
    else if (hoverKind == kHoverAreaBorder)
        m_OperatorMode = 2;
    else if (hoverKind == kHoverPanelBorder)
        m_OperatorMode = 17;
}

void CStockGraph::OnTimeShareLButtonUp(int x, int /*y*/) {
    buttonHeld = false;
    if (hoverKind == kHoverNothing) {
        selectedIndex = 0;
        selectedIndicator = nullptr;
    }
    if (m_OperatorMode == 1) {
        crosshair = !crosshair;
    } else if (m_OperatorMode == 2) {
        ApplyDraggedBorder();
        m_OperatorMode = 1;
        crosshair = false;
    } else if (m_OperatorMode == 17) {
        // The panel switches only if dragged by more than half its width, to the right to hide it
        // and to the left to show it. With panelWidth 250, a drag of 125 pixels changes nothing
        // and one of 126 does.
        const int half = panelWidth / 2;
        if (showQuotation && x - downPoint.x > half)
            showQuotation = false;
        else if (!showQuotation && downPoint.x - x > half)
            showQuotation = true;
        m_OperatorMode = 1;
        crosshair = false;
    }
    if (repaint) repaint();
}
