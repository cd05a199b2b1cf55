#pragma once

// "指标参数修改": the parameters of a chart's indicators, each change applied at once (the
// formula gets the new values, is re-bound and recalculated, and the chart repaints).

#include <array>
#include <string>

#include "charts/kline/stock_graph_ctrl.h"
#include "ui/dialog.h"

// Recalculates the view's formulas over the chart's bars, from the day of its first bar to the
// day of its last (today without bars).
void Chart_RecalcIndicatorsOnView(const CStockGraph& graph, ViewKey view);

// Starts the script editor on the formula (its Chinese name, GBK); "打开策略编辑器失败 !" when it
// does not start.
void Chart_OpenFormulaEditor(const std::string& chName, ui::Wnd* owner);

class CIndicatorParamaterModifyDlg : public ui::Dialog {
public:
    static constexpr int kIdd = 168;
    static constexpr int kRows = 6;
    enum : int { kIdList = 1029, kIdDescription = 1008, kIdEditFormula = 1007 };
    static constexpr std::array<int, kRows> kNameIds{1026, 1027, 2007, 2009, 2011, 2013};
    static constexpr std::array<int, kRows> kValueIds{1028, 2006, 2008, 2010, 2012, 2014};
    static constexpr std::array<int, kRows> kSpinIds{1019, 1020, 1021, 1022, 1023, 1024};

    // The chart's indicators of its graph type; `select` names the one selected first ("K线"
    // when the owner has none).
    CIndicatorParamaterModifyDlg(CZEPStockGraphCtrl& chart, std::string select);

protected:
    bool OnInitDialog() override;

private:
    IndicatorInfo* Selected() const;
    void FillRows();
    void ClearRows();
    // Stores the value of row i (below 0 becomes 0) and recalculates the indicator.
    void ApplyValue(int row, double value);
    void OnDescription();
    void OnEditFormula();

    CZEPStockGraphCtrl& chart_;
    std::string select_;
};
