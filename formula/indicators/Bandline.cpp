// A channel of exponential averages of the high, the low and the close.

#include "formula/indicators/standard_indicator.h"

namespace {

constexpr IndicatorParam kParams[] = {{"N1", 10}};
constexpr std::string_view kOutputs[] = {"MAH", "MAL", "MAC"};
constexpr IndicatorTraits kTraits{"Bandline", "Bandline 均线通道", kParams, kOutputs};

} // namespace

class Bandline final : public StandardIndicator {
public:
    Bandline() : StandardIndicator(kTraits) {
        Nest(m_high);
        Nest(m_low);
        Nest(m_close);
        STANDARD_INDICATOR_INIT
    }
    ~Bandline() { ClearFormulaData(); }

    double Calculate() override {
        CALCULATE_INIT
        if (DataSize() <= 0) return 0;
        const DataSourceRecord& data = Data(0);
        PlotOutput(0, m_high.Calculate(data.High(0), m_params[0]));
        PlotOutput(1, m_low.Calculate(data.Low(0), m_params[0]));
        PlotOutput(2, m_close.Calculate(data.Close(0), m_params[0]));
        return 1;
    }

private:
    EMA m_high;
    EMA m_low;
    EMA m_close;
};

FORMULA_PLUGIN_EXPORTS(Bandline)
