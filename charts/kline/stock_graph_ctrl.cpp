/*
 * Turns the window events of one chart (paint, timer, mouse, wheel, keys) into calls on its graph_
 * and into verbs for the owner and the main window. With no tool armed, mouse events go to the
 * graph's own pointer handlers; with one armed, a press places an anchor, moves drag the open
 * anchor along and a right press cancels. clickStage_ carries a tool from one click to the next,
 * while the delete modes, tool style and order request sit in one object that all chart windows
 * share. Line orders are copied under their lock and sent after it is released. A paint may end
 * with a request for older bars, which the owner answers.
 */
#include "charts/kline/stock_graph_ctrl.h"

#include <QPainter>
#include <Qt>
#include <algorithm>
#include <cmath>
#include <ctime>

#include "charts/kline/graph_paint.h"
#include "charts/kline/line_order_store.h"
#include "foundation/log_writer.h"
#include "strategy/policy_engine.h"

using namespace Qt::StringLiterals;

namespace {

constexpr int kRepaintTimer = 2;
// From this many bars on, scrolling past the oldest bar of a K-line or close-line chart asks for
// no more history.
constexpr int kMaxHistoryBars = 100000;

// The last history request of a group of graph types (K-line and close-line, time-share).
struct HistoryMemory {
    std::string code;
    // Where the bars began when that request went out; an unchanged start means that it brought
    // nothing.
    double firstBarTime = 0;
    int repeats = 0;
};
// The two slots are static, so all chart windows share them. That is why a slot holds the contract
// code too: a start time alone could belong to another window's contract.
HistoryMemory& HistoryOf(int graphType) {
    static HistoryMemory groups[2];
    return groups[graphType == kGraphTimeShare ? 1 : 0];
}

// The kind a tool makes in its list; -1 for a tool of another family.
int TwoPointKind(int tool) {
    // Kinds do not follow the tool numbers: tool 2 makes kind 2, tool 5 kind 3, and no tool makes
    // kind 1. Numbers without a case, such as 3 or 15, give -1, which callers read as "try another
    // family".
    switch (tool) {
    case 1:
        return 0;
    case 2:
        return 2;
    case 5:
        return 3;
    case 7:
        return 4;
    case 8:
        return 5;
    case 9:
        return 6;
    case 11:
        return 7;
    case 12:
        return 8;
    case 13:
        return 9;
    case 14:
        return 10;
    case 16:
        return 11;
    case 17:
        return 12;
    case 18:
        return 13;
    case 19:
        return 14;
    default:
        return -1;
    }
}

int ThreePointKind(int tool) {
    return tool == kToolChannel ? 0 : tool == kToolTriangle ? 1 : tool == kToolWaveRuler ? 2 : -1;
}

int PointKind(int tool) {
    return tool == kToolHorizontalLine ? 0 : tool == kToolVerticalLine ? 1 : tool == kToolAnnotation ? 2 : -1;
}

// The types whose mouse and key events take the bar handlers; time-share has handlers of its own.
bool ShowsBars(int type) {
    return type == kGraphKline || type == kGraphCloseLine || type == kGraphValueCurve;
}

} // namespace

// Built on first use and shared by the chart windows, so a delete mode switched on through one
// chart holds for the others as well.
StockGraphShared& StockGraph_Shared() {
    static StockGraphShared shared;
    return shared;
}

CZEPStockGraphCtrl::CZEPStockGraphCtrl() {
    graph_.repaint = [this] { Repaint(); };
}

// The callback holds this control's pointer, so it is dropped before graph_ itself is destroyed.
CZEPStockGraphCtrl::~CZEPStockGraphCtrl() {
    graph_.repaint = nullptr;
}

int CZEPStockGraphCtrl::OnCreate() {
    SetOwnerPaint(true);
    SetOpaquePaint(true);
    EnableKeyPreview(true);
    return 0;
}

void CZEPStockGraphCtrl::OnDestroy() {
    KillTimer(kRepaintTimer);
}

// K-line, time-share and close-line get their margins back here; another type is only stored, and
// the margins stay as they were.
int CZEPStockGraphCtrl::SetGraphType(int type) {
    m_graphType = type;
    if (type >= kGraphKline && type <= kGraphCloseLine) {
        graph_.SetGraphType(type);
        graph_.topMargin = 18;
        graph_.rightMargin = 50;
        graph_.bottomMargin = 15;
    } else {
        graph_.graphType = type;
    }
    return type;
}

