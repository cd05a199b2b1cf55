#pragma once

#include <fstream>
#include <string>
#include <string_view>

// The main-flow log: plain lines in which the start-up, the login and the main window record
// the steps of their flow. A writer makes a DebugLog on its stack, opens it on
// DebugLog_MainFlowPath(), writes and lets it close. Each line reaches the file in one write, so
// writers on several threads each append whole lines. A file that cannot be opened drops the
// lines silently.
class DebugLog {
public:
    DebugLog();
    ~DebugLog();
    DebugLog(const DebugLog&) = delete;
    DebugLog& operator=(const DebugLog&) = delete;

    // Opens `fileName` (a full path) for appending; the file is created when missing.
    void Open(const std::string& fileName);
    // The text and a line end ("\r\n").
    void WriteLine(std::string_view text);
    // The local time as "%Y/%m/%d %H:%M:%S >> ", the text and a line end.
    void WriteTimedLine(std::string_view text);
    // WriteTimedLine of the GBK form of a wide text.
    void WriteTimedText(std::wstring_view text);
    void Close();

private:
    std::string fileName_;
    std::ofstream stream_;
};

// Program folder + "system/error/zep_main.log".
std::string DebugLog_MainFlowPath();
