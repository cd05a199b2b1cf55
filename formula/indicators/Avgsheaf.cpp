// A group of five simple moving averages of the close; output MAi uses parameter MAi.

#include "formula/indicators/standard_indicator.h"

namespace {

constexpr IndicatorParam kParams[] = {{"MA1", 5}, {"MA2", 10}, {"MA3", 20}, {"MA4", 30}, {"MA5", 60}};
constexpr std::string_view kOutputs[] = {"MA1", "MA2", "MA3", "MA4", "MA5"};
constexpr IndicatorTraits kTraits{"Avgsheaf", "MA 移动平均线组合", kParams, kOutputs};

} // namespace

class Avgsheaf final : public CloseAverages<AvgsheafLines> {
public:
    Avgsheaf() : CloseAverages(kTraits) { STANDARD_INDICATOR_INIT }
};

FORMULA_PLUGIN_EXPORTS(Avgsheaf)