// The repaint timer and automatic history exclude each other: starting the timer switches the
// requests off, and SetAutoHistory(true) stops the timer.
void CZEPStockGraphCtrl::StartRepaintTimer(int periodMs) {
    historyRequests_ = false;
    SetTimer(kRepaintTimer, periodMs);
}

void CZEPStockGraphCtrl::SetAutoHistory(bool on, int periodMs) {
    if (!on) {
        StartRepaintTimer(periodMs);
        return;
    }
    historyRequests_ = true;
    KillTimer(kRepaintTimer);
}

// Puts the view back to its state before the first bars: lastVisible below firstVisible is the
// empty range.
void CZEPStockGraphCtrl::ResetView() {
    graph_.firstVisible = 0;
    graph_.rightEdge = 0;
    graph_.lastVisible = -1;
    graph_.followLatest = true; // else more bars than before would move the view off the newest
}

void CZEPStockGraphCtrl::OnTimer(int id) {
    if (id == kRepaintTimer) Repaint();
}

// Without an owner the verb is dropped. The owner's handler runs inside this call, so whatever it
// is to read must be set before.
void CZEPStockGraphCtrl::Report(const char16_t* verb) {
    if (owner_ != nullptr) owner_->OnChartVerb(QString::fromUtf16(verb), *this);
}

void CZEPStockGraphCtrl::ToMainWindow(const char16_t* verb, const LineOrder& order) {
    if (mainWindow_ != nullptr) mainWindow_->OnLineOrderVerb(QString::fromUtf16(verb), order);
}

void CZEPStockGraphCtrl::OnPaint(QPainter& dc) {
    if (!paintingEnabled_) return;
    // The graph takes right and bottom as left + width and top + height, since QRect::right() and
    // bottom() lie one pixel short of that.
    const QRect r = GetClientRect();
    dc.fillRect(r, Qt::white);
    // A paint of a part that finds the bars moved since the damage was taken has the whole follow.
    if (m_graphType >= kGraphKline && m_graphType <= kGraphValueCurve &&
        !StockGraph_Paint(graph_, dc, {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()},
                          PaintRegion()))
        Invalidate();
    // Comes after the paint because it judges by the visible range and bar times, which are steps
    // of the paint. The value curve asks for no history.
    if (historyRequests_ && m_graphType >= kGraphKline && m_graphType <= kGraphCloseLine) CheckHistory();
}

// Asks the owner for older bars when the view needs them. Time-share needs them when its oldest
// session begins before the first bar, or when there is no first bar time yet; the other types
// when firstVisible is negative, that is, when the view reaches past the oldest bar.
void CZEPStockGraphCtrl::CheckHistory() {
    HistoryMemory& memory = HistoryOf(m_graphType);
    bool need = false;
    if (m_graphType == kGraphTimeShare)
        need = !graph_.sessions.empty() &&
               (graph_.sessions.front().begin < graph_.firstBarTime || std::fabs(graph_.firstBarTime) < 0.1);
    else
        need = graph_.firstVisible < 0 && graph_.barCount < kMaxHistoryBars;
    if (!need) {
        memory.repeats = 0;
        return;
    }
    // Same contract and a start within one second of the last one: the request is being repeated.
    // A contract already given up stays quiet until its first bar lies more than a day (86400 s)
    // after the time noted then.
    if (std::fabs(memory.firstBarTime - graph_.firstBarTime) < 1 && memory.code == graph_.contractCode) {
        // The last request brought nothing older.
        for (const auto& [code, time] : givenUp_)
            if (code == graph_.contractCode && time + 86400 >= memory.firstBarTime) return;
        // Starting from repeats 0, the first request is followed by three more with repeats 1, 2
        // and 3; the next check finds 3 and gives the contract up. Without this limit each paint
        // at the left end would ask again.
        if (memory.repeats >= 3) {
            givenUp_.emplace_back(memory.code, memory.firstBarTime);
            memory.repeats = 0;
            return;
        }
        ++memory.repeats;
    }
    memory.firstBarTime = graph_.firstBarTime;
    memory.code = graph_.contractCode;
    // Set before the report, so that a handler of ADDTIME can already read it through
    // RequestedHistoryStartSeconds.
    requestedHistoryStart_ = graph_.firstBarTime;
    Report(u"ADDTIME");
}

