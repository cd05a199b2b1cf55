#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "charts/kline/stock_graph_ctrl.h"
#include "editor/backtest/backtest_stats.h"
#include "editor/backtest/backtest_views.h"
#include "editor/backtest/editor_param_dlg.h"
#include "editor/backtest/time_set_dlg.h"
#include "foundation/user_settings.h"
#include "terminal/controls/tabs_edge_logo.h"
#include "trading/orders/auto_trade_model.h"
#include "ui/dialog.h"

class RunProgressBar;
class CEsCueDlg;

// The preview's chart: its right-click menu sends the preview's chart commands to the dialog.
class PreviewChart : public CZEPStockGraphCtrl {
public:
    // The menu's items, each with its command id.
    static std::vector<std::pair<int, QString>> MenuItems();

protected:
    bool OnContextMenu(const QPoint& screenPoint) override;
};

// The editor's preview and back-test window (5000, "预览-" and the strategy): a K-line chart of a
// test contract with the strategy's outputs, the choice of contract, dates, period, capital and
// time windows, K-line and tick back-tests through evaluation runner 0 polled once a second, and
// the result (statistics, money curve, trade records) once the runner is idle.
class CDlgPreViewKline : public ui::Dialog, private StockGraphOwner {
public:
    static constexpr int kIdd = 5000;
    enum : int {
        kIdContractPicker = 1011,
        kIdCycleCount = 1032,
        kIdCycleSpin = 1039,
        kIdCycleUnit = 1041,
        kIdTestCode = 5001,
        kIdStartDate = 5002,
        kIdEndDate = 5003,
        kIdInitMoney = 5004,
        kIdTimeSet = 5006,
        kIdSaveConfig = 5007,
        kIdDeleteConfig = 5008,
        kIdKlineTest = 5010,
        kIdTickTest = 5011,
        kIdStop = 5012,
        kIdProgress = 5013,
        kIdProgressText = 5014,
        kIdChart = 11001,
        kIdCurve = 10010,
        kIdStatistics = 133,
    };
    static constexpr int kProgressTimer = 1800;
    // Chart commands: reload the strategy, then periods of 1-3 hours and 1-30 minutes.
    static constexpr int kCmdReloadStrategy = 10330;
    static constexpr int kCmdLastChartPeriod = 10339;

    explicit CDlgPreViewKline(ui::Wnd* parent = nullptr);
    ~CDlgPreViewKline() override;

    // Before the dialog is shown: the strategy (GBK) and its runner. `reload` is not used.
    void LoadStrategy(const std::string& name, bool reload = false);
    // From the parameter panel: refused outside 0 to 10000.
    void SetParamValue(int index, int value);

    const std::string& StrategyName() const { return strategyName_; }
    const trading::AutoTradeModel& RunSettings() const { return settings_; }
    const TimeSetInfo& TimeSettings() const { return timeSet_; }
    const std::vector<std::string>& ParamValues() const { return paramValues_; }
    bool IsRunning() const { return running_; }
    const BacktestResult& Result() const { return result_; }
    const EvaluationTexts& ResultRecord() const { return result_.record; }
    PreviewChart& Chart() { return chart_; }
    BacktestResultViews& ResultViews() { return views_; }
    CEditorParamDlg& ParamPanel() { return params_; }
    int BottomHeight() const { return bottomHeight_; }
    bool IsNoticeShown() const;
    ui::Dialog* Notice() const;
    // The checks of a period count and unit seconds: the refusal text, or empty.
    static QString PeriodCheckText(int count, int unitSeconds);

    bool OnCommand(int id, int code) override;

protected:
    bool OnInitDialog() override;
    // Enter in a field of the preview runs nothing and closes nothing: only its buttons act.
    void OnOK() override {}
    void OnTimer(int id) override;
    void OnSize(int type, int cx, int cy) override;
    void OnMove(const QPoint& topLeft) override;
    void OnDestroy() override;

private:
    // StockGraphOwner: the preview's chart has no tools and no history requests of its own.
    void OnChartVerb(const QString&, CZEPStockGraphCtrl&) override {}
    const AnnotationText* OnAnnotationText(CZEPStockGraphCtrl&) override { return nullptr; }
    void OnTextRemark(TextRemark&) override {}

    ViewKey View() const { return reinterpret_cast<ViewKey>(this); }
    void LoadPreviewSettings();
    void ShowSettings();
    void LayOut();
    void PickContract();
    void OnCycleUnitChanged();
    int CycleSecondsOfList() const;
    void StartTest(bool klineMode);
    void Stop();
    // The bars of the last run's K-line entry.
    std::size_t RunBarCount() const;
    void PollProgress();
    void FinishRun();
    void ShowResult();
    void RedrawChartFromModel();
    void ReloadStrategyIntoChart();
    void SetChartPeriod(int count, int unitSeconds);
    void RecalculateChart(std::int64_t upTo);
    void TakeContractIntoChart(const std::string& code);
    void ReleaseChartIndicators(const std::string& name);
    // Takes the runner's descriptions off the chart.
    void DropRunnerIndicators();
    void OnEndDateChanged();
    bool PickerRange(std::int64_t& start, std::int64_t& end) const;
    // The capital, contract, range and period of the controls into a settings record.
    void FillRunFields(PreviewKlineParam& record) const;
    void WritePreviewFile();
    void SaveConfig();
    void DeleteConfig();
    void ShowTimeSettings();
    void EnableRunButtons(bool enable);
    void PlaceNotice();
    void ShowNotice(bool show);
    void GotoTime(double time);

    std::string strategyName_ = "MACD";
    std::string shownStrategyName_;
    std::string chartCode_;
    trading::AutoTradeModel settings_;
    TimeSetInfo timeSet_;
    std::int32_t capital_ = 100000000;
    std::int64_t startTime_ = 0;
    std::int64_t endTime_ = 0;
    std::int32_t decimals_ = 0;
    std::vector<std::string> paramValues_;
    int chartCycleCount_ = 1;
    int chartCycleSeconds_ = 60;
    int bottomHeight_ = 240;
    int lastClientHeight_ = 0;
    bool running_ = false;
    bool stopped_ = false; // the last run was stopped by the user
    bool calendarOpen_ = false;
    BacktestRun run_;
    BacktestResult result_;
    ModalInfo shownModel_; // the runner's descriptions the chart shows

    PreviewChart chart_;
    BacktestResultViews views_;
    CMFCTabCtrlEx tabs_;
    CAdjustEdgeCtrl edge_{CAdjustEdgeCtrl::Form::Editor};
    CEditorParamDlg params_;
    std::unique_ptr<RunProgressBar> progress_;
    std::unique_ptr<CEsCueDlg> notice_;
    QPoint noticeOffset_;
    bool noticeOffsetTaken_ = false;
};
