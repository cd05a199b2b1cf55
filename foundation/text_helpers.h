#pragma once

#include <string>
#include <string_view>
#include <vector>

// Text helpers shared by every program: the three encodings of the suite (GBK for files, logs
// and network payloads; wide text for windows; UTF-8 for databases and the editing control),
// numbers as text, price comparison with a tolerance, splitting, replacing and identifiers.

// Code pages understood by Fun_ConvertCodePage.
inline constexpr int kCodePageAnsi = 0; // the suite's 8-bit code page, GBK
inline constexpr int kCodePageGbk = 936;
inline constexpr int kCodePageUtf8 = 65001;

// Converts between GBK and UTF-8 (through wide text); a character the target lacks becomes "?".
// An unknown code page gives an empty text.
std::string Fun_ConvertCodePage(std::string_view text, int sourceCodePage, int targetCodePage);
std::wstring Fun_GbkToUnicode(std::string_view gbk);
std::string Fun_UnicodeToGbk(std::wstring_view wide);
std::string Fun_GbkToUtf8(std::string_view gbk);
// UTF-8 to GBK; a no-break space (U+00A0) becomes a blank.
std::string Fun_Utf8ToGbk(std::string_view utf8);
// True when `text` holds bytes beyond ASCII and all of them form UTF-8 sequences (GBK text
// beyond ASCII seldom does).
bool Fun_IsUtf8BeyondAscii(std::string_view text);

// The value printed with `decimals` decimals ("%.*lf").
std::string Fun_DoubleToString(int decimals, double value);
// atof of the text (0 for a text that is not a number).
double Fun_StringToDouble(const std::string& text);
std::string Fun_IntToString(int value);

// Operators of Fun_CompareDouble; every test allows 1e-5.
enum CompareOp : int {
    kCompareGreater = 0,
    kCompareLess = 1,
    kCompareEqual = 2,
    kCompareGreaterEqual = 3,
    kCompareLessEqual = 4,
    kCompareNotEqual = 5,
};
bool Fun_CompareDouble(int op, double a, double b);

// Replaces every occurrence of `search` in `text`, continuing behind each replacement; an empty
// search text changes nothing. Returns `text`.
std::string& Fun_ReplaceAll(std::string& text, std::string_view search, std::string_view replacement);
std::string Fun_ReplaceAllCopy(std::string text, std::string_view search, std::string_view replacement);

// Appends the pieces of `text` between separators to `pieces` (empty pieces too; an empty text
// gives one empty piece, an empty separator none). The list is not emptied first.
void Fun_SplitString(const std::string& text, std::string_view separator, std::vector<std::string>& pieces);

// Index of the first entry equal to `text` with its position; -1 and the end when none.
int Fun_FindString(const std::vector<std::string>& list, std::string_view text,
                   std::vector<std::string>::const_iterator& position);

// URL-encodes the UTF-8 form of a GBK text: bytes 0x21..0x7E stay, a blank becomes "+", every
// other byte "%XX". Returns the length of the UTF-8 form; an empty text returns 0 and leaves
// `out` as it was.
int Fun_UrlEncode(const std::string& gbk, std::string& out);

// Percent-encodes one value for a URL query from its UTF-8 bytes: only letters, digits and
// "-._~" stay, so the value can add no parameter or separator of its own.
std::string Fun_UrlEscapeUtf8(std::string_view utf8);

// A new random GUID as 32 hexadecimal digits; false (and `out` untouched) when none can be made.
bool Fun_NewGuidString(std::string& out);

// printf into a caller's buffer of 32 characters (at most 31 of text); the count printf reports.
int Fun_Format32(char (&buffer)[32], const char* format, ...) __attribute__((format(printf, 2, 3)));
