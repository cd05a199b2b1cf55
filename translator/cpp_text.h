#pragma once

#include <string>
#include <string_view>

// Script text that lands in generated C++. Everything a script writes inside quotes, and every
// name the caller passes, goes through here, so that no script can end a literal early or bring
// its own code into the plug-in.

namespace translator {

// The bytes of `text` as the inside of a C++ string literal: quote, backslash, "?" and control
// bytes escaped, and every byte from 0x80 written in octal, so that the GBK trail bytes that equal
// "\\" or '"' keep their meaning whatever character set the compiler reads the file in.
std::string CppText_EscapeContent(std::string_view text);
// `text` as a whole C++ string literal, quotes included.
std::string CppText_Literal(std::string_view text);
// True for a C++ identifier of ASCII letters, digits and "_" that does not start with a digit.
bool CppText_IsIdentifier(std::string_view text);
// The tab characters of an operand turned into blanks, for texts placed inside a larger one.
std::string CppText_TabsToBlanks(std::string_view text);

} // namespace translator
