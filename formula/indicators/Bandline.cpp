// A channel of exponential averages of the high, the low and the close.

#include "formula/indicators/standard_indicator.h"

namespace {

constexpr IndicatorParam kParams[] = {{"N1", 10}};
constexpr std::string_view kOutputs[] = {"MAH", "MAL", "MAC"};
constexpr IndicatorTraits kTraits{"Bandline", "Bandline 均线通道", kParams, kOutputs};

} // namespace

// One parameter drives all three lines, and they have values from the first bar, since each
// exponential average starts at its first input.
class Bandline final : public StandardIndicator {
public:
    Bandline() : StandardIndicator(kTraits) {
        Nest(m_lines);
        STANDARD_INDICATOR_INIT
    }
    // Clears here, while m_lines still exists: the base keeps only a pointer to it, and members
    // are gone before the base destructor runs.
    ~Bandline() { ClearFormulaData(); }

    double Calculate() override {
        CALCULATE_INIT
        if (DataSize() <= 0) return 0;
        double high = 0, low = 0, close = 0;
        m_lines.Calculate(m_params[0], high, low, close);
        PlotOutput(0, high);
        PlotOutput(1, low);
        PlotOutput(2, close);
        return 1;
    }

private:
    BandlineLines m_lines;
};

FORMULA_PLUGIN_EXPORTS(Bandline)
