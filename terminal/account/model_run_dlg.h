#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "terminal/account/curve_view.h"
#include "terminal/account/model_run_rows.h"
#include "terminal/controls/list_grids.h"
#include "terminal/controls/tabs_edge_logo.h"
#include "terminal/lists/note_list.h"
#include "trading/orders/auto_trade_model.h"
#include "ui/controls.h"
#include "ui/dialog.h"
#include "ui/tab_ctrl.h"

class CZEPCustomGraph;

// The list panel's maker of model run windows: each shown at once, owned by the panel.
ModelRunWindowFactory ModelRun_WindowFactory();

// "模型运行": one running strategy model: a K-line chart of its contract and cycle with its
// strategy, or its profit curve, above the list of its fills with fee and cumulative profit per
// row. Made by the list panel, one per model; closing it only hides it.
class CModelRunDlg : public ui::Dialog, public ModelRunWindow, private EdgeDragHost {
public:
    static constexpr int kIdd = 8300;
    enum : int {
        kIdChartButton = 8301,
        kIdCurveButton = 8302,
        kIdParamsButton = 8303,
        kIdTabs = 1000,
        kIdGrid = 5330,
        kIdCurve = 13300,
        kIdChart = 31901,
    };
    static constexpr int kChartTimerMs = 500;

    // The model's fills, newest first; the trading core's unless a test gives its own.
    using TradeReader = std::function<bool(std::vector<TradeRecord>& list, std::int32_t modelIndex)>;
    // The modal parameter dialog in modify mode: the confirmed parameters, nothing when cancelled.
    using ParamsEditor = std::function<std::optional<trading::AutoTradeModel>(
        ui::Wnd* owner, const trading::AutoTradeModel& params, std::int32_t modelIndex)>;

    CModelRunDlg(std::int32_t modelIndex, const trading::AutoTradeModel& params, const QString& rowKey,
                 const QString& title, ui::Wnd* owner = nullptr);
    ~CModelRunDlg() override;

    void SetTradeReader(TradeReader reader) { reader_ = std::move(reader); }
    void SetFeeRule(ModelRunFeeFn fee) { fee_ = std::move(fee); }
    static void SetParamsEditor(ParamsEditor editor);

    // The list panel's later requests: the fills read again, the chart's timer back at 500 ms,
    // shown without taking the focus.
    void ShowAgain() override;
    void SetRow(int row) override { rowKey_ = QString::number(row); }
    void RefreshTradeList(const QString& label);
    void ShowChart();
    void ShowProfitCurve();
    void EditStrategyParams();

    std::int32_t ModelIndex() const { return modelIndex_; }
    const QString& RowKey() const { return rowKey_; }
    const trading::AutoTradeModel& Params() const { return params_; }
    const std::vector<std::vector<QString>>& Rows() const { return rows_; }
    const CurveView& View() const { return view_; }
    int ViewMode() const { return viewMode_; }
    int SplitHeight() const { return splitHeight_; }
    CZEPCustomGraph* Chart() const { return chart_.get(); }
    CKWCurveCtrl& Curve() { return curve_; }
    CNoteListEx& Grid() { return grid_; }
    const QString& TipText() const { return tip_.Text(); }

protected:
    bool OnInitDialog() override;
    void OnSize(int type, int cx, int cy) override;
    void OnCancel() override;
    bool OnClose() override;
    void OnDestroy() override;
    void OnShowWindow(bool show) override;

private:
    void ShowEdgeDragLine(bool show, const QPoint& clientPoint) override;
    void SubtractSplitHeight(int step) override { splitHeight_ -= step; }
    void Layout();
    void CreateChart();
    void CreateGrid();
    void FillTradeRows();
    void GetPlCurveData();
    void SetMinimised(bool minimised);

    std::int32_t modelIndex_;
    trading::AutoTradeModel params_;
    QString rowKey_;
    QString title_;
    TradeReader reader_;
    ModelRunFeeFn fee_;
    std::unique_ptr<CZEPCustomGraph> chart_;
    CKWCurveCtrl curve_;
    CAdjustEdgeCtrl splitter_;
    ui::Static dragLine_;
    ui::TabCtrl tabs_;
    CNoteListEx grid_;
    CurveView view_;
    CurveHoverTip tip_;
    std::vector<TradeRecord> records_;
    ModelRunProfit profit_; // per-row lists empty until the curve was computed once
    std::vector<std::vector<QString>> rows_;
    int splitHeight_ = 225;
    int viewMode_ = 1;
    bool minimised_ = false;
    bool initialised_ = false;
    bool made_ = false; // the window was made: later requests only show it
};
