#pragma once

#include <string>
#include <string_view>

namespace platform {

// Names the developer switch of the debug output: set to anything but "" or "0" when the
// program starts, DebugOutput writes to standard error.
inline constexpr const char* kDebugOutputVariable = "ZEPHDESK_DEBUG_OUTPUT";

// Text for a developer watching the program: written as ErrorOutput writes it under the
// developer switch, else dropped, as a debugger's output is when no debugger listens.
void DebugOutput(std::string_view text);

// Text for the person running the program, on standard error; a line end is added when missing.
// The text is GBK, as the suite's texts are; it goes out in the character set of the locale the
// environment names (LC_ALL, LC_CTYPE, LANG), so that a UTF-8 terminal shows it as it reads.
void ErrorOutput(std::string_view text);

// `gbk` as ErrorOutput writes it to a terminal of the locale character set `charset`: as it is
// for the GBK family and for a set iconv does not know, UTF-8 for plain ASCII (the C locale, which
// tells nothing of the terminal; today's terminals read UTF-8), else converted ("?" for a
// character the set lacks).
std::string DebugOutputText(std::string_view gbk, std::string_view charset);

} // namespace platform
