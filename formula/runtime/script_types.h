#pragma once

// The script language's type names as generated code declares its parameters and variables, the
// series helpers its expressions call, and the record of its debug snapshots.

#include <cstddef>
#include <string>
#include <vector>

#include "formula_numbers.h"

using Numeric = double;
using NumericRef = double&;
using NumericSeries = std::vector<double>; // the last element belongs to the current bar
using Bool = bool;
using BoolRef = bool&;
using BoolSeries = std::vector<bool>;
using String = std::string;
using StringRef = std::string&;
using StringSeries = std::vector<std::string>;
using Integer = int;
using Indicator = std::string;
using GlobalNumeric = double;
using std::string; // generated sources name the text type in lower case too

// Index of the element `offset` bars back from the current bar; false when the series does not
// hold that bar.
inline bool Series_BackIndex(std::size_t size, double offset, std::size_t& index) {
    const int back = DoubleToInt(offset);
    if (back < 0 || static_cast<std::size_t>(back) >= size) return false;
    index = size - 1 - static_cast<std::size_t>(back);
    return true;
}

// Reads `offset` bars back; a bar the series does not hold is invalid.
inline double NsRight(const NumericSeries& series, double offset) {
    std::size_t i = 0;
    return Series_BackIndex(series.size(), offset, i) ? series[i] : kFormulaInvalid;
}
inline double Ns(const NumericSeries& series, double offset) {
    return NsRight(series, offset);
}

// The element `offset` bars back as an assignment target; a write to a bar the series does not
// hold is lost, and that bar reads as `missing`. A value, not a reference to a scratch element,
// so that plug-in code keeps no thread-local data.
template <class Series> class SeriesTarget {
public:
    using Value = typename Series::value_type;
    SeriesTarget(Series& series, double offset, Value missing)
        : series_(series), held_(Series_BackIndex(series.size(), offset, index_)), missing_(missing) {}
    SeriesTarget(const SeriesTarget&) = default;
    SeriesTarget& operator=(const Value& value) {
        if (held_) series_[index_] = value;
        return *this;
    }
    // One target given another writes the other's value.
    SeriesTarget& operator=(const SeriesTarget& other) { return *this = static_cast<Value>(other); }
    operator Value() const { return held_ ? static_cast<Value>(series_[index_]) : missing_; }

private:
    Series& series_;
    std::size_t index_ = 0;
    bool held_;
    Value missing_;
};

inline SeriesTarget<NumericSeries> NsLeft(NumericSeries& series, double offset) {
    return {series, offset, kFormulaInvalid};
}

// The same for flag series; a missing bar reads as false.
inline bool BsRight(const BoolSeries& series, double offset) {
    std::size_t i = 0;
    return Series_BackIndex(series.size(), offset, i) && series[i];
}
inline bool Bs(const BoolSeries& series, double offset) {
    return BsRight(series, offset);
}
inline SeriesTarget<BoolSeries> BsLeft(BoolSeries& series, double offset) {
    return {series, offset, false};
}

// What the debug snippets of generated code fill before they call m_DebugFunPtr.
struct debugCallBackInfo {
    int m_lineNo = 0; // the script line; 999999 at the end of a calculation
    char m_strInlineVar[8192] = "";
    char m_strExternVar[8192] = "";
    char m_strVarArray[8192] = "";
    char m_strContent[8192] = "";
};
