// Waterfall lines: each line averages an exponential average and two simple averages of the close.

#include "formula/indicators/standard_indicator.h"

namespace {

constexpr IndicatorParam kParams[] = {{"M1", 4}, {"M2", 6}, {"M3", 9}, {"M4", 13}, {"M5", 18}, {"M6", 24}};
constexpr std::string_view kOutputs[] = {"PB1", "PB2", "PB3", "PB4", "PB5", "PB6"};
constexpr IndicatorTraits kTraits{"Fallsline", "Fallsline 瀑布线", kParams, kOutputs};
constexpr std::size_t kLines = std::size(kParams);

} // namespace

class Fallsline final : public StandardIndicator {
public:
    Fallsline() : StandardIndicator(kTraits) {
        for (std::size_t i = 0; i < kLines; ++i) {
            Nest(m_ema[i]);
            Nest(m_ma2[i]);
            Nest(m_ma4[i]);
        }
        STANDARD_INDICATOR_INIT
    }
    ~Fallsline() { ClearFormulaData(); }

    double Calculate() override {
        CALCULATE_INIT
        if (DataSize() <= 0) return 0;
        const double close = Data(0).Close(0);
        for (std::size_t i = 0; i < kLines; ++i) {
            const double m = m_params[i];
            const double ema = m_ema[i].Calculate(close, m);
            const double ma2 = m_ma2[i].Calculate(close, 2 * m);
            const double ma4 = m_ma4[i].Calculate(close, 4 * m);
            PlotOutput(i, (ema + ma2 + ma4) / 3);
        }
        return 1;
    }

private:
    EMA m_ema[kLines];
    MA m_ma2[kLines];
    MA m_ma4[kLines];
};

FORMULA_PLUGIN_EXPORTS(Fallsline)
