// Five exponential moving averages of the close.

#include "formula/indicators/standard_indicator.h"

namespace {

// CloseAverages reads parameters 0 to 4 and writes outputs 0 to 4, so both tables must keep five
// rows in matching order: N1 gives EMA1, N5 gives EMA5.
constexpr IndicatorParam kParams[] = {{"N1", 5}, {"N2", 10}, {"N3", 20}, {"N4", 30}, {"N5", 60}};
constexpr std::string_view kOutputs[] = {"EMA1", "EMA2", "EMA3", "EMA4", "EMA5"};
constexpr IndicatorTraits kTraits{"Expoline", "Expoline 指数移动平均线", kParams, kOutputs};

} // namespace

class Expoline final : public CloseAverages<ExpolineLines> {
public:
    Expoline() : CloseAverages(kTraits) { STANDARD_INDICATOR_INIT }
};

FORMULA_PLUGIN_EXPORTS(Expoline)
