/*
 * Shows a scrollable list of parameters, each row a read-only name beside an editable value with a
 * spin button, and reports edits as a row index and an integer. SetParams builds the rows; an
 * edit's change notice passes through OnCommand to OnValueChanged, which checks the text and calls
 * the change callback. ParamScrollHelper keeps the page size, content size and position, and moves
 * the controls through a callback instead of knowing them. The flag ready_ holds back reports
 * until the dialog is set up and while rows are being filled.
 */
#include "editor/backtest/editor_param_dlg.h"

#include <algorithm>
#include <cstdlib>

#include "ui/font.h"
#include "ui/seam.h"
#include "ui/text.h"

using namespace ui;

namespace {

constexpr int kBarThickness = 16;
constexpr int kRowTop = 30, kRowStep = 24, kRowHeight = 22;
// Holds both columns: the value edit ends at 105 + 90 = 195.
constexpr int kDisplayWidth = 200;

constexpr ControlSpec kControls[] = {
    {CEditorParamDlg::kIdLabel, ControlKind::Static, u"参数修改：", {}, {10, 8, 120, 18}},
};
constexpr DialogTemplate kTemplate{CEditorParamDlg::kIdd, u"", {218, 320}, kControls};

constexpr char16_t kRefusedMarks[] = u"￥…—（）！；：’“、|《，。》？【】";

} // namespace

// Empty text is accepted, which OnValueChanged relies on when it clears a refused value.
bool Param_IsAcceptedText(const QString& text) {
    const QString marks = QString::fromUtf16(kRefusedMarks);
    for (const QChar c : text) {
        // Within ASCII only letters and digits pass, so "-5", "1.5" and a space are refused.
        // Beyond ASCII everything passes except the listed marks.
        if (c.unicode() <= 127 && !c.isLetterOrNumber()) return false;
        if (marks.contains(c)) return false;
    }
    return true;
}

// ---- ParamScrollHelper ----

void ParamScrollHelper::AttachWnd(Wnd* wnd, std::function<void(int, int)> content) {
    wnd_ = wnd;
    // Set before the OnSize below, which may already have to move the content.
    content_ = std::move(content);
    vbar_.Create({}, SBS_VERT, QRect(0, 0, kBarThickness, 10), wnd, kVBarId);
    hbar_.Create({}, 0, QRect(0, 0, 10, kBarThickness), wnd, kHBarId);
    const QRect client = wnd->GetClientRect();
    OnSize(client.width(), client.height());
}

void ParamScrollHelper::DetachWnd() {
    // Makes a second call, or one without an attached window, do nothing.
    if (wnd_ == nullptr) return;
    vbar_.DestroyWindow();
    hbar_.DestroyWindow();
    wnd_ = nullptr;
    content_ = nullptr;
}

void ParamScrollHelper::SetDisplaySize(int width, int height) {
    display_ = {width, height};
    // The page has not changed, so passing it as the old one leaves the position unscaled; it is
    // only fitted to the new content size.
    UpdateScrollInfo(page_);
}

void ParamScrollHelper::OnSize(int width, int height) {
    const QSize old = page_;
    page_ = {width, height};
    UpdateScrollInfo(old);
}

void ParamScrollHelper::UpdateScrollInfo(QSize oldPage) {
    const QPoint before = pos_;
    // The position keeps its share of the page.
    const auto scaled = [](int pos, int page, int old) { return old > 0 ? pos * page / old : pos; };
    pos_ = {scaled(pos_.x(), page_.width(), oldPage.width()),
            scaled(pos_.y(), page_.height(), oldPage.height())};
    // Content that fits gets range 0, which hides the bar, and position 0. Otherwise, with page
    // 100 and display 260, the range is 259 and the position is held to 0..159.
    const auto fit = [](int page, int display, int pos, int& range) {
        if (page >= display) {
            range = 0;
            return 0;
        }
        range = display - 1;
        return std::clamp(pos, 0, display - page - 1);
    };
    pos_ = {fit(page_.width(), display_.width(), pos_.x(), rangeX_),
            fit(page_.height(), display_.height(), pos_.y(), rangeY_)};
    // Compared only after scaling and fitting, so the content moves once, by the net change. From
    // 40 to 20 it moves down by 20.
    if (content_ && pos_ != before) content_(before.x() - pos_.x(), before.y() - pos_.y());
    ShowBars();
}

