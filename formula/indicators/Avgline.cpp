// The average close of the trading day, the charts' default main indicator. Each bar enters the
// average once, with the close it has in the first pass after it arrived; the first bar after the
// afternoon close starts a new day, so a night session belongs to the next day.

#include "formula/indicators/standard_indicator.h"

namespace {

constexpr IndicatorParam kParams[] = {{"Length1", 5}};
constexpr std::string_view kOutputs[] = {"MA1"};
constexpr IndicatorTraits kTraits{"Avgline", "Avgline", kParams, kOutputs};

} // namespace

class Avgline final : public StandardIndicator {
public:
    Avgline() : StandardIndicator(kTraits) {
        Nest(m_average);
        Nest(m_line);
        STANDARD_INDICATOR_INIT
        m_serviceRevision = FormulaServiceRevision::Compact;
    }
    ~Avgline() { ClearFormulaData(); }

    void OutputVar() {
        StandardIndicator::OutputVar();
        m_textMap["default"].clear();
    }

    // Length1 is kept as a parameter but takes no part: the day decides the window.
    double Calculate() override {
        CALCULATE_INIT
        if (DataSize() <= 0) return 0;
        if (!GetUpdateStatus()) return 1;
        double line = 0;
        m_line.Calculate(m_params[0], line);
        PlotOutput(0, line);
        return 1;
    }

private:
    AverageFC m_average; // declared by the indicator, never called
    AvglineLines m_line;
};

FORMULA_PLUGIN_EXPORTS(Avgline)
