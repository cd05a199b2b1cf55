/*
 * Shows one evaluation's trades, statistics and profit curve in windows that take turns under a
 * tab strip. The owner stores new data with SetData and must then call Refresh, because storing
 * alone changes nothing on screen. The trade list keeps no texts of its own: it asks TradeText and
 * TradeStyle for each cell and needs only a correct row count. The statistics and the curve are
 * copied into their controls by FillSummary and DrawCurve. OnTabChanged decides which windows are
 * visible and brings them up to date from the same stored data.
 */
#include "dialogs/panekit/eva_trade_record_dlg.h"

#include <algorithm>

#include "foundation/text_helpers.h"
#include "ui/font.h"
#include "ui/gdi.h"
#include "ui/metrics.h"
#include "ui/text.h"

using namespace ui;
using namespace Qt::StringLiterals;

namespace {

constexpr ColorRef kHeader = Rgb(236, 233, 217);
constexpr ColorRef kWhite = Rgb(255, 255, 255);
constexpr ColorRef kBlack = Rgb(0, 0, 0);
constexpr ColorRef kRed = Rgb(255, 0, 0);
constexpr ColorRef kBlue = Rgb(0, 0, 255);
constexpr unsigned kCentred = DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS;
constexpr unsigned kLeft = DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS;
constexpr int kTradeColumns = 10;
// These are positions in the list, not in a trade row; kTradeFields translates between the two.
constexpr int kBuySellColumn = 2, kPointsColumn = 7, kMoneyColumn = 8;
constexpr int kSummaryValueWidth = 140;

// Titles of the trade list and the trade row's text of each column (-1: the row number).
constexpr const char16_t* kTradeTitles[kTradeColumns] = {u"序号",   u"合约",     u"买卖",     u"开平",
                                                         u"价格",   u"手数",     u"手续费",   u"盈亏点数",
                                                         u"盈亏金额", u"成交时间"};
// The orders differ at the end: list column 6 (手续费) reads field 7, while the last column (成交时间)
// reads field 6.
constexpr int kTradeFields[kTradeColumns] = {-1, 1, 2, 3, 4, 5, 7, 8, 9, 6};

// The order must match the Tab enum. OnTabChanged also recognises the trades tab by its label, so
// the labels have to stay distinct.
constexpr const char16_t* kTabLabels[] = {u"成交明细", u"按笔曲线", u"按日曲线"};

// An empty frame of 1000 x 520 dialog units; everything in it is made at start-up.
constexpr DialogTemplate kTemplate{CEvaTradeRecordDlg::kIdd, u"成交记录", {1000, 520}, {}, true};

// Takes edges rather than a size. In a very small window the right edge can fall left of the left
// one, and the minimum of 1 keeps the rectangle valid.
QRect Box(int l, int t, int r, int b) {
    return {l, t, std::max(r - l, 1), std::max(b - t, 1)};
}

int TitleWidth(const QFont& font, const QString& title) {
    return Gdi_TextExtent(font, title.isEmpty() ? u"字符串"_s : title).width();
}

} // namespace

// Only the right and bottom edges move, so the resulting size depends on where the window stands.
// QRect's right edge is inclusive: a window too wide for the screen with its left at 100 becomes
// 1201 wide.
void EvaluationDlg_FitToScreen(Wnd& window) {
    QRect r = window.GetWindowRect();
    const int width = GetSystemMetrics(SM_CXFULLSCREEN), height = GetSystemMetrics(SM_CYFULLSCREEN);
    if (r.width() <= width && r.height() <= height) return;
    if (r.width() > width) r.setRight(1300);
    if (r.height() > height) r.setBottom(height);
    window.MoveWindow(r);
}

CEvaTradeRecordDlg::CEvaTradeRecordDlg(Wnd* parent)
    : Dialog(kTemplate, parent), curveView_(u"curve", Rgb(255, 255, 0), u"盈亏曲线") {
    MapNotify(kIdTabs, kTcnSelChange, [this] { OnTabChanged(); });
    // The curve's tip tells the value and time of the point under the pointer.
    MapMessage(kCtlCurveHover, [this](const CurvePointValue& point) { hoverTip_.Update(curve_, point); });
}

// The window goes while the controls and the data its callbacks read are still alive; as members
// they are destroyed right after this body.
CEvaTradeRecordDlg::~CEvaTradeRecordDlg() {
    if (IsWindow()) DestroyWindow();
}

