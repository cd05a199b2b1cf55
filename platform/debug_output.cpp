#include "platform/debug_output.h"

#include <string>

#include "platform/fd_io.h"

namespace platform {

void DebugOutput(std::string_view text) {
    // One write per text, so texts from several threads do not interleave.
    std::string line(text);
    if (line.empty() || line.back() != '\n') line += '\n';
    FdWrite(2, line.data(), line.size());
}

} // namespace platform
