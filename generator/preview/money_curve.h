#pragma once

// The preview's money curve: the money of the strategy's closes, matched first in first out per
// side as the editor's back-test matches them, without fees, on a capital of 100,000,000.

#include <functional>
#include <string>
#include <vector>

#include "editor/evaluation/run_modal.h"

struct MoneyCurvePoint {
    double value = 0; // money
    double time = 0;  // seconds since 1970
};

inline constexpr double kMoneyCurveCapital = 100000000;

// Price points of a contract as money (points times its trade unit).
using PointsToMoney = std::function<double(const std::string& code, double points)>;
// The instrument catalogue's trade units.
PointsToMoney MoneyCurve_CatalogueUnits();

// One point per close in trade order; a close with nothing to match repeats the previous value.
std::vector<MoneyCurvePoint> MoneyCurve_Compute(const std::vector<ModalTradeInfo>& trades,
                                                const PointsToMoney& pointsToMoney);
