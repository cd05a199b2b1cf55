/*
 * Loads fills from the trade database into records_ and shows them as a table, a statistics sheet
 * or a profit curve, as the selected tab asks. OnQuery reads by variety and days, OnAllData
 * ignores both filters; each then sets period_, runs ComputeStatistics and calls ShowTab to
 * redraw. ComputeStatistics derives texts_, byTrade_ and byDay_ from records_, so a new read has
 * to be followed by it before anything is shown. The trade grid takes its texts from TradeCell,
 * which reads records_ directly.
 */
#include "terminal/account/history_trade_dlg.h"

#include "foundation/file_helpers.h"
#include "foundation/time_helpers.h"
#include "refdata/instrument_info.h"
#include "terminal/account/playback_capital.h"
#include "terminal/account/window_style.h"
#include "trading/books/trading_core.h"
#include "ui/controls.h"
#include "ui/font.h"
#include "ui/metrics.h"
#include "ui/seam.h"
#include "ui/text.h"

namespace {

using ui::ControlKind;
using ui::ControlSpec;

using account_style::kBeige;
using account_style::Place;
// The captions, the switch in TradeCell and the widths in SizeTradeColumns all follow this count
// and order, so a new column has to be entered in all three.
constexpr int kColumns = 13;

// The filters stand to the right of the tab strip.
const ControlSpec kControls[] = {
    {CHistoryTradeRecordDlg::kIdDataType, ControlKind::Combo, u"", {}, QRect(260, 12, 100, 22)},
    {CHistoryTradeRecordDlg::kIdVariety, ControlKind::Combo, u"", {}, QRect(370, 12, 160, 22)},
    {CHistoryTradeRecordDlg::kIdToday,
     ControlKind::Radio,
     u"  当日",
     {},
     QRect(545, 14, 60, 20),
     ui::WS_GROUP},
    {CHistoryTradeRecordDlg::kIdHistory, ControlKind::Radio, u"历史", {}, QRect(610, 14, 55, 20)},
    {CHistoryTradeRecordDlg::kIdFrom, ControlKind::DateTime, u"", {}, QRect(670, 12, 110, 22)},
    {ui::IDC_STATIC, ControlKind::Static, u"至", {}, QRect(786, 15, 16, 20)},
    {CHistoryTradeRecordDlg::kIdTo, ControlKind::DateTime, u"", {}, QRect(805, 12, 110, 22)},
    {CHistoryTradeRecordDlg::kIdQuery, ControlKind::Button, u"查询", {}, QRect(930, 11, 70, 24)},
    {CHistoryTradeRecordDlg::kIdAllData, ControlKind::Button, u"所有数据", {}, QRect(1010, 11, 80, 24)},
    {CHistoryTradeRecordDlg::kIdExport, ControlKind::Button, u"导出数据", {}, QRect(1100, 11, 80, 24)},
};
const ui::DialogTemplate kTemplate{CHistoryTradeRecordDlg::kIdd, u"历史成交记录", QSize(1200, 640),
                                   kControls};

const char16_t* const kCaptions[kColumns] = {u"序号",   u"名称",   u"合约",     u"买卖",     u"开平",
                                             u"价格",   u"手数",   u"下单时间", u"报单时间", u"成交时间",
                                             u"报单号", u"成交号", u"条件"};
// The tab labels double as keys: ShowTab and DrawCurve compare the label they receive with these
// texts, so the strip and the comparisons have to use the same constants.
const char16_t kTradeTab[] = u"成交明细";
const char16_t kByTradeTab[] = u"按笔曲线";
const char16_t kByDayTab[] = u"按日曲线";

QString Gbk(const std::string& text) {
    return ui::Text_FromGbk(text);
}

// The last "]"-separated piece of the display name.
QString AccountName(const std::string& displayName) {
    // The search runs from the end, so "[A][B]Name" gives "Name". A name without a bracket is used
    // whole, and one that ends in "]" gives an empty text.
    const auto cut = displayName.rfind(']');
    return Gbk(cut == std::string::npos ? displayName : displayName.substr(cut + 1));
}

} // namespace

