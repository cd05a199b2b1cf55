#pragma once

#include <QFont>
#include <QString>
#include <memory>

#include "charts/curve/curve_hover_tip.h"
#include "editor/backtest/backtest_stats.h"
#include "terminal/controls/list_grids.h"
#include "terminal/controls/tabs_edge_logo.h"
#include "ui/dialog.h"
#include "ui/grid_ctrl.h"

class PreviewMoneyCurveDlg;

// The three views of a back-test result in the preview: the statistics grid, the money curve
// (a double click opens the larger money-curve window) and the trade-record grid on the tab
// "成交纪录".
class BacktestResultViews {
public:
    BacktestResultViews();
    ~BacktestResultViews();

    // Makes the statistics grid and the curve in `parent` and the trade grid on `tabs`.
    void Create(ui::Wnd& parent, CMFCTabCtrlEx& tabs, const QFont& font);
    // Shows the result; capital C is added to the equity of the curve.
    // The trade grid shows prices and points with `decimals`.
    void Refresh(const BacktestResult& result, double capital, std::int32_t decimals);
    // The pointer over a curve point: the tool tip of its value and time, when the time changed.
    void OnCurveHover(const CurvePointValue& point);
    // The money-curve window, made on first use, filled with the last result.
    void ShowMoneyCurveWindow(ui::Wnd* owner);

    ui::GridCtrl& Statistics() { return statistics_; }
    CKWCurveCtrlEx& Curve() { return curve_; }
    CNoteListEx& Trades() { return trades_; }
    PreviewMoneyCurveDlg* MoneyCurveWindow() const { return moneyWindow_.get(); }
    QString CurveTip() const { return tip_.Text(); }

    // The text colour of a trade-grid cell: red for "买" and gains, blue for "卖" and losses.
    static ui::ColorRef TradeTextColor(int column, const QString& text);

private:
    void RefreshStatistics(const BacktestResult& result);
    void RefreshCurve(const BacktestResult& result, double capital);
    void RefreshTrades(const BacktestResult& result);

    ui::GridCtrl statistics_;
    CKWCurveCtrlEx curve_;
    CNoteListEx trades_;
    std::unique_ptr<PreviewMoneyCurveDlg> moneyWindow_;
    std::vector<EvaluationCurvePoint> equity_;
    double capital_ = 0;
    std::int32_t decimals_ = 0;
    CurveHoverTip tip_{CurveHoverTip::Refresh::ForAnotherTime};
};

// How a program shows its larger money curve: the window, the curve's place and margins, and
// whether resting on a point shows its value and time.
struct MoneyCurveLook {
    const ui::DialogTemplate* dialog;
    int curveId;
    int inset; // pixels between the curve and the client edges
    int margins[4]; // the plot's left, top, right, bottom
    bool resizable;
    bool hoverTips;
};
// The editor's (8100, "实时资金曲线").
const MoneyCurveLook& MoneyCurve_EditorLook();

// The larger money curve ("实时资金曲线").
class PreviewMoneyCurveDlg : public ui::Dialog {
public:
    explicit PreviewMoneyCurveDlg(ui::Wnd* parent, const MoneyCurveLook& look = MoneyCurve_EditorLook());
    void Fill(const std::vector<EvaluationCurvePoint>& equity, double capital);
    CKWCurveCtrlEx& Curve() { return curve_; }
    QString CurveTip() const { return tip_.Text(); }

protected:
    bool OnInitDialog() override;
    void OnSize(int type, int cx, int cy) override;
    // Closing hides the window; the views keep it for the next double click.
    void OnOK() override { ShowWindow(ui::SW_HIDE); }
    void OnCancel() override { ShowWindow(ui::SW_HIDE); }

private:
    const MoneyCurveLook& look_;
    CKWCurveCtrlEx curve_;
    CurveHoverTip tip_;
};

// The money curve's look and its one curve of C + equity per point.
void Backtest_FillMoneyCurve(CKWCurveCtrl& curve, const std::vector<EvaluationCurvePoint>& equity,
                             double capital);

// The statistics grid's look: 35 rows of a name and a value, 22 pixels high, 95 and 130 wide,
// left-aligned on white, the names of `form`.
void Backtest_SetUpStatisticsGrid(ui::GridCtrl& grid, const QFont& font, StatisticsForm form);
