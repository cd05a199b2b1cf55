/*
 * Lets the user resize neighbouring windows by dragging an edge bar, and adds two tab controls and
 * a clickable logo. A press on the bar captures the mouse and notes the point; each move goes to
 * the handler of the bar's form, which works with the step since lastPoint_; the release ends the
 * drag. Depending on the form, the neighbours follow at once, follow on release, or are left to
 * the parent, which is posted a size message. The tab controls pass commands and grid clicks up to
 * the parent or paint a flat strip.
 */
#include "terminal/controls/tabs_edge_logo.h"

#include <QPainter>

#include "ui/gdi.h"
#include "ui/message.h"
#include "ui/seam.h"

using namespace Qt::StringLiterals;

namespace {

// Window texts that make a Terminal bar a "named" edge, one that leaves its neighbours alone
// during the drag.
const QString kClientEdge = u"ClientEdge"_s;
const QString kModelRun = u"ModelRun"_s;

// Windows rectangles have their right and bottom one past the last pixel.
int RightOf(const QRect& r) {
    return r.left() + r.width();
}
int BottomOf(const QRect& r) {
    return r.top() + r.height();
}

// Shifts each side by its own amount. Qt's inclusive right and bottom are both read and written
// here, so sizes stay exact: dRight 5 turns a width of 100 into 105. Null entries and those
// without a window are skipped.
void MoveSides(const std::vector<ui::Wnd*>& windows, int dLeft, int dTop, int dRight, int dBottom) {
    for (ui::Wnd* wnd : windows) {
        if (wnd == nullptr || !wnd->IsWindow()) continue;
        const QRect r = wnd->GetRectInParent();
        wnd->MoveWindow(QRect(QPoint(r.left() + dLeft, r.top() + dTop),
                              QPoint(r.right() + dRight, r.bottom() + dBottom)));
    }
}

} // namespace

// Returns true when the caller should lay out its windows. The lower height is recomputed only in
// that case, so minimising leaves the stored value as it was.
bool EdgeLayout_Resize(int type, int clientHeight, ui::Wnd* notice, bool laidOut, bool& minimised,
                       int& lowerHeight) {
    minimised = type == ui::SIZE_MINIMIZED;
    if (minimised) {
        if (notice != nullptr) notice->ShowWindow(ui::SW_HIDE);
        return false;
    }
    if (!laidOut) return false;
    lowerHeight = EdgeLayout_LowerHeight(clientHeight, lowerHeight);
    return true;
}

// ---- CMFCTabCtrlEx ----

bool CMFCTabCtrlEx::OnCommand(int id, int code) {
    // Ids 1 to 30 end here, with or without a parent; 0, 31 and the rest go to the base class.
    if (id >= 1 && id <= 30) {
        if (ui::Wnd* parent = GetParent()) ui::SendMessage(parent, kCtlTabCommand, id);
        return true;
    }
    return TabPages::OnCommand(id, code);
}

CMFCTabCtrlEx::CMFCTabCtrlEx() {
    // A grid reports clicks to its direct parent only. When that is this tab control, the report
    // is sent one level further up, with the point still in grid coordinates. The generic lambda
    // is needed because each message has its own type.
    const auto passOn = [this](auto message) {
        MapMessage(message, [this, message](const QPoint& point) {
            if (GetParent() != nullptr) ui::SendMessage(GetParent(), message, point);
        });
    };
    passOn(kCtlGridDblClk);
    passOn(kCtlGridRButtonDown);
    passOn(kCtlGridLButtonDown);
}

// ---- CReTabCtrl ----

CReTabCtrl::CReTabCtrl() : tabFont_(ui::Font_LogFont(13, u"宋体"_s)) {}

void CReTabCtrl::PreSubclassWindow() {
    SetOwnerPaint(true);
}

bool CReTabCtrl::OnMouseMove(const ui::MouseEvent& /*e*/) {
    return true;
}

