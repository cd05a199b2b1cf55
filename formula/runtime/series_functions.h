#pragma once

// The series functions of the script language beyond the fast averages of standardFun.h:
// windows over the inputs a function was given (Summation, Average, Highest, Lowest, StdDev,
// CountIf and the bar positions of the extremes), the running total Cum, the true-range family
// and the crossings. Each is a member object of the formula, called once per pass; it keeps one
// input per bar (the value of the pass that last ran on that bar). A window reaches at most as
// far back as the inputs it holds.

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "common.h"

// Base of the functions below: the inputs of the bars so far (or the newest of them), newest last.
template <class Series> class InputSeriesBase : public FunTemplate {
public:
    void InitVar() final {}
    void USE_MAP {}
    void ClearFormulaData() override {
        m_input.clear();
        m_second.clear();
    }

    Series m_input;
    Series m_second; // a second input, or the function's own results

protected:
    InputSeriesBase() = default;
    ~InputSeriesBase() = default;
};

class InputSeriesFun : public InputSeriesBase<NumericSeries> {
protected:
    InputSeriesFun() = default;
    ~InputSeriesFun() = default;

    // The input `back` bars back; NaN when it was missing or is not held.
    double Input(int back) const { return NsRight(m_input, back); }
    double SecondInput(int back) const { return NsRight(m_second, back); }
    // The bars a window of `length` covers: 0 for a length below 1.
    std::size_t Covered(double length) const {
        const int n = FormulaLength(length);
        return n < 1 ? 0 : std::min(m_input.size(), static_cast<std::size_t>(n));
    }
    // Sum of the last `length` inputs; NaN while fewer are held or one of them is missing.
    double WindowSum(double length) const {
        const int n = FormulaLength(length);
        if (n < 1 || m_input.size() < static_cast<std::size_t>(n)) return kFormulaInvalid;
        double sum = 0.0;
        for (int i = 0; i < n; ++i)
            sum += Input(i);
        return sum;
    }
    // Bars back to the largest (sign 1) or smallest (sign -1) input of the window, the newest
    // first; -1 when the window holds no value.
    int ExtremeBack(double length, double sign) const {
        int best = -1;
        for (std::size_t i = 0, n = Covered(length); i < n; ++i) {
            const double v = Input(static_cast<int>(i));
            if (!std::isnan(v) && (best < 0 || sign * (v - Input(best)) > 0)) best = static_cast<int>(i);
        }
        return best;
    }
};

class Summation final : public InputSeriesFun {
public:
    Summation() { FUN_INIT }
    ~Summation() { ClearFormulaData(); }
    void SetFormulaName() override { m_fomulaName = "Summation"; }
    double Calculate(double Price, double Length) {
        CALCULATE_INIT
        SET_VALUE_TO_NS(Price, m_input);
        return WindowSum(Length);
    }
};

class Average final : public InputSeriesFun {
public:
    Average() { FUN_INIT }
    ~Average() { ClearFormulaData(); }
    void SetFormulaName() override { m_fomulaName = "Average"; }
    double Calculate(double Price, double Length) {
        CALCULATE_INIT
        SET_VALUE_TO_NS(Price, m_input);
        return WindowSum(Length) / FormulaLength(Length);
    }
};

// The running total of every input from the first bar on; a missing input adds nothing.
class Cum final : public InputSeriesFun {
public:
    Cum() { FUN_INIT }
    ~Cum() { ClearFormulaData(); }
    void SetFormulaName() override { m_fomulaName = "Cum"; }
    double Calculate(double Price) {
        CALCULATE_INIT
        SET_VALUE_TO_NS(Price, m_input);
        if (m_input.empty()) return kFormulaInvalid;
        // m_second holds the totals; on a pass that repeats a bar its total is replaced.
        const bool repeat = m_second.size() == m_input.size();
        const std::size_t before = repeat ? m_second.size() - 1 : m_second.size();
        const double total = (before == 0 ? 0.0 : m_second[before - 1]) + (std::isnan(Price) ? 0.0 : Price);
        if (repeat)
            m_second.back() = total;
        else
            m_second.push_back(total);
        return total;
    }
};

