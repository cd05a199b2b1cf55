/*
 * Shows one backtest result in three controls: a statistics grid, an equity curve and a virtual
 * trade list. Create must run first, since it builds the controls and binds the list's callbacks
 * to this object. ShowStrategy, ShowCombined and Clear each replace the copy in shown_, then
 * resize the list and refill the curve and the statistics. TradeCell and TradeStyle read shown_
 * whenever the grid asks for a cell, so the row count has to follow each change of shown_.
 */
#include "evaluation/desk/desk_result_views.h"

#include <algorithm>

#include "editor/backtest/backtest_views.h"
#include "ui/color.h"
#include "ui/gdi.h"
#include "ui/text.h"

using namespace ui;

namespace {

constexpr ColorRef kWhite = Rgb(255, 255, 255);
constexpr ColorRef kBlack = Rgb(0, 0, 0);
constexpr ColorRef kRed = Rgb(255, 0, 0);
constexpr ColorRef kBlue = Rgb(0, 0, 255);
constexpr ColorRef kYellow = Rgb(255, 255, 0);
constexpr ColorRef kHeader = Rgb(233, 236, 217);
constexpr unsigned kCentred = DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS;
// Positions in kTradeTitles counted from 0: 买卖, 盈亏点数 and 盈亏金额. Reordering the titles means
// changing these too.
constexpr int kBuySellColumn = 2, kPointsColumn = 7, kMoneyColumn = 8;

constexpr const char16_t* kTradeTitles[kBacktestTradeColumns] = {
    u"序号", u"合约", u"买卖", u"开平", u"价格", u"手数", u"手续费", u"盈亏点数", u"盈亏金额", u"成交时间"};

// Zero comes out black, and so does NaN, because both comparisons are false for it.
ColorRef SignColour(double value) {
    return value < 0 ? kRed : value > 0 ? kBlue : kBlack;
}

} // namespace

void DeskResultViews::Create(Wnd& parent, CMFCTabCtrlEx& tradeTabs, const QFont& font) {
    statistics_.Create({}, WS_VISIBLE, QRect(10, 42, 235, 400), &parent, kIdStatistics);
    Backtest_SetUpStatisticsGrid(statistics_, font, StatisticsForm::Desk);

    curve_.Create(QStringLiteral("PlCurve"), WS_CHILD, QRect(255, 65, 400, 300), &parent, kIdCurve);
    // The terminal's build keeps its greys (150, 150, 150) and (192, 192, 192) for the grid.
    curve_.SetColors(kBlack, kBlack, kWhite, kWhite, kWhite);
    curve_.SetMargins(50, 20, 20, 20);

    tradeList_.Create({}, WS_VISIBLE, QRect(0, 0, 400, 200), &tradeTabs, kIdTrades);
    tradeList_.SetFont(font);
    tradeList_.SetBkColor(kWhite);
    tradeList_.SetFixedBkColor(kHeader);
    tradeList_.SetDefCellHeight(22);
    tradeList_.SetEditable(false);
    tradeList_.SetListMode(true);
    tradeList_.SetVirtualMode(true);
    // Both callbacks capture this, so the object must keep its address for as long as the grid may
    // call them.
    tradeList_.SetCallbackFunc([this](int row, int col) { return TradeCell(row, col); });
    tradeList_.SetStyleCallback([this](int row, int col) { return TradeStyle(row, col); });
    tradeList_.SetColumnCount(static_cast<int>(kBacktestTradeColumns));
    tradeList_.SetFixedRowCount(1);
    tradeList_.SetFixedColumnCount(0);
    const int last = static_cast<int>(kBacktestTradeColumns) - 1;
    // Each column is as wide as its title plus 30, the last one plus 90 for the longer time text:
    // a title 60 wide gives 90, or 150 in the last column.
    for (int c = 0; c <= last; ++c)
        tradeList_.SetColumnWidth(c, Gdi_TextExtent(font, QString::fromUtf16(kTradeTitles[c])).width() +
                                         (c == last ? 90 : 30));
    tradeTabs.AddTab(tradeList_, QString::fromUtf16(u"成交记录"));
    ResetTradeList();
    tradeList_.SetRowHeight(0, Gdi_TextCell(font).height + 15);
}

void DeskResultViews::ResetTradeList() {
    // One row more than there are trades, for the header: no trades give 1 row, 12 trades give 13.
    tradeList_.SetRowCount(static_cast<int>(shown_.trades.size()) + 1);
    tradeList_.Refresh();
    tradeList_.Invalidate();
}

