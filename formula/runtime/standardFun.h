#pragma once

// The series functions formulas embed as members: a rolling sum, two averages and two
// exponential averages. Each keeps its own short history, gains one element per new bar of the
// main data source and is meant to be called exactly once per pass from the first bar on.
// Display names are GBK bytes written out, so they do not depend on the compiler's character set.

#include <array>
#include <cmath>
#include <cstddef>

#include "common.h"

// The newest Depth elements of a function's own history, counting one element per bar it has
// seen: the functions read no further back, so a pass costs no memory growth.
template <std::size_t Depth> class RecentValues {
public:
    using value_type = double;
    std::size_t size() const { return count_; }
    bool empty() const { return count_ == 0; }
    void clear() { count_ = 0; }
    void push_back(double value) {
        values_[count_ % Depth] = value;
        ++count_;
    }
    double& back() { return values_[(count_ - 1) % Depth]; }
    const double& back() const { return values_[(count_ - 1) % Depth]; }
    // Element `back` bars back, or nullptr when the history does not hold it.
    const double* Find(int back) const {
        if (back < 0 || static_cast<std::size_t>(back) >= count_ || static_cast<std::size_t>(back) >= Depth)
            return nullptr;
        return &values_[(count_ - 1 - static_cast<std::size_t>(back)) % Depth];
    }

private:
    std::array<double, Depth> values_{};
    std::size_t count_ = 0;
};

// Element `back` bars back of a function's own history: NaN reads as 0, a missing one is invalid.
inline double SeriesFun_Value(const double* value) {
    if (!value) return kFormulaInvalid;
    return std::isnan(*value) ? 0.0 : *value;
}
inline double SeriesFun_Read(const NumericSeries& series, int back) {
    if (back < 0 || static_cast<std::size_t>(back) >= series.size()) return kFormulaInvalid;
    return SeriesFun_Value(&series[series.size() - 1 - static_cast<std::size_t>(back)]);
}
template <std::size_t Depth> double SeriesFun_Read(const RecentValues<Depth>& series, int back) {
    return SeriesFun_Value(series.Find(back));
}

// The sum of the last Length inputs: the whole window while the main source has no more bars
// than Length, afterwards one addition and one subtraction per pass.
class SummationFC final : public FunTemplate {
public:
    SummationFC() { FUN_INIT }
    ~SummationFC() { ClearFormulaData(); }
    void SetFormulaName() override {
        m_fomulaName = "SummationFC";
        m_fomulaChName = "\xbf\xec\xcb\xd9\xc7\xf3\xba\xcd"; // 快速求和
    }
    void InitVar() override {
        if (GetUpdateStatus()) m_result.push_back(0.0);
    }
    void USE_MAP {}
    void ClearFormulaData() override {
        m_price.clear();
        m_result.clear();
    }

    double Calculate(double Price, double Length) {
        CALCULATE_INIT
        const int bars = Data(0).BarCount();
        SetValueToSeries(m_price, Price, GetUpdateStatus() ? static_cast<std::size_t>(bars) : 0);
        if (m_result.empty()) return m_Infinite;
        const int length = FormulaLength(Length);
        double& current = m_result.back();
        if (bars - 1 < length) {
            // Warm-up: a window reaching past the history is invalid.
            current = static_cast<std::size_t>(length) > m_price.size() ? m_Infinite : 0.0;
            for (int i = 0; i < length && !std::isnan(current); ++i)
                current += SeriesFun_Read(m_price, i);
        } else {
            current =
                SeriesFun_Read(m_price, 0) + SeriesFun_Read(m_result, 1) - SeriesFun_Read(m_price, length);
        }
        return current;
    }

    NumericSeries m_price; // the whole history: the window reaches Length bars back
    RecentValues<2> m_result;
};

// The average of the last Length inputs, keeping the sum it divided; AverageFC and MA are the two
// names the function library knows it by.
class WindowAverage : public FunTemplate {
public:
    void InitVar() final {
        m_value = 0.0;
        m_total = 0.0;
    }
    void USE_MAP final { SET_PTR(m_sum); }
    void ClearFormulaData() final {
        m_price.clear();
        m_sum.ClearFormulaData();
    }