CHistoryTradeRecordDlg::CHistoryTradeRecordDlg(ui::Wnd* owner) : ui::Dialog(kTemplate, owner) {
    MapCommand(kIdQuery, ui::BN_CLICKED, [this] { OnQuery(); });
    MapCommand(kIdAllData, ui::BN_CLICKED, [this] { OnAllData(); });
    MapCommand(kIdExport, ui::BN_CLICKED, [this] { OnExport(); });
    MapCommand(kIdDataType, ui::CBN_SELCHANGE, [this] { OnDataTypeChanged(); });
    MapCommand(kIdToday, ui::BN_CLICKED, [this] { OnDateModeChanged(); });
    MapCommand(kIdHistory, ui::BN_CLICKED, [this] { OnDateModeChanged(); });
    MapNotify(kIdTabs, ui::kTcnSelChange, [this] { ShowTab(tabs_.GetItemText(tabs_.GetCurSel())); });
    MapMessage(kCtlCurveHover, [this](const CurvePointValue& point) { tip_.Update(curve_, point); });
}

// Refilling also puts the variety choice back to the first entry, while the loaded fills and the
// chosen dates stay as the user left them.
void CHistoryTradeRecordDlg::ShowWindowFor() {
    if (!made_) CreateModeless();
    FillVarietyCombo();
    ShowWindow(ui::SW_SHOWNOACTIVATE);
}

bool CHistoryTradeRecordDlg::OnInitDialog() {
    made_ = true;
    const QRect work = ui::WorkArea();
    QRect frame = GetWindowRect();
    if (frame.width() > work.width()) frame.setRight(1300);
    if (frame.height() > work.height()) frame.setBottom(work.height());
    MoveWindow(frame);

    CheckRadioButton(kIdToday, kIdHistory, kIdToday);
    const std::time_t now = static_cast<std::time_t>(Fun_GetCurTime());
    for (const int id : {kIdFrom, kIdTo}) {
        GetItem<ui::DateTimeCtrl>(id)->SetTime(now);
        EnableItem(id, false);
    }
    auto* dataType = GetItem<ui::ComboBox>(kIdDataType);
    dataType->AddString(QString::fromUtf16(u"实盘模拟"));
    dataType->AddString(QString::fromUtf16(u"实盘交易"));
    dataType->SetCurSel(0);
    FillVarietyCombo();

    tabs_.Create({}, ui::WS_CHILD | ui::WS_VISIBLE, QRect(), this, kIdTabs);
    tabs_.InsertItem(0, QString::fromUtf16(kTradeTab));
    tabs_.InsertItem(1, QString::fromUtf16(kByTradeTab));
    tabs_.InsertItem(2, QString::fromUtf16(kByDayTab));

    tradeGrid_.Create({}, ui::WS_CHILD | ui::WS_VISIBLE | ui::WS_BORDER, QRect(), this, kIdTradeGrid);
    // In virtual mode the grid asks the callback for its cell texts, so a new result needs just a
    // row count, the colours and a refresh, all done by ShowTab.
    tradeGrid_.SetVirtualMode(true);
    tradeGrid_.SetCallbackFunc([this](int row, int col) { return TradeCell(row, col); });
    tradeGrid_.SetColumnCount(kColumns);
    tradeGrid_.SetRowCount(1);
    tradeGrid_.SetFixedRowCount(1);
    tradeGrid_.SetFixedColumnCount(1);
    tradeGrid_.SetDefCellHeight(22);
    tradeGrid_.SetFixedBkColor(kBeige);
    tradeGrid_.SetEditable(false);

    statsGrid_.Create({}, ui::WS_CHILD | ui::WS_BORDER, QRect(), this, kIdStatsGrid);
    statsGrid_.SetRowCount(kHistoryStatRows);
    statsGrid_.SetColumnCount(2);
    statsGrid_.SetEditable(false);
    statsGrid_.ShowScrollBars(true, false);
    statsGrid_.SetDefCellHeight(20);
    for (int row = 0; row < kHistoryStatRows; ++row) {
        statsGrid_.SetItemText(row, 0, QString::fromUtf16(HistoryStats_Labels()[row]));
        statsGrid_.SetItemBkColour(row, 0, kBeige);
    }

    curve_.Create({}, ui::WS_CHILD | ui::WS_VISIBLE, QRect(), this, kIdCurve);
    curve_.SetColors(0x000000, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF);
    curve_.SetMargins(50, 20, 20, 20);
    curve_.ShowWindow(ui::SW_HIDE);
    Layout();
    ShowTab(QString::fromUtf16(kTradeTab));
    // Set last: OnSize can arrive while the window is still being built, and Layout must not place
    // children that have not been created.
    initialised_ = true;
    return true;
}

