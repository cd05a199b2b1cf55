#pragma once

#include <string>
#include <string_view>

namespace translator {

// Appends `text` (up to its first zero byte) without its "//" and "/* */" comments to `result`.
// A line comment ends at its line feed, which goes with it; a 0xFF byte inside one drops the
// rest of the text.
void filterComment(std::string_view text, std::string& result);

} // namespace translator
