/*
 * Turns a finished back-test result into a statistics table, a money curve and a coloured list of
 * trades. Create has to run first, because it makes the controls that the refreshes write to.
 * Refresh then stores the capital, the decimals and a copy of the equity points before it fills
 * the views. The larger curve window is made on first demand and drawn from that stored copy; both
 * curves are filled by Backtest_FillMoneyCurve, so they show the same points.
 */
#include "editor/backtest/backtest_views.h"

#include <QWidget>
#include <algorithm>

#include "editor/store/element_tables.h"
#include "ui/gdi.h"
#include "ui/text.h"

using namespace ui;

namespace {

// Colours hold red in the lowest byte and blue in the third, so 255 is pure red and 0xFF0000 pure
// blue.
constexpr ColorRef kWhite = 0xFFFFFF;
constexpr ColorRef kRed = 255;
constexpr ColorRef kBlue = 0xFF0000;
constexpr ColorRef kBlack = 0;
constexpr ColorRef kFixedCells = 9079551;
constexpr ColorRef kHeaderRow = 14281961;
constexpr ColorRef kFirstColumn = 14281196;
// Counted from 0 in the order of Backtest_TradeRow, where the number is column 0 and the fee
// column 6.
constexpr int kPointsColumn = 7, kMoneyColumn = 8;
constexpr int kStatisticsId = 133, kCurveId = 10010, kTradesId = 11002;

// The id must equal kCurveId, by which the dialog finds this control to attach its curve.
constexpr ControlSpec kMoneyControls[] = {
    {10010, ControlKind::Custom, u"Curve", {}, {10, 10, 620, 380}},
};
constexpr DialogTemplate kMoneyTemplate{8100, u"实时资金曲线", {640, 400}, kMoneyControls};
constexpr MoneyCurveLook kEditorLook{&kMoneyTemplate, kCurveId, 10, {50, 10, 20, 20}, false, false};

} // namespace

// Old curves are removed first, so a refill never appends to the previous result. With a capital
// of 100000, an equity point of -250 is plotted at 99750. Only the last point passes true to
// AddData; an empty equity leaves a curve without points.
void Backtest_FillMoneyCurve(CKWCurveCtrl& curve, const std::vector<EvaluationCurvePoint>& equity,
                             double capital) {
    const QString name = QStringLiteral("Curve");
    curve.RemoveAllCurves();
    curve.AddCurve(name, 255, 0, 1, QString::fromUtf16(u"资金曲线"), false);
    curve.EnableLastValueMark(name, true, false);
    for (std::size_t i = 0; i < equity.size(); ++i)
        curve.AddData(name, capital + equity[i].first, equity[i].second, i + 1 == equity.size());
    curve.Invalidate();
}

const MoneyCurveLook& MoneyCurve_EditorLook() {
    return kEditorLook;
}

BacktestResultViews::BacktestResultViews() = default;
// Defined here, where PreviewMoneyCurveDlg is complete, as deleting it through the unique_ptr
// requires; at the member's declaration the class is only forward-declared.
BacktestResultViews::~BacktestResultViews() = default;

void Backtest_SetUpStatisticsGrid(GridCtrl& grid, const QFont& font, StatisticsForm form) {
    grid.SetFont(font);
    grid.SetBkColor(kWhite);
    grid.SetDefCellHeight(22);
    grid.SetColumnCount(2);
    grid.SetRowCount(static_cast<int>(kBacktestStatisticRows));
    grid.SetFixedRowCount(0);
    grid.SetFixedColumnCount(0);
    grid.SetColumnWidth(0, 95);
    grid.SetColumnWidth(1, 130);
    grid.SetEditable(false);
    const auto& names = Backtest_StatisticNames(form);
    for (int r = 0; r < static_cast<int>(kBacktestStatisticRows); ++r) {
        grid.SetItemText(r, 0, Text_FromGbk(names[static_cast<std::size_t>(r)]));
        for (int c = 0; c < 2; ++c)
            grid.SetItemFormat(r, c, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS);
    }
}