void ParamScrollHelper::ShowBars() {
    if (wnd_ == nullptr) return;
    const bool vertical = rangeY_ > 0, horizontal = rangeX_ > 0;
    // A visible bar takes its thickness off the other's length, so the two do not overlap in the
    // corner. With only the vertical bar, a page 218 wide puts it at x = 202.
    const int right = page_.width() - (vertical ? kBarThickness : 0);
    const int bottom = page_.height() - (horizontal ? kBarThickness : 0);
    vbar_.MoveWindow(right, 0, kBarThickness, bottom);
    hbar_.MoveWindow(0, bottom, right, kBarThickness);
    vbar_.SetScrollInfo(0, rangeY_, page_.height(), pos_.y());
    hbar_.SetScrollInfo(0, rangeX_, page_.width(), pos_.x());
    vbar_.ShowWindow(vertical ? SW_SHOW : SW_HIDE);
    hbar_.ShowWindow(horizontal ? SW_SHOW : SW_HIDE);
}

void ParamScrollHelper::MoveTo(bool vertical, int pos) {
    const int page = vertical ? page_.height() : page_.width();
    const int display = vertical ? display_.height() : display_.width();
    // The inner max keeps the upper bound at 0 or more when the page exceeds the content;
    // std::clamp requires ordered bounds.
    pos = std::clamp(pos, 0, std::max(0, display - page));
    const int delta = pos - (vertical ? pos_.y() : pos_.x());
    if (delta == 0) return;
    (vertical ? pos_.ry() : pos_.rx()) = pos;
    // The content moves against the position: scrolling 20 further down shifts it by -20.
    if (content_) content_(vertical ? 0 : -delta, vertical ? -delta : 0);
    ShowBars();
}

void ParamScrollHelper::OnScroll(bool vertical, const ScrollRequest& request) {
    const int current = vertical ? pos_.y() : pos_.x();
    const int page = vertical ? page_.height() : page_.width();
    switch (request.code) {
    case SB_LINEUP:
        MoveTo(vertical, current - kLineStep);
        break;
    case SB_LINEDOWN:
        MoveTo(vertical, current + kLineStep);
        break;
    case SB_PAGEUP:
        MoveTo(vertical, current - page);
        break;
    case SB_PAGEDOWN:
        MoveTo(vertical, current + page);
        break;
    case SB_THUMBTRACK:
        MoveTo(vertical, request.trackPos);
        break;
    case SB_THUMBPOSITION:
        // Only the vertical bar ignores the end of a thumb drag: tracking has moved it there.
        if (!vertical) MoveTo(vertical, request.trackPos);
        break;
    default:
        break;
    }
}

// A positive delta scrolls up. With nothing to scroll vertically the wheel has no effect, and in
// page mode a message moves one page however large its delta.
void ParamScrollHelper::OnMouseWheel(int delta, bool pagePerNotch, int linesPerNotch) {
    if (rangeY_ == 0 || delta == 0) return;
    const bool up = delta > 0;
    if (pagePerNotch) {
        OnScroll(true, {up ? SB_PAGEUP : SB_PAGEDOWN, 0});
        return;
    }
    const int notches = std::abs(delta) / 120;
    // One notch is 120. At 3 lines a notch, a delta of 240 gives 2 steps; a fine delta of 30 gives
    // 0 notches and is raised to 1 step, so small movements still scroll.
    const int steps = std::max(1, notches * linesPerNotch / 3);
    MoveTo(true, pos_.y() + (up ? -1 : 1) * steps * kLineStep);
}

// ---- CEditorParamDlg ----

CEditorParamDlg::CEditorParamDlg(Wnd* parent)
    : Dialog(kTemplate, parent), font_(Font_Point(90, QString::fromUtf16(u"宋体"))) {
    MapNotify(ParamScrollHelper::kVBarId, kSbnScroll, [this](const ScrollRequest& r) { scroll_.OnScroll(true, r); });
    MapNotify(ParamScrollHelper::kHBarId, kSbnScroll, [this](const ScrollRequest& r) { scroll_.OnScroll(false, r); });
}

CEditorParamDlg::~CEditorParamDlg() {
    ClearRows();
}

bool CEditorParamDlg::OnInitDialog() {
    scroll_.AttachWnd(this, [this](int dx, int dy) {
        // Gathered anew on each move because SetParams replaces the rows; pointers kept from an
        // earlier list would dangle.
        std::vector<Wnd*> content{GetDlgItem(kIdLabel)};
        for (Row& row : rows_)
            content.insert(content.end(), {row.name.get(), row.value.get(), row.spin.get()});
        for (Wnd* w : content)
            if (w != nullptr) w->MoveWindow(w->GetRectInParent().translated(dx, dy));
    });
    ready_ = true;
    return true;
}