void CReTabCtrl::OnPaint(QPainter& dc) {
    dc.fillRect(QRect(0, 0, GetClientRect().width(), 22), ui::Color_FromRef(stripBackground_));
    dc.setFont(ui::Font_FromLogFont(tabFont_));
    for (int i = 0; i < GetItemCount(); ++i) {
        const QString text = GetItemText(i).left(79);
        const QRect r = GetItemRect(i);
        const int top = r.top();
        const int bottom = BottomOf(r);
        if (i == 0 && leadingSeparator_) {
            dc.setPen(ui::Color_FromRef(separator_));
            dc.drawLine(r.left(), top + 2, r.left(), bottom - 5);
        }
        const bool current = (GetItemState(i) & ui::TCIS_BUTTONPRESSED) != 0;
        if (current) {
            // Starts two pixels further left to cover the separator that the tab before it has
            // already drawn. A tab at 60 with width 50 fills 58 to 109.
            dc.fillRect(QRect(r.left() - 2, top, r.width() + 2, r.height()), ui::Color_FromRef(currentFill_));
            dc.setPen(ui::Color_FromRef(currentText_));
        } else {
            dc.setPen(ui::Color_FromRef(separator_));
            // The separator stands one pixel past the tab, and the current tab has none.
            dc.drawLine(RightOf(r), top + 2, RightOf(r), bottom - 5);
            dc.setPen(ui::Color_FromRef(tabText_));
        }
        ui::Gdi_DrawText(dc, QRect(r.left(), top + 3, r.width(), r.height() - 3), text,
                         ui::DT_CENTER | ui::DT_SINGLELINE);
    }
}

// ---- CAdjustEdgeCtrl ----

CAdjustEdgeCtrl::CAdjustEdgeCtrl(Form form)
    : form_(form), fill_(form == Form::Terminal ? ui::Rgb(250, 0, 0) : ui::Rgb(240, 240, 240)) {}

void CAdjustEdgeCtrl::AddFirstSideWindows(const std::vector<ui::Wnd*>& windows) {
    // Calls add up. The list holds bare pointers, so the windows must outlive their use here.
    firstSide_.insert(firstSide_.end(), windows.begin(), windows.end());
}

void CAdjustEdgeCtrl::AddSecondSideWindows(const std::vector<ui::Wnd*>& windows) {
    secondSide_.insert(secondSide_.end(), windows.begin(), windows.end());
}

void CAdjustEdgeCtrl::SetFillColor(ui::ColorRef color) {
    fill_ = color;
    Invalidate();
}

void CAdjustEdgeCtrl::OnPaint(QPainter& dc) {
    // Qt drops the mouse capture of a hidden widget, so a named edge "hides" by not painting.
    if (!hiddenForDrag_) dc.fillRect(GetClientRect(), ui::Color_FromRef(fill_));
}

// The same window text on a bar of another form has no effect.
bool CAdjustEdgeCtrl::IsNamedEdge() const {
    const QString name = GetWindowText();
    return form_ == Form::Terminal && (name == kClientEdge || name == kModelRun);
}

bool CAdjustEdgeCtrl::OnLButtonDown(const ui::MouseEvent& e) {
    // Without the capture, moves would stop arriving as soon as the pointer left the thin bar.
    SetCapture();
    dragging_ = true;
    // lastPoint_ advances with the moves, while pressPoint_ stays put for OptimiserRelease, which
    // needs the whole distance.
    lastPoint_ = pressPoint_ = e.screenPoint;
    if (IsNamedEdge()) {
        hiddenForDrag_ = true;
        Invalidate();
        if (host_ != nullptr) host_->ShowEdgeDragLine(false, {});
    }
    return true;
}

bool CAdjustEdgeCtrl::OnLButtonUp(const ui::MouseEvent& e) {
    // EditorMove may already have ended the drag at a size limit.
    if (!dragging_) return true;
    ReleaseCapture();
    dragging_ = false;
    if (form_ == Form::Optimiser) OptimiserRelease(e.screenPoint);
    if (form_ == Form::Desk) {
        if (host_ != nullptr) host_->ShowEdgeDragLine(false, {});
        // Posted, not sent, so the parent handles it after this handler has returned.
        if (GetParent() != nullptr)
            ui::PostMessage(GetParent()->GetSafeHwnd(), ui::kWmSize, ui::SIZE_RESTORED);
        return true;
    }
    if (form_ != Form::Terminal) return true;
    hiddenForDrag_ = false;
    Invalidate();
    if (IsNamedEdge()) {
        if (host_ != nullptr) host_->ShowEdgeDragLine(false, {});
        if (GetParent() != nullptr)
            ui::PostMessage(GetParent()->GetSafeHwnd(), ui::kWmSize, ui::SIZE_RESTORED);
    }
    return true;
}

