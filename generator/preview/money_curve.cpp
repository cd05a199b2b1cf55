/*
 * Turns a strategy's trades into equity points by running the back-test's figures with every fee
 * at zero and adding the starting capital to each result.
 */
#include "generator/preview/money_curve.h"

#include "editor/backtest/backtest_stats.h"

PointsToMoney MoneyCurve_CatalogueUnits() {
    return Backtest_InstrumentCosts().pointsToMoney;
}

std::vector<MoneyCurvePoint> MoneyCurve_Compute(const std::vector<ModalTradeInfo>& trades,
                                                const PointsToMoney& pointsToMoney) {
    const auto noFee = [](const std::string&, std::int32_t, double) { return 0.0; };
    BacktestCosts costs{noFee, noFee, noFee, pointsToMoney};
    BacktestRun run;
    run.capital = static_cast<std::int32_t>(kMoneyCurveCapital);
    const BacktestResult result = Backtest_Figures(trades, run, costs);
    std::vector<MoneyCurvePoint> points;
    points.reserve(result.equity.size());
    // The equity counts from zero, so a gain of 500 becomes the point 100,000,500.
    for (const auto& [equity, time] : result.equity)
        points.push_back({kMoneyCurveCapital + equity, time});
    return points;
}
