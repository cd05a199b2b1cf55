/*
 * Lists a user's saved evaluations and lets the user filter, reverse, delete and open them. Rows
 * are read from the database into full_, and shown_ holds those the list displays, either all of
 * them or one kind. The list is virtual and fetches its cells from shown_ through CellText, so a
 * change to shown_ has to be followed by a refresh. List row n stands for shown_[n - 1], because
 * row 0 is the header. A double click gathers a record's trades, curve and statistics and hands
 * them to one report window, which is kept and reused.
 */
#include "dialogs/panekit/evaluation_recode_dlg.h"

#include <algorithm>
#include <set>

#include "foundation/time_helpers.h"
#include "ui/font.h"
#include "ui/gdi.h"
#include "ui/seam.h"
#include "ui/text.h"

using namespace ui;
using namespace Qt::StringLiterals;

namespace {

using D = CEvaluationRecodeDlg;

constexpr ControlSpec kControls[] = {
    {IDC_STATIC, ControlKind::Static, u"策略", {}, QRect(9, 10, 17, 8)},
    {D::kIdStrategy, ControlKind::Combo, u"", {}, QRect(31, 8, 86, 13)},
    {IDC_STATIC, ControlKind::Static, u"合约", {}, QRect(138, 10, 17, 8)},
    {D::kIdContract, ControlKind::Combo, u"", {}, QRect(160, 8, 59, 13)},
    {IDC_STATIC, ControlKind::Static, u"周期", {}, QRect(239, 10, 17, 8)},
    {D::kIdCycle, ControlKind::Combo, u"", {}, QRect(261, 8, 59, 13)},
    {D::kIdQuery, ControlKind::Button, u"查询", {}, QRect(330, 8, 36, 14)},
    {D::kIdReverse, ControlKind::Button, u"按测试时间顺序列出", {}, QRect(376, 8, 88, 14)},
    {D::kIdTickOnly, ControlKind::Button, u"Tick评测", {}, QRect(474, 8, 48, 14)},
    {D::kIdKlineOnly, ControlKind::Button, u"K线评测", {}, QRect(531, 8, 48, 14)},
    {D::kIdDelete, ControlKind::Button, u"删除记录", {}, QRect(588, 8, 48, 14)},
};
constexpr DialogTemplate kTemplate{D::kIdd, u"雀弓评测记录", {1000, 475}, kControls, true};

constexpr ColorRef kHeader = Rgb(236, 233, 217);
constexpr ColorRef kWhite = Rgb(255, 255, 255);
constexpr unsigned kCentred = DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS;

// HisDataList columns: the record's name, contract, cycle, period and method.
constexpr int kNameColumn = 1, kCodeColumn = 2, kCycleColumn = 3, kMethodColumn = 6;

// Ties a list column to its source. The widths in CreateList follow the order of kColumns by
// position, so a new column needs an entry in both.
struct ListColumn {
    const char16_t* title;
    int column; // of HisDataList; 0 the row number
};
constexpr ListColumn kColumns[] = {
    {u"序号", 0},     {u"策略名", 1},   {u"合约", 2},     {u"K线周期", 3},  {u"初始资金", 8},   {u"仓位", 31},
    {u"商品盈亏", 10}, {u"手续费", 11},  {u"最终净值", 9},  {u"净值", 22},    {u"年收益率", 25},  {u"总收益率", 26},
    {u"最大回撤", 29}, {u"胜率", 18},    {u"盈亏比", 21},   {u"综合评分", 37}, {u"测试数据", 4},   {u"评测方式", 6},
};
constexpr int kColumnCount = static_cast<int>(std::size(kColumns));

// The set has already removed duplicates and sorted the values. The "all" entry comes first and is
// selected, so a freshly filled box filters nothing.
void FillBox(Dialog& dialog, int id, const char* all, const std::set<std::string>& values) {
    auto* box = dialog.GetItem<ComboBox>(id);
    if (box == nullptr) return;
    box->ResetContent();
    box->AddString(Text_FromGbk(all));
    for (const std::string& value : values)
        box->AddString(Text_FromGbk(value));
    box->SetCurSel(0);
}

} // namespace

