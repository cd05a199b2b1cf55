/*
 * Formats log lines such as "<Hq_Init>:666" for the adapter's log file, and forwards plain text to
 * the debug output.
 */
#include "quoteport/adapter_log.h"

#include <string>

#include "foundation/log_writer.h"
#include "platform/debug_output.h"

namespace quoteport {

void AdapterLog(std::string_view writer, std::string_view message) {
    std::string line;
    // The 3 bytes are "<" and ">:".
    line.reserve(writer.size() + message.size() + 3);
    line.append("<").append(writer).append(">:").append(message);
    File_WriteLog(kAdapterLogFile, line);
}

void AdapterPrint(std::string_view text) {
    platform::DebugOutput(text);
}

} // namespace quoteport
