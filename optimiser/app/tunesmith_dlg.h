#pragma once

// The optimiser's only window ("策略优化-<user>-<strategy>"): the strategy's parameter table
// where the user enters start, end and step, the test settings, K-line and tick starts, stop,
// progress, the ranked results with the statistics, trades and money curve of the row selected,
// and the saving of a row's values as the strategy's strParam.
//
// The collector thread takes every finished combination from the engine, computes its figures
// and hands them to the window through an inbox; only the window thread touches window state.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "charts/curve/curve_hover_tip.h"
#include "editor/backtest/backtest_stats.h"
#include "optimiser/app/optimization_result_page.h"
#include "optimiser/app/pane_static.h"
#include "optimiser/app/param_table.h"
#include "optimiser/app/result_ranking.h"
#include "optimiser/app/tunesmith_setting.h"
#include "optimiser/result_statistics.h"
#include "optimiser/tunesmith_engine.h"
#include "terminal/controls/list_grids.h"
#include "trading/orders/auto_trade_model.h"
#include "ui/dialog.h"
#include "ui/grid_ctrl.h"
#include "ui/inbox.h"

class CLoginProgress;

// A later start of the program: the window comes to the front.
inline constexpr ui::Message<ui::WM_USER + 121> kRaiseWindow;
inline constexpr ui::Message<ui::WM_USER + 122> kCollected;

// A finished combination as the collector computed it.
struct CollectedResult {
    std::uint64_t generation = 0;
    Tunesmith::RankedResult row;
    bool traded = false;
    std::string skippedDays;
};

class CTunesmithDlg : public ui::Dialog {
public:
    static constexpr int kIdd = 102;
    enum : int {
        kIdTimeSet = 1000,
        kIdCapital = 1001,
        kIdContract = 1002,
        kIdContractPicker = 1003,
        kIdStartDate = 1004,
        kIdEndDate = 1005,
        kIdCycleCount = 1006,
        kIdCycleSpin = 1007,
        kIdCycleUnit = 1008,
        kIdTickStart = 1009,
        kIdKlineStart = 1010,
        kIdParamPane = 1011,
        kIdCurvePane = 1012,
        kIdStop = 1013,
        kIdStatusPane = 1014,
        kIdResultPane = 1015,
        kIdStatisticsPane = 1021,
        kIdStatusLabel = 1022,
        kIdProgress = 1024,
        kIdParamGrid = 123,
        kIdStatusText = 124,
        kIdCurve = 127,
        kIdStatistics = 133,
    };
    static constexpr int kProgressTimer = 1;
    static constexpr int kRankingTimer = 6001;
    static constexpr int kCmdSaveParams = 30121;
    static constexpr int kMinWidth = 1366, kMinHeight = 768;

    CTunesmithDlg(std::string userId, std::string strategyName);
    ~CTunesmithDlg() override;

    // The window's parts, for its tests.
    ui::GridCtrl& ParamGrid() { return paramGrid_; }
    ui::GridCtrl& Statistics() { return statistics_; }
    CDlgOptimizationResult& ResultPage() { return page_; }
    CKWCurveCtrlEx& Curve() { return curve_; }
    ui::Button& SortButton(int id) { return *sortButtons_.at(static_cast<std::size_t>(id - 1)); }
    const std::vector<Tunesmith::RankedResult>& Rows() const { return rows_; }
    Tunesmith::TunesmithClass& Engine() { return *engine_; }
    bool IsRunning() const { return running_; }
    bool IsRanked() const { return ranked_; }
    const QString& CurveTip() const { return curveTip_.Text(); }
    QString StatusText() const;
    const TunesmithSetting& Settings() const { return setting_; }

    // Called once the window exists (the program then lets a second start raise it).
    void SetCreatedHandler(std::function<void()> handler) { onCreated_ = std::move(handler); }

    // Starts an optimisation as the buttons do (K-line or tick back-tests).
    void OnStart(bool kline);
    // The unit list's rule for the period count of the unit seconds.
    void ApplyUnitRule();

protected:
    bool OnInitDialog() override;
    void OnOK() override {} // Enter starts nothing and closes nothing
    void OnTimer(int id) override;
    void OnSize(int type, int cx, int cy) override;
    void OnDestroy() override;

private:
    void BuildParamGrid();
    void BuildStatistics();
    void LoadProbe();
    void ApplySettings();
    void LayOut();
    void EnableRunControls(bool enable);
    void StartOptimize(bool kline);
    bool IsMultiPeriod() const;
    int UnitSeconds() const;
    void StopOptimize();
    void PickContract();
    void CollectorThread();
    void TakeCollected();
    void RankResults();
    void FillResultGrid();
    void ClearDetails();
    void SelectRow(int row);
    void SortBy(int buttonId);
    void OnResultRightClick(const QPoint& point);
    void SaveChosenParams();
    void AppendStatus(const QString& line);

    std::function<void()> onCreated_;
    const std::string userId_;
    const std::string strategyName_;
    TunesmithSetting setting_;
    trading::AutoTradeModel probe_;
    trading::AutoTradeModel runSettings_;
    Tunesmith::ResultContext context_;
    const BacktestCosts costs_;
    std::unique_ptr<Tunesmith::TunesmithClass> engine_;
    bool running_ = false;
    bool ranked_ = true;

    // What the collector computes with: the run's context and generation, under the lock.
    std::mutex collectLock_;
    Tunesmith::ResultContext collectContext_;
    std::uint64_t collectGeneration_ = 0;
    std::atomic<bool> collecting_{false};
    std::thread collector_;
    std::unique_ptr<ui::Inbox<CollectedResult>> inbox_;

    // The window thread's result state of the current run.
    std::uint64_t generation_ = 0;
    std::int64_t taken_ = 0;
    Tunesmith::ResultRanking ranking_;
    // The skipped days the run's combinations named (normally one text: they share the days).
    std::set<std::string> skippedDays_;
    std::vector<Tunesmith::RankedResult> rows_;
    int rightClickedRow_ = -1;
    CurveHoverTip curveTip_;

    QFont font_;
    int charWidth_ = 7;
    ui::GridCtrl paramGrid_;
    ui::GridCtrl statistics_;
    CKWCurveCtrlEx curve_;
    CStaticEx paramPane_, curvePane_, resultPane_, statisticsPane_, statusPane_;
    ui::Edit statusText_;
    CDlgOptimizationResult page_;
    CAdjustEdgeCtrl splitter_{CAdjustEdgeCtrl::Form::Optimiser};
    std::unique_ptr<CLoginProgress> progress_;
    std::vector<std::unique_ptr<ui::Button>> sortButtons_;
};
