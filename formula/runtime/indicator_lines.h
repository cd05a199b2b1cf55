#pragma once

// The standard indicators' lines as series functions a script calls: the parameters first, then
// one numeric variable per output, which the call fills for the current bar. The strategy
// generator's call templates (formula.db table FunCall) write these calls.

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdlib>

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

// The six lines of "Fallsline 瀑布线": line i averages the exponential average of the close
// over Mi bars and its simple averages over 2 * Mi and 4 * Mi bars.
class FallslineLines final : public FunTemplate {
public:
    FallslineLines() { FUN_INIT }
    ~FallslineLines() { ClearFormulaData(); }
    void SetFormulaName() override { m_fomulaName = "FallslineLines"; }
    void InitVar() override {}
    void USE_MAP {
        for (std::size_t i = 0; i < kLines; ++i) {
            SET_PTR(m_ema[i]);
            SET_PTR(m_ma2[i]);
            SET_PTR(m_ma4[i]);
        }
    }
    void ClearFormulaData() override {
        for (std::size_t i = 0; i < kLines; ++i) {
            m_ema[i].ClearFormulaData();
            m_ma2[i].ClearFormulaData();
            m_ma4[i].ClearFormulaData();
        }
    }
    double Calculate(double M1, double M2, double M3, double M4, double M5, double M6, double& Line1,
                     double& Line2, double& Line3, double& Line4, double& Line5, double& Line6) {
        CALCULATE_INIT
        const double close = Data(0).Close(0);
        const std::array<double, kLines> lengths = {M1, M2, M3, M4, M5, M6};
        const std::array<double*, kLines> lines = {&Line1, &Line2, &Line3, &Line4, &Line5, &Line6};
        for (std::size_t i = 0; i < kLines; ++i) {
            const double m = lengths[i];
            *lines[i] = (m_ema[i].Calculate(close, m) + m_ma2[i].Calculate(close, 2 * m) +
                         m_ma4[i].Calculate(close, 4 * m)) /
                        3;
        }
        return 1;
    }

private:
    static constexpr std::size_t kLines = 6;
    std::array<EMA, kLines> m_ema;
    std::array<MA, kLines> m_ma2;
    std::array<MA, kLines> m_ma4;
};

// The three lines of "Deviline 乖离率指标": the close's distance from its simple average over Ni
// bars, in percent of that average (an average of 0 gives a value that is not finite).
class DevilineLines final : public FunTemplate {
public:
    DevilineLines() { FUN_INIT }
    ~DevilineLines() { ClearFormulaData(); }
    void SetFormulaName() override { m_fomulaName = "DevilineLines"; }
    void InitVar() override {}
    void USE_MAP {
        for (MA& average : m_averages)
            SET_PTR(average);
    }
    void ClearFormulaData() override {
        for (MA& average : m_averages)
            average.ClearFormulaData();
    }
    double Calculate(double N1, double N2, double N3, double& Line1, double& Line2, double& Line3) {
        CALCULATE_INIT
        const double close = Data(0).Close(0);
        const std::array<double, 3> lengths = {N1, N2, N3};
        const std::array<double*, 3> lines = {&Line1, &Line2, &Line3};
        for (std::size_t i = 0; i < lines.size(); ++i) {
            const double average = m_averages[i].Calculate(close, lengths[i]);
            *lines[i] = (close - average) / average * 100;
        }
        return 1;
    }

private:
    std::array<MA, 3> m_averages;
};

// The line of "Avgline": the average close of the trading day. Each bar enters the average once,
// with the close of the first pass after it arrived; the first bar after the afternoon close
// starts a new day, so a night session belongs to the next day. Length1 takes no part.
class AvglineLines final : public FunTemplate {
public:
    AvglineLines() { FUN_INIT }
    ~AvglineLines() { ClearFormulaData(); }
    void SetFormulaName() override { m_fomulaName = "AvglineLines"; }
    void InitVar() override {}
    void USE_MAP {}
    void ClearFormulaData() override {
        m_sum = 0;
        m_count = 0;
        m_lastHour = 0;
    }
    double Calculate(double /*Length1*/, double& Line) {
        if (GetUpdateStatus()) {
            const int hour = GetBarHour(Data(0), m_zoneSpan);
            const double close = Data(0).Close(0);
            if ((m_lastHour == 14 || m_lastHour == 15) && std::abs(hour - m_lastHour) >= 5) {
                m_sum = close;
                m_count = 1;
            } else {
                m_sum += close;
                ++m_count;
            }
            m_lastHour = hour;
        }
        Line = m_count > 0 ? m_sum / m_count : m_Infinite;
        return 1;
    }

private:
    double m_sum = 0;
    int m_count = 0;
    int m_lastHour = 0;
};

// The lines of "Triavg 三重指数平滑移动平均线": the rate of change of the thrice exponentially
// smoothed close in units of 1/10000 (0 while it has none), its simple average over
// SmoothLength bars, and the zero line.
class TriavgLines final : public FunTemplate {
public:
    TriavgLines() { FUN_INIT }
    ~TriavgLines() { ClearFormulaData(); }
    void SetFormulaName() override { m_fomulaName = "TriavgLines"; }
    void InitVar() override {
        if (GetUpdateStatus()) INSERT_DATA_AUTO(m_triple, 0.0);
    }
    void USE_MAP {
        SET_PTR(m_first);
        SET_PTR(m_second);
        SET_PTR(m_third);
        SET_PTR(m_average);
    }
    void ClearFormulaData() override {
        m_first.ClearFormulaData();
        m_second.ClearFormulaData();
        m_third.ClearFormulaData();
        m_average.ClearFormulaData();
        m_triple.clear();
    }
    double Calculate(double Length, double SmoothLength, double& Line1, double& Line2, double& Line3) {
        CALCULATE_INIT
        const double close = Data(0).Close(0);
        NsLeft(m_triple, 0) =
            m_third.Calculate(m_second.Calculate(m_first.Calculate(close, Length), Length), Length);
        const double earlier = SeriesFun_Read(m_triple, 1);
        const double rate = (SeriesFun_Read(m_triple, 0) - earlier) * 10000 / earlier;
        Line1 = std::isnan(rate) ? 0.0 : rate;
        Line2 = m_average.Calculate(Line1, SmoothLength);
        Line3 = 0;
        return 1;
    }

private:
    XAverage m_first;
    XAverage m_second;
    XAverage m_third;
    AverageFC m_average;
    NumericSeries m_triple; // the triple average per bar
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
