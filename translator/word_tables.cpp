/*
 * Looks up script words in small constant tables and returns the matching code, generated text or
 * function record. Lookups scan their table from the front and the first match wins. Some compare
 * exactly and others go through Gbk_EqualNoCase, so the spelling in a table matters for the exact
 * ones. The tables hold views of string literals, which live as long as the program, so returned
 * views stay valid; the functions that return std::string build a copy. Nothing here is modified
 * at run time.
 */
#include "translator/word_tables.h"

#include <algorithm>
#include <array>
#include <utility>

#include "translator/gbk_text.h"

namespace translator {

namespace {

using WordPair = std::pair<std::string_view, std::string_view>;

// The order carries no meaning, as the search is linear. The size is written out: when a word is
// added or removed the 62 must change with it, since a size that is too large leaves empty entries
// at the end without a compile error.
constexpr std::array<std::string_view, 62> kReservedWords = {"asm",         "default",
                                                             "float",       "operator",
                                                             "static_cast", "union",
                                                             "auto",        "delete",
                                                             "for",         "private",
                                                             "struct",      "unsigned",
                                                             "bool",        "do",
                                                             "friend",      "protected",
                                                             "switch",      "using",
                                                             "break",       "double",
                                                             "goto",        "public",
                                                             "template",    "virtual",
                                                             "case",        "dynamic_cast",
                                                             "if",          "register",
                                                             "this",        "void",
                                                             "catch",       "else",
                                                             "inline",      "reinterpret_cast",
                                                             "throw",       "volatile",
                                                             "char",        "enum",
                                                             "int",         "return",
                                                             "true",        "wchar_t",
                                                             "class",       "explicit",
                                                             "long",        "short",
                                                             "try",         "while",
                                                             "const",       "export",
                                                             "mutable",     "signed",
                                                             "typedef",     "const_cast",
                                                             "extern",      "namespace",
                                                             "sizeof",      "typeid",
                                                             "continue",    "false",
                                                             "new",         "static"};

// The position of a name is its type code, so the order must stay that of TypeCode:
// "NumericSeries" stands at index 6, which is kTypeNumericSeries. typeCode and typeName both rely
// on this.
constexpr std::array<std::string_view, 13> kTypeNames = {
    "void",   "Bool",      "BoolRef",      "BoolSeries", "Numeric",   "NumericRef",   "NumericSeries",
    "String", "StringRef", "StringSeries", "Integer",    "Indicator", "GlobalNumeric"};

// Searched by classifyWord in every mode but 1. The replacement names the series without an index,
// unlike the bare words below, which bring their own "(0)".
constexpr std::array<WordPair, 5> kSuffixedBarWords = {{{"CloseD", "Data(0).Close"},
                                                        {"OpenD", "Data(0).Open"},
                                                        {"HighD", "Data(0).High"},
                                                        {"LowD", "Data(0).Low"},
                                                        {"VolD", "Data(0).Vol"}}};

constexpr std::array<WordPair, 5> kBareBarWords = {
    {{"Close", "Close(0)"}, {"Open", "Open(0)"}, {"High", "High(0)"}, {"Low", "Low(0)"}, {"Vol", "Vol(0)"}}};

// Matched exactly or without regard to case, as the caller of dataSeriesText asks. Not every
// replacement reads a data series: the last three entries give a constant, a member and a plain
// call.
constexpr std::array<WordPair, 11> kDataSeriesWords = {{{"Open", "Data(0).Open(0)"},
                                                        {"Close", "Data(0).Close(0)"},
                                                        {"High", "Data(0).High(0)"},
                                                        {"Low", "Data(0).Low(0)"},
                                                        {"Vol", "Data(0).Vol(0)"},
                                                        {"Time", "Data(0).BarTime(0)"},
                                                        {"CurrentBar", "Data(0).CurrentBar()"},
                                                        {"BarCount", "Data(0).BarCount()"},
                                                        {"InvalidNumeric", "ERR_NUM"},
                                                        {"NULL", "m_Infinite"},
                                                        {"MarketPosition", "MarketPosition()"}}};

constexpr WordPair kPlotSubstitute = {"PlotNumeric", "Data(0).BarTime(0)"};
constexpr std::string_view kAlertWord = "Alert";

// The blanks around each operator are part of the result, so the text can be joined to its
// operands directly. Comparison is exact, which is why both "and" and "And" are listed; "AND"
// matches neither and passes through unchanged.
constexpr std::array<WordPair, 6> kLogicalWords = {
    {{"and", " && "}, {"And", " && "}, {"or", " || "}, {"Or", " || "}, {"not", " != "}, {"<>", " != "}}};

// The same five words as at the head of kDataSeriesWords, but without "(0)": these name the whole
// series and not its value at one bar.
constexpr std::array<WordPair, 5> kDataBarWords = {{{"Close", "Data(0).Close"},
                                                    {"Open", "Data(0).Open"},
                                                    {"High", "Data(0).High"},
                                                    {"Low", "Data(0).Low"},
                                                    {"Vol", "Data(0).Vol"}}};

constexpr std::array<std::string_view, 3> kTrueRangeWords = {"TrueHigh", "TrueLow", "TrueRange"};

struct PlotWord {
    std::string_view word;
    // Inclusive: a call with exactly this many arguments is accepted.
    int leastArguments;
};
constexpr std::array<std::string_view, 2> kQuoteLevelWords = {"Q_AskPrice", "Q_BidPrice"};

constexpr std::array<PlotWord, 3> kPlotWords = {{{"PlotNumeric", 2}, {"PlotBool", 2}, {"PlotString", 2}}};

struct MathEntry {
    std::string_view scriptName;
    std::string_view cppName;
    std::array<std::string_view, 2> params; // unused places stay empty
};
// Sqr's second parameter is the fixed argument 2, which a call with one argument receives.
constexpr std::array<MathEntry, 7> kMathFunctions = {{{"Sqr", "pow", {{"x", "2"}}},
                                                      {"Abs", "fabs", {{"x"}}},
                                                      {"Sqrt", "sqrt", {{"x"}}},
                                                      {"Ln", "log", {{"x"}}},
                                                      {"Exp", "exp", {{"x"}}},
                                                      {"Power", "pow", {{"x", "y"}}},
                                                      {"Atan", "atan", {{"x"}}}}};

// N is deduced, so one function serves tables of different lengths. The comparison is by exact
// bytes, and the result is a view of the table's literal, not of the caller's word.
template <std::size_t N>
std::optional<std::string_view> FindExact(const std::array<WordPair, N>& table, std::string_view word) {
    for (const WordPair& entry : table) {
        if (entry.first == word) return entry.second;
    }
    return std::nullopt;
}

} // namespace

bool isReservedWord(std::string_view word) {
    return std::any_of(kReservedWords.begin(), kReservedWords.end(),
                       [&](std::string_view reserved) { return Gbk_EqualNoCase(word, reserved); });
}

// The index of the matching name is the answer: "stringref" matches index 8 and gives 8. A result
// of 0 does not tell "void" from an unknown name, so a caller that needs the difference must
// compare the name itself.
int typeCode(std::string_view name) {
    for (std::size_t code = 0; code < kTypeNames.size(); ++code) {
        if (Gbk_EqualNoCase(name, kTypeNames[code])) return static_cast<int>(code);
    }
    return kTypeVoid;
}

std::string_view typeName(int code) {
    // The last valid code is 12, as the table has 13 names. The sign is tested first so that the
    // conversion to an unsigned index sees no negative value.
    if (code < 0 || static_cast<std::size_t>(code) >= kTypeNames.size()) return {};
    return kTypeNames[static_cast<std::size_t>(code)];
}

bool isSeriesType(int code) {
    return code == kTypeBoolSeries || code == kTypeNumericSeries || code == kTypeStringSeries;
}

// The plot substitute and the alert word are tried before the bar words and ignore the mode.
// Exactly one class is returned; with no match the default WordClass gives class 0 and empty text.
WordClass classifyWord(std::string_view word, int mode) {
    if (word == kPlotSubstitute.first) return {2, std::string(kPlotSubstitute.second)};
    if (word == kAlertWord) return {1, std::string(word)};
    const std::optional<std::string_view> bar =
        mode == 1 ? FindExact(kBareBarWords, word) : FindExact(kSuffixedBarWords, word);
    if (bar) return {3, std::string(*bar)};
    return {};
}

// An unmatched word comes back as it was, so callers can pass any operator through: "<>" becomes "
// != " while "+" stays "+" without added blanks.
std::string logicalText(std::string_view word) {
    return std::string(FindExact(kLogicalWords, word).value_or(word));
}

std::optional<std::string_view> dataBarText(std::string_view word) {
    return FindExact(kDataBarWords, word);
}

// Both paths search the same table and differ only in the comparison: "close" gives nothing by
// default, but "Data(0).Close(0)" when case is ignored.
std::optional<std::string_view> dataSeriesText(std::string_view word, bool ignoreCase) {
    if (!ignoreCase) return FindExact(kDataSeriesWords, word);
    for (const WordPair& entry : kDataSeriesWords) {
        if (Gbk_EqualNoCase(entry.first, word)) return entry.second;
    }
    return std::nullopt;
}

bool isTrueRangeWord(std::string_view word) {
    return std::find(kTrueRangeWords.begin(), kTrueRangeWords.end(), word) != kTrueRangeWords.end();
}

// A word that is not in the table fails whatever the count: ("PlotNumeric", 1) is false for too
// few arguments, ("Average", 5) because it is no plot word.
bool plotArgsOk(std::string_view word, int count) {
    for (const PlotWord& plot : kPlotWords) {
        if (plot.word == word) return count >= plot.leastArguments;
    }
    return false;
}

// The count must be exactly one, so "q_askprice" passes with 1 argument and fails with 0 or 2.
bool quoteLevelArgOk(std::string_view word, int count) {
    return count == 1 && std::any_of(kQuoteLevelWords.begin(), kQuoteLevelWords.end(),
                                     [&](std::string_view quote) { return Gbk_EqualNoCase(word, quote); });
}

// Builds a new record on each call, so the caller may change it freely. "SQR" gives cppName "pow"
// with the parameters "x" and "2"; resultType is not set here and keeps its default, numeric.
std::optional<MathFunction> mathFunction(std::string_view name) {
    for (const MathEntry& entry : kMathFunctions) {
        if (!Gbk_EqualNoCase(name, entry.scriptName)) continue;
        MathFunction function;
        function.cppName = entry.cppName;
        for (std::string_view param : entry.params) {
            // The table has room for two parameters and an empty place means there is none.
            // Skipping it makes params.size() the true argument count: 1 for Abs, 2 for Power.
            if (!param.empty()) function.params.push_back(ParamInfo{kTypeNumeric, std::string(param), {}});
        }
        return function;
    }
    return std::nullopt;
}

} // namespace translator
