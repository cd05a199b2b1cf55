#pragma once

#include <QFont>
#include <QPoint>
#include <QRect>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "charts/kline/stock_graph_ctrl.h"
#include "editor/backtest/backtest_stats.h"
#include "editor/backtest/combined_result.h"
#include "evaluation/desk/desk_result_views.h"
#include "evaluation/desk/strategy_rows.h"
#include "refdata/playback_history.h"
#include "terminal/controls/list_grids.h"
#include "terminal/controls/tabs_edge_logo.h"
#include "trading/orders/auto_trade_model.h"
#include "ui/controls.h"
#include "ui/dialog.h"
#include "ui/message.h"
#include "ui/tab_ctrl.h"

class CEsCueDlg;
class CEdgeDlg;
class RunProgressBar;

// A later start of the desk's user: the window comes forward.
inline constexpr ui::Message<ui::WM_USER + 122> kDeskRaise;

// The evaluation desk's main window ("雀弓评测系统-" and the user): up to 20 strategies with
// their contract, period and settings, one back-test of all of them over K-lines or ticks in a
// date range with a capital, its progress once a second, and the signals, statistics, equity
// curve and trades of a strategy once every runner is idle.
class CAssaydeskDlg : public ui::Dialog, public EdgeDragHost, private StockGraphOwner {
public:
    static constexpr int kIdd = 102;
    enum : int {
        kIdStartDate = 7651,
        kIdEndDate = 7652,
        kIdProgress = 7653,
        kIdCapital = 7654,
        kIdKlineRun = 7656,
        kIdTickRun = 7657,
        kIdHistoryRange = 7658,
        kIdCombined = 7660,
        kIdPublish = 7661,
        kIdStop = 7662,
        kIdSaveRecords = 7663,
        kIdProgressText = 7664,
        kIdOpenRecords = 7665,
        kIdCombination = 7668,
        kIdSignalChart = 11001,
        kIdStrategyList = 11300,
        kIdStrategyTabs = 11303,
        kIdTradeTabs = 11304,
        kIdUpperTabs = 11305,
    };
    // The list buttons on the strategy list's tab control.
    enum : int {
        kListRemove = 1,
        kListEnable = 2,
        kListDisable = 3,
        kListRemoveAll = 4,
        kListAdd = 5,
        kListSaveConfig = 6,
        kListLoadConfig = 7,
        kListAbout = 8, // the about box: no window manager here shows a system menu
    };
    static constexpr int kProgressTimer = 1800;
    static constexpr int kMaxStrategies = 20;

    explicit CAssaydeskDlg(std::string userId, ui::Wnd* parent = nullptr);
    ~CAssaydeskDlg() override;

    // Called with the window's handle once it is initialised (a second start may raise it).
    void SetWindowReady(std::function<void(ui::Hwnd)> ready) { windowReady_ = std::move(ready); }
    // Called first at the window's destruction: waits for the catalogue, frees the instance.
    void SetShutdownWait(std::function<void()> wait) { shutdownWait_ = std::move(wait); }

    // A runner for the settings (history data) and its row; the refusal message when the runner
    // cannot load the strategy. What "智能加载" does once its dialog ended with OK.
    bool AddStrategy(trading::AutoTradeModel settings);
    // Replaces the strategy list by the strategies of a configuration that load (parameters from
    // each strategy's settings file); the old list stays when none loads. The strategies that
    // could not be loaded are named in a message.
    void LoadStrategies(const std::vector<trading::AutoTradeModel>& stored);
    // What the list buttons do; `row` the selected strategy (from 0), -1 for none.
    void OnListButton(int id);
    void SelectStrategyRow(int row);
    // Starts a run as the buttons 7656 and 7657 do; false when it was refused.
    bool StartRun(bool klineMode);
    void StopRun();
    // What a double click on row `row` (from 1) of the trade list does: the signal chart shows
    // the trade's bar.
    void GoToTrade(int row);

    bool IsRunning() const { return running_; }
    bool IsEvaluated() const { return evaluated_; }
    int StrategyCount() const { return static_cast<int>(settings_.size()); }
    const std::vector<StrategyRow>& Rows() const { return rows_; }
    // The results of the last run by strategy row; an entry without trades is empty.
    const std::vector<BacktestResult>& Results() const { return results_; }
    // The combined result of the last run; null unless two or more strategies traded.
    const CombinedResult* Combined() const {
        return combined_.curve.empty() && combined_.texts.empty() ? nullptr : &combined_;
    }
    // What the last "保存评测记录" came to.
    struct SaveCounts {
        int saved = 0, existing = 0, failed = 0;
    };
    const SaveCounts& LastSave() const { return lastSave_; }
    // The row whose results the views show, -1 for none.
    int ShownRow() const { return shownRow_; }
    // Runners that skipped or could not read a day file in the last run (their names).
    const std::vector<std::string>& IncompleteRuns() const { return incomplete_; }
    bool IsCueShown() const;
    int LowerHeight() const { return lowerHeight_; }
    CZEPStockGraphCtrl& Chart() { return *chart_; }
    CNoteListEx& StrategyList() { return list_; }
    DeskResultViews& ResultViews() { return views_; }
    ui::TabCtrl& UpperTabs() { return upperTabs_; }
    const QRect& UpperArea() const { return upper_; }