void BacktestResultViews::Create(Wnd& parent, CMFCTabCtrlEx& tabs, const QFont& font) {
    statistics_.Create({}, WS_VISIBLE, QRect(10, 50, 235, 300), &parent, kStatisticsId);
    Backtest_SetUpStatisticsGrid(statistics_, font, StatisticsForm::Editor);

    curve_.Create(QStringLiteral("Curve"), WS_VISIBLE, QRect(10, 360, 235, 200), &parent, kCurveId);
    curve_.SetColors(kWhite, 9868950, 0, 0, 12632256);
    curve_.SetMargins(50, 10, 20, 20);

    trades_.Create({}, WS_VISIBLE, QRect(0, 0, 400, 200), &tabs, kTradesId);
    trades_.SetFont(font);
    trades_.SetBkColor(kWhite);
    trades_.SetFixedBkColor(kFixedCells);
    trades_.SetDefCellHeight(22);
    trades_.SetEditable(false);
    trades_.SetListMode(true);
    trades_.SetColumnCount(static_cast<int>(kBacktestTradeColumns));
    // The headings are an ordinary row 0, not a fixed one, so RefreshTrades writes their text and
    // colour itself.
    trades_.SetFixedRowCount(0);
    trades_.SetFixedColumnCount(0);
    tabs.AddTab(trades_, QString::fromUtf16(u"成交纪录"));
    // An empty result leaves just the heading row. This comes after the font and column count are
    // set, since RefreshTrades measures with the one and fills the other.
    RefreshTrades({});
}

void BacktestResultViews::Refresh(const BacktestResult& result, double capital, std::int32_t decimals) {
    // Capital and decimals are set before the views are filled, because RefreshTrades reads
    // decimals_ rather than taking it as a parameter.
    capital_ = capital;
    decimals_ = decimals;
    equity_ = result.equity;
    tip_.Forget();
    RefreshStatistics(result);
    RefreshCurve(result, capital);
    RefreshTrades(result);
    if (moneyWindow_ != nullptr && moneyWindow_->IsWindow()) moneyWindow_->Fill(equity_, capital_);
}

// A result without trades has no display texts, so missing entries blank the old values. Cells
// whose text is unchanged are not written again.
void BacktestResultViews::RefreshStatistics(const BacktestResult& result) {
    for (int r = 0; r < static_cast<int>(kBacktestStatisticRows); ++r) {
        const QString text = static_cast<std::size_t>(r) < result.displayTexts.size()
                                 ? Text_FromGbk(result.displayTexts[static_cast<std::size_t>(r)])
                                 : QString();
        if (statistics_.GetItemText(r, 1) != text) statistics_.SetItemText(r, 1, text);
    }
}

void BacktestResultViews::RefreshCurve(const BacktestResult& result, double capital) {
    Backtest_FillMoneyCurve(curve_, result.equity, capital);
}

// The first two tests apply in whatever column the text stands. In the two result columns exactly
// "0" stays black; the empty cell of an open sorts below "0" and gets blue, with no text to show
// it.
ColorRef BacktestResultViews::TradeTextColor(int column, const QString& text) {
    if (text == QString::fromUtf16(u"买")) return kRed;
    if (text == QString::fromUtf16(u"卖")) return kBlue;
    if (column == kPointsColumn || column == kMoneyColumn) {
        // Compared as texts, as the grid always has: "0.00" is above "0", "-1" below.
        const int order = QString::compare(text, QStringLiteral("0"));
        if (order > 0) return kRed;
        if (order < 0) return kBlue;
    }
    return kBlack;
}