std::int64_t CZEPStockGraphCtrl::RequestedHistoryStartSeconds() const {
    // Bar times come from files: one that is not a time before 2100 must not reach the cast.
    constexpr double kYear2100 = 4102444800.0;
    const double t = requestedHistoryStart_;
    // 1700000000.9 gives 1700000000; NaN, 0.5 and 1e12 give 0, which stands for "no usable start".
    return std::isfinite(t) && t >= 1 && t < kYear2100 ? static_cast<std::int64_t>(t) : 0;
}

// Only asks the main window to delete the hovered order; the set is not changed here. The index
// dates from the last hover test and the set may have shrunk since, so it is checked again under
// the lock.
bool CZEPStockGraphCtrl::RequestDeleteLineOrder() {
    if (graph_.hoverKind != kHoverDrawOrder) return false;
    LineOrder order;
    {
        const LineOrderLock lock = LineOrder_Lock();
        const CodeLineOrders* set = graph_.lineOrders;
        if (set == nullptr || graph_.hoverIndex < 0 ||
            graph_.hoverIndex >= static_cast<int>(set->orders.size()))
            return false;
        order = set->orders[graph_.hoverIndex];
    }
    // Sent from the copy once the lock is released, so the handler does not run inside it.
    ToMainWindow(u"LINE_ORDER_DELETE", order);
    return true;
}

bool CZEPStockGraphCtrl::RequestDeleteAllLineOrders() {
    LineOrder order;
    {
        const LineOrderLock lock = LineOrder_Lock();
        const CodeLineOrders* set = graph_.lineOrders;
        if (set == nullptr || set->orders.empty()) return false;
        // One order stands for the whole set in the message; an empty set sends nothing.
        order = set->orders.front();
    }
    ToMainWindow(u"LINE_ORDER_DELETEALL", order);
    return true;
}

// The selection counts only while the pointer is over an indicator; otherwise the result is null
// even if selectedIndicator is still set.
const IndicatorInfo* CZEPStockGraphCtrl::GetSelectedIndicator() const {
    return graph_.hoverKind == kHoverIndicator ? graph_.selectedIndicator : nullptr;
}

int CZEPStockGraphCtrl::RegisterIndicatorId(IndicatorInfo* info, const std::string& code) {
    if (m_graphType == kGraphKline || m_graphType == kGraphCloseLine)
        graph_.BindKLineIndicator(info, code);
    else if (m_graphType == kGraphTimeShare)
        graph_.BindTimeShareIndicator(info, code);
    return 1;
}

// Time and price under a point, read under the engine lock because the bars and ranges change on
// the data thread. Off the bars the time is -1, and outside every area the price is -999999.
std::pair<double, double> CZEPStockGraphCtrl::AnchorAt(int x, int y) const {
    const PmLockGuard lock(L"CZEPStockGraphCtrl::AnchorAt");
    return {graph_.TimeAtPoint({x, y}), graph_.PriceAtPoint({x, y})};
}