CEvaluationRecodeDlg::CEvaluationRecodeDlg(const std::string& userId, Wnd* parent)
    : Dialog(kTemplate, parent), font_(Font_Point(90, u"宋体"_s)) {
    // Opened before the window exists because OnInitDialog reads the records at once.
    db_.Open(userId);
    MapCommand(kIdQuery, BN_CLICKED, [this] { Query(); });
    MapCommand(kIdReverse, BN_CLICKED, [this] { Reverse(); });
    MapCommand(kIdTickOnly, BN_CLICKED, [this] { KeepKind("Tick"); });
    MapCommand(kIdKlineOnly, BN_CLICKED, [this] { KeepKind("K线"); });
    MapCommand(kIdDelete, BN_CLICKED, [this] { DeleteSelected(); });
    // A double click on the header yields row 0, which OpenReport ignores.
    MapMessage(kCtlGridDblClk, [this](const QPoint& point) { OpenReport(list_.GetCellFromPt(point).row); });
}

CEvaluationRecodeDlg::~CEvaluationRecodeDlg() {
    // The report window was created with this dialog as its parent, so it goes first. The dialog's
    // own window follows while the list is still a live member.
    report_.reset();
    if (IsWindow()) DestroyWindow();
}

QRect CEvaluationRecodeDlg::ListArea() const {
    const QRect c = GetClientRect();
    // The top 40 are left to the filter controls and 10 remain free on the other sides: a client
    // area of 1000 x 475 gives a list of 980 x 425.
    return {c.left() + 10, c.top() + 40, std::max(c.width() - 20, 1), std::max(c.height() - 50, 1)};
}

bool CEvaluationRecodeDlg::OnInitDialog() {
    EvaluationDlg_FitToScreen(*this);
    // The boxes start on their "all" entries, so the first query's rows are those read for them.
    full_ = db_.ReadRecords(evaluation_db::kAllStrategies, evaluation_db::kAllContracts, evaluation_db::kAllCycles);
    // The filters are collected from full_, so the read has to come first; RefreshRows in turn
    // needs both the list and shown_.
    FillFilters();
    CreateList();
    shown_ = full_;
    RefreshRows();
    // Until this is set OnSize leaves the list alone, since it may not have been created yet.
    initialised_ = true;
    return true;
}

// Called only at start-up, when full_ holds every record. Refilling after a filtered query would
// drop the choices that the filter excluded.
void CEvaluationRecodeDlg::FillFilters() {
    std::set<std::string> names, codes, cycles;
    for (const EvaluationTexts& row : full_) {
        names.insert(EvaluationRecord_Column(row, kNameColumn));
        codes.insert(EvaluationRecord_Column(row, kCodeColumn));
        cycles.insert(EvaluationRecord_Column(row, kCycleColumn));
    }
    FillBox(*this, kIdStrategy, evaluation_db::kAllStrategies, names);
    FillBox(*this, kIdContract, evaluation_db::kAllContracts, codes);
    FillBox(*this, kIdCycle, evaluation_db::kAllCycles, cycles);
}

void CEvaluationRecodeDlg::CreateList() {
    list_.Create({}, WS_VISIBLE, ListArea(), this, kIdList);
    list_.SetFont(font_);
    list_.SetEditable(false);
    list_.SetListMode(true);
    list_.SetSingleRowSelection(true);
    list_.SetVirtualMode(true);
    // The list stores no texts. It calls back for a cell when it needs one, so shown_ must stay in
    // step with the row count set in RefreshRows.
    list_.SetCallbackFunc([this](int row, int col) { return CellText(row, col); });
    list_.SetStyleCallback([](int row, int col) {
        GridCtrl::CellStyle style;
        style.format = kCentred;
        style.bk = row == 0 || col == 0 ? kHeader : kWhite;
        return style;
    });
    list_.SetColumnCount(kColumnCount);
    list_.SetRowCount(1);
    list_.SetFixedRowCount(1);
    list_.SetFixedColumnCount(0);
    const int width = list_.GetClientRect().width();
    const int d = (width - 50) / 19;
    // A width of 1000 gives d = 50, and the last column gets 1000 - 900 - 50 = 50. The added 50s
    // for money and period columns come on top of the shares, so the row is wider than the list.
    const int widths[kColumnCount] = {50, 2 * d, d, d, d + 50, d, d + 50, d + 50, d + 50,
                                      d,  d,     d, d, d,      d, d, 2 * d + 50, width - 18 * d - 50};
    for (int c = 0; c < kColumnCount; ++c) {
        const QString title = QString::fromUtf16(kColumns[c].title);
        const int titleWidth = Gdi_TextExtent(font_, title.isEmpty() ? u"字符串"_s : title).width();
        // A column is never narrower than its title; one that would be gets the title's width plus
        // 10.
        list_.SetColumnWidth(c, widths[c] < titleWidth ? titleWidth + 10 : widths[c]);
    }
    list_.SetRowHeight(0, Gdi_TextCell(font_).height + 15);
}

