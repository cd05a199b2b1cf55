#pragma once

#include <string>
#include <string_view>

namespace platform {

// Text for a developer watching the program (standard error); a line end is added when missing.
// The text is GBK, as the suite's texts are; it goes out in the character set of the locale the
// environment names (LC_ALL, LC_CTYPE, LANG), so that a UTF-8 terminal shows it as it reads.
void DebugOutput(std::string_view text);

// `gbk` as DebugOutput writes it to a terminal of the locale character set `charset`: as it is
// for the GBK family and for a set iconv does not know, UTF-8 for plain ASCII (the C locale, which
// tells nothing of the terminal; today's terminals read UTF-8), else converted ("?" for a
// character the set lacks).
std::string DebugOutputText(std::string_view gbk, std::string_view charset);

} // namespace platform
