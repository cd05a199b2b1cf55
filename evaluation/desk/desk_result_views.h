#pragma once

#include <QFont>
#include <QString>
#include <cstdint>
#include <string>
#include <vector>

#include "charts/curve/curve_hover_tip.h"
#include "editor/backtest/backtest_stats.h"
#include "editor/backtest/combined_result.h"
#include "terminal/controls/list_grids.h"
#include "terminal/controls/tabs_edge_logo.h"
#include "ui/grid_ctrl.h"

// The desk's views of one result: the statistics table in the left column, the equity curve in
// the upper area (beside the signal chart) and the trade list on the tab "成交记录", whose cells
// are made when the grid draws them. What they show is a copy of a strategy's result entry or
// of the combined result, so a strategy removed later leaves nothing behind.
class DeskResultViews {
public:
    enum : int { kIdStatistics = 11301, kIdCurve = 11302, kIdTrades = 123 };

    void Create(ui::Wnd& parent, CMFCTabCtrlEx& tradeTabs, const QFont& font);
    // A strategy's result: its trades (prices and points with `decimals`, contract `code`), its
    // equity over `capital` and its statistics.
    void ShowStrategy(const BacktestResult& result, double capital, std::int32_t decimals,
                      const std::string& code);
    // The combined result: its merged curve over the combined capital and its statistics.
    void ShowCombined(const CombinedResult& result);
    // Empties the shown lists: header row only, no curve points, blank statistics.
    void Clear();
    // The pointer over a curve point: the curve's tip, rebuilt at most once a second.
    void OnCurveHover(const CurvePointValue& point);

    // The time of trade-list row `row` (from 1); false beyond the shown trades.
    bool TradeTime(int row, double& time) const;
    std::size_t ShownTrades() const { return shown_.trades.size(); }

    ui::GridCtrl& Statistics() { return statistics_; }
    CKWCurveCtrlEx& Curve() { return curve_; }
    CNoteListEx& Trades() { return tradeList_; }
    const QString& CurveTip() const { return tip_.Text(); }

private:
    void FillStatistics(const std::vector<std::string>& texts);
    void FillCurve(const QString& name, const std::vector<EvaluationCurvePoint>& points, double offset);
    void ResetTradeList();
    QString TradeCell(int row, int col) const;
    ui::GridCtrl::CellStyle TradeStyle(int row, int col) const;

    ui::GridCtrl statistics_;
    CKWCurveCtrlEx curve_;
    CNoteListEx tradeList_;
    CurveHoverTip tip_;
    BacktestResult shown_; // the copy shown; its trades carry the strategy list's contract
    std::int32_t decimals_ = 0;
};
