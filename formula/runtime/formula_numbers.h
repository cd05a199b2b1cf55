#pragma once

// Number helpers that formulas and generated code share: conversion to whole numbers and the
// comparison of doubles with the suite's price tolerance.

#include <climits>
#include <cmath>

#include "formula_records.h"

// The invalid numeric value of the script language.
inline constexpr double ERR_NUM = kFormulaInvalid;

// A double as an int: values within 1e-5 of a whole number give that number, others are cut
// toward zero; NaN gives 0 and values at the ends of the int range or beyond give those ends.
inline int DoubleToInt(double value) {
    if (std::isnan(value)) return 0;
    if (value >= static_cast<double>(INT_MAX) - 1) return INT_MAX; // rounding below must not overflow
    if (value <= static_cast<double>(INT_MIN) + 1) return INT_MIN;
    const int nearest = static_cast<int>(value + (value < 0 ? -0.5 : 0.5));
    return std::fabs(value - nearest) < 1e-5 ? nearest : static_cast<int>(value); // the cast cuts toward zero
}

// A length that counts bars: the value cut toward zero. NaN counts as 0; the range is bounded
// so that arithmetic on it cannot overflow.
inline int FormulaLength(double length) {
    constexpr double kLimit = 1e9;
    if (!(length > -kLimit)) // NaN as well
        return std::isnan(length) ? 0 : static_cast<int>(-kLimit);
    return static_cast<int>(length < kLimit ? length : kLimit); // the cast cuts toward zero
}

enum DoubleCompareMode {
    COMPARE_LESS = 0,
    COMPARE_LESS_EQUAL = 1,
    COMPARE_GREATER = 2,
    COMPARE_GREATER_EQUAL = 3,
    COMPARE_EQUAL = 4,
    COMPARE_NOT_EQUAL = 5,
};

// Compares two doubles with a tolerance of 1e-5; a comparison with NaN holds only for "not equal".
inline bool Double_Compare(double a, double b, int mode) {
    constexpr double kTolerance = 1e-5;
    if (std::isnan(a) || std::isnan(b)) return mode == COMPARE_NOT_EQUAL;
    const double difference = a - b;
    switch (mode) {
    case COMPARE_LESS:
        return difference < -kTolerance;
    case COMPARE_LESS_EQUAL:
        return difference <= kTolerance;
    case COMPARE_GREATER:
        return difference > kTolerance;
    case COMPARE_GREATER_EQUAL:
        return difference >= -kTolerance;
    case COMPARE_EQUAL:
        return std::fabs(difference) <= kTolerance;
    case COMPARE_NOT_EQUAL:
        return std::fabs(difference) > kTolerance;
    default:
        return false;
    }
}
