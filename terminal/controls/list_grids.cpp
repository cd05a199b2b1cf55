/*
 * Tells parent windows of clicks on their grids and money curve, and fills a report list. The
 * click handlers notify the parent first and then return the base class's result, so the control's
 * own handling still takes place. The report list needs its widths before SetColumns, which also
 * fills the rows; a later click copies the row's texts into members for the owner to read.
 */
#include "terminal/controls/list_grids.h"

#include <algorithm>

#include "ui/message.h"

namespace {

// A template because each message constant has its own type. A grid without a parent reports
// nothing.
template <class M> void ReportClick(ui::Wnd& grid, M message, const QPoint& point) {
    if (ui::Wnd* parent = grid.GetParent()) ui::SendMessage(parent, message, point);
}

} // namespace

bool CNoteListEx::OnLButtonDblClk(const ui::MouseEvent& e) {
    ReportClick(*this, kCtlGridDblClk, e.point);
    return GridCtrl::OnLButtonDblClk(e);
}

bool CNoteListEx::OnRButtonDown(const ui::MouseEvent& e) {
    ReportClick(*this, kCtlGridRButtonDown, e.point);
    return GridCtrl::OnRButtonDown(e);
}

bool CNoteListEx::OnLButtonDown(const ui::MouseEvent& e) {
    ReportClick(*this, kCtlGridLButtonDown, e.point);
    return GridCtrl::OnLButtonDown(e);
}

bool CKWCurveCtrlEx::OnLButtonDblClk(const ui::MouseEvent& e) {
    if (ui::Wnd* parent = GetParent())
        ui::SendMessage(parent, kCtlCurveDblClk, std::optional<CurvePointValue>());
    return CKWCurveCtrl::OnLButtonDblClk(e);
}

int CCommonOperList::OnCreate() {
    ModifyStyle(0, ui::LVS_NOCOLUMNHEADER | ui::LVS_SINGLESEL);
    SetExtendedStyle(ui::LVS_EX_FULLROWSELECT);
    SetTextColor(ui::Rgb(255, 255, 255));
    return 0;
}

int CCommonOperList::SetColumns(const std::vector<QString>& captions, const std::vector<Row>& rows) {
    if (widths_.size() != captions.size()) return -1;
    captions_ = captions;
    for (size_t i = 0; i < captions_.size(); ++i)
        InsertColumn(static_cast<int>(i), captions_[i], columnFormat_, widths_[i]);
    return FillRows(rows);
}

int CCommonOperList::FillRows(const std::vector<Row>& rows) {
    // Drawing is off during the refill, so the half-filled list is not shown.
    SetRedraw(false);
    DeleteAllItems();
    for (const Row& row : rows) {
        // An empty row still takes an item here, unlike in InsertTopRow, so that item numbers keep
        // matching the input rows.
        InsertItem(0, row.empty() ? QString() : row.front());
        for (size_t col = 1; col < row.size(); ++col)
            SetItemText(0, static_cast<int>(col), row[col]);
    }
    SetRedraw(true);
    return 0;
}

void CCommonOperList::InsertTopRow(const Row& row) {
    if (row.empty()) return;
    InsertItem(0, row.front());
    const std::size_t columns = std::min(row.size(), static_cast<std::size_t>(GetColumnCount()));
    for (std::size_t col = 1; col < columns; ++col)
        SetItemText(0, static_cast<int>(col), row[col]);
}

bool CCommonOperList::OnReflect(int code, const ui::Payload& data) {
    if (code != ui::NM_CLICK) return false;
    const auto* click = data.Get<ui::ListItemActivate>();
    // A notification without click data counts as a click on no row, -1.
    OnClick(click != nullptr ? click->item : -1);
    return true;
}

void CCommonOperList::OnClick(int item) {
    clickedRow_ = item;
    clickedKey_ = GetItemText(item, 0);
    clickedTexts_.clear();
    for (int col = 0; col < GetColumnCount(); ++col)
        clickedTexts_.push_back(GetItemText(item, col));
}