// Outside the band TerminalMove is not called and lastPoint_ stays, so the next permitted move
// makes up the whole distance from the last accepted point.
bool CAdjustEdgeCtrl::InPermittedBand(const QPoint& screenPoint) const {
    const ui::Wnd* parent = GetParent();
    if (parent == nullptr) return true;
    const QString parentClass = parent->GetWindowClassName();
    const QString name = GetWindowText();
    if (parentClass == u"CWndNoteList"_s) {
        const QRect r = parent->GetWindowRect();
        // A parent from 100 to 500 on the screen permits 120 to 480.
        return r.left() + 20 <= screenPoint.x() && screenPoint.x() <= RightOf(r) - 20;
    }
    if (parentClass == u"CWndBaseInfo"_s) {
        if (firstSide_.empty() || secondSide_.empty()) return true;
        const int margin = name == u"CBaseInfoEdge2"_s ? 50 : 100;
        // The lower limit comes from the window with control id 1000, or from the last one in the
        // list when none has it.
        const ui::Wnd* lower = secondSide_.back();
        for (const ui::Wnd* wnd : secondSide_) {
            if (wnd->GetDlgCtrlID() == 1000) lower = wnd;
        }
        return screenPoint.y() >= firstSide_.back()->GetWindowRect().top() + 50 &&
               screenPoint.y() <= BottomOf(lower->GetWindowRect()) - margin;
    }
    // These limits are in client coordinates. In a client area 600 high the first edge may go from
    // 317 to 430 and the second from 130 to 470. Below a height of 487 the first has no permitted
    // position at all.
    const QPoint inParent = parent->ScreenToClient(screenPoint);
    const QRect client = parent->GetClientRect();
    if (name == kClientEdge)
        return client.top() + 317 <= inParent.y() && inParent.y() <= BottomOf(client) - 170;
    if (name == kModelRun)
        return client.top() + 130 <= inParent.y() && inParent.y() <= BottomOf(client) - 130;
    return true;
}

void CAdjustEdgeCtrl::MoveEdge(int dx, int dy) {
    MoveWindow(GetRectInParent().translated(dx, dy));
}

bool CAdjustEdgeCtrl::OnMouseMove(const ui::MouseEvent& e) {
    SetCursor(QCursor(orientation_ == 0 ? Qt::SizeVerCursor : Qt::SizeHorCursor));
    if (form_ == Form::Editor) {
        if (dragging_) EditorMove(e.screenPoint);
        return true;
    }
    if (form_ == Form::Optimiser) {
        if (dragging_) {
            // Only the bar follows the pointer here; its neighbours are adjusted once, on release.
            const QPoint step = e.screenPoint - lastPoint_;
            MoveEdge(orientation_ == 1 ? step.x() : 0, orientation_ == 1 ? 0 : step.y());
            lastPoint_ = e.screenPoint;
        }
        return true;
    }
    if (form_ == Form::Desk) {
        if (dragging_) DeskMove(e.screenPoint);
        return true;
    }
    SetFocus();
    if (!InPermittedBand(e.screenPoint)) return true;
    if (dragging_) TerminalMove(e.screenPoint);
    return true;
}

void CAdjustEdgeCtrl::TerminalMove(const QPoint& screenPoint) {
    ui::Wnd* parent = GetParent();
    const QString name = GetWindowText();
    if (orientation_ == 0) {
        int y = screenPoint.y();
        if (name == kClientEdge && parent != nullptr)
            y = parent->ScreenToClient(screenPoint).y() + parent->GetWindowRect().top();
        stepY_ = y - lastPoint_.y();
        MoveEdge(0, stepY_);
        if (IsNamedEdge()) {
            // The neighbours stay as they are: the host gets the step and the place of the drag
            // line, and the size message posted on release brings the parent's layout.
            if (host_ != nullptr && parent != nullptr) {
                host_->SubtractSplitHeight(stepY_);
                host_->ShowEdgeDragLine(true, parent->ScreenToClient(screenPoint));
            }
        } else {
            // A step of 5 moves the bottom of the first side and the top of the second down by 5:
            // one grows, the other shrinks, and their outer borders stay.
            MoveSides(firstSide_, 0, 0, 0, stepY_);
            MoveSides(secondSide_, 0, stepY_, 0, 0);
        }
    } else {
        stepX_ = screenPoint.x() - lastPoint_.x();
        MoveEdge(stepX_, 0);
        MoveSides(firstSide_, 0, 0, stepX_, 0);
        MoveSides(secondSide_, stepX_, 0, 0, 0);
    }
    lastPoint_ = screenPoint;
}

