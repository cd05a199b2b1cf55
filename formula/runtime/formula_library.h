#pragma once

// The plain library functions of the script language that need no formula: mathematics, texts,
// colours and conditions. Generated code calls them under their script names. A missing value
// (NaN) goes in, a missing value comes out, unless a function says otherwise.

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "formula_numbers.h"

// Mathematics.
inline double Abs(double x) {
    return std::fabs(x);
}
inline double Sqr(double x) {
    return x * x;
}
inline double Sqrt(double x) {
    return x < 0 ? kFormulaInvalid : std::sqrt(x);
}
inline double Ln(double x) {
    return x <= 0 ? kFormulaInvalid : std::log(x);
}
inline double Log(double x) {
    return x <= 0 ? kFormulaInvalid : std::log10(x);
}
inline double Exp(double x) {
    return std::exp(x);
}
inline double Power(double x, double y) {
    const double result = std::pow(x, y);
    return std::isfinite(result) ? result : kFormulaInvalid;
}
inline double Sin(double x) {
    return std::sin(x);
}
inline double Cos(double x) {
    return std::cos(x);
}
inline double Tan(double x) {
    return std::tan(x);
}
inline double Atan(double x) {
    return std::atan(x);
}
inline double Asin(double x) {
    return x < -1 || x > 1 ? kFormulaInvalid : std::asin(x);
}
inline double Acos(double x) {
    return x < -1 || x > 1 ? kFormulaInvalid : std::acos(x);
}
// The larger or smaller of two values; a missing one loses to a present one.
inline double Max(double a, double b) {
    if (std::isnan(a)) return b;
    if (std::isnan(b)) return a;
    return a > b ? a : b;
}
inline double Min(double a, double b) {
    if (std::isnan(a)) return b;
    if (std::isnan(b)) return a;
    return a < b ? a : b;
}
inline double Ceiling(double x) {
    return std::ceil(x);
}
inline double Floor(double x) {
    return std::floor(x);
}
inline double IntPart(double x) {
    return std::trunc(x);
}
inline double FracPart(double x) {
    return x - std::trunc(x);
}
// Rounded half away from zero to `digits` decimals (0 to 10).
inline double Round(double x, double digits) {
    const double scale = std::pow(10.0, std::clamp(DoubleToInt(digits), 0, 10));
    return std::round(x * scale) / scale;
}
// The remainder of x / y with the sign of x; missing when y is 0.
inline double Mod(double x, double y) {
    return y == 0 ? kFormulaInvalid : std::fmod(x, y);
}
inline double Sign(double x) {
    if (std::isnan(x)) return x;
    return x > 0 ? 1.0 : (x < 0 ? -1.0 : 0.0);
}

// Texts. Positions count from 1, as scripts write them; lengths are bytes of the GBK text.
inline std::string Text(double value) {
    if (std::isnan(value)) return std::string();
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.10g", value);
    return buffer;
}
inline std::string NumToStr(double value, double digits) {
    if (std::isnan(value)) return std::string();
    char buffer[512];
    std::snprintf(buffer, sizeof buffer, "%.*f", std::clamp(DoubleToInt(digits), 0, 10), value);
    return buffer;
}
// The number at the start of a text; missing when it starts with none.
inline double StrToNum(std::string_view text) {
    const std::string copy(text);
    char* end = nullptr;
    const double value = std::strtod(copy.c_str(), &end);
    return end == copy.c_str() ? kFormulaInvalid : value;
}
inline double Len(std::string_view text) {
    return static_cast<double>(text.size());
}
inline std::string Left(std::string_view text, double count) {
    return std::string(text.substr(0, static_cast<std::size_t>(std::max(0, DoubleToInt(count)))));
}
inline std::string Right(std::string_view text, double count) {
    const std::size_t n = std::min(text.size(), static_cast<std::size_t>(std::max(0, DoubleToInt(count))));
    return std::string(text.substr(text.size() - n));
}
inline std::string Mid(std::string_view text, double start, double count) {
    const int from = DoubleToInt(start) - 1;
    if (from < 0 || static_cast<std::size_t>(from) >= text.size()) return std::string();
    return std::string(text.substr(static_cast<std::size_t>(from),
                                   static_cast<std::size_t>(std::max(0, DoubleToInt(count)))));
}
// Letter case of the ASCII letters only: the bytes of Chinese characters stay as they are.
inline std::string Upper(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return out;
}
inline std::string Lower(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}
inline std::string Trim(std::string_view text) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!text.empty() && blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && blank(text.back()))
        text.remove_suffix(1);
    return std::string(text);
}
// Position of the first occurrence of `part`, 0 when there is none.
inline double InStr(std::string_view text, std::string_view part) {
    const std::size_t at = text.find(part);
    return at == std::string_view::npos ? 0.0 : static_cast<double>(at + 1);
}

// Colours as the charts store them: red in the low byte, then green, then blue.
inline double RGB(double red, double green, double blue) {
    const auto channel = [](double v) { return static_cast<double>(std::clamp(DoubleToInt(v), 0, 255)); };
    return channel(red) + channel(green) * 256.0 + channel(blue) * 65536.0;
}
inline double Red() {
    return RGB(255, 0, 0);
}
inline double Green() {
    return RGB(0, 255, 0);
}
inline double Blue() {
    return RGB(0, 0, 255);
}
inline double Yellow() {
    return RGB(255, 255, 0);
}
inline double Cyan() {
    return RGB(0, 255, 255);
}
inline double Magenta() {
    return RGB(255, 0, 255);
}
inline double White() {
    return RGB(255, 255, 255);
}
inline double Black() {
    return RGB(0, 0, 0);
}
inline double Gray() {
    return RGB(128, 128, 128);
}

// Conditions.
inline bool Between(double value, double low, double high) {
    return Double_Compare(value, std::min(low, high), COMPARE_GREATER_EQUAL) &&
           Double_Compare(value, std::max(low, high), COMPARE_LESS_EQUAL);
}
inline double IIF(bool condition, double whenTrue, double whenFalse) {
    return condition ? whenTrue : whenFalse;
}
inline bool IsValid(double value) {
    return std::isfinite(value);
}
