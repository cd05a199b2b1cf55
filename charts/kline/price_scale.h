#pragma once

#include <string>
#include <vector>

// The labelled values of a price scale over the range (max, min): the step by the range's span,
// the decimals of its labels, and the values from the first multiple of the step above the
// minimum while they stay below the maximum. Empty when min >= max. With the contract's tick,
// spans below 0.4 get steps below 0.1, down to the tick.
struct PriceScale {
    double step = 0;
    int decimals = 0;
    std::vector<double> values;
};

double PriceScale_Step(double span, double tick = 0);
int PriceScale_Decimals(double step);
PriceScale PriceScale_Make(double max, double min, double tick = 0);

// "%%0.%df" filled with `decimals`, applied to `value`.
std::string Price_Format(double value, int decimals);
// An indicator's value in its title: the contract's decimals, at least two (1.13815, not 1.14).
std::string Price_TitleValue(double value, int contractDecimals);
