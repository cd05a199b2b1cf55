#pragma once

// The standard indicators' lines as series functions a script calls: the parameters first, then
// one numeric variable per output, which the call fills for the current bar. The strategy
// generator's call templates (formula.db table FunCall) write these calls.

#include <array>
#include <cstddef>

#include "common.h"

// Lines that are each an average of the close over the length of their parameter.
template <class Average, std::size_t N> class CloseAverageLines : public FunTemplate {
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

protected:
    CloseAverageLines() = default;
    ~CloseAverageLines() = default;

    void Lines(const std::array<double, N>& lengths, const std::array<double*, N>& lines) {
        CALCULATE_INIT
        const double close = Data(0).Close(0);
        for (std::size_t i = 0; i < N; ++i)
            *lines[i] = m_averages[i].Calculate(close, lengths[i]);
    }

private:
    std::array<Average, N> m_averages;
};

// The five simple averages of "MA 移动平均线组合".
class AvgsheafLines final : public CloseAverageLines<MA, 5> {
public:
    AvgsheafLines() { FUN_INIT }
    ~AvgsheafLines() { ClearFormulaData(); }
    void SetFormulaName() override { m_fomulaName = "AvgsheafLines"; }
    double Calculate(double MA1, double MA2, double MA3, double MA4, double MA5, double& Line1, double& Line2,
                     double& Line3, double& Line4, double& Line5) {
        Lines({MA1, MA2, MA3, MA4, MA5}, {&Line1, &Line2, &Line3, &Line4, &Line5});
        return 1;
    }
};

// The five exponential averages of "Expoline 指数移动平均线".
class ExpolineLines final : public CloseAverageLines<EMA, 5> {
public:
    ExpolineLines() { FUN_INIT }
    ~ExpolineLines() { ClearFormulaData(); }
    void SetFormulaName() override { m_fomulaName = "ExpolineLines"; }
    double Calculate(double N1, double N2, double N3, double N4, double N5, double& Line1, double& Line2,
                     double& Line3, double& Line4, double& Line5) {
        Lines({N1, N2, N3, N4, N5}, {&Line1, &Line2, &Line3, &Line4, &Line5});
        return 1;
    }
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