void CHistoryTradeRecordDlg::Layout() {
    const QRect c = GetClientRect();
    // QRect::right() and bottom() name the last pixel inside, so one is added to get the outer
    // edge: a client area 1200 wide from 0 has right() 1199 and r 1200.
    const int l = c.left(), t = c.top(), r = c.right() + 1, b = c.bottom() + 1;
    Place(tabs_, l + 10, t + 15, l + 245, t + 39);
    // The trade grid takes the whole area under the tabs, and the sheet and the curve share that
    // same area side by side, so ShowTab must hide one group when it shows the other.
    Place(tradeGrid_, l + 10, t + 40, r - 10, b - 10);
    Place(statsGrid_, l + 10, t + 40, l + 245, b - 10);
    Place(curve_, l + 255, t + 41, r - 10, b - 10);
    SizeTradeColumns();
    // The values keep 150 pixels; the labels take the rest.
    statsGrid_.SetColumnWidth(1, 150);
    statsGrid_.SetColumnWidth(0, std::max(statsGrid_.GetClientRect().width() - 150, 60));
}

// The widths are shares of w / 37: columns 1 to 11 take 30 shares, the number column 50 pixels,
// and the last column the rest, rounding included. For w = 1180 a share is 31, so the last column
// gets 1180 - 930 - 50 = 200. In a narrow grid it keeps at least one share, and the row may then
// run past the edge.
void CHistoryTradeRecordDlg::SizeTradeColumns() {
    const int w = tradeGrid_.GetClientRect().width();
    const int f = w / 37;
    tradeGrid_.SetColumnWidth(0, 50);
    for (int col = 1; col <= 6; ++col)
        tradeGrid_.SetColumnWidth(col, 2 * f);
    for (int col = 7; col <= 9; ++col)
        tradeGrid_.SetColumnWidth(col, 4 * f);
    tradeGrid_.SetColumnWidth(10, 3 * f);
    tradeGrid_.SetColumnWidth(11, 3 * f);
    tradeGrid_.SetColumnWidth(12, std::max(w - 30 * f - 50, f));
    tradeGrid_.SetRowHeight(0, ui::Font_PointToPixels(90) + 15);
}

void CHistoryTradeRecordDlg::OnSize(int type, int cx, int cy) {
    ui::Dialog::OnSize(type, cx, cy);
    if (initialised_ && type != ui::SIZE_MINIMIZED) Layout();
}

// Hiding instead of destroying keeps the records and the controls, so made_ stays true and
// ShowWindowFor can show the same window again.
void CHistoryTradeRecordDlg::OnCancel() {
    ShowWindow(ui::SW_HIDE);
}

bool CHistoryTradeRecordDlg::OnClose() {
    ShowWindow(ui::SW_HIDE);
    return true;
}

std::int32_t CHistoryTradeRecordDlg::SelectedEnv() const {
    return GetItem<ui::ComboBox>(kIdDataType)->GetCurSel() == 1 ? ENV_REAL : ENV_REAL_SIM;
}