// Handles one click of an armed tool. Point tools are done in one click; the others add their
// record on the first click and fill in the remaining anchors on later ones, with clickStage_
// naming the anchor that comes next. TOOL_DOWN goes out when the last anchor is set.
void CZEPStockGraphCtrl::PlaceTool(int x, int y) {
    StockGraphShared& shared = StockGraph_Shared();
    ToolData* tools = graph_.toolData;
    const int tool = m_graphToolType;
    const auto [time, price] = AnchorAt(x, y);
    if (const int pointKind = PointKind(tool); pointKind >= 0) {
        if (tools == nullptr) return;
        PointTool t;
        t.labelTime = -1.0;
        t.style = shared.toolStyle;
        t.kind = pointKind;
        if (tool == kToolAnnotation) {
            const AnnotationText* reply = owner_ != nullptr ? owner_->OnAnnotationText(*this) : nullptr;
            // With no reply or a text over kMaxText nothing is added and no TOOL_DOWN is sent.
            if (reply == nullptr || static_cast<int>(reply->text.size()) > PointTool::kMaxText) return;
            t.text = reply->text;
            t.style.font = reply->font;
            t.style.color = reply->color;
            t.style.frame = reply->frame;
        }
        t.time = time;
        t.price = price;
        tools->pointTools.push_back(t);
        Report(u"TOOL_DOWN");
    } else if (const int threeKind = ThreePointKind(tool); threeKind >= 0) {
        if (tools == nullptr) return;
        // Keeps the stage a valid index into the three anchors.
        clickStage_ %= 3;
        if (clickStage_ == 0) {
            ThreePointTool t;
            t.style = shared.toolStyle;
            t.kind = threeKind;
            // All anchors start at the first click, so the unfinished tool has a defined shape
            // before the pointer moves.
            for (int k = 0; k < 3; ++k) {
                t.time[k] = time;
                t.price[k] = price;
            }
            tools->threePointTools.push_back(t);
            clickStage_ = 1;
        } else if (!tools->threePointTools.empty()) {
            ThreePointTool& t = tools->threePointTools.back();
            t.time[clickStage_] = time;
            t.price[clickStage_] = price;
            // The stage runs 0, 1, 2 and back to 0: the second click sets anchor 1, the third sets
            // anchor 2 and finishes the tool.
            clickStage_ = clickStage_ == 1 ? 2 : 0;
            if (clickStage_ == 0) Report(u"TOOL_DOWN");
        }
    } else if (const int twoKind = TwoPointKind(tool); twoKind >= 0) {
        if (tools == nullptr) return;
        // A stage of 2 left by a three-point tool becomes 0 here and starts a new tool.
        clickStage_ %= 2;
        if (clickStage_ == 0) {
            TwoPointTool t;
            t.style = shared.toolStyle;
            t.kind = twoKind;
            // The tool starts with no length; FollowPointer then stretches its second end until
            // the next click fixes it.
            t.time1 = t.time2 = time;
            t.price1 = t.price2 = price;
            tools->twoPointTools.push_back(t);
            clickStage_ = 1;
        } else if (!tools->twoPointTools.empty()) {
            tools->twoPointTools.back().time2 = time;
            tools->twoPointTools.back().price2 = price;
            clickStage_ = 0;
            Report(u"TOOL_DOWN");
        }
    } else if (tool == kToolSignal) {
        Report(u"SIGNAL_DOWN");
        graph_.crosshair = true;
        if (tools == nullptr) return;
        SignalMark s;
        s.time = time;
        s.price = price;
        // Read after SIGNAL_DOWN has been reported, so a kind set by that handler is the one used.
        s.kind = shared.signalKind;
        tools->signals.push_back(s);
    } else if (tool == kToolTextRemark) {
        // The owner fills the remark in place; one left without text is not added.
        TextRemark remark;
        if (owner_ != nullptr) owner_->OnTextRemark(remark);
        if (!remark.text.empty() && tools != nullptr) tools->textRemarks.push_back(remark);
    }
}

// Sets the active flag of the selected order and hands out a copy to send without the lock. If the
// order is gone the result is false and copy stays untouched, so callers send nothing.
bool CZEPStockGraphCtrl::SetSelectedOrderActive(std::uint8_t active, LineOrder& copy) {
    // Found by its reference: the draw-line-order thread may have changed the set meanwhile.
    const LineOrderLock lock = LineOrder_Lock();
    if (CodeLineOrders* set = graph_.lineOrders)
        for (LineOrder& order : set->orders)
            if (order.orderRef == graph_.selectedOrderRef) {
                order.active = active;
                copy = order;
                return true;
            }
    return false;
}