QString CEvaluationRecodeDlg::CellText(int row, int col) const {
    if (col < 0 || col >= kColumnCount) return {};
    if (row == 0) return QString::fromUtf16(kColumns[col].title);
    const auto index = static_cast<std::size_t>(row - 1);
    // A row beyond the data gives an empty text, which covers a list that still has its old row
    // count while shown_ has already changed.
    if (row < 0 || index >= shown_.size()) return {};
    // The number is the position in the list, not a stored value, so it still runs from 1 upwards
    // after Reverse.
    if (kColumns[col].column == 0) return QString::number(row);
    return Text_FromGbk(EvaluationRecord_Column(shown_[index], kColumns[col].column));
}

void CEvaluationRecodeDlg::RefreshRows() {
    list_.SetRowCount(static_cast<int>(shown_.size()) + 1);
    // A column widens to its longest figure rather than cut it short.
    for (int c = 0; c < kColumnCount; ++c) {
        int wanted = 0;
        // Every shown row is measured in every column: 10,000 records in 18 columns make 180,000
        // measurements per call. This is the costly part of each query.
        for (int row = 1; row <= static_cast<int>(shown_.size()); ++row)
            wanted = std::max(wanted, Gdi_TextExtent(font_, CellText(row, c)).width() + 12);
        // Columns only grow. A later, shorter result keeps the widths, and an empty one leaves
        // them untouched because wanted stays 0.
        if (wanted > list_.GetColumnWidth(c)) list_.SetColumnWidth(c, wanted);
    }
    list_.Refresh();
}

// A missing box, no selection or an empty text all count as "all". Other choices are converted
// back to GBK, the reverse of what FillBox did.
std::string CEvaluationRecodeDlg::FilterText(int id, const char* all) const {
    const auto* box = GetItem<ComboBox>(id);
    const QString text = box != nullptr && box->GetCurSel() >= 0 ? box->GetLBText(box->GetCurSel()) : QString();
    return text.isEmpty() ? std::string(all) : Text_ToGbk(text);
}

void CEvaluationRecodeDlg::Query() {
    shown_.clear();
    full_ = db_.ReadRecords(FilterText(kIdStrategy, evaluation_db::kAllStrategies), FilterText(kIdContract, evaluation_db::kAllContracts),
                            FilterText(kIdCycle, evaluation_db::kAllCycles));
    // A new query shows both kinds again and drops an order set by Reverse, since both lists are
    // replaced by what was read.
    shown_ = full_;
    // A query without rows shows the header row alone, never the rows of an earlier one.
    RefreshRows();
}

void CEvaluationRecodeDlg::KeepKind(const char* kind) {
    if (full_.empty()) return;
    shown_.clear();
    // The choice is made from full_ rather than shown_, so pressing one kind after the other
    // switches between them instead of filtering an already filtered list down to nothing.
    std::copy_if(full_.begin(), full_.end(), std::back_inserter(shown_),
                 [&](const EvaluationTexts& row) { return EvaluationRecord_Column(row, kMethodColumn) == kind; });
    RefreshRows();
}

