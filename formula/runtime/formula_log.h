#pragma once

// The formula log, system/error/formula.txt under the folder of the host program; the terminal
// writes its own lines to the same file. A plug-in is built apart from the suite from these headers
// alone, so this is the one place where the runtime asks the system for the program folder, the
// thread id and the time of day.

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

// Folder of the running host program, ending with "/"; empty when it cannot be found.
inline const std::string& FormulaLog_ProgramDir() {
    static const std::string dir = [] {
        std::error_code error;
        std::string folder = std::filesystem::read_symlink("/proc/self/exe", error).parent_path().string();
        if (error || folder.empty()) return std::string();
        return folder.back() == '/' ? folder : folder + "/";
    }();
    return dir;
}

// One log line in the suite's layout: thread id, local time, "<tag>:", then the message (which
// carries its own line end). A line holds at most 4999 bytes, as the suite's log writer cuts it.
inline std::string FormulaLog_Line(std::string_view tag, std::string_view message) {
    const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm local{};
    char time[32] = "";
    if (localtime_r(&now, &local)) std::strftime(time, sizeof time, "%Y-%m-%d %H:%M:%S", &local);
    char head[64];
    std::snprintf(head, sizeof head, "%d %s <", static_cast<int>(gettid()), time);
    std::string line = head;
    line.append(tag).append(">:").append(message);
    constexpr std::size_t kMaxLine = 4999;
    if (line.size() > kMaxLine) line.resize(kMaxLine);
    return line;
}

// Appends `text` unchanged to the formula log, opening and closing the file for every call. A file
// that cannot be opened loses the text silently.
inline void FormulaLog_Write(std::string_view text) {
    const std::string& dir = FormulaLog_ProgramDir();
    if (dir.empty()) return;
    std::FILE* file = std::fopen((dir + "system/error/formula.txt").c_str(), "a+");
    if (!file) return;
    std::fseek(file, 0, SEEK_END);
    std::fwrite(text.data(), 1, text.size(), file);
    std::fclose(file);
}
