#pragma once

// Where the adapter reports: its log lines go to system/error/formula.txt under the host
// program's folder (the terminal appends its own lines to the same file); its status texts
// go to the debug output, in the terminal's character set.

#include <string_view>

namespace quoteport {

inline constexpr const char* kAdapterLogFile = "system/error/formula.txt";

// Appends "<" + writer + ">:" + message; the message carries its own "\r\n".
void AdapterLog(std::string_view writer, std::string_view message);

// Writes the text to the debug output at once.
void AdapterPrint(std::string_view text);

} // namespace quoteport
