#pragma once

// A formula for the runtime's tests, written the way generated code writes one, built and driven
// through the same code the seven plug-in exports run.

#include <functional>
#include <memory>

#include "formula/runtime/common.h"
#include "formula/runtime/standardFun.h"

class ProbeFormula final : public FormulaTemplate {
public:
    ProbeFormula() {
        FORMULA_INIT
        m_strCompileEngineVer = kFormulaEngineVersion;
    }
    ~ProbeFormula() { ClearFormulaData(); }

    void IntoValueInit() {
        Length = 3;
        Factor = 2;
    }
    void SetFormlaVarString() {
        SET_VAR_STRING("Length", 3);
        SET_VAR_STRING("Factor", 2);
    }
    void OutputVar() { time_Value_type_map["Value"].clear(); }
    void SetFormlaVar(double varValue) override {
        PUSH_VAR_VALUE(varValue);
        ADD_VAR_VALUE(Length, 0);
        ADD_VAR_VALUE(Factor, 1);
    }
    void SetFormulaName() override {
        m_fomulaName = "Probe";
        m_fomulaChName = "Probe";
    }
    void InitVar() override {}
    void USE_MAP {
        SET_PTR(sum);
        SET_PTR(average);
        SET_PTR(ma);
        SET_PTR(xaverage);
        SET_PTR(ema);
        SET_PTR(turnUp);
        SET_PTR(turnDown);
    }
    void ClearFormulaData() override {
        sum.ClearFormulaData();
        average.ClearFormulaData();
        ma.ClearFormulaData();
        xaverage.ClearFormulaData();
        ema.ClearFormulaData();
        turnUp.ClearFormulaData();
        turnDown.ClearFormulaData();
    }
    double Calculate() override {
        CALCULATE_INIT
        if (DataSize() <= 0) return 0;
        if (step) step(*this);
        return 1;
    }

    // A new bar's element of a series variable, as generated InitVar code makes it.
    void InsertSeriesElement(NumericSeries& series) { INSERT_DATA_AUTO(series, 0.0); }

    std::function<void(ProbeFormula&)> step; // what one pass does
    double Length = 0;
    double Factor = 0;
    SummationFC sum;
    AverageFC average;
    MA ma;
    XAverage xaverage;
    EMA ema;
    TurnUp turnUp;
    TurnDown turnDown;
};

// Owns a probe made by the plug-in creation path, with its main data source bound.
class ProbeHost {
public:
    explicit ProbeHost(FormulaHostContext* context = nullptr)
        : formula_(static_cast<ProbeFormula*>(FormulaPlugin_Create<ProbeFormula>(context))) {
        DataSourceRecord source;
        source.code = "rb1705";
        main_ = FormulaPlugin_BindData(&source, formula_.get());
    }

    ProbeFormula& formula() { return *formula_; }
    DataSourceRecord& main() { return *main_; }

    // Appends a bar as the host does and runs a pass.
    void AddBar(double close, double time = 0) {
        BarRecord bar{};
        bar.time = time != 0 ? time : 1483228800 + 60.0 * static_cast<double>(main_->bars.size());
        bar.open = bar.close = bar.high = bar.low = close;
        main_->bars.push_back(bar);
        main_->newBar = 1;
        formula_->Execute();
    }
    // Changes the last bar's close and runs a pass within the same bar.
    void UpdateLastBar(double close) {
        main_->bars.back().close = close;
        main_->newBar = 0;
        formula_->Execute();
    }

private:
    std::unique_ptr<ProbeFormula> formula_;
    DataSourceRecord* main_ = nullptr;
};
