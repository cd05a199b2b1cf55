#pragma once

// The lower part of the optimiser's window: the ranked combinations (tab "优化结果") and the
// trades of the combination clicked (tab "成交记录"), side by side with a draggable edge between
// them. The page only shows: its owner fills the result grid, hands it the trades to show and
// answers its mouse reports (2024 with the row of a left click, 15001 code 9 with the point of a
// right click, 15001 code 6 with a sort button's id).

#include <QFont>
#include <map>
#include <string>
#include <vector>

#include "editor/evaluation/run_modal.h"
#include "terminal/controls/list_grids.h"
#include "terminal/controls/tabs_edge_logo.h"
#include "ui/grid_ctrl.h"
#include "ui/wnd.h"

// A left click in the result grid: wParam the row under the point (-1 on no cell).
inline constexpr ui::Message<2024> kResultRowClicked;

class COptimizationResultGridCtrl : public ui::GridCtrl {
public:
    void SetTarget(ui::Wnd* target) { target_ = target; }

protected:
    bool OnLButtonDown(const ui::MouseEvent& e) override;
    bool OnRButtonDown(const ui::MouseEvent& e) override;

private:
    ui::Wnd* target_ = nullptr;
};

class CDlgOptimizationResult : public ui::Wnd {
public:
    static constexpr int kIdLeftTabs = 1023, kIdRightTabs = 1024, kIdResultGrid = 1025, kIdTradeGrid = 1026;
    static const std::vector<QString>& ResultTitles();
    static const std::vector<QString>& TradeTitles();

    CDlgOptimizationResult();
    // Builds the page inside `parent`; its reports go to `target`.
    bool CreatePage(ui::Wnd& parent, ui::Wnd& target);

    COptimizationResultGridCtrl& ResultGrid() { return results_; }
    ui::GridCtrl& TradeGrid() { return trades_; }
    CMFCTabCtrlEx& LeftTabs() { return leftTabs_; }
    CAdjustEdgeCtrl& Edge() { return edge_; }
    const QFont& PageFont() const { return font_; }
    QSize CharSize() const { return charSize_; }

    // The trades shown and their running points (one per trade; a shorter list repeats its last).
    void ShowTrades(std::vector<ModalTradeInfo> trades, std::vector<double> points);
    void ClearTrades() { ShowTrades({}, {}); }
    // The texts of one trade cell (row 1 is the first trade), as the grid asks for them.
    QString TradeText(int row, int col) const;
    ui::GridCtrl::CellStyle TradeStyle(int row, int col) const;

    // The row of the last left click in the result grid, process-wide; -1 after a click on no cell.
    static int SelectedRow();
    static void SetSelectedRow(int row);

    void LayOut();

protected:
    void OnSize(int type, int cx, int cy) override;

private:
    int Decimals(const std::string& code) const;
    double PointsOf(std::size_t trade) const;

    QFont font_;
    QSize charSize_;
    CMFCTabCtrlEx leftTabs_;
    CMFCTabCtrlEx rightTabs_;
    CAdjustEdgeCtrl edge_{CAdjustEdgeCtrl::Form::Optimiser};
    COptimizationResultGridCtrl results_;
    ui::GridCtrl trades_;
    ui::Wnd* target_ = nullptr;
    std::vector<ModalTradeInfo> shownTrades_;
    std::vector<double> shownPoints_;
    mutable std::map<std::string, int> decimals_;
};
