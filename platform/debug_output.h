#pragma once

#include <string_view>

namespace platform {

// Text for a developer watching the program (standard error); a line end is added when missing.
void DebugOutput(std::string_view text);

} // namespace platform
