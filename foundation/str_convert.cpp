/*
 * Forwards each conversion to the text helpers, Fun_UnicodeToGbk towards 8-bit and
 * Fun_GbkToUnicode towards wide, and adds a bounded printf of its own.
 */
#include "foundation/str_convert.h"

#include <cstdarg>
#include <cstdio>

#include "foundation/text_helpers.h"

void Str_AssignAsNarrow(std::wstring_view wide, std::string& narrow) {
    narrow = Fun_UnicodeToGbk(wide);
}

void Str_AssignAsWide(std::wstring_view from, std::wstring& to) {
    to.assign(from);
}

void Str_CStringToString(std::wstring_view wide, std::string& narrow) {
    Str_AssignAsNarrow(wide, narrow);
}

void Str_StringToCString(std::string_view narrow, std::wstring& wide) {
    wide = Fun_GbkToUnicode(narrow);
}

std::wstring Str_MakeCString(std::string_view narrow) {
    return Fun_GbkToUnicode(narrow);
}

std::string Str_MakeString(std::wstring_view wide) {
    return Fun_UnicodeToGbk(wide);
}

std::string Str_MakeStringFromWide(std::wstring_view wide) {
    return Fun_UnicodeToGbk(wide);
}

std::wstring Str_StringToWide(std::string_view narrow) {
    return Fun_GbkToUnicode(narrow);
}

std::string Str_IntToString(int value) {
    return Fun_IntToString(value);
}

int Fun_Format128(char (&buffer)[128], const char* format, ...) {
    va_list args;
    va_start(args, format);
    // The buffer is passed as an array reference, so sizeof gives 128, not a pointer's size. At
    // most 127 characters and the terminator are stored, yet a 200-character text still returns
    // 200; an encoding error returns a negative count.
    const int count = std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    return count;
}