// The trade list overlaps the summary and the curve, which is why they are never shown together. A
// client area of 1000 x 520 gives trades of 980 x 476, a summary 243 wide and a curve 727 wide,
// with 10 between those two.
CEvaTradeRecordDlg::Areas CEvaTradeRecordDlg::ComputeAreas() const {
    const QRect c = GetClientRect();
    // QRect::right() is one less than left plus width, so the outer edges are computed by hand.
    const int l = c.left(), t = c.top(), r = c.left() + c.width(), b = c.top() + c.height();
    return {Box(l + 10, t + 10, l + 253, t + 33), Box(l + 10, t + 34, r - 10, b - 10),
            Box(l + 10, t + 34, l + 253, b - 10), Box(l + 263, t + 34, r - 10, b - 10)};
}

bool CEvaTradeRecordDlg::OnInitDialog() {
    // The size is settled first because all areas are computed from it. The font must also exist
    // before the lists, which measure their titles with it.
    EvaluationDlg_FitToScreen(*this);
    font_ = Font_Point(90, u"宋体"_s);
    const Areas areas = ComputeAreas();
    CreateTradeList(areas.trades);
    CreateSummary(areas.summary);
    curve_.Create(u"curve"_s, 0, areas.curve, this, kIdCurve);
    curve_.SetColors(kBlack, Rgb(150, 150, 150), kWhite, kWhite, Rgb(192, 192, 192));
    curve_.SetMargins(50, 20, 20, 20);
    tabs_.Create({}, WS_VISIBLE, areas.tabs, this, kIdTabs);
    for (std::size_t i = 0; i < placeholders_.size(); ++i) {
        // The tab control gets an empty window for each label. The real contents are children of
        // the dialog, and OnTabChanged shows and hides them.
        placeholders_[i].Create({}, 0, QRect(0, 0, 1, 1), &tabs_);
        tabs_.AddTab(placeholders_[i], QString::fromUtf16(kTabLabels[i]));
    }
    tabs_.SetActiveTab(kTabTrades);
    OnTabChanged();
    // From here on OnSize may move the controls. A size change that arrives earlier, for example
    // from fitting the window to the screen, would meet controls not yet created.
    initialised_ = true;
    return true;
}

void CEvaTradeRecordDlg::CreateTradeList(const QRect& area) {
    trades_.Create({}, WS_VISIBLE, area, this, kIdTrades);
    trades_.SetFont(font_);
    trades_.SetEditable(false);
    trades_.SetListMode(true);
    trades_.SetSingleRowSelection(true);
    // In virtual mode the cells are supplied by the two callbacks, so a report with 100,000 trades
    // does not fill the grid with stored texts.
    trades_.SetVirtualMode(true);
    trades_.SetCallbackFunc([this](int row, int col) { return TradeText(row, col); });
    trades_.SetStyleCallback([this](int row, int col) { return TradeStyle(row, col); });
    trades_.SetColumnCount(kTradeColumns);
    trades_.SetRowCount(1);
    trades_.SetFixedRowCount(1);
    trades_.SetFixedColumnCount(0);
    const int width = trades_.GetClientRect().width();
    const int d = (width - 50) / 10;
    for (int c = 0; c < kTradeColumns; ++c) {
        // The number column takes 50, eight columns take d and the last takes the rest. A width of
        // 980 gives d = 93 and a last column of 186.
        const int wanted = c == 0 ? 50 : c == kTradeColumns - 1 ? width - 8 * d - 50 : d;
        const int title = TitleWidth(font_, QString::fromUtf16(kTradeTitles[c]));
        // A title that does not fit wins over the share, so on a narrow window the columns
        // together can exceed the list.
        trades_.SetColumnWidth(c, wanted < title ? title + 10 : wanted);
    }
    trades_.SetRowHeight(0, Gdi_TextCell(font_).height + 15);
}

void CEvaTradeRecordDlg::CreateSummary(const QRect& area) {
    summary_.Create({}, 0, area, this, kIdSummary);
    summary_.SetFont(font_);
    summary_.SetEditable(false);
    summary_.SetListMode(true);
    summary_.ShowScrollBars(true, false);
    summary_.SetColumnCount(2);
    summary_.SetRowCount(static_cast<int>(kReportSummaryRows));
    summary_.SetFixedRowCount(0);
    summary_.SetFixedColumnCount(0);
    summary_.SetColumnWidth(0, std::max(summary_.GetClientRect().width() - kSummaryValueWidth, 1));
    summary_.SetColumnWidth(1, kSummaryValueWidth);
    const std::vector<std::string>& labels = EvaluationReport_Labels();
    for (int r = 0; r < static_cast<int>(kReportSummaryRows); ++r)
        for (int c = 0; c < 2; ++c) {
            // The labels are written once here, and FillSummary later touches only the value
            // column. The label list must hold at least kReportSummaryRows entries because it is
            // indexed without a check.
            summary_.SetItemText(r, c, c == 0 ? Text_FromGbk(labels[static_cast<std::size_t>(r)]) : QString());
            summary_.SetItemBkColour(r, c, kWhite);
            summary_.SetItemFgColour(r, c, kBlack);
            summary_.SetItemFormat(r, c, kLeft);
        }
}