bool CZEPStockGraphCtrl::OnLButtonDown(const ui::MouseEvent& e) {
    const int x = e.point.x();
    const int y = e.point.y();
    SetFocus();
    // Reported before the tool and graph type are looked at, so a change the handler makes to them
    // already counts for this press.
    Report(u"BUTTON_DOWN");
    if (m_graphType == kGraphTimeShare) {
        if (m_graphToolType == kToolNone) graph_.OnTimeShareLButtonDown(x, y);
        return false;
    }
    if (!ShowsBars(m_graphType)) return false;
    StockGraphShared& shared = StockGraph_Shared();
    // In a delete mode a press on a matching object deletes it and the mode stays on for the next
    // one. A press that hits nothing ends the mode and then goes on as an ordinary press.
    if (shared.deleteToolMode) {
        if (graph_.DeleteHoveredTool()) {
            Repaint();
            return true;
        }
        shared.deleteToolMode = false;
    } else if (shared.deleteDrawOrderMode) {
        if (RequestDeleteLineOrder()) {
            Repaint();
            return true;
        }
        shared.deleteDrawOrderMode = false;
    }
    if (m_graphToolType == kToolNone) {
        graph_.OnLButtonDown(x, y);
        LineOrder order;
        // An order line taken up by the press is made inactive while it is dragged; the release in
        // OnLButtonUp makes it active again. The graph handles the press first, as the order is
        // looked up by its selection.
        if (graph_.hoverKind == kHoverDrawOrder && SetSelectedOrderActive(0, order))
            ToMainWindow(u"LINE_ORDER_PASE", order);
    } else if (m_graphToolType == kToolDrawOrder) {
        Report(u"DRAWORDER_DOWN");
        graph_.crosshair = true;
        // Ends the price preview that FollowPointer started. The tool is reported as used even if
        // the press misses the main area, in which case no order is sent.
        graph_.positionLineDrag = false;
        if (!graph_.mainArea.Contains(x, y)) return true;
        LineOrder request;
        {
            // Engine lock first, line-order lock second, the same order as in OnLButtonUp; taking
            // them the other way round in one place could deadlock. The price needs the first, the
            // order set the second.
            const PmLockGuard engine(L"CZEPStockGraphCtrl::OnLButtonDown");
            const LineOrderLock lock = LineOrder_Lock();
            // The request is kept between uses: price, code, reference and active flag are set
            // here, while kind and volume go out as they stand in the shared record.
            LineOrder& shared_request = shared.drawOrderRequest;
            shared_request.price = graph_.PriceAtPoint({x, y});
            if (CodeLineOrders* set = graph_.lineOrders) {
                // A set without a code takes the chart's contract, so that the order and its set
                // agree.
                if (set->code.empty()) set->code = graph_.contractCode;
                shared_request.code = set->code;
            } else {
                shared_request.code = graph_.contractCode;
            }
            shared_request.orderRef = LineOrder_NewReference(static_cast<long long>(std::time(nullptr)));
            shared_request.active = 1;
            request = shared_request;
        }
        ToMainWindow(u"LINE_ORDER", request);
    } else if (m_graphToolType <= kToolDrawOrder) {
        // A tool numbered above kToolDrawOrder places nothing; the press then only repaints.
        PlaceTool(x, y);
    }
    Repaint();
    return false;
}

bool CZEPStockGraphCtrl::OnLButtonUp(const ui::MouseEvent& e) {
    const int x = e.point.x();
    const int y = e.point.y();
    const StockGraphShared& shared = StockGraph_Shared();
    File_Log(
        "CZEPStockGraphCtrl::OnLButtonUp",
        "  g_bOperatorDeleteTool:%d, g_bOperatorDeleteDrawOrderLine:%d, m_graphType:%d, m_graphToolType:%d\n",
        shared.deleteToolMode, shared.deleteDrawOrderMode, m_graphType, m_graphToolType);
    // The press did the work of a delete mode, so its release is kept from the graph.
    if (shared.deleteToolMode || shared.deleteDrawOrderMode) return true;
    if (m_graphToolType != kToolNone) return false;
    if (m_graphType == kGraphTimeShare) {
        graph_.OnTimeShareLButtonUp(x, y);
        return false;
    }
    if (!ShowsBars(m_graphType)) return false;
    // Mode 15 ends the drag of an order line that the press made inactive; if the order has gone
    // meanwhile, no message is sent.
    if (graph_.m_OperatorMode == 15) {
        LineOrder order;
        if (SetSelectedOrderActive(1, order)) ToMainWindow(u"LINE_ORDER_PLAY", order);
    } else if (graph_.m_OperatorMode == 16) {
        if (!graph_.mainArea.Contains(x, y)) return true; // the preview keeps following the pointer
        LineOrder request;
        {
            const PmLockGuard engine(L"CZEPStockGraphCtrl::OnLButtonUp");
            const LineOrderLock lock = LineOrder_Lock();
            const CodeLineOrders* set = graph_.lineOrders;
            if (set == nullptr) return true;
            const double price = graph_.PriceAtPoint({x, y});
            LineOrder& r = StockGraph_Shared().drawOrderRequest;
            const bool isLong = graph_.selectedIndex == 1;
            const LineOrder& line = isLong ? set->longLine : set->shortLine;
            // Kind follows the side and where the line is dropped. With a long line at 3500, a
            // release at 3520 gives 4 and one at 3480 gives 5; for a short line the same prices
            // give 7 and 6. A release exactly at the line's price counts as below it.
            r.kind = isLong ? (price > line.price ? 4 : 5) : (price > line.price ? 7 : 6);
            // The new order covers the whole volume of the position line it was dragged from.
            r.volume = line.volume;
            r.price = price;
            r.code = set->code;
            request = r;
        }
        ToMainWindow(u"LINE_ORDER", request);
    }
    // Comes last because the branches above still need the operator mode and selection of this
    // drag.
    graph_.OnLButtonUp(x, y);
    return false;
}

