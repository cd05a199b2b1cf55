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
        for (std::size_t i = 0; i < kLines; ++i) {
            Nest(m_numerator[i]);
            Nest(m_denominator[i]);
        }
        STANDARD_INDICATOR_INIT
    }
    ~Deviline() { ClearFormulaData(); }

    // An average of 0 gives a value that is not finite, which the output stores as invalid.
    double Calculate() override {
        CALCULATE_INIT
        if (DataSize() <= 0) return 0;
        const double close = Data(0).Close(0);
        for (std::size_t i = 0; i < kLines; ++i) {
            const double numerator = close - m_numerator[i].Calculate(close, m_params[i]);
            PlotOutput(i, numerator / m_denominator[i].Calculate(close, m_params[i]) * 100);
        }
        return 1;
    }

private:
    MA m_numerator[kLines];
    MA m_denominator[kLines];
};

FORMULA_PLUGIN_EXPORTS(Deviline)