void CAdjustEdgeCtrl::DeskMove(const QPoint& screenPoint) {
    // Saved because EditorMove overwrites lastPoint_. It may also end the drag, in which case the
    // host is told nothing.
    const int before = lastPoint_.y();
    EditorMove(screenPoint);
    if (orientation_ != 0 || !dragging_ || host_ == nullptr || GetParent() == nullptr) return;
    host_->SubtractSplitHeight(screenPoint.y() - before);
    host_->ShowEdgeDragLine(true, GetParent()->ScreenToClient(screenPoint));
}

// Moves the bar and both sides by one step. blocks_ carries the result of the size checks from one
// step to the next, and across drags: it is tested before the move and refreshed after it.
void CAdjustEdgeCtrl::EditorMove(const QPoint& screenPoint) {
    const bool vertical = orientation_ == 1;
    const int step = vertical ? screenPoint.x() - lastPoint_.x() : screenPoint.y() - lastPoint_.y();
    (vertical ? stepX_ : stepY_) = step;
    lastPoint_ = screenPoint;
    bool& towardsFirst = blocks_[vertical ? 2 : 0];  // up, or left
    bool& towardsSecond = blocks_[vertical ? 3 : 1]; // down, or right
    // A step in a blocked direction ends the drag without moving anything, and the user must press
    // again. A step the other way is carried out.
    if ((step < 0 && towardsFirst) || (step > 0 && towardsSecond)) {
        ReleaseCapture();
        dragging_ = false;
        return;
    }
    MoveEdge(vertical ? step : 0, vertical ? 0 : step);
    for (ui::Wnd* wnd : firstSide_) {
        if (wnd == nullptr || !wnd->IsWindow()) continue;
        // Read before the move, so the check compares the size before this step with the minimum.
        const QRect before = wnd->GetRectInParent();
        MoveSides({wnd}, 0, 0, vertical ? step : 0, vertical ? 0 : step);
        towardsFirst = (vertical ? before.width() : before.height()) <= minSideSize_;
    }
    for (ui::Wnd* wnd : secondSide_) {
        if (wnd == nullptr || !wnd->IsWindow()) continue;
        const QRect before = wnd->GetRectInParent();
        MoveSides({wnd}, vertical ? step : 0, vertical ? 0 : step, 0, 0);
        towardsSecond = (vertical ? before.width() : before.height()) <= minSideSize_;
    }
}

// Makes up for the moves in which only the bar travelled: pressed at 200 and released at 230, both
// sides are adjusted by 30 in one go.
void CAdjustEdgeCtrl::OptimiserRelease(const QPoint& screenPoint) {
    if (orientation_ == 1) {
        stepX_ = screenPoint.x() - pressPoint_.x();
        MoveSides(firstSide_, 0, 0, stepX_, 0);
        MoveSides(secondSide_, stepX_, 0, 0, 0);
    } else {
        stepY_ = screenPoint.y() - pressPoint_.y();
        MoveSides(firstSide_, 0, 0, 0, stepY_);
        MoveSides(secondSide_, 0, stepY_, 0, 0);
    }
}

// ---- CLogoStatic ----

int CLogoStatic::OnCreate() {
    SetToolTip(u"进入产品官网"_s, 500);
    SetCursor(QCursor(Qt::PointingHandCursor));
    return 0;
}

bool CLogoStatic::OnLButtonDown(const ui::MouseEvent& /*e*/) {
    // Without an address the click is consumed and nothing opens.
    if (!pageUrl_.isEmpty()) ui::OpenUrl(pageUrl_);
    return true;
}
