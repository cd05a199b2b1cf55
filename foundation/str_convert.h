#pragma once

#include <string>
#include <string_view>

// Conversions between the standard 8-bit text (GBK) and wide text. The window library's text
// class is wide text here, so the forms that only copied between the two wide kinds are the
// plain copy of std::wstring and are not repeated.

void Str_AssignAsNarrow(std::wstring_view wide, std::string& narrow); // wide -> GBK
void Str_AssignAsWide(std::wstring_view from, std::wstring& to);      // copy of the characters
void Str_CStringToString(std::wstring_view wide, std::string& narrow);
void Str_StringToCString(std::string_view narrow, std::wstring& wide);
std::wstring Str_MakeCString(std::string_view narrow);
std::string Str_MakeString(std::wstring_view wide);
std::string Str_MakeStringFromWide(std::wstring_view wide);
std::wstring Str_StringToWide(std::string_view narrow);

// The decimal text of a 32-bit integer.
std::string Str_IntToString(int value);

// printf into a caller's buffer of 128 bytes (a longer text is cut); the count printf reports.
int Fun_Format128(char (&buffer)[128], const char* format, ...) __attribute__((format(printf, 2, 3)));