void BacktestResultViews::RefreshTrades(const BacktestResult& result) {
    const int rows = static_cast<int>(result.trades.size()) + 1;
    // All row texts are made once up front, because the loop below runs column by column and would
    // otherwise format each trade ten times.
    std::vector<std::array<std::string, kBacktestTradeColumns>> texts;
    texts.reserve(result.trades.size());
    for (std::size_t i = 0; i < result.trades.size(); ++i)
        texts.push_back(Backtest_TradeRow(result, i, decimals_));
    trades_.SetRowCount(rows);
    const QFont font = trades_.GetFont();
    for (int c = 0; c < static_cast<int>(kBacktestTradeColumns); ++c) {
        const QString heading = QString::fromStdWString(g_tradeRecordColumns[static_cast<std::size_t>(c)]);
        trades_.SetItemText(0, c, heading);
        trades_.SetItemBkColour(0, c, kHeaderRow);
        int width = Gdi_TextExtent(font, heading).width();
        // Grid row r shows trade r - 1, as row 0 holds the headings.
        for (int r = 1; r < rows; ++r) {
            const QString text =
                Text_FromGbk(texts[static_cast<std::size_t>(r - 1)][static_cast<std::size_t>(c)]);
            trades_.SetItemText(r, c, text);
            trades_.SetItemBkColour(r, c, c == 0 ? kFirstColumn : kWhite);
            trades_.SetItemFgColour(r, c, TradeTextColor(c, text));
            trades_.SetItemFormat(r, c, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS);
            // An empty cell counts as wide as a three-character sample. The column ends up 30
            // pixels wider than its widest text: a heading of 50 and a cell of 72 give 102.
            width = std::max(
                width, Gdi_TextExtent(font, text.isEmpty() ? QString::fromUtf16(u"字符串") : text).width());
        }
        trades_.SetItemFormat(0, c, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS);
        trades_.SetColumnWidth(c, width + 30);
    }
    trades_.SetRowHeight(0, Gdi_TextCell(font).height + 15);
    trades_.Invalidate();
}

void BacktestResultViews::OnCurveHover(const CurvePointValue& point) {
    tip_.Update(curve_, point);
}

void BacktestResultViews::ShowMoneyCurveWindow(Wnd* owner) {
    // The owner matters only on the first call; later calls show the same window again and refill
    // it from the stored equity.
    if (moneyWindow_ == nullptr) {
        moneyWindow_ = std::make_unique<PreviewMoneyCurveDlg>(owner);
        moneyWindow_->CreateModeless();
    }
    moneyWindow_->ShowWindow(SW_SHOW);
    moneyWindow_->Fill(equity_, capital_);
}

// Only a reference to the look is kept, so it must outlive the dialog; the default one is a
// constant of the program.
PreviewMoneyCurveDlg::PreviewMoneyCurveDlg(Wnd* parent, const MoneyCurveLook& look)
    : Dialog(*look.dialog, parent), look_(look) {
    SubclassDlgItem(look.curveId, curve_);
    if (look.hoverTips) MapMessage(kCtlCurveHover, [this](const CurvePointValue& point) { tip_.Update(curve_, point); });
}

bool PreviewMoneyCurveDlg::OnInitDialog() {
    curve_.SetColors(kWhite, 9868950, 0, 0, 12632256);
    curve_.SetMargins(look_.margins[0], look_.margins[1], look_.margins[2], look_.margins[3]);
    if (look_.resizable) GetWidget()->setWindowFlag(Qt::WindowMinMaxButtonsHint, true);
    const QRect client = GetClientRect();
    // Called by hand so that the curve takes its place from the look's inset before any resize.
    OnSize(0, client.width(), client.height());
    return true;
}

void PreviewMoneyCurveDlg::OnSize(int type, int cx, int cy) {
    Dialog::OnSize(type, cx, cy);
    const int inset = look_.inset;
    // A size message may arrive before the curve has a window. A 640 x 400 client with inset 10
    // gives 620 x 380; the minimum of 10 keeps a tiny client from producing a negative size.
    if (curve_.IsWindow())
        curve_.MoveWindow(inset, inset, std::max(cx - 2 * inset, 10), std::max(cy - 2 * inset, 10));
}

void PreviewMoneyCurveDlg::Fill(const std::vector<EvaluationCurvePoint>& equity, double capital) {
    Backtest_FillMoneyCurve(curve_, equity, capital);
}
