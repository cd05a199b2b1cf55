// Open interest of the last bar.

#include "formula/indicators/standard_indicator.h"

namespace {

constexpr std::string_view kOutputs[] = {"OpenInt"};
// The empty braces give an empty parameter span, so m_params has no elements and the parameter
// loops of the base do nothing.
constexpr IndicatorTraits kTraits{"Intline", "Intline 持仓量指标", {}, kOutputs};

} // namespace

class Intline final : public StandardIndicator {
public:
    Intline() : StandardIndicator(kTraits) { STANDARD_INDICATOR_INIT }
    ~Intline() { ClearFormulaData(); }

    double Calculate() override {
        CALCULATE_INIT
        if (DataSize() <= 0) return 0;
        // The value is plotted directly; without a nested function the class itself carries
        // nothing from bar to bar.
        PlotOutput(0, Data(0).OpenInt(0));
        return 1;
    }
};

FORMULA_PLUGIN_EXPORTS(Intline)