// The first entry stands for no variety filter, and OnQuery recognises it by this exact text, so
// both places have to change together. The list is emptied first so that a change of data type
// leaves no names of the other environment.
void CHistoryTradeRecordDlg::FillVarietiesOf(std::int32_t env) {
    auto* variety = GetItem<ui::ComboBox>(kIdVariety);
    variety->ResetContent();
    variety->AddString(QString::fromUtf16(u"所有品种"));
    variety->SetCurSel(0);
    std::vector<std::string> names;
    Trade_Core().db.GetTradedCodeNames(env, names);
    for (const std::string& name : names)
        variety->AddString(Gbk(name));
}

// Does nothing before the window exists or while no trading environment is set; the combo may then
// stay empty, which OnQuery reports to the user.
void CHistoryTradeRecordDlg::FillVarietyCombo() {
    if (!IsWindow() || g_tradeEnv.load() == ENV_NONE) return;
    FillVarietiesOf(SelectedEnv());
}

void CHistoryTradeRecordDlg::OnDataTypeChanged() {
    if (GetItem<ui::ComboBox>(kIdDataType)->GetCurSel() < 0) return;
    FillVarietiesOf(SelectedEnv());
}

// Going to today overwrites both pickers with the current time; going to history unlocks them with
// the days they already show.
void CHistoryTradeRecordDlg::OnDateModeChanged() {
    const bool today = IsDlgButtonChecked(kIdToday) == ui::BST_CHECKED;
    const std::time_t now = static_cast<std::time_t>(Fun_GetCurTime());
    for (const int id : {kIdFrom, kIdTo}) {
        if (today) GetItem<ui::DateTimeCtrl>(id)->SetTime(now);
        EnableItem(id, !today);
    }
}

void CHistoryTradeRecordDlg::OnQuery() {
    const QString variety = GetDlgItemText(kIdVariety);
    if (variety.isEmpty()) {
        ui::MessageBox(QString::fromUtf16(u"该数据类型无交易品种！"), QString::fromUtf16(ui::kMessageCaption),
                       ui::MB_OK | ui::MB_ICONWARNING, this);
        return;
    }
    const std::int64_t from = GetItem<ui::DateTimeCtrl>(kIdFrom)->GetTime();
    const std::int64_t to = GetItem<ui::DateTimeCtrl>(kIdTo)->GetTime();
    // The start may not lie beyond the beginning of tomorrow, 86400 seconds after today's, nor
    // after the end. Equal ends pass, which today mode needs because both pickers are set from the
    // same moment.
    if (from > Fun_GetTodayStart() + 86400 || from > to) {
        ui::MessageBox(QString::fromUtf16(u"请选择正确的时间段！"), QString::fromUtf16(ui::kMessageCaption),
                       ui::MB_OK | ui::MB_ICONWARNING, this);
        return;
    }
    const std::string goods =
        variety == QString::fromUtf16(u"所有品种") ? std::string() : ui::Text_ToGbk(variety);
    records_.clear();
    Trade_Core().db.ReadTradeData(records_, SelectedEnv(), goods, from, to);
    // The sheet names the chosen days, so the period is set before it is computed.
    period_ = {false, from, to};
    ComputeStatistics();
    ShowTab(tabs_.GetItemText(tabs_.GetCurSel()));
}

// Still follows the selected data type. period_ is marked allData, so its two zeros are not meant
// as days.
void CHistoryTradeRecordDlg::OnAllData() {
    records_.clear();
    Trade_Core().db.ReadTradeData(records_, SelectedEnv(), {}, 0, 0);
    period_ = {true, 0, 0};
    ComputeStatistics();
    ShowTab(tabs_.GetItemText(tabs_.GetCurSel()));
}

// HistoryStats_Compute fills byTrade_ while it computes, and the day curve is condensed from that,
// so it has to run first. With no records the value texts come out empty.
void CHistoryTradeRecordDlg::ComputeStatistics() {
    const HistoryTradeStats stats =
        HistoryStats_Compute(records_, static_cast<double>(g_playbackInitCapital), period_, byTrade_);
    const UserAccountInfo account = CFuturesInstrumentInfo::GetAccountInfo();
    texts_ = HistoryStats_Texts(stats, records_, period_, Gbk(account.serviceAccount),
                                AccountName(account.displayName));
    byDay_ = HistoryStats_DayCurve(byTrade_);
}

