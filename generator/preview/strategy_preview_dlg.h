#pragma once

// The generator's preview of a compiled quick strategy (5000, "预览"): the K-line chart of one
// contract and period with the strategy and the indicators it is made of, the nine period
// buttons, the end date, the panel of the strategy's first 20 parameters (0 to 1000; a
// parameter group that equals an indicator's values moves that indicator too), the fee-free
// money curve and its larger window. Everything runs on the window thread; each change
// recomputes the 5000 bars that end at the end time.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "charts/kline/stock_graph_ctrl.h"
#include "editor/backtest/backtest_views.h"
#include "editor/backtest/time_set_dlg.h"
#include "generator/preview/money_curve.h"
#include "ui/controls.h"
#include "ui/dialog.h"

class CDlgStrategyPreview : public ui::Dialog {
public:
    static constexpr int kIdd = 5000;
    static constexpr int kParamRows = 20;
    static constexpr int kParamMax = 1000;
    enum : int {
        kIdCode = 5001,
        kIdEndDate = 5002,
        kIdTimeSet = 5006,
        kIdSaveConfig = 5007,
        kIdDeleteConfig = 5008,
        kIdParamName = 5011,  // + row
        kIdParamValue = 5031, // + row
        kIdParamSpin = 5060,  // + row
        kIdPickContract = 5080,
        kIdCurve = 10010,
        kIdChart = 11001,
    };
    // The period buttons in their order with their count and unit seconds.
    struct PeriodButton {
        int id;
        int count;
        int unitSeconds;
        const char16_t* label;
    };
    static const std::vector<PeriodButton>& PeriodButtons();

    explicit CDlgStrategyPreview(ui::Wnd* parent = nullptr);
    ~CDlgStrategyPreview() override;

    void SetStrategyName(const std::string& name) { strategyName_ = name; }
    // Indicator call -> its name, "|" and its values joined by ","; the caller's map is emptied.
    void SetStrategyIndicators(std::map<std::string, std::string>& indicators);
    // Everything released and rebuilt for the current strategy.
    void Reload();

    CZEPStockGraphCtrl& Chart() { return chart_; }
    CKWCurveCtrlEx& Curve() { return curve_; }
    PreviewMoneyCurveDlg* MoneyCurveWindow() const { return moneyWindow_.get(); }
    const IndicatorInfo* Strategy() const { return strategy_; }
    // The indicator entry whose values text was `values`, or null.
    const IndicatorInfo* Indicator(const std::string& values) const;
    const std::vector<ModalTradeInfo>& Trades() const { return trades_; }
    const std::vector<MoneyCurvePoint>& MoneyPoints() const { return points_; }
    const std::string& ShownCode() const { return shownCode_; }
    int PeriodCount() const { return periodCount_; }
    int PeriodUnit() const { return periodUnit_; }
    std::int64_t EndTime() const { return endTime_; }
    const TimeSetInfo& TimeSettings() const { return timeSet_; }
    QString CurveTip() const { return tip_.Text(); }
    std::string SettingsPath() const;

protected:
    bool OnInitDialog() override;
    void OnSize(int type, int cx, int cy) override;
    void OnDestroy() override;
    // Enter in a value edit closes nothing; closing hides the window, which stays for the next preview.
    void OnOK() override {}
    void OnCancel() override { ShowWindow(ui::SW_HIDE); }

private:
    struct ParamLink {
        IndicatorInfo* indicator = nullptr;
        int first = 0; // the group's first strategy parameter
    };
    ViewKey View() const { return reinterpret_cast<ViewKey>(this); }
    void FirstLoad();
    // History mode, the 5000 bars, the repaint timer without history requests or quote panel,
    // the trades and the money curve.
    void RunHistory();
    void CreateChart();
    void LoadIndicators();
    void LinkParameterGroups();
    IndicatorInfo* AddChartIndicator(const std::string& name);
    void BindIndicatorData(IndicatorInfo& entry);
    void ReleaseEntries();
    void Recompute();
    void RefreshTrades();
    void DrawMoneyCurve();
    void ChangePeriod(int count, int unitSeconds);
    void PickContract();
    void SetContract(const std::string& name, const std::string& code);
    void LoadConfig();
    void SaveConfig();
    void DeleteConfig();
    void ShowTimeSettings();
    void ResetParamPanel();
    void FillParamPanel();
    void OnValueChanged(int row);
    void ApplyEndDate();
    void ShowMoneyCurveWindow();
    void LayOut();

    std::string strategyName_ = "MACD";
    std::string lastAdded_;
    std::map<std::string, std::string> indicators_;
    std::map<std::string, IndicatorInfo*> indicatorEntries_; // by values text
    std::map<std::string, ParamLink> links_;                  // by parameter group
    IndicatorInfo* strategy_ = nullptr;
    std::vector<ModalTradeInfo> trades_;
    std::vector<MoneyCurvePoint> points_;
    std::string chosenName_, chosenCode_, defaultName_, defaultCode_, shownCode_;
    std::int64_t endTime_ = 0;
    int periodCount_ = 1;
    int periodUnit_ = 60;
    int nextArea_ = 1;
    bool panelFilled_ = false;
    bool applyDates_ = true;
    TimeSetInfo timeSet_;
    CZEPStockGraphCtrl chart_;
    CKWCurveCtrlEx curve_;
    CurveHoverTip tip_;
    std::vector<std::unique_ptr<ui::Button>> periodButtons_;
    std::unique_ptr<PreviewMoneyCurveDlg> moneyWindow_;
};