void CEvaluationRecodeDlg::Reverse() {
    if (full_.empty()) return;
    std::reverse(shown_.begin(), shown_.end());
    // Both lists are turned round, so a later KeepKind, which copies from full_, keeps the chosen
    // order.
    std::reverse(full_.begin(), full_.end());
    // The count and the longest texts are the same as before, so the expensive RefreshRows is not
    // needed.
    list_.Refresh();
}

int CEvaluationRecodeDlg::SelectedRow() const {
    const std::vector<int> rows = list_.GetSelectedRows();
    // Returns the last of the selected rows, or -1 when there is none.
    return rows.empty() ? -1 : rows.back();
}

void CEvaluationRecodeDlg::DeleteSelected() {
    int row = SelectedRow();
    // Without a selected record a single shown row is taken as meant, an empty list is passed over
    // silently, and otherwise the user is asked to choose.
    if (row < 1) {
        if (shown_.empty()) return;
        if (shown_.size() != 1) {
            MessageBox(u"请选择列表！"_s, QString::fromUtf16(kMessageCaption), MB_OK | MB_ICONWARNING, this);
            return;
        }
        row = 1;
    }
    const auto index = static_cast<std::size_t>(row - 1);
    if (index >= shown_.size()) return;
    // Copied now because the entry it comes from is erased below, while the id is still needed for
    // full_ and the report.
    const std::int32_t id = shown_[index].id;
    // The row leaves the list only once the record is gone from the file.
    if (!db_.DeleteRecord(id)) {
        MessageBox(u"删除评测记录失败！"_s, QString::fromUtf16(kMessageCaption), MB_OK | MB_ICONWARNING, this);
        return;
    }
    shown_.erase(shown_.begin() + static_cast<std::ptrdiff_t>(index));
    // If the record stayed in full_, the next KeepKind would bring it back into the list.
    std::erase_if(full_, [id](const EvaluationTexts& r) { return r.id == id; });
    // The selection is a row number. Left in place it would point at the record that moved up, and
    // a second press would delete that one.
    list_.ClearSelection();
    RefreshRows();
    // The report is emptied only if it belongs to the deleted record; its window stays open
    // without data. The value -1 means that no record is held.
    if (id != reportRecord_) return;
    reportRecord_ = -1;
    if (report_ != nullptr && report_->IsWindow()) {
        report_->ClearData();
        report_->Refresh();
    }
}

void CEvaluationRecodeDlg::OpenReport(int row) {
    // Rejects the header, a click outside the rows and rows past the end.
    if (row < 1 || static_cast<std::size_t>(row - 1) >= shown_.size()) return;
    const EvaluationTexts& record = shown_[static_cast<std::size_t>(row - 1)];
    EvaluationReportData data;
    data.trades = db_.ReadTrades(record);
    data.curve = db_.ReadCurve(record.id);
    data.summary = EvaluationReport_Summary(record, Fun_GetCurTime());
    // The daily points are made from the curve, so the curve must have been read before.
    data.days = EvaluationReport_DayPoints(data.curve);
    // The window is created on first use and then kept. Closing it only hides it, so a later
    // double click fills the same window again.
    if (report_ == nullptr) {
        report_ = std::make_unique<CEvaTradeRecordDlg>(this);
        report_->CreateModeless();
    }
    // The report window keeps the data; the browser remembers whose it is.
    report_->SetData(std::move(data));
    report_->Refresh();
    // Shows the report without activating it, so the keyboard focus stays in the browser and the
    // user can go on through the list.
    report_->ShowWindow(SW_SHOWNOACTIVATE);
    reportRecord_ = record.id;
}

void CEvaluationRecodeDlg::OnSize(int type, int cx, int cy) {
    Dialog::OnSize(type, cx, cy);
    // Only the list is resized. Its columns keep their widths, and the filter controls stay where
    // they are.
    if (initialised_ && type != SIZE_MINIMIZED) list_.MoveWindow(ListArea());
}

void CEvaluationRecodeDlg::OnCancel() {
    // The constructor opened the database, and nothing in this class opens it again after this
    // point.
    db_.Close();
    Dialog::OnCancel();
}
