#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "translator/compile_records.h"

// The translator's fixed words besides keywords and aliases: reserved words of the generated
// language, type names and codes, bar and data-series words, plot, alert, logical and
// true-range words, and the mathematical functions. The tables never change, so they are built
// once and need no rebuilding between runs.

namespace translator {

enum TypeCode : int {
    kTypeVoid = 0,
    kTypeBool = 1,
    kTypeBoolRef = 2,
    kTypeBoolSeries = 3,
    kTypeNumeric = 4,
    kTypeNumericRef = 5,
    kTypeNumericSeries = 6,
    kTypeString = 7,
    kTypeStringRef = 8,
    kTypeStringSeries = 9,
    kTypeInteger = 10,
    kTypeIndicator = 11,
    kTypeGlobalNumeric = 12,
};

// A C++ word that scripts may not declare (compared without regard to case).
bool isReservedWord(std::string_view word);

// The code of a type name (without regard to case); 0 when none matches.
int typeCode(std::string_view name);
// The name of a type code; empty for an unknown code.
std::string_view typeName(int code);
bool isSeriesType(int code);

// classifyWord's answer: 0 nothing, 1 an alert word, 2 the plot substitute, 3 a bar word.
struct WordClass {
    int wordClass = 0;
    std::string text;
};
// Exact comparison. Mode 1 searches the bare bar words ("Close" -> "Close(0)"), any other mode
// the suffixed ones ("CloseD" -> "Data(0).Close").
WordClass classifyWord(std::string_view word, int mode);

// " && ", " || " or " != " for the logical operator words; any other word as it is.
std::string logicalText(std::string_view word);
// The generated form of a data bar word ("Close" -> "Data(0).Close"), exact comparison.
std::optional<std::string_view> dataBarText(std::string_view word);
// The generated form of a data series word ("Close" -> "Data(0).Close(0)"); exact comparison
// unless `ignoreCase`.
std::optional<std::string_view> dataSeriesText(std::string_view word, bool ignoreCase = false);
bool isTrueRangeWord(std::string_view word);
// True when the word is a plot word and `count` reaches its least number of arguments.
bool plotArgsOk(std::string_view word, int count);
// True when the word is a quote word that also takes the quote level as its one argument
// (Q_AskPrice(0)), ASCII case ignored.
bool quoteLevelArgOk(std::string_view word, int count);

struct MathFunction {
    std::string cppName;
    std::vector<ParamInfo> params; // each of type 4 with an empty default
    int resultType = kTypeNumeric;
};
// The mathematical function of a script name, without regard to case.
std::optional<MathFunction> mathFunction(std::string_view name);

} // namespace translator
