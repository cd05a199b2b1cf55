// Triple exponential average: the rate of change of a thrice-smoothed close, in units of 1/10000,
// with its simple average.

#include "formula/indicators/standard_indicator.h"

namespace {

constexpr IndicatorParam kParams[] = {{"Length", 14}, {"SmoothLength", 9}};
constexpr std::string_view kOutputs[] = {"Triavg", "AvgTriavg", "Ref"};
constexpr IndicatorTraits kTraits{"Triavg", "Triavg 三重指数平滑移动平均线", kParams, kOutputs};

} // namespace

class Triavg final : public StandardIndicator {
public:
    Triavg() : StandardIndicator(kTraits) {
        Nest(m_lines);
        STANDARD_INDICATOR_INIT
    }
    ~Triavg() { ClearFormulaData(); }

    double Calculate() override {
        CALCULATE_INIT
        if (DataSize() <= 0) return 0;
        double rate = 0, average = 0, zero = 0;
        m_lines.Calculate(m_params[0], m_params[1], rate, average, zero);
        PlotOutput(0, rate);
        PlotOutput(1, average);
        PlotOutput(2, zero);
        return 1;
    }

private:
    TriavgLines m_lines;
};

FORMULA_PLUGIN_EXPORTS(Triavg)
