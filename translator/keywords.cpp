/*
 * Maps keyword spellings to token codes and back through one constant table, scanned from top to
 * bottom. A spelling leads to one code, while a code may have several spellings, and a flag on the
 * row picks the one that the reverse lookup may return. kTokError doubles as the answer for a word
 * the table lacks, so no row may carry that code.
 */
#include "translator/keywords.h"

#include <array>

#include "translator/gbk_text.h"
#include "translator/tokens.h"

namespace translator {

namespace {

// The english flag marks the spelling that keywordEnglishWord may return; rows without it serve
// the lookup by word alone.
struct Keyword {
    std::string_view word;
    int code;
    bool english;
};

// Chinese words are GBK bytes, as the scripts are.
constexpr std::array<Keyword, 46> kKeywords = {{
    {"Return", kTokReturn, true},
    {"Params", kTokParams, true},
    {"参数声明", kTokParams, false},
    {"Vars", kTokVars, true},
    {"策略逻辑变量声明", kTokVars, false},
    {"If", kTokIf, true},
    {"Else", kTokElse, true},
    {"Begin", kTokBegin, true},
    {"开始", kTokBegin, false},
    {"编写开始", kTokBegin, false},
    {"End", kTokEnd, true},
    {"结束", kTokEnd, false},
    {"编写结束", kTokEnd, false},
    {"For", kTokFor, true},
    {"To", kTokTo, true},
    {"DownTo", kTokDownTo, true},
    {"While", kTokWhile, true},
    {"Break", kTokBreak, true},
    {"Continue", kTokContinue, true},
    {"True", kTokTrue, true},
    {"False", kTokFalse, true},
    {"Bool", kTokBool, true},
    {"布尔类型", kTokBool, false},
    {"BoolRef", kTokBoolRef, true},
    {"布尔引用类型", kTokBoolRef, false},
    {"BoolSeries", kTokBoolSeries, true},
    {"布尔序列类型", kTokBoolSeries, false},
    {"Numeric", kTokNumeric, true},
    {"数值类型", kTokNumeric, false},
    {"NumericRef", kTokNumericRef, true},
    {"数值引用类型", kTokNumericRef, false},
    {"NumericSeries", kTokNumericSeries, true},
    {"数值序列类型", kTokNumericSeries, false},
    {"String", kTokStringType, true},
    {"字符串类型", kTokStringType, false},
    {"StringRef", kTokStringRef, true},
    {"字符串引用类型", kTokStringRef, false},
    {"StringSeries", kTokStringSeries, true},
    {"字符串序列类型", kTokStringSeries, false},
    {"Indicator", kTokIndicator, true},
    {"指标类型", kTokIndicator, false},
    {"GlobalNumeric", kTokGlobalNumeric, true},
    {"And", kTokAnd, true},
    {"Or", kTokOr, true},
    {"Not", kTokNot, true},
    {"Function", kTokFunction, true},
}};

} // namespace

// Whole words are compared: "downto" matches DownTo but not To, so the order of the rows does not
// decide the result.
int keywordCode(std::string_view word) {
    for (const Keyword& keyword : kKeywords) {
        if (Gbk_EqualNoCase(word, keyword.word)) return keyword.code;
    }
    return kTokError;
}

bool isKeyword(std::string_view word) {
    return keywordCode(word) != kTokError;
}

// kTokBegin stands in three rows and the flag makes Begin the answer. The view points at a string
// literal, so it stays valid for the whole run.
std::string_view keywordEnglishWord(int code) {
    for (const Keyword& keyword : kKeywords) {
        if (keyword.english && keyword.code == code) return keyword.word;
    }
    return {};
}

} // namespace translator
