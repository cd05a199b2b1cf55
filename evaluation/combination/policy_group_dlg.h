#pragma once

#include <QFont>
#include <QRect>
#include <array>
#include <cstdint>
#include <memory>

#include "charts/curve/curve_ctrl.h"
#include "charts/curve/curve_hover_tip.h"
#include "evaluation/combination/combination_analysis.h"
#include "terminal/controls/list_grids.h"
#include "terminal/controls/tabs_edge_logo.h"
#include "ui/dialog.h"
#include "ui/grid_ctrl.h"
#include "ui/message.h"

class CEsCueDlg;
class CEdgeDlg;
class RunProgressBar;

namespace ui {
class Button;
}

// Posted by the run's threads: the groups are made (wParam their number), a worker is done.
inline constexpr ui::Message<ui::WM_USER + 140> kGroupRunStarted;
inline constexpr ui::Message<ui::WM_USER + 141> kGroupWorkerDone;

// "组合优化": which group of k of the evaluated strategies, each on its own capital, does best.
// The statistics of the chosen group on the left, its money curve above, the ranked groups with
// their four sorts below, beside the group's strategies and their closes.
class CPolicyGroupDlg : public ui::Dialog, public EdgeDragHost {
public:
    static constexpr int kIdd = 8400;
    enum : int {
        kIdGroupSize = 8401,
        kIdTotalText = 8402,
        kIdRangeText = 8403,
        kIdStart = 8404,
        kIdSave = 8405,
        kIdProgress = 1035,
        kIdElapsed = 1036,
        kIdStatistics = 122,
        kIdUpperTabs = 123,
        kIdLowerTabs = 124,
        kIdCurve = 125,
    };
    static constexpr int kRunTimer = 1200;

    // `workers` evaluate the groups of a run: every core when 0.
    explicit CPolicyGroupDlg(ui::Wnd* parent = nullptr, int workers = 0);
    ~CPolicyGroupDlg() override;

    // The desk's finished run, before the dialog is shown.
    void SetEvaluationData(CombinationInput input);

    // What the buttons and a double click on a list row (from 1) do.
    void OnBnClickedStartOptimize();
    void SortResults(int key);
    void ShowRowDetail(int row);

    const CombinationAnalysis& Analysis() const { return *analysis_; }
    bool IsRunning() const { return analysis_ != nullptr && analysis_->Running(); }
    bool IsCueShown() const;
    int LowerHeight() const { return lowerHeight_; }
    CNoteListEx& GroupList() { return groupList_; }
    CNoteListEx& BottomGrid(int tab) { return bottomGrids_[static_cast<std::size_t>(tab)]; }
    CMFCTabCtrlEx& LowerTabs() { return lowerTabs_; }
    ui::GridCtrl& Statistics() { return statistics_; }
    CKWCurveCtrl& Curve() { return curve_; }
    const QString& CurveTip() const { return curveTip_.Text(); }

protected:
    bool OnInitDialog() override;
    bool OnKeyDown(const ui::KeyEvent& e) override;
    void OnTimer(int id) override;
    void OnSize(int type, int cx, int cy) override;
    void OnMove(const QPoint& topLeft) override;
    // The close box: the run's threads end first.
    void OnCancel() override;
    void OnDestroy() override;

private:
    void ShowEdgeDragLine(bool show, const QPoint& clientPoint) override;
    void SubtractSplitHeight(int step) override;

    void ComputeLayout();
    void LayOut();
    void CreateViews();
    void OnRunStarted(std::size_t total);
    void FinishRun();
    void EnableRunControls(bool enable);
    void RefreshGroupList(bool show);
    void RefreshStatisticsGrid(bool show);
    void RefreshCurve(bool show);
    void RefreshBottomGrid(const QString& label);
    void RefreshDetailViews();
    void ShowBusyNotice(bool show);
    void EndThreads();

    int workers_;
    CombinationInput pending_;
    std::unique_ptr<CombinationAnalysis> analysis_;
    bool initialised_ = false;
    bool minimised_ = false;
    int lowerHeight_ = 200;
    int elapsed_ = 0;
    CurveHoverTip curveTip_;
    QFont font_;
    QRect rects_[6];

    ui::GridCtrl statistics_;
    CKWCurveCtrl curve_{CKWCurveCtrl::Build::Tools};
    CAdjustEdgeCtrl upDown_{CAdjustEdgeCtrl::Form::Desk};
    CAdjustEdgeCtrl leftRight_{CAdjustEdgeCtrl::Form::Desk};
    CMFCTabCtrlEx upperTabs_;
    CNoteListEx groupList_;
    CMFCTabCtrlEx lowerTabs_;
    std::array<CNoteListEx, 2> bottomGrids_;
    std::array<std::unique_ptr<ui::Button>, 4> sortButtons_;
    std::unique_ptr<RunProgressBar> progress_;
    std::unique_ptr<CEsCueDlg> cue_;
    std::unique_ptr<CEdgeDlg> dragLine_;
};
