/*
 * Formats printf-style arguments into a fixed stack buffer and hands the text to the platform's
 * debug output, the wide variant after conversion to GBK.
 */
#include "foundation/debug_print.h"

#include <cstdarg>
#include <cstdio>
#include <cwchar>

#include "foundation/text_helpers.h"
#include "platform/debug_output.h"

namespace {
constexpr std::size_t kBufferChars = 1000;
}

bool Sys_DebugPrint(const char* format, ...) {
    char buffer[kBufferChars];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    platform::DebugOutput(buffer);
    return true;
}

bool Sys_DebugPrintW(const wchar_t* format, ...) {
    // Zeroed, so the text has defined contents and an end even when the formatting fails early.
    wchar_t buffer[kBufferChars] = {};
    va_list args;
    va_start(args, format);
    std::vswprintf(buffer, kBufferChars, format, args);
    va_end(args);
    // vswprintf reports a cut text as an error; what fitted is kept.
    buffer[kBufferChars - 1] = L'\0';
    platform::DebugOutput(Fun_UnicodeToGbk(buffer));
    return true;
}
