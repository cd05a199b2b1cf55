/*
 * Converts names and parameter texts for the platform's process functions and routes web addresses
 * to the desktop opener.
 */
#include "foundation/process_helpers.h"

#include "foundation/text_helpers.h"
#include "platform/process.h"

std::vector<int> Sys_FindProcessesByName(const std::wstring& programFileName) {
    const std::vector<pid_t> pids = platform::FindProcessesByName(Fun_UnicodeToGbk(programFileName));
    return {pids.begin(), pids.end()};
}

std::vector<std::string> Sys_SplitParameters(const std::string& parameters) {
    std::vector<std::string> pieces, words;
    Fun_SplitString(parameters, " ", pieces);
    for (std::string& piece : pieces) {
        // Drops empty pieces, such as neighbouring blanks can leave, so none reaches the program
        // as an empty argument.
        if (!piece.empty()) words.push_back(std::move(piece));
    }
    return words;
}

int Sys_RunProgramAndWait(const std::string& file, const std::string& parameters) {
    std::vector<std::string> args = Sys_SplitParameters(parameters);
    const bool webAddress = file.rfind("http://", 0) == 0 || file.rfind("https://", 0) == 0;
    // The address becomes the opener's first argument, ahead of the given words.
    if (webAddress) args.insert(args.begin(), file);
    return platform::RunProgramAndWait(webAddress ? "/usr/bin/xdg-open" : file, args);
}