// Row 0 gives the titles and row r gives trade r - 1. The whole row is formatted for each cell and
// one text taken from it, so no formatted text is kept that could fall behind shown_. Positions
// outside the table give an empty text.
QString DeskResultViews::TradeCell(int row, int col) const {
    if (col < 0 || col >= static_cast<int>(kBacktestTradeColumns)) return {};
    if (row == 0) return QString::fromUtf16(kTradeTitles[col]);
    if (row < 1 || static_cast<std::size_t>(row) > shown_.trades.size()) return {};
    return Text_FromGbk(Backtest_TradeRow(shown_, static_cast<std::size_t>(row) - 1,
                                          decimals_)[static_cast<std::size_t>(col)]);
}

GridCtrl::CellStyle DeskResultViews::TradeStyle(int row, int col) const {
    GridCtrl::CellStyle style;
    style.format = kCentred;
    style.bk = row == 0 || col == 0 ? kHeader : kWhite;
    if (row < 1 || static_cast<std::size_t>(row) > shown_.trades.size()) return style;
    const std::size_t i = static_cast<std::size_t>(row) - 1;
    if (col == kBuySellColumn) {
        const std::int32_t type = shown_.trades[i].type;
        // Types 2 and 4 are the closes, as the result columns below treat them, so each colour
        // here covers one kind of open and one kind of close. Another type keeps the default text
        // colour.
        if (type == 2 || type == 3) style.fg = kRed;
        if (type == 1 || type == 4) style.fg = kBlue;
    } else if ((col == kPointsColumn || col == kMoneyColumn) && i < shown_.tradePoints.size()) {
        // A close's own result; an open has none and no colour.
        const std::vector<double>& values = col == kPointsColumn ? shown_.tradePoints : shown_.tradeMoney;
        const std::int32_t type = shown_.trades[i].type;
        if (type == 2 || type == 4) style.fg = SignColour(values[i]);
    }
    return style;
}

// Fills column 1 and leaves the labels alone. Rows beyond the given texts are blanked, so no
// figure of an earlier result stays behind, and an empty vector clears the column. Cells whose
// text is unchanged are not written again.
void DeskResultViews::FillStatistics(const std::vector<std::string>& texts) {
    for (int r = 0; r < static_cast<int>(kBacktestStatisticRows); ++r) {
        const std::size_t i = static_cast<std::size_t>(r);
        const QString text = i < texts.size() ? Text_FromGbk(texts[i]) : QString();
        if (statistics_.GetItemText(r, 1) != text) statistics_.SetItemText(r, 1, text);
    }
    statistics_.Invalidate();
}

// The offset is added to the first number of each point: with an offset of 100000, a point of -250
// is passed on as 99750. Only the last point carries a true final argument. With no points the
// curve still exists under its name, but empty.
void DeskResultViews::FillCurve(const QString& name, const std::vector<EvaluationCurvePoint>& points,
                                double offset) {
    curve_.RemoveAllCurves();
    curve_.AddCurve(name, kYellow, 0, 1, QString(), false);
    curve_.EnableLastValueMark(name, true, false);
    for (std::size_t i = 0; i < points.size(); ++i)
        curve_.AddData(name, offset + points[i].first, points[i].second, i + 1 == points.size());
    curve_.Invalidate();
}

void DeskResultViews::ShowStrategy(const BacktestResult& result, double capital, std::int32_t decimals,
                                   const std::string& code) {
    // The contract code is written into the copy, so the caller's result keeps its own codes.
    shown_ = result;
    for (ModalTradeInfo& trade : shown_.trades)
        trade.code = code;
    // Set before the list is refreshed, so that any cell asked for from then on is formatted with
    // the new decimals.
    decimals_ = decimals;
    ResetTradeList();
    FillCurve(QStringLiteral("Curve"), shown_.equity, capital);
    FillStatistics(shown_.displayTexts);
}

void DeskResultViews::ShowCombined(const CombinedResult& result) {
    // A combined result brings no trades to this view, so the list falls back to its header row.
    shown_ = {};
    ResetTradeList();
    FillCurve(QStringLiteral("curve"), result.curve, static_cast<double>(result.capital));
    FillStatistics(result.texts);
}

void DeskResultViews::Clear() {
    shown_ = {};
    ResetTradeList();
    FillCurve(QStringLiteral("Curve"), {}, 0);
    FillStatistics({});
}

void DeskResultViews::OnCurveHover(const CurvePointValue& point) {
    tip_.Update(curve_, point);
}

// Leaves time untouched when it returns false. Row 0 is the header and has no time.
bool DeskResultViews::TradeTime(int row, double& time) const {
    if (row < 1 || static_cast<std::size_t>(row) > shown_.trades.size()) return false;
    time = shown_.trades[static_cast<std::size_t>(row) - 1].time;
    return true;
}