class Highest final : public InputSeriesFun {
public:
    Highest() { FUN_INIT }
    ~Highest() { ClearFormulaData(); }
    void SetFormulaName() override { m_fomulaName = "Highest"; }
    double Calculate(double Price, double Length) {
        CALCULATE_INIT
        SET_VALUE_TO_NS(Price, m_input);
        const int back = ExtremeBack(Length, 1);
        return back < 0 ? kFormulaInvalid : Input(back);
    }
};

class Lowest final : public InputSeriesFun {
public:
    Lowest() { FUN_INIT }
    ~Lowest() { ClearFormulaData(); }
    void SetFormulaName() override { m_fomulaName = "Lowest"; }
    double Calculate(double Price, double Length) {
        CALCULATE_INIT
        SET_VALUE_TO_NS(Price, m_input);
        const int back = ExtremeBack(Length, -1);
        return back < 0 ? kFormulaInvalid : Input(back);
    }
};

class HighestBar final : public InputSeriesFun {
public:
    HighestBar() { FUN_INIT }
    ~HighestBar() { ClearFormulaData(); }
    void SetFormulaName() override { m_fomulaName = "HighestBar"; }
    double Calculate(double Price, double Length) {
        CALCULATE_INIT
        SET_VALUE_TO_NS(Price, m_input);
        const int back = ExtremeBack(Length, 1);
        return back < 0 ? kFormulaInvalid : back;
    }
};

class LowestBar final : public InputSeriesFun {
public:
    LowestBar() { FUN_INIT }
    ~LowestBar() { ClearFormulaData(); }
    void SetFormulaName() override { m_fomulaName = "LowestBar"; }
    double Calculate(double Price, double Length) {
        CALCULATE_INIT
        SET_VALUE_TO_NS(Price, m_input);
        const int back = ExtremeBack(Length, -1);
        return back < 0 ? kFormulaInvalid : back;
    }
};

// The population standard deviation of the last Length inputs.
class StdDev final : public InputSeriesFun {
public:
    StdDev() { FUN_INIT }
    ~StdDev() { ClearFormulaData(); }
    void SetFormulaName() override { m_fomulaName = "StdDev"; }
    double Calculate(double Price, double Length) {
        CALCULATE_INIT
        SET_VALUE_TO_NS(Price, m_input);
        const double mean = WindowSum(Length) / FormulaLength(Length);
        if (std::isnan(mean)) return kFormulaInvalid;
        double squares = 0.0;
        for (int i = 0, n = FormulaLength(Length); i < n; ++i)
            squares += (Input(i) - mean) * (Input(i) - mean);
        return std::sqrt(squares / FormulaLength(Length));
    }
};

// The number of bars among the last Length whose condition held.
class CountIf final : public InputSeriesFun {
public:
    CountIf() { FUN_INIT }
    ~CountIf() { ClearFormulaData(); }
    void SetFormulaName() override { m_fomulaName = "CountIf"; }
    double Calculate(double Condition, double Length) {
        CALCULATE_INIT
        SET_VALUE_TO_NS(Condition, m_input);
        double count = 0;
        for (std::size_t i = 0, n = Covered(Length); i < n; ++i)
            count += Input(static_cast<int>(i)) != 0 && !std::isnan(Input(static_cast<int>(i))) ? 1 : 0;
        return count;
    }
};

// The true range of the current bar: from the lower of its low and the close before it to the
// higher of its high and that close.
inline double TrueRange_High(const DataSourceRecord& data) {
    return data.BarCount() > 1 ? Max(data.High(0), data.Close(1)) : data.High(0);
}
inline double TrueRange_Low(const DataSourceRecord& data) {
    return data.BarCount() > 1 ? Min(data.Low(0), data.Close(1)) : data.Low(0);
}

class TrueHigh final : public InputSeriesFun {
public:
    TrueHigh() { FUN_INIT }
    ~TrueHigh() { ClearFormulaData(); }
    void SetFormulaName() override { m_fomulaName = "TrueHigh"; }
    double Calculate() { return TrueRange_High(Data(0)); }
};

class TrueLow final : public InputSeriesFun {
public:
    TrueLow() { FUN_INIT }
    ~TrueLow() { ClearFormulaData(); }
    void SetFormulaName() override { m_fomulaName = "TrueLow"; }
    double Calculate() { return TrueRange_Low(Data(0)); }
};

