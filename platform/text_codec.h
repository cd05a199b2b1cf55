#pragma once

#include <string>
#include <string_view>

namespace platform {

// Conversions between GBK (code page 936), UTF-8, wide (UTF-32) and UTF-16 text.
// A character the target cannot hold, or a broken input sequence, becomes "?".
std::string GbkToUtf8(std::string_view gbk);
// GBK text in the character set `charset` (an iconv name); empty when iconv knows no such set.
std::string GbkToCharset(std::string_view gbk, const char* charset);
std::string Utf8ToGbk(std::string_view utf8);
std::wstring GbkToWide(std::string_view gbk);
std::string WideToGbk(std::wstring_view wide);
std::wstring Utf8ToWide(std::string_view utf8);
std::string WideToUtf8(std::wstring_view wide);
std::u16string WideToUtf16(std::wstring_view wide); // for UTF-16LE files and SQLite *16
std::wstring Utf16ToWide(std::u16string_view utf16);

} // namespace platform
