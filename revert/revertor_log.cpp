/*
 * Opens a new DebugLog for one timed line per call and creates no folder, so a missing one
 * silences logging.
 */
#include "revert/revertor_log.h"

#include <filesystem>

#include "foundation/debug_log.h"
#include "foundation/file_helpers.h"

void Revertor_WriteLog(std::string_view text) {
    const std::string folder = File_GetAppPath() + "system/error";
    std::error_code ec;
    if (!std::filesystem::is_directory(folder, ec)) return;
    DebugLog log;
    log.Open(folder + "/Revertor.log");
    log.WriteTimedLine(text);
}
