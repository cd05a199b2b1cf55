/*
 * Appends lines of text to a file through one output stream. The timed variants only prepare their
 * text and pass it down to WriteLine, so the line end and the flush are the same for all. Open has
 * to come first; writes to a closed stream store nothing.
 */
#include "foundation/debug_log.h"

#include <ctime>

#include "foundation/file_helpers.h"
#include "foundation/text_helpers.h"
#include "platform/clock.h"

namespace {

std::string TimePrefix() {
    const std::time_t now = platform::NowSeconds();
    std::tm fields{};
    // Fills a local structure, where localtime would share one result between threads.
    localtime_r(&now, &fields);
    char prefix[64];
    const std::size_t length = std::strftime(prefix, sizeof prefix, "%Y/%m/%d %H:%M:%S >> ", &fields);
    return std::string(prefix, length);
}

} // namespace

DebugLog::DebugLog() = default;

DebugLog::~DebugLog() {
    Close();
}

void DebugLog::Open(const std::string& fileName) {
    // Opening a stream that is already open would fail.
    Close();
    fileName_ = fileName;
    stream_.open(fileName_, std::ios::binary | std::ios::app);
}

void DebugLog::WriteLine(std::string_view text) {
    std::string line(text);
    line += "\r\n";
    stream_.write(line.data(), static_cast<std::streamsize>(line.size()));
    stream_.flush();
}

void DebugLog::WriteTimedLine(std::string_view text) {
    WriteLine(TimePrefix() + std::string(text));
}

void DebugLog::WriteTimedText(std::wstring_view text) {
    WriteTimedLine(Fun_UnicodeToGbk(text));
}

void DebugLog::Close() {
    if (stream_.is_open()) stream_.close();
    // Removes error bits left by a failed open or write, so the object can be opened again.
    stream_.clear();
    fileName_.clear();
}

std::string DebugLog_MainFlowPath() {
    return File_GetFullPath("system/error/zep_main.log");
}
