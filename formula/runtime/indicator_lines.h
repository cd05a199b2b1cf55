#pragma once

// The standard indicators' lines as series functions a script calls: the parameters first, then
// one numeric variable per output, which the call fills for the current bar. The strategy
// generator's call templates (formula.db table FunCall) write these calls.

#include <array>
#include <cstddef>

#include "standardFun.h"

// Five lines, each an average of the close over the length of its parameter.
template <class Average> class FiveCloseAverages : public FunTemplate {
public:
    void InitVar() override {}
    void USE_MAP {
        for (Average& average : m_averages)
            SET_PTR(average);
    }
    void ClearFormulaData() override {
        for (Average& average : m_averages)
            average.ClearFormulaData();
    }
    void SetFormulaName() override { m_fomulaName = m_name; }
    double Calculate(double Length1, double Length2, double Length3, double Length4, double Length5,
                     double& Line1, double& Line2, double& Line3, double& Line4, double& Line5) {
        CALCULATE_INIT
        const double close = Data(0).Close(0);
        const std::array<double, 5> lengths = {Length1, Length2, Length3, Length4, Length5};
        const std::array<double*, 5> lines = {&Line1, &Line2, &Line3, &Line4, &Line5};
        for (std::size_t i = 0; i < lines.size(); ++i)
            *lines[i] = m_averages[i].Calculate(close, lengths[i]);
        return 1;
    }

protected:
    explicit FiveCloseAverages(const char* name) : m_name(name) {}
    ~FiveCloseAverages() = default;

private:
    const char* m_name;
    std::array<Average, 5> m_averages;
};

// The five simple averages of "MA 移动平均线组合".
class AvgsheafLines final : public FiveCloseAverages<MA> {
public:
    AvgsheafLines() : FiveCloseAverages("AvgsheafLines") { FUN_INIT }
    ~AvgsheafLines() { ClearFormulaData(); }
};

// The five exponential averages of "Expoline 指数移动平均线".
class ExpolineLines final : public FiveCloseAverages<EMA> {
public:
    ExpolineLines() : FiveCloseAverages("ExpolineLines") { FUN_INIT }
    ~ExpolineLines() { ClearFormulaData(); }
};

// The channel of "Bandline 均线通道": exponential averages of the high, the low and the close.
class BandlineLines final : public FunTemplate {
public:
    BandlineLines() { FUN_INIT }
    ~BandlineLines() { ClearFormulaData(); }
    void SetFormulaName() override { m_fomulaName = "BandlineLines"; }
    void InitVar() override {}
    void USE_MAP {
        SET_PTR(m_high);
        SET_PTR(m_low);
        SET_PTR(m_close);
    }
    void ClearFormulaData() override {
        m_high.ClearFormulaData();
        m_low.ClearFormulaData();
        m_close.ClearFormulaData();
    }
    double Calculate(double N1, double& HighLine, double& LowLine, double& CloseLine) {
        CALCULATE_INIT
        const DataSourceRecord& data = Data(0);
        HighLine = m_high.Calculate(data.High(0), N1);
        LowLine = m_low.Calculate(data.Low(0), N1);
        CloseLine = m_close.Calculate(data.Close(0), N1);
        return 1;
    }

private:
    EMA m_high;
    EMA m_low;
    EMA m_close;
};

// The open interest of "Intline 持仓量指标".
class IntlineLines final : public FunTemplate {
public:
    IntlineLines() { FUN_INIT }
    ~IntlineLines() { ClearFormulaData(); }
    void SetFormulaName() override { m_fomulaName = "IntlineLines"; }
    void InitVar() override {}
    void USE_MAP {}
    void ClearFormulaData() override {}
    double Calculate(double& Line) {
        Line = Data(0).OpenInt(0);
        return 1;
    }
};