void CHistoryTradeRecordDlg::ShowTab(const QString& label) {
    if (label == QString::fromUtf16(kTradeTab)) {
        statsGrid_.ShowWindow(ui::SW_HIDE);
        curve_.ShowWindow(ui::SW_HIDE);
        tradeGrid_.ShowWindow(ui::SW_SHOW);
        // One row more than there are fills, for the captions. The count is set before the
        // colours, since a row has to exist to be coloured.
        tradeGrid_.SetRowCount(static_cast<int>(records_.size()) + 1);
        for (int row = 1; row <= static_cast<int>(records_.size()); ++row)
            tradeGrid_.SetItemFgColour(row, 3, account_style::SideColour(Gbk(records_[row - 1].strBuySell)));
        tradeGrid_.Refresh();
        return;
    }
    tradeGrid_.ShowWindow(ui::SW_HIDE);
    statsGrid_.ShowWindow(ui::SW_SHOW);
    curve_.ShowWindow(ui::SW_SHOW);
    DrawCurve(label);
    // Texts that have not changed are skipped, so switching between the two curves rewrites no
    // value of the sheet.
    for (int row = 0; row < kHistoryStatRows; ++row)
        if (statsGrid_.GetItemText(row, 1) != texts_[row]) statsGrid_.SetItemText(row, 1, texts_[row]);
    statsGrid_.Refresh();
}

void CHistoryTradeRecordDlg::DrawCurve(const QString& label) {
    CurveView_Draw(curve_, QString::fromUtf16(u"Curve"), 0x00FFFF, QString::fromUtf16(u"盈亏曲线"),
                   label == QString::fromUtf16(kByTradeTab) ? byTrade_ : byDay_);
}

// Row 0 is the caption row, so row 5 shows records_[4]. The check against the size matters because
// records_ can already be shorter than the grid's row count, between a new read and the ShowTab
// that follows.
QString CHistoryTradeRecordDlg::TradeCell(int row, int col) const {
    if (row == 0) return col < kColumns ? QString::fromUtf16(kCaptions[col]) : QString();
    if (row > static_cast<int>(records_.size())) return {};
    const TradeRecord& r = records_[row - 1];
    switch (col) {
    case 0:
        return QString::number(row);
    case 1:
        return Gbk(r.strCodeName);
    case 2:
        return Gbk(r.strCode);
    case 3:
        return Gbk(r.strBuySell);
    case 4:
        return Gbk(r.strKaiPing);
    case 5:
        return Gbk(r.strPrice);
    case 6:
        return Gbk(r.strVol);
    case 7:
        return Gbk(r.strOrderTime);
    case 8:
        return Gbk(r.strEntrustTime);
    case 9:
        return Gbk(r.strTradeTime);
    case 10:
        return Gbk(r.strReportNo);
    case 11:
        return Gbk(r.strTradeNo);
    case 12:
        return Gbk(r.strMemo);
    default:
        return {};
    }
}

// Writes the fills last loaded, whatever the filters show now. An empty list or a cancelled dialog
// ends it without a file, and the success message waits until the write has reported success.
void CHistoryTradeRecordDlg::OnExport() {
    if (records_.empty()) return;
    ui::FileDialogRequest request;
    request.save = true;
    request.filter = QString::fromUtf16(u"csv文档 (*.csv)|*.csv||");
    request.defaultName = QStringLiteral("TradeRecord");
    request.defaultExt = QStringLiteral("csv");
    const std::optional<QString> path = ui::FileDialog(request, this);
    if (!path) return;
    if (!File_WriteWholeAtomic(path->toStdString(), HistoryTrades_CsvText(records_))) return;
    ui::MessageBox(QString::fromUtf16(u"数据导出成功"), QString::fromUtf16(ui::kMessageCaption),
                   ui::MB_OK | ui::MB_ICONINFORMATION, this);
}
