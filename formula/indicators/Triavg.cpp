// Triple exponential average: the rate of change of a thrice-smoothed close, in units of 1/10000,
// with its simple average.

#include <cmath>

#include "formula/indicators/standard_indicator.h"

namespace {

constexpr IndicatorParam kParams[] = {{"Length", 14}, {"SmoothLength", 9}};
constexpr std::string_view kOutputs[] = {"Triavg", "AvgTriavg", "Ref"};
constexpr IndicatorTraits kTraits{"Triavg", "Triavg 三重指数平滑移动平均线", kParams, kOutputs};

} // namespace

class Triavg final : public StandardIndicator {
public:
    Triavg() : StandardIndicator(kTraits) {
        Nest(m_first);
        Nest(m_second);
        Nest(m_third);
        Nest(m_average);
        STANDARD_INDICATOR_INIT
    }
    ~Triavg() { ClearFormulaData(); }

    void InitVar() override {
        if (GetUpdateStatus()) {
            INSERT_DATA_AUTO(m_triple, 0.0);
            INSERT_DATA_AUTO(m_rate, 0.0);
        }
    }
    void ClearFormulaData() override {
        StandardIndicator::ClearFormulaData();
        m_triple.clear();
        m_rate.clear();
    }

    double Calculate() override {
        CALCULATE_INIT
        if (DataSize() <= 0) return 0;
        const double length = m_params[0];
        const double close = Data(0).Close(0);
        NsLeft(m_triple, 0) =
            m_third.Calculate(m_second.Calculate(m_first.Calculate(close, length), length), length);
        const double earlier = SeriesFun_Read(m_triple, 1);
        const double rate = (SeriesFun_Read(m_triple, 0) - earlier) * 10000 / earlier;
        NsLeft(m_rate, 0) = rate;
        const double rateOrZero = std::isnan(rate) ? 0.0 : rate;
        PlotOutput(0, rateOrZero);
        PlotOutput(1, m_average.Calculate(rateOrZero, m_params[1]));
        PlotOutput(2, 0);
        return 1;
    }

private:
    XAverage m_first;
    XAverage m_second;
    XAverage m_third;
    AverageFC m_average;
    NumericSeries m_triple; // the triple average per bar
    NumericSeries m_rate;   // its rate of change per bar
};

FORMULA_PLUGIN_EXPORTS(Triavg)