    double Calculate(double Price, double Length) {
        CALCULATE_INIT
        SET_VALUE_TO_NS(Price, m_price);
        m_total = m_sum.Calculate(SeriesFun_Read(m_price, 0), Length);
        m_value = m_total / Length;
        return m_value;
    }

    RecentValues<1> m_price;
    double m_value = 0.0;
    double m_total = 0.0;
    SummationFC m_sum;

protected:
    WindowAverage() = default;
    ~WindowAverage() = default;
};

class AverageFC final : public WindowAverage {
public:
    AverageFC() { FUN_INIT }
    ~AverageFC() { ClearFormulaData(); }
    void SetFormulaName() override {
        m_fomulaName = "AverageFC";
        m_fomulaChName = "\xbf\xec\xcb\xd9\xc7\xf3\xc6\xbd\xbe\xf9"; // 快速求平均
    }
};

class MA final : public WindowAverage {
public:
    MA() { FUN_INIT }
    ~MA() { ClearFormulaData(); }
    void SetFormulaName() override {
        m_fomulaName = "MA";
        m_fomulaChName = "\xbf\xec\xcb\xd9\xc7\xf3\xc6\xbd\xbe\xf9\xd6\xb5"; // 快速求平均值
    }
};

// Exponential average with the smoothing factor 2 / (Length + 1), started from the first bar's input.
class XAverage final : public FunTemplate {
public:
    XAverage() { FUN_INIT }
    ~XAverage() { ClearFormulaData(); }
    void SetFormulaName() override {
        m_fomulaName = "XAverage";
        m_fomulaChName = "\xd6\xb8\xca\xfd\xc6\xbd\xbe\xf9"; // 指数平均
    }
    void InitVar() override {
        m_factor = 0.0;
        if (GetUpdateStatus()) INSERT_DATA_AUTO(m_result, 0.0);
    }
    void USE_MAP {}
    void ClearFormulaData() override {
        m_price.clear();
        m_result.clear();
    }

    double Calculate(double Price, double Length) {
        CALCULATE_INIT
        SET_VALUE_TO_NS(Price, m_price);
        if (std::fabs(Length) < 1e-5) return m_Infinite;
        m_factor = 2.0 / (Length + 1.0);
        if (m_result.empty()) return m_Infinite;
        double& current = m_result.back();
        const double input = SeriesFun_Read(m_price, 0);
        if (Data(0).CurrentBar() == 0) {
            current = input;
        } else {
            const double previous = SeriesFun_Read(m_result, 1);
            current = (input - previous) * m_factor + previous;
        }
        return current;
    }

    RecentValues<1> m_price;
    double m_factor = 0.0;
    RecentValues<2> m_result;
};

// Exponential moving average: XAverage of the input as given (a NaN input is passed on).
class EMA final : public FunTemplate {
public:
    EMA() { FUN_INIT }
    ~EMA() { ClearFormulaData(); }
    void SetFormulaName() override {
        m_fomulaName = "EMA";
        m_fomulaChName =
            "\xd6\xb8\xca\xfd\xbc\xd3\xc8\xa8\xd2\xc6\xb6\xaf\xc6\xbd\xbe\xf9\xd6\xb5"; // 指数加权移动平均值
    }
    void InitVar() override { m_value = 0.0; }
    void USE_MAP { SET_PTR(m_average); }
    void ClearFormulaData() override {
        m_price.clear();
        m_average.ClearFormulaData();
    }

    double Calculate(double Price, double Length) {
        CALCULATE_INIT
        SET_VALUE_TO_NS(Price, m_price);
        m_value = m_average.Calculate(m_price.empty() ? m_Infinite : m_price.back(), Length);
        return m_value;
    }

    RecentValues<1> m_price;
    double m_value = 0.0;
    XAverage m_average;
};

#include "indicator_lines.h"
#include "series_functions.h"