// Moves the anchor that the next click will fix. It writes to the last tool in the list, which is
// the unfinished one only while the stage is not 0, hence the stage tests.
void CZEPStockGraphCtrl::FollowPointer(int x, int y) {
    ToolData* tools = graph_.toolData;
    const int tool = m_graphToolType;
    if (tools != nullptr && TwoPointKind(tool) >= 0 && clickStage_ == 1 && !tools->twoPointTools.empty()) {
        const auto [time, price] = AnchorAt(x, y);
        tools->twoPointTools.back().time2 = time;
        tools->twoPointTools.back().price2 = price;
        Repaint();
    } else if (tools != nullptr && ThreePointKind(tool) >= 0 && (clickStage_ == 1 || clickStage_ == 2) &&
               !tools->threePointTools.empty()) {
        const auto [time, price] = AnchorAt(x, y);
        tools->threePointTools.back().time[clickStage_] = time;
        tools->threePointTools.back().price[clickStage_] = price;
        Repaint();
    } else if (tool == kToolDrawOrder) {
        // With a tool armed the graph's own move handler is not called, so the pointer has to be
        // stored here for the preview.
        graph_.pointer = {x, y};
        graph_.positionLineDrag = true;
        Repaint();
    }
}

bool CZEPStockGraphCtrl::OnMouseMove(const ui::MouseEvent& e) {
    const int x = e.point.x();
    const int y = e.point.y();
    TrackMouseHover(10);
    if (m_graphType == kGraphTimeShare) {
        if (m_graphToolType == kToolNone) graph_.OnTimeShareMouseMove(x, y);
    } else if (ShowsBars(m_graphType)) {
        if (m_graphToolType == kToolNone)
            graph_.OnMouseMove(x, y);
        else
            FollowPointer(x, y);
    }
    // After the graph has handled the move, so that the shape fits what now lies under the
    // pointer.
    UpdateCursor();
    return false;
}

void CZEPStockGraphCtrl::CancelTool() {
    ToolData* tools = graph_.toolData;
    const int tool = m_graphToolType;
    if (PointKind(tool) >= 0) {
        Report(u"TOOL_DOWN");
    } else if (ThreePointKind(tool) >= 0) {
        clickStage_ %= 3;
        // A stage other than 0 means that the last tool in the list is unfinished, and it is taken
        // out. At stage 0 the last tool is complete and stays.
        if (clickStage_ != 0 && tools != nullptr && !tools->threePointTools.empty())
            tools->threePointTools.pop_back();
        Report(u"TOOL_DOWN");
        clickStage_ = 0;
    } else if (TwoPointKind(tool) >= 0) {
        clickStage_ %= 2;
        if (clickStage_ == 1 && tools != nullptr && !tools->twoPointTools.empty())
            tools->twoPointTools.pop_back();
        Report(u"TOOL_DOWN");
        clickStage_ = 0;
    } else if (tool == kToolSignal) {
        Report(u"SIGNAL_DOWN");
        graph_.crosshair = true;
    } else if (tool == kToolTextRemark) {
        TextRemark remark; // not kept
        if (owner_ != nullptr) owner_->OnTextRemark(remark);
    } else if (tool == kToolDrawOrder) {
        Report(u"DRAWORDER_DOWN");
        graph_.crosshair = true;
        graph_.positionLineDrag = false;
    }
}

