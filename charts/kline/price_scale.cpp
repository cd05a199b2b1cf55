#include "charts/kline/price_scale.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

double PriceScale_Step(double d, double tick) {
    // Upper bounds of the span with the step that goes with each.
    static const double table[][2] = {
        {0.4, 0.1},        {0.8, 0.2},     {2, 0.5},        {4, 1},           {8, 2},
        {20, 5},           {40, 10},       {80, 20},        {200, 50},        {400, 100},
        {800, 200},        {2000, 500},    {4000, 1000},    {8000, 2000},     {20000, 5000},
        {40000, 10000},    {80000, 20000}, {200000, 50000}, {400000, 100000}, {800000, 200000},
        {2000000, 500000},
    };
    if (d < table[0][0] && tick > 0) {
        // Below the table the 1-2-5 steps go on down, each covering a span of four steps, to
        // the contract's tick: a price near 1 still gets its labels.
        static const double factors[] = {0.5, 0.4, 0.5}; // 0.1, 0.05, 0.02, 0.01, 0.005, ...
        double step = table[0][1];
        for (int k = 0; step > 1e-6; ++k) {
            const double next = step * factors[k % 3];
            if (d >= 4 * next || next < tick * (1 - 1e-9)) break;
            step = next;
        }
        return step;
    }
    for (const auto& row : table)
        if (d < row[0]) return row[1];
    return std::floor(d / 500000) * 500000;
}

int PriceScale_Decimals(double step) {
    if (step >= 1) return 0;
    const long long u = std::llround(step * 1000000);
    for (int decimals = 1; decimals <= 5; ++decimals) {
        long long unit = 100000;
        for (int k = 1; k < decimals; ++k)
            unit /= 10;
        if (u % unit == 0) return decimals;
    }
    return 6;
}

PriceScale PriceScale_Make(double max, double min, double tick) {
    PriceScale scale;
    if (!(min < max)) return scale;
    scale.step = PriceScale_Step(max - min, tick);
    scale.decimals = PriceScale_Decimals(scale.step);
    // The multiple of the step at or below the minimum, counted in millionths below a step of 1
    // so that decimal steps add up exactly; floor keeps negative ranges on the multiples too.
    double first = 0;
    if (scale.step >= 1) {
        first = std::floor(std::trunc(min) / scale.step) * scale.step + scale.step;
    } else {
        const double u = std::llround(scale.step * 1000000);
        const double m = std::trunc(min * 1000000);
        first = std::floor(m / u) * u / 1000000 + scale.step;
    }
    // Each value from the first one, not by adding steps up, so that no error builds up.
    for (int k = 0;; ++k) {
        const double v = first + k * scale.step;
        if (!(max > v)) break;
        scale.values.push_back(v);
    }
    return scale;
}

std::string Price_Format(double value, int decimals) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%0.*f", decimals < 0 ? 0 : decimals, value);
    return buffer;
}

std::string Price_TitleValue(double value, int contractDecimals) {
    return Price_Format(value, std::clamp(contractDecimals, 2, 8));
}