QString CEvaTradeRecordDlg::TradeText(int row, int col) const {
    if (row == 0) return QString::fromUtf16(kTradeTitles[col]);
    const auto index = static_cast<std::size_t>(row - 1);
    // The grid can ask for a row that is gone, since SetData and ClearData replace the trades
    // before Refresh corrects the row count.
    if (index >= data_.trades.size()) return {};
    if (kTradeFields[col] < 0) return QString::number(row);
    return Text_FromGbk(data_.trades[index][static_cast<std::size_t>(kTradeFields[col])]);
}

GridCtrl::CellStyle CEvaTradeRecordDlg::TradeStyle(int row, int col) const {
    GridCtrl::CellStyle style;
    style.format = kCentred;
    style.bk = row == 0 || col == 0 ? kHeader : kWhite;
    // For the header row this wraps to a huge number, so row 0 is tested first below.
    const auto index = static_cast<std::size_t>(row - 1);
    if (row == 0 || index >= data_.trades.size()) return style;
    const EvaluationTradeRow& trade = data_.trades[index];
    const auto field = [&](int column) { return trade[static_cast<std::size_t>(kTradeFields[column])]; };
    if (col == kBuySellColumn) style.fg = field(col) == "买" ? kRed : kBlue;
    if (col == kPointsColumn || col == kMoneyColumn)
        style.fg = Fun_CompareDouble(kCompareLessEqual, Fun_StringToDouble(field(col)), 0) ? kRed : kBlue;
    return style;
}

void CEvaTradeRecordDlg::SelectTab(int tab) {
    tabs_.SetActiveTab(tab);
    OnTabChanged();
}

// Runs for a click on a tab, for SelectTab and once at start-up. Without an active tab the label
// is empty and the windows stay as they are.
void CEvaTradeRecordDlg::OnTabChanged() {
    const QString label = tabs_.GetTabLabel(tabs_.GetActiveTab());
    if (label.isEmpty()) return;
    const bool tradesShown = label == QString::fromUtf16(kTabLabels[kTabTrades]);
    summary_.ShowWindow(tradesShown ? SW_HIDE : SW_SHOW);
    curve_.ShowWindow(tradesShown ? SW_HIDE : SW_SHOW);
    trades_.ShowWindow(tradesShown ? SW_SHOW : SW_HIDE);
    if (tradesShown) {
        // The data may have changed while another tab was in front, so the row count is taken
        // again, with one extra row for the header.
        trades_.SetRowCount(static_cast<int>(data_.trades.size()) + 1);
        trades_.Refresh();
        return;
    }
    DrawCurve();
    FillSummary();
}

void CEvaTradeRecordDlg::DrawCurve() {
    // Every tab but the per-trade one draws the daily points. With the trades tab in front the
    // curve is hidden, and it is drawn again when a curve tab is chosen.
    const bool perTrade = tabs_.GetActiveTab() == kTabPerTrade;
    curveView_.Show(curve_, perTrade ? data_.curve : data_.days);
}

void CEvaTradeRecordDlg::FillSummary() {
    // Cleared data has no summary at all. Blank texts stand in for it so that the values of the
    // previous record are wiped.
    static const std::vector<std::string> empty(kReportSummaryRows);
    const std::vector<std::string>& texts = data_.summary.empty() ? empty : data_.summary;
    const int rows = static_cast<int>(std::min(texts.size(), kReportSummaryRows));
    for (int r = 0; r < rows; ++r) {
        const QString text = Text_FromGbk(texts[static_cast<std::size_t>(r)]);
        if (summary_.GetItemText(r, 1) != text) summary_.SetItemText(r, 1, text);
    }
    summary_.Invalidate();
}

// Updates all three views whichever tab is active, so the windows must have been created before.
void CEvaTradeRecordDlg::Refresh() {
    trades_.SetRowCount(static_cast<int>(data_.trades.size()) + 1);
    trades_.Refresh();
    FillSummary();
    DrawCurve();
}

void CEvaTradeRecordDlg::OnSize(int type, int cx, int cy) {
    Dialog::OnSize(type, cx, cy);
    // A minimised window has no useful client area, and laying out from it would shrink the
    // controls. The tab strip is not moved below because its place does not depend on the window's
    // size.
    if (!initialised_ || type == SIZE_MINIMIZED) return;
    const Areas areas = ComputeAreas();
    trades_.MoveWindow(areas.trades);
    summary_.MoveWindow(areas.summary);
    curve_.MoveWindow(areas.curve);
}
