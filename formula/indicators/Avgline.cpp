// The average close of the trading day, the charts' default main indicator. Each bar enters the
// average once, with the close it has in the first pass after it arrived; the first bar after the
// afternoon close starts a new day, so a night session belongs to the next day.

#include <cstdlib>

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
        STANDARD_INDICATOR_INIT
        m_serviceRevision = FormulaServiceRevision::Compact;
    }
    ~Avgline() { ClearFormulaData(); }

    void OutputVar() {
        StandardIndicator::OutputVar();
        m_textMap["default"].clear();
    }
    void ClearFormulaData() override {
        StandardIndicator::ClearFormulaData();
        m_sum = 0;
        m_count = 0;
        m_lastHour = 0;
    }

    // Length1 is kept as a parameter but takes no part: the day decides the window.
    double Calculate() override {
        CALCULATE_INIT
        if (DataSize() <= 0) return 0;
        if (!GetUpdateStatus()) return 1;
        const int hour = GetBarHour(Data(0));
        const double close = Data(0).Close(0);
        if ((m_lastHour == 14 || m_lastHour == 15) && std::abs(hour - m_lastHour) >= 5) {
            m_sum = close;
            m_count = 1;
        } else {
            m_sum += close;
            ++m_count;
        }
        m_lastHour = hour;
        PlotOutput(0, m_sum / m_count);
        return 1;
    }

private:
    AverageFC m_average; // declared by the indicator, never called
    double m_sum = 0;
    int m_count = 0;
    int m_lastHour = 0;
};

FORMULA_PLUGIN_EXPORTS(Avgline)
