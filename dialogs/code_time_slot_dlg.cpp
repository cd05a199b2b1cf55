/*
 * Lists the periods in which contracts were the main contract for the code in the search box, and
 * lets the user pick one by double click. The grid is made when the dialog opens; a one-shot timer
 * then puts the initial text into the box, and the box's change handler loads the periods and
 * rebuilds the grid, just as for typed text. Grid row n shows slots_[n - 1], with the header in
 * row 0, so both must be refilled together.
 */
#include "dialogs/code_time_slot_dlg.h"

#include "refdata/instrument_info.h"
#include "terminal/controls/list_grids.h"
#include "ui/font.h"
#include "ui/text.h"

namespace {

using ui::ControlKind;
using ui::ControlSpec;

// The grid is made over the client area below the search row when the dialog opens.
const ControlSpec kControls[] = {
    {CCodeTimeSlotDlg::kIdSearch, ControlKind::Edit, u"", {}, QRect(10, 8, 200, 24)},
    {CCodeTimeSlotDlg::kIdPick, ControlKind::Button, u"...", {}, QRect(216, 8, 30, 24)},
};

const ui::DialogTemplate kTemplate{CCodeTimeSlotDlg::kIdd, u"合约时间段", QSize(440, 360), kControls};

constexpr unsigned kCentred = ui::DT_CENTER | ui::DT_VCENTER | ui::DT_SINGLELINE;

} // namespace

CCodeTimeSlotDlg::CCodeTimeSlotDlg(ui::Wnd* parent)
    : Dialog(kTemplate, parent), grid_(std::make_unique<CNoteListEx>()), font_(ui::Font_Point(90, QString::fromUtf16(u"宋体"))) {
    MapCommand(kIdSearch, ui::EN_CHANGE, [this] { OnCodeChanged(); });
    MapMessage(kCtlGridDblClk, [this](const QPoint& point) { OnGridDblClk(point); });
}

// Defined here because the header only declares CNoteListEx, and the unique_ptr needs the complete
// type to delete it.
CCodeTimeSlotDlg::~CCodeTimeSlotDlg() = default;

bool CCodeTimeSlotDlg::OnInitDialog() {
    const QRect client = GetClientRect();
    grid_->Create({}, ui::WS_VISIBLE | ui::WS_BORDER | ui::WS_TABSTOP,
                 QRect(client.left() + 10, client.top() + 40, client.width() - 20, client.height() - 50), this,
                 kIdGrid);
    grid_->SetFont(font_);
    grid_->SetColumnCount(4);
    grid_->SetRowCount(1);
    grid_->SetFixedRowCount(1);
    grid_->SetFixedColumnCount(0);
    grid_->SetEditable(false);
    grid_->SetListMode(true);
    const char16_t* headers[] = {u"合约", u"名称", u"开始时间", u"结束时间"};
    // Together 399 pixels, which fits the 420 the grid has in a client 440 wide.
    const int widths[] = {85, 85, 114, 115};
    for (int col = 0; col < 4; ++col) {
        grid_->SetItemText(0, col, QString::fromUtf16(headers[col]));
        grid_->SetItemFormat(0, col, kCentred);
        grid_->SetItemBkColour(0, col, ui::Rgb(236, 233, 217));
        grid_->SetColumnWidth(col, widths[col]);
    }
    grid_->SetRowHeight(0, 27);
    // The contract picker behind it is not offered: the button stays disabled.
    EnableItem(kIdPick, false);
    SetTimer(kLoadTimer, 200);
    return true;
}

void CCodeTimeSlotDlg::OnTimer(int id) {
    if (id != kLoadTimer) {
        Dialog::OnTimer(id);
        return;
    }
    // Stopped first, so the initial text is set once and does not overwrite later typing.
    KillTimer(kLoadTimer);
    catalogueLoaded_ = true;
    SetDlgItemText(kIdSearch, ui::Text_FromGbk(initialText_));
}

void CCodeTimeSlotDlg::OnCodeChanged() {
    slots_.clear();
    CFuturesInstrumentInfo::LoadMainContractHistory(ui::Text_ToGbk(GetDlgItemText(kIdSearch)), slots_);
    FillGrid();
}

void CCodeTimeSlotDlg::FillGrid() {
    rows_.clear();
    grid_->DeleteNonFixedRows();
    for (const MainContractSpan& slot : slots_) {
        InstrumentRecord record;
        // The result is not checked, so a period gets its row whether or not the catalogue knows
        // the contract.
        CFuturesInstrumentInfo::GetInstrumentInfo(slot.hy, record);
        rows_.push_back({ui::Text_FromGbk(slot.hy), ui::Text_FromGbk(record.displayName),
                         ui::Text_FromGbk(slot.startDate), ui::Text_FromGbk(slot.endDate)});
        const int row = grid_->InsertRow(rows_.back()[0]);
        for (int col = 0; col < 4; ++col) {
            grid_->SetItemText(row, col, rows_.back()[col]);
            grid_->SetItemFormat(row, col, kCentred);
            grid_->SetItemBkColour(row, col, ui::Rgb(255, 255, 255));
        }
    }
    grid_->Invalidate();
}

void CCodeTimeSlotDlg::OnGridDblClk(const QPoint& point) {
    const ui::CellID cell = grid_->GetCellFromPt(point);
    // A double click on the header or below the last period leaves the dialog open. Row 3 picks
    // slots_[2], which is copied before the dialog ends.
    if (!cell.IsValid() || cell.row < 1 || cell.row > static_cast<int>(slots_.size())) return;
    chosen_ = slots_[cell.row - 1];
    EndDialog(ui::IDOK);
}
