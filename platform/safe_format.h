#pragma once

#include <cstdarg>
#include <cstddef>

namespace platform {

// printf-style formatting for a crash handler: no allocation, no locale, no lock, no stdio.
// Conversions %d %i %u %x %X %s %c %%, the flags "0" and "-", a width and the lengths l, ll and z;
// anything else is copied as it stands. The text is cut to fit `size` and always terminated
// (`size` > 0); the answer is its length.
std::size_t SafeFormatV(char* out, std::size_t size, const char* format, va_list args);
std::size_t SafeFormat(char* out, std::size_t size, const char* format, ...) __attribute__((format(printf, 3, 4)));

} // namespace platform
