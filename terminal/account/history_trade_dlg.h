#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "terminal/account/curve_view.h"
#include "terminal/account/history_stats.h"
#include "terminal/controls/list_grids.h"
#include "ui/dialog.h"
#include "ui/tab_ctrl.h"

// "历史成交记录": the fills the trade database keeps for the real-time simulation or the real
// account, filtered by variety and days, with the statistics sheet, the curves per trade and per
// day, and the CSV export. One window for the program: closing it only hides it.
class CHistoryTradeRecordDlg : public ui::Dialog {
public:
    static constexpr int kIdd = 7300;
    enum : int {
        kIdDataType = 7301,
        kIdVariety = 7302,
        kIdToday = 7303,
        kIdHistory = 7304,
        kIdFrom = 7305,
        kIdTo = 7306,
        kIdQuery = 7307,
        kIdAllData = 7308,
        kIdExport = 7309,
        kIdTabs = 11306,
        kIdTradeGrid = 11307,
        kIdStatsGrid = 11308,
        kIdCurve = 11309,
    };

    explicit CHistoryTradeRecordDlg(ui::Wnd* owner = nullptr);

    // The main window's command: the window made once, the varieties refilled, shown without
    // taking the focus.
    void ShowWindowFor();
    void FillVarietyCombo();

    const std::vector<TradeRecord>& Records() const { return records_; }
    const std::array<QString, kHistoryStatRows>& StatTexts() const { return texts_; }
    const std::vector<records::CurvePoint>& TradeCurve() const { return byTrade_; }
    const std::vector<records::CurvePoint>& DayCurve() const { return byDay_; }
    ui::TabCtrl& Tabs() { return tabs_; }
    CNoteListEx& TradeGrid() { return tradeGrid_; }
    ui::GridCtrl& StatsGrid() { return statsGrid_; }
    CKWCurveCtrl& Curve() { return curve_; }
    const QString& TipText() const { return tip_.Text(); }
    // The tab shown: "成交明细", "按笔曲线" or "按日曲线".
    void ShowTab(const QString& label);

protected:
    bool OnInitDialog() override;
    void OnSize(int type, int cx, int cy) override;
    void OnCancel() override;
    bool OnClose() override;

private:
    void OnQuery();
    void OnAllData();
    void OnExport();
    void OnDataTypeChanged();
    void OnDateModeChanged();
    std::int32_t SelectedEnv() const;
    void FillVarietiesOf(std::int32_t env);
    void ComputeStatistics();
    void DrawCurve(const QString& label);
    void Layout();
    QString TradeCell(int row, int col) const;
    void SizeTradeColumns();

    ui::TabCtrl tabs_;
    CNoteListEx tradeGrid_;
    ui::GridCtrl statsGrid_;
    CKWCurveCtrl curve_;
    CurveHoverTip tip_;
    std::vector<TradeRecord> records_;
    std::vector<records::CurvePoint> byTrade_;
    std::vector<records::CurvePoint> byDay_;
    std::array<QString, kHistoryStatRows> texts_;
    HistoryPeriod period_;
    bool initialised_ = false;
    bool made_ = false; // the window was made: later requests only show it
};