    // The four chart steps of the desk.
    void CreateSignalChart(const std::string& code);
    void SetChartContract(CZEPStockGraphCtrl& chart, const std::string& code, std::int32_t cycleCount,
                          std::int32_t cycleSeconds);
    void SetDefaultLineColours(IndicatorInfo* info);
    void ClearChartMarks();

    // The views of strategy-list row `row` (from 1): its chart, and its result when it has one.
    void ShowStrategyResult(int row);
    // "组合结果", "保存评测记录" and "打开评测记录".
    void ShowCombinedResult();
    void SaveRecords();
    void OpenRecords();
    void ClearResultViews();

    bool OnCommand(int id, int code) override;

protected:
    bool OnInitDialog() override;
    bool OnKeyDown(const ui::KeyEvent& e) override;
    void OnTimer(int id) override;
    void OnSize(int type, int cx, int cy) override;
    void OnMove(const QPoint& topLeft) override;
    void OnDestroy() override;

private:
    // EdgeDragHost: the line that marks where the upper edge is dragged to.
    void ShowEdgeDragLine(bool show, const QPoint& clientPoint) override;
    void SubtractSplitHeight(int step) override;
    // StockGraphOwner: the signal chart has no tools and asks for no history.
    void OnChartVerb(const QString&, CZEPStockGraphCtrl&) override {}
    const AnnotationText* OnAnnotationText(CZEPStockGraphCtrl&) override { return nullptr; }
    void OnTextRemark(TextRemark&) override {}

    // The capital and dates of the user's settings into the edits; the chart's start-up contract.
    std::string LoadConfig();
    void ComputeLayout();
    void LayOut();
    void CreateListButtons();
    void RefreshList();
    // The strategy a list button addresses (from 0); -1 after the message or for none.
    int TargetStrategy();
    void OnAddStrategy();
    // A runner for the settings as history data; its status (below 0: not loaded).
    int CreateRunner(trading::AutoTradeModel settings);
    // The named configurations ("保存配置", "加载配置").
    void SaveConfiguration();
    void OpenConfigurations();
    void LoadConfiguration(std::int32_t optionId);
    void RemoveStrategy(int index);
    void SetRunState(int index, std::int32_t tradeMode);
    void RemoveAllStrategies();
    void EnableControls(bool enable);
    void PollProgress();
    void FinishRun();
    // Trades and statistics of every strategy of the run, by row.
    void ComputeResults();
    void ClearResults();
    void ShowUpperPage(int page);
    void OpenCombination();
    void OpenPublishing();
    void PickHistoryRange();
    void PlaceCue();
    void ShowCue(bool show);
    void Raise();

    std::string userId_;
    std::function<void(ui::Hwnd)> windowReady_;
    std::function<void()> shutdownWait_;
    std::vector<trading::AutoTradeModel> settings_;
    std::vector<StrategyRow> rows_;
    std::int32_t capital_ = 0;
    std::int64_t startTime_ = 0;
    std::int64_t endTime_ = 0;
    bool klineMode_ = true;
    bool running_ = false;
    // While a run lasts: an index the server refused is asked for once, not by every runner.
    std::optional<Data_IndexRunSet> indexRunSet_;
    bool evaluated_ = false;
    bool initialised_ = false;
    bool minimised_ = false;
    int lowerHeight_ = 200;
    int selectedRow_ = -1;
    int shownRow_ = -1;
    std::vector<BacktestResult> results_;
    CombinedResult combined_;
    SaveCounts lastSave_;
    std::vector<BacktestRun> runs_;
    std::vector<std::string> incomplete_;

    // Layout: statistics column, upper area, the two edges, the lower panels, the tab strip.
    QRect left_, upper_, upDownEdge_, lowerLeft_, leftRightEdge_, lowerRight_, tabStrip_;

    std::unique_ptr<CZEPStockGraphCtrl> chart_;
    DeskResultViews views_;
    ui::TabCtrl upperTabs_;
    CMFCTabCtrlEx strategyTabs_;
    CNoteListEx list_;
    CMFCTabCtrlEx tradeTabs_;
    CAdjustEdgeCtrl upDown_{CAdjustEdgeCtrl::Form::Desk};
    CAdjustEdgeCtrl leftRight_{CAdjustEdgeCtrl::Form::Desk};
    std::array<std::unique_ptr<ui::Button>, 8> listButtons_;
    std::unique_ptr<RunProgressBar> progress_;
    std::unique_ptr<CEsCueDlg> cue_;
    std::unique_ptr<CEdgeDlg> dragLine_;
    QFont font_;
};
