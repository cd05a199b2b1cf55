// Deviation of the close from its moving average, in percent of the average.

#include "formula/indicators/standard_indicator.h"

namespace {

constexpr IndicatorParam kParams[] = {{"N1", 5}, {"N2", 10}, {"N3", 20}};
constexpr std::string_view kOutputs[] = {"Deviline1", "Deviline2", "Deviline3"};
constexpr IndicatorTraits kTraits{"Deviline", "Deviline 乖离率指标", kParams, kOutputs};
constexpr std::size_t kLines = std::size(kParams);

} // namespace

class Deviline final : public StandardIndicator {
public:
    Deviline() : StandardIndicator(kTraits) {
        Nest(m_lines);
        STANDARD_INDICATOR_INIT
    }
    ~Deviline() { ClearFormulaData(); }

    // An average of 0 gives a value that is not finite, which the output stores as invalid.
    double Calculate() override {
        CALCULATE_INIT
        if (DataSize() <= 0) return 0;
        double lines[kLines] = {};
        m_lines.Calculate(m_params[0], m_params[1], m_params[2], lines[0], lines[1], lines[2]);
        for (std::size_t i = 0; i < kLines; ++i)
            PlotOutput(i, lines[i]);
        return 1;
    }

private:
    DevilineLines m_lines;
};

FORMULA_PLUGIN_EXPORTS(Deviline)