class TrueRange final : public InputSeriesFun {
public:
    TrueRange() { FUN_INIT }
    ~TrueRange() { ClearFormulaData(); }
    void SetFormulaName() override { m_fomulaName = "TrueRange"; }
    double Calculate() { return TrueRange_High(Data(0)) - TrueRange_Low(Data(0)); }
};

// The average true range of the last Length bars.
class AvgTrueRange final : public InputSeriesFun {
public:
    AvgTrueRange() { FUN_INIT }
    ~AvgTrueRange() { ClearFormulaData(); }
    void SetFormulaName() override { m_fomulaName = "AvgTrueRange"; }
    double Calculate(double Length) {
        CALCULATE_INIT
        SET_VALUE_TO_NS(TrueRange_High(Data(0)) - TrueRange_Low(Data(0)), m_input);
        return WindowSum(Length) / FormulaLength(Length);
    }
};

// Price1 crosses above (CrossOver) or below (CrossUnder) Price2 on this bar: it lies beyond it
// now and did not on the bar before. Only this bar's and the last bar's inputs are kept.
class Crossing : public InputSeriesBase<RecentValues<2>> {
protected:
    Crossing() = default;
    ~Crossing() = default;

    // Whether Price1 lies beyond Price2 by `now` on this bar and did not by `before` on the last.
    bool Crossed(double Price1, double Price2, int now, int before) {
        CALCULATE_INIT
        const std::size_t newBarCount = NewBarCount();
        SetValueToSeries(m_input, Price1, newBarCount);
        SetValueToSeries(m_second, Price2, newBarCount);
        return Double_Compare(Input(m_input, 0), Input(m_second, 0), now) &&
               Double_Compare(Input(m_input, 1), Input(m_second, 1), before);
    }

private:
    // The input `back` bars back as given (NaN included); NaN when it is not held.
    static double Input(const RecentValues<2>& series, int back) {
        const double* value = series.Find(back);
        return value ? *value : kFormulaInvalid;
    }
};

class CrossOver final : public Crossing {
public:
    CrossOver() { FUN_INIT }
    ~CrossOver() { ClearFormulaData(); }
    void SetFormulaName() override { m_fomulaName = "CrossOver"; }
    bool Calculate(double Price1, double Price2) {
        return Crossed(Price1, Price2, COMPARE_GREATER, COMPARE_LESS_EQUAL);
    }
};

class CrossUnder final : public Crossing {
public:
    CrossUnder() { FUN_INIT }
    ~CrossUnder() { ClearFormulaData(); }
    void SetFormulaName() override { m_fomulaName = "CrossUnder"; }
    bool Calculate(double Price1, double Price2) {
        return Crossed(Price1, Price2, COMPARE_LESS, COMPARE_GREATER_EQUAL);
    }
};

// Price turns up (TurnUp) or down (TurnDown) on this bar: it moves that way from the bar before,
// after Length - 1 steps before that which did not (at least the one step when Length is below
// 2). False while fewer inputs are held or one of them is missing.
class Turning : public InputSeriesFun {
protected:
    Turning() = default;
    ~Turning() = default;

    bool Turned(double Price, double Length, double sign) {
        CALCULATE_INIT
        SET_VALUE_TO_NS(Price, m_input);
        const int steps = std::max(FormulaLength(Length), 1);
        if (m_input.size() < static_cast<std::size_t>(steps) + 1) return false;
        for (int i = 0; i < steps; ++i) {
            const double change = sign * (Input(i) - Input(i + 1));
            if (std::isnan(change) || (i == 0) != (change > 0)) return false;
        }
        return true;
    }
};

class TurnUp final : public Turning {
public:
    TurnUp() { FUN_INIT }
    ~TurnUp() { ClearFormulaData(); }
    void SetFormulaName() override { m_fomulaName = "TurnUp"; }
    bool Calculate(double Price, double Length) { return Turned(Price, Length, 1); }
};

class TurnDown final : public Turning {
public:
    TurnDown() { FUN_INIT }
    ~TurnDown() { ClearFormulaData(); }
    void SetFormulaName() override { m_fomulaName = "TurnDown"; }
    bool Calculate(double Price, double Length) { return Turned(Price, Length, -1); }
};
