#pragma once

#include <QFont>
#include <QRect>
#include <array>
#include <memory>

#include "charts/curve/curve_ctrl.h"
#include "dialogs/panekit/evaluation_report.h"
#include "terminal/account/curve_view.h"
#include "terminal/controls/list_grids.h"
#include "terminal/controls/tabs_edge_logo.h"
#include "ui/dialog.h"

// The evaluation dialogs' start: a window wider than the screen ends at x = 1300, one taller
// than it at the screen's bottom.
void EvaluationDlg_FitToScreen(ui::Wnd& window);

// The report of one saved evaluation (8080, "成交记录"), modeless and owned by the records
// browser: its trades, or its 35 statistics beside its profit curve point by point ("按笔曲线")
// or one point a day ("按日曲线"). Closing hides it; the browser shows it again.
class CEvaTradeRecordDlg : public ui::Dialog {
public:
    static constexpr int kIdd = 8080;
    enum : int { kIdTrades = 11301, kIdTabs = 11302, kIdSummary = 11303, kIdCurve = 11305 };
    enum Tab : int { kTabTrades = 0, kTabPerTrade = 1, kTabPerDay = 2 };

    explicit CEvaTradeRecordDlg(ui::Wnd* parent);
    ~CEvaTradeRecordDlg() override;

    void SetData(EvaluationReportData data) { data_ = std::move(data); }
    void ClearData() { data_ = {}; }
    const EvaluationReportData& Data() const { return data_; }
    // The trade list's row count, the summary values and the curve, in this order.
    void Refresh();
    void SelectTab(int tab);
    // The look the trade list draws a cell with.
    ui::GridCtrl::CellStyle TradeStyle(int row, int col) const;

    CNoteListEx& Trades() { return trades_; }
    CNoteListEx& Summary() { return summary_; }
    CKWCurveCtrl& Curve() { return curve_; }
    CMFCTabCtrlEx& Tabs() { return tabs_; }

protected:
    bool OnInitDialog() override;
    void OnSize(int type, int cx, int cy) override;
    void OnOK() override { ShowWindow(ui::SW_HIDE); }
    void OnCancel() override { ShowWindow(ui::SW_HIDE); }

private:
    struct Areas {
        QRect tabs, trades, summary, curve;
    };
    Areas ComputeAreas() const;
    void CreateTradeList(const QRect& area);
    void CreateSummary(const QRect& area);
    void OnTabChanged();
    void DrawCurve();
    void FillSummary();
    QString TradeText(int row, int col) const;

    EvaluationReportData data_;
    QFont font_;
    CMFCTabCtrlEx tabs_;
    std::array<ui::Wnd, 3> placeholders_;
    CNoteListEx trades_;
    CNoteListEx summary_;
    CKWCurveCtrl curve_{CKWCurveCtrl::Build::Tools};
    CurveView curveView_;
    CurveHoverTip hoverTip_;
    bool initialised_ = false;
};
