#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

// The fixed code snippets that generated code carries while the debug flag is set, formatted
// with the values each one names. Texts of any length are safe: nothing goes through a fixed
// buffer.

namespace translator {

// In front of a translated statement, with the statement's script line.
std::string DebugSnippet_LineCallback(int line);
// After an assignment to a variable that is not a series: `label` is the name as the inside of a
// C++ string literal (escaped), `expression` the variable in C++.
std::string DebugSnippet_VariableValue(std::string_view label, std::string_view expression);
// After an assignment to a NumericSeries variable.
std::string DebugSnippet_SeriesValue(std::string_view label, std::string_view series);
// The parameter emitter's value initialisation: a format list and its argument list.
std::string DebugSnippet_ParameterValues(std::string_view format, std::string_view arguments);
// The variable emitter's helper functions: a format list and its argument list.
std::string DebugSnippet_InlineHelpers(std::string_view format, std::string_view arguments);
// The header's debug record.
std::string_view DebugSnippet_Record();
// At the end of the calculation; line 999999 marks the end for the debug callback.
std::string_view DebugSnippet_EndCallback();

// printf-style formatting of a snippet pattern that holds only "%s", "%d" and "%%": each "%s"
// and "%d" takes the next value in turn (numbers given as their text), "%%" becomes "%".
std::string DebugSnippet_Format(std::string_view pattern, std::initializer_list<std::string_view> values);

} // namespace translator
