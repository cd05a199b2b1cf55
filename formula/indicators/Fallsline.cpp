// Waterfall lines: each line averages an exponential average and two simple averages of the close.

#include "formula/indicators/standard_indicator.h"

namespace {

constexpr IndicatorParam kParams[] = {{"M1", 4}, {"M2", 6}, {"M3", 9}, {"M4", 13}, {"M5", 18}, {"M6", 24}};
constexpr std::string_view kOutputs[] = {"PB1", "PB2", "PB3", "PB4", "PB5", "PB6"};
constexpr IndicatorTraits kTraits{"Fallsline", "Fallsline 瀑布线", kParams, kOutputs};
// Sizes the result array and bounds the plotting loop. The call in Calculate spells out six
// parameters and six results, so a seventh table row needs that call changed as well.
constexpr std::size_t kLines = std::size(kParams);

} // namespace

class Fallsline final : public StandardIndicator {
public:
    Fallsline() : StandardIndicator(kTraits) {
        Nest(m_lines);
        STANDARD_INDICATOR_INIT
    }
    ~Fallsline() { ClearFormulaData(); }

    double Calculate() override {
        CALCULATE_INIT
        if (DataSize() <= 0) return 0;
        double lines[kLines] = {};
        // With M1 = 4, PB1 is the mean of a 4-bar exponential average and of 8- and 16-bar simple
        // averages, so it is invalid before the 16th bar.
        m_lines.Calculate(m_params[0], m_params[1], m_params[2], m_params[3], m_params[4], m_params[5],
                          lines[0], lines[1], lines[2], lines[3], lines[4], lines[5]);
        for (std::size_t i = 0; i < kLines; ++i)
            PlotOutput(i, lines[i]);
        return 1;
    }

private:
    FallslineLines m_lines;
};

FORMULA_PLUGIN_EXPORTS(Fallsline)
