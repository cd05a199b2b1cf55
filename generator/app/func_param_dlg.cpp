/*
 * Builds the parameter rows as child windows of a scrolled pane and reads them back as numbers.
 * ShowParams discards the old rows, returns the scroll to its origin and lays out one label, edit
 * and spin per parameter; ReadParams later takes the values from the edits, so a number changed by
 * hand counts without further notice. The scroll helper moves the controls through the callback
 * set in OnInitDialog. Child windows are destroyed before the pane they belong to.
 */
#include "generator/app/func_param_dlg.h"

#include "ui/font.h"
#include "ui/text.h"

using namespace ui;

namespace {

// Each row adds its index to the three bases: row 5 has ids 13105, 13405 and 13705. The bases lie
// 300 apart, so ids stay distinct for up to 300 rows.
constexpr int kFirstValueId = 13100, kFirstSpinId = 13400, kFirstNameId = 13700;
constexpr DialogTemplate kTemplate{CDlgFuncParam::kIdd, u"", {260, 240}, {}};

} // namespace

CDlgFuncParam::CDlgFuncParam(Wnd* parent)
    : Dialog(kTemplate, parent), font_(Font_Point(88, QString::fromUtf16(u"宋体"))) {
    MapNotify(ParamScrollHelper::kVBarId, kSbnScroll, [this](const ScrollRequest& r) { scroll_.OnScroll(true, r); });
    MapNotify(ParamScrollHelper::kHBarId, kSbnScroll, [this](const ScrollRequest& r) { scroll_.OnScroll(false, r); });
    Generator_CreatePane(*this);
}

CDlgFuncParam::~CDlgFuncParam() {
    ClearRows();
    if (IsWindow()) DestroyWindow();
}

bool CDlgFuncParam::OnInitDialog() {
    // Scrolling shifts each control by the distance the helper reports. The title does not exist
    // before the first ShowParams, hence the null test.
    scroll_.AttachWnd(this, [this](int dx, int dy) {
        std::vector<Wnd*> content{title_.get()};
        for (Row& row : rows_)
            content.insert(content.end(), {row.name.get(), row.value.get(), row.spin.get()});
        for (Wnd* w : content)
            if (w != nullptr && w->IsWindow()) w->MoveWindow(w->GetRectInParent().translated(dx, dy));
    });
    scroll_.SetDisplaySize(kContentWidth, kRowTop);
    return true;
}

void CDlgFuncParam::ScrollToOrigin() {
    scroll_.OnScroll(true, {SB_THUMBTRACK, 0});
    scroll_.OnScroll(false, {SB_THUMBTRACK, 0});
}

bool CDlgFuncParam::ShowParams(const QString& indicator, const Params& params) {
    if (!title_) {
        title_ = std::make_unique<Static>();
        title_->Create({}, WS_VISIBLE, QRect(20, 10, 200, 30), this, kIdTitle);
        title_->SetFont(font_);
    }
    ClearRows();
    // New rows are placed at unscrolled positions, so the pane must stand at its origin first.
    // Doing this after ClearRows leaves just the title to move.
    ScrollToOrigin();
    if (params.empty()) {
        shown_.clear();
        title_->SetWindowText({});
        scroll_.SetDisplaySize(kContentWidth, kRowTop);
        return false;
    }
    title_->SetWindowText(indicator + QStringLiteral("参数设置："));
    shown_ = params;
    // Row 2 starts at 40 + 25 * 2 = 90 and ends at 110; with three rows the display height becomes
    // 40 + 75 + 20 = 135, which leaves a margin below the last one.
    for (std::size_t i = 0; i < params.size(); ++i) {
        const int n = static_cast<int>(i);
        const int y = kRowTop + kRowStep * n;
        Row row{std::make_unique<Static>(), std::make_unique<Edit>(), std::make_unique<CMySpinButtonCtrl>()};
        row.name->Create(params[i].first, WS_VISIBLE, QRect(20, y, 130, kRowHeight), this, kFirstNameId + n);
        row.name->SetFont(font_);
        row.value->Create({}, WS_VISIBLE | WS_BORDER | WS_TABSTOP,
                          QRect(150, y, 50, kRowHeight), this, kFirstValueId + n);
        row.value->SetFont(font_);
        row.spin->Create({}, WS_VISIBLE | UDS_ARROWKEYS | UDS_SETBUDDYINT | UDS_ALIGNRIGHT,
                         QRect(200, y, 16, kRowHeight), this, kFirstSpinId + n);
        row.spin->SetBuddy(row.value.get());
        row.spin->SetRange(0, 1000);
        row.value->SetWindowText(QString::number(params[i].second)); // after the spin, which sets its buddy
        rows_.push_back(std::move(row));
    }
    // The content ends below the last row, so that every row can be scrolled to.
    scroll_.SetDisplaySize(kContentWidth, kRowTop + kRowStep * RowCount() + kRowHeight);
    return true;
}

void CDlgFuncParam::ReadParams(Params& out) const {
    out.clear();
    for (const Row& row : rows_) {
        // The edit is free text: "12abc" counts as 12, and a text without a leading number as 0.
        const auto value = Text_LeadingInt(row.value->GetWindowText());
        out.emplace_back(row.name->GetWindowText(), value ? static_cast<int>(*value) : 0);
    }
}

Edit* CDlgFuncParam::ValueEdit(int row) const {
    return row >= 0 && row < RowCount() ? rows_[static_cast<std::size_t>(row)].value.get() : nullptr;
}

void CDlgFuncParam::OnSize(int type, int cx, int cy) {
    Dialog::OnSize(type, cx, cy);
    scroll_.OnSize(cx, cy);
}

bool CDlgFuncParam::OnMouseWheel(const MouseEvent& e) {
    scroll_.OnMouseWheel(e.wheelDelta);
    return true;
}

void CDlgFuncParam::ClearRows() {
    // The spin goes before the edit it has as its buddy, and the windows go before the objects
    // that own them.
    for (Row& row : rows_)
        for (Wnd* w : {static_cast<Wnd*>(row.spin.get()), static_cast<Wnd*>(row.value.get()),
                       static_cast<Wnd*>(row.name.get())})
            if (w->IsWindow()) w->DestroyWindow();
    rows_.clear();
}

void CDlgFuncParam::OnDestroy() {
    // Rows and scroll helper let go while the pane's window still exists; the base class comes
    // last.
    ClearRows();
    scroll_.DetachWnd();
    Dialog::OnDestroy();
}
