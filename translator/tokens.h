#pragma once

// Token codes of the script language; code 4 is not assigned. The keyword and type-word codes
// are also the keyword table's codes.

namespace translator {

enum Token : int {
    kTokEof = 1,
    kTokError = 2,
    kTokReturn = 3,
    kTokParams = 5,
    kTokVars = 6,
    kTokIf = 7,
    kTokElse = 8,
    kTokBegin = 9,
    kTokEnd = 10,
    kTokFor = 11,
    kTokTo = 12,
    kTokDownTo = 13,
    kTokWhile = 14,
    kTokBreak = 15,
    kTokContinue = 16,
    kTokTrue = 17,
    kTokFalse = 18,
    kTokIdentifier = 19,
    kTokNumber = 20,
    kTokString = 21,
    kTokBool = 22,
    kTokBoolRef = 23,
    kTokBoolSeries = 24,
    kTokNumeric = 25,
    kTokNumericRef = 26,
    kTokNumericSeries = 27,
    kTokStringType = 28,
    kTokStringRef = 29,
    kTokStringSeries = 30,
    kTokIndicator = 31,
    kTokGlobalNumeric = 32,
    kTokPlus = 33,
    kTokMinus = 34,
    kTokStar = 35,
    kTokSlash = 36,
    kTokPercent = 37, // never produced by the lexer
    kTokCaret = 38,   // never produced by the lexer
    kTokAssign = 39,
    kTokAnd = 40,
    kTokAndAnd = 41,
    kTokOr = 42,   // "||" and the keyword Or
    kTokOrOr = 43, // never produced
    kTokNot = 44,
    kTokBang = 45,
    kTokGreater = 46,
    kTokGreaterEqual = 47,
    kTokLess = 48,
    kTokLessEqual = 49,
    kTokEqual = 50,
    kTokNotEqual = 51, // "!=" and "<>"
    kTokLeftParen = 52,
    kTokRightParen = 53,
    kTokLeftBrace = 54,
    kTokRightBrace = 55,
    kTokLeftBracket = 56,
    kTokRightBracket = 57,
    kTokSemicolon = 58,
    kTokComma = 59,
    kTokDot = 60,
    kTokColon = 61,
    kTokFunction = 62,
};

inline bool Token_IsTypeWord(int code) {
    return code >= kTokBool && code <= kTokGlobalNumeric;
}

} // namespace translator