void CEditorParamDlg::SetParams(const std::vector<std::pair<std::string, std::string>>& params) {
    ClearRows();
    // Saved and put back instead of set to true, so filling rows before OnInitDialog does not
    // switch reporting on early.
    const bool ready = ready_;
    ready_ = false; // the rows' own texts are no change of the user's
    // New rows must line up with content already scrolled: at position 48 the first row starts at
    // 30 - 48 = -18.
    const int top = kRowTop - scroll_.ScrollPos().y();
    int bottom = 0;
    for (std::size_t i = 0; i < params.size(); ++i) {
        const int id = static_cast<int>(i);
        const int y = top + id * kRowStep;
        Row row{std::make_unique<Edit>(), std::make_unique<Edit>(), std::make_unique<SpinButton>()};
        row.name->Create(Text_FromGbk(params[i].first),
                         WS_VISIBLE | WS_BORDER | WS_TABSTOP | ES_READONLY | ES_CENTER,
                         QRect(10, y, 90, kRowHeight), this, kFirstNameId + id);
        row.name->SetFont(font_);
        row.value->Create({}, WS_VISIBLE | WS_BORDER | WS_TABSTOP | ES_CENTER, QRect(105, y, 90, kRowHeight),
                          this, kFirstValueId + id);
        row.value->SetFont(font_);
        // Lies over the last 16 pixels of the value edit, 179 to 195. As its buddy, the edit
        // receives the spin position as text.
        row.spin->Create({}, WS_VISIBLE | UDS_ARROWKEYS | UDS_ALIGNRIGHT | UDS_SETBUDDYINT,
                         QRect(179, y, 16, kRowHeight), this, kFirstSpinId + id);
        row.spin->SetBuddy(row.value.get());
        // Limits the spin button only; OnValueChanged does not hold typed numbers to this range.
        row.spin->SetRange(0, 10000);
        row.value->SetWindowText(Text_FromGbk(params[i].second));
        // Measured without the scroll offset, since it becomes the content height: three rows give
        // 30 + 48 + 22 = 100.
        bottom = kRowTop + id * kRowStep + kRowHeight;
        rows_.push_back(std::move(row));
    }
    ready_ = ready;
    // Comes after the rows are stored, because a shorter list can pull the position back and the
    // callback then moves what is in rows_.
    scroll_.SetDisplaySize(kDisplayWidth, bottom);
}

// The edit stays owned by its row, so the pointer is good only until the rows are next cleared. An
// index out of range gives null.
Edit* CEditorParamDlg::ValueEdit(int index) const {
    return index >= 0 && index < static_cast<int>(rows_.size())
               ? rows_[static_cast<std::size_t>(index)].value.get()
               : nullptr;
}

Edit* CEditorParamDlg::NameEdit(int index) const {
    return index >= 0 && index < static_cast<int>(rows_.size())
               ? rows_[static_cast<std::size_t>(index)].name.get()
               : nullptr;
}

bool CEditorParamDlg::OnCommand(int id, int code) {
    if (code == EN_CHANGE && id >= kFirstValueId && id <= kLastValueId) {
        OnValueChanged(id);
        return true;
    }
    return Dialog::OnCommand(id, code);
}

void CEditorParamDlg::OnValueChanged(int id) {
    Edit* edit = ValueEdit(id - kFirstValueId);
    if (!ready_ || edit == nullptr) return;
    if (!Param_IsAcceptedText(edit->GetWindowText())) {
        MessageBox(QString::fromUtf16(u"参数不能包含符号"), QString::fromUtf16(kMessageCaption),
                   MB_OK | MB_ICONWARNING, this);
        // The change notice calls this method again with empty text, which passes the check, so
        // the nesting stops there and the callback gets 0 for the cleared row.
        edit->SetWindowText({}); // reports the empty text in turn
        return;
    }
    const auto value = Text_LeadingInt(edit->GetWindowText());
    // Text that yields no number is reported as 0.
    if (onChange_) onChange_(id - kFirstValueId, value ? static_cast<int>(*value) : 0);
}

void CEditorParamDlg::OnSize(int type, int cx, int cy) {
    Dialog::OnSize(type, cx, cy);
    scroll_.OnSize(cx, cy);
}

bool CEditorParamDlg::OnMouseWheel(const MouseEvent& e) {
    scroll_.OnMouseWheel(e.wheelDelta);
    // Counts as handled even when nothing could scroll.
    return true;
}

// The spin button goes before the edit it is tied to. Windows already destroyed are skipped, so
// this can run from OnDestroy and again from the destructor.
void CEditorParamDlg::ClearRows() {
    for (Row& row : rows_)
        for (Wnd* w : {static_cast<Wnd*>(row.spin.get()), static_cast<Wnd*>(row.value.get()),
                       static_cast<Wnd*>(row.name.get())})
            if (w->IsWindow()) w->DestroyWindow();
    rows_.clear();
}

void CEditorParamDlg::OnDestroy() {
    ClearRows();
    // Drops the callback that captured this dialog; a later size message then finds no window or
    // content to move.
    scroll_.DetachWnd();
    Dialog::OnDestroy();
}