bool CZEPStockGraphCtrl::OnRButtonDown(const ui::MouseEvent& e) {
    graph_.pressPoint = {e.point.x(), e.point.y()};
    graph_.hasPressPoint = true;
    if (ShowsBars(m_graphType)) CancelTool();
    Repaint();
    return false;
}

void CZEPStockGraphCtrl::UpdateCursor() {
    const StockGraphShared& shared = StockGraph_Shared();
    const int tool = m_graphToolType;
    // The delete modes and the two move tools come before the tests below, so their cursor wins
    // over the hover shape and the pen.
    if (shared.deleteToolMode || shared.deleteDrawOrderMode || tool == kToolMoveA || tool == kToolMoveB) {
        SetCursor(QCursor(Qt::SizeAllCursor));
    } else if (tool == kToolNone) {
        // Indexed by ChartCursor, so the order must match that enum: SizeNWSE is 2 and gives
        // SizeFDiagCursor. A new enum value needs its entry here.
        static const Qt::CursorShape shapes[] = {Qt::ArrowCursor, Qt::SizeVerCursor, Qt::SizeFDiagCursor,
                                                 Qt::SizeHorCursor, Qt::PointingHandCursor};
        SetCursor(QCursor(shapes[static_cast<int>(graph_.cursor)]));
    } else if (tool <= kToolDrawOrder) {
        SetCursor(QCursor(Qt::CrossCursor)); // the pen
    }
}

void CZEPStockGraphCtrl::OnMouseLeave() {
    graph_.crosshair = false;
    Repaint();
}

bool CZEPStockGraphCtrl::OnMouseWheel(const ui::MouseEvent& e) {
    if (m_graphType == kGraphKline || m_graphType == kGraphCloseLine) {
        // While a tool is armed the wheel is consumed without effect, so the view stays put
        // between two clicks.
        if (m_graphToolType != kToolNone) return true;
        if (e.wheelDelta == 0) return false;
        graph_.Zoom(e.wheelDelta > 0);
        Repaint();
        return true;
    }
    if (m_graphType == kGraphTimeShare) {
        if (m_graphToolType != kToolNone) return true;
        // Wheel up shows fewer days, down to 1; wheel down shows more, up to those loaded. With 3
        // loaded and 2 shown, one step down gives 3 and a further one stays at 3; with none loaded
        // the limit is 1.
        if (e.wheelDelta > 0)
            graph_.timeShareDays = std::max(1, graph_.timeShareDays - 1);
        else if (e.wheelDelta < 0)
            graph_.timeShareDays = std::min(std::max(graph_.daysLoaded, 1), graph_.timeShareDays + 1);
        Repaint();
        return true;
    }
    return false;
}

// The keys listed here are consumed even with a tool armed; they just do nothing then.
bool CZEPStockGraphCtrl::KeyForBars(const ui::KeyEvent& e) {
    const bool free = m_graphToolType == kToolNone;
    switch (e.qtKey) {
    case Qt::Key_Left:
    case Qt::Key_Right:
        if (free) graph_.MoveCursorBy(e.qtKey == Qt::Key_Left ? -1 : 1);
        return true;
    case Qt::Key_Up:
    case Qt::Key_Down:
        if (free) {
            graph_.Zoom(e.qtKey == Qt::Key_Up);
            Repaint();
        }
        return true;
    case Qt::Key_F8:
    case Qt::Key_F11:
        if (free) Repaint();
        return true;
    default:
        return false;
    }
}

// Up and Down change the number of days within the same limits as the wheel; other keys are left
// to the caller.
bool CZEPStockGraphCtrl::KeyForTimeShare(const ui::KeyEvent& e) {
    if (e.qtKey != Qt::Key_Up && e.qtKey != Qt::Key_Down) return false;
    if (m_graphToolType == kToolNone) {
        if (e.qtKey == Qt::Key_Up)
            graph_.timeShareDays = std::max(1, graph_.timeShareDays - 1);
        else
            graph_.timeShareDays = std::min(std::max(graph_.daysLoaded, 1), graph_.timeShareDays + 1);
        Repaint();
    }
    return true;
}

bool CZEPStockGraphCtrl::PreTranslateKey(const ui::KeyEvent& e) {
    if (m_graphType == kGraphTimeShare) return KeyForTimeShare(e);
    if (ShowsBars(m_graphType)) return KeyForBars(e);
    return false;
}
