#include "foundation/log_writer.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <system_error>
#include <vector>

#include "foundation/batch_thread.h"
#include "foundation/file_helpers.h"
#include "foundation/log_crash_path.h"
#include "foundation/time_helpers.h"
#include "platform/fd_io.h"
#include "platform/process.h"

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kMaxLineBytes = 4999; // a line is built in a buffer of 5000 bytes
constexpr std::int64_t kTerminalLogLimit = 5242880;

// A text set at start-up and read from every thread.
class SharedText {
public:
    void Set(const std::string& text) {
        auto shared = std::make_shared<const std::string>(text);
        std::lock_guard lock(mutex_);
        text_ = std::move(shared);
        empty_ = text.empty();
    }
    std::string Get() { return *Shared(); }
    // The text without a copy of it: every log line asks.
    std::shared_ptr<const std::string> Shared() {
        std::lock_guard lock(mutex_);
        return text_;
    }
    bool Empty() const { return empty_.load(std::memory_order_relaxed); }

private:
    std::mutex mutex_;
    std::shared_ptr<const std::string> text_ = std::make_shared<const std::string>();
    std::atomic<bool> empty_{true};
};

// The log file last written, kept open: a line is one append, not an open, a write and a close.
// A file removed or replaced meanwhile is opened again by its name, so no line goes to a file
// nobody can read.
class OpenLog {
public:
    void Append(const std::string& path, std::string_view text) {
        std::lock_guard lock(mutex_);
        if (path != path_ || !fd_.Valid() || platform::FdIsUnlinked(fd_.Get())) {
            fd_ = platform::OpenForAppend(path.c_str());
            path_ = fd_.Valid() ? path : std::string();
        }
        if (fd_.Valid()) platform::FdWrite(fd_.Get(), text.data(), text.size());
    }
    // Before a log file is set aside, emptied or made anew.
    void Forget() {
        std::lock_guard lock(mutex_);
        fd_.Reset();
        path_.clear();
    }

private:
    std::mutex mutex_;
    std::string path_;
    platform::UniqueFd fd_;
};

OpenLog g_openLog;

// Lines queued for their files once a program asks for it, written by a thread of the writer's
// own: a line costs its caller the formatting only. The lines that gathered meanwhile go to
// their file in one append. Flushing, switching the queue off and the end of the program write
// every queued line first.
struct QueuedLine {
    std::shared_ptr<const std::string> path; // shared by the lines of one file
    std::string text;
};

// Neighbouring lines of one file go in one append.
void AppendLines(std::vector<QueuedLine>& lines) {
    std::string block;
    for (std::size_t i = 0; i < lines.size();) {
        block.clear();
        std::size_t end = i;
        for (; end < lines.size() && *lines[end].path == *lines[i].path; ++end)
            block += lines[end].text;
        g_openLog.Append(*lines[i].path, block);
        i = end;
    }
}

// Destroyed before the open file it writes to.
BatchThread<QueuedLine> g_logQueue{AppendLines};
SharedText g_logFileName;
char g_crashLogPath[4096];
SharedText g_sysStartTime;

// Longest prefix of `text` not above `limit` bytes that does not end inside a GBK character.
std::size_t GbkCut(std::string_view text, std::size_t limit) {
    std::size_t pos = 0;
    while (pos < text.size()) {
        const auto lead = static_cast<unsigned char>(text[pos]);
        const std::size_t width = (lead >= 0x81 && lead <= 0xFE && pos + 1 < text.size()) ? 2 : 1;
        if (pos + width > limit) break;
        pos += width;
    }
    return pos;
}

// The local time of the line, "YYYY-MM-DD hh:mm:ss": formatted once per second and thread.
const std::string& LogTimeText() {
    thread_local std::int64_t second = -1;
    thread_local std::string text;
    const std::int64_t now = Fun_GetCurTime();
    if (now != second) {
        text = Fun_TimeToString(now, kTimeLog);
        second = now;
    }
    return text;
}

void Empty(const std::string& fullPath) {
    std::ofstream(fullPath, std::ios::binary | std::ios::trunc);
}

void SaveBackup(const std::string& fullPath) {
    const std::string backup = fullPath + ".bak";
    std::error_code ec;
    fs::remove(backup, ec);
    fs::copy_file(fullPath, backup, fs::copy_options::overwrite_existing, ec);
}

bool Exists(const std::string& fullPath) {
    std::error_code ec;
    return fs::exists(fullPath, ec);
}

} // namespace

namespace {

// Queues the line for its file below the program folder, or appends it at once. The full path
// of the last file and folder is kept on the thread: lines share it instead of each its copy.
void WriteLine(const std::string& fileName, std::string text) {
    struct KeptPath {
        std::string dir, name;
        std::shared_ptr<const std::string> path;
    };
    thread_local KeptPath kept;
    std::string dir = File_GetModuleDir();
    if (!kept.path || dir != kept.dir || fileName != kept.name) {
        kept.path = std::make_shared<const std::string>(dir + "/" + fileName);
        kept.dir = std::move(dir);
        kept.name = fileName;
    }
    QueuedLine line{kept.path, std::move(text)};
    if (!g_logQueue.Push(std::move(line))) g_openLog.Append(*line.path, line.text);
}

} // namespace

void File_WriteLog(const std::string& fileName, std::string_view text) {
    if (fileName.empty()) return;
    WriteLine(fileName, std::string(text));
}

void File_SetLogQueued(bool on) {
    if (on)
        g_logQueue.Start();
    else
        g_logQueue.Stop();
}

void File_FlushLog() {
    g_logQueue.Flush();
}

std::string File_FormatLogLineV(const char* tag, const char* format, va_list args) {
    // The prefix "%d %s <%s>:" as a buffer of 256 bytes holds it, then the message cut to the
    // line's limit: both are written into one buffer, so a line costs one string.
    constexpr std::size_t kPrefixBytes = 255;
    char buffer[kPrefixBytes + kMaxLineBytes + 1];
    std::size_t size = 0;
    const auto put = [&](std::string_view part) {
        const std::size_t n = std::min(part.size(), kPrefixBytes - size);
        std::memcpy(buffer + size, part.data(), n);
        size += n;
    };
    char id[16];
    put(std::string_view(id, std::to_chars(id, id + sizeof id, platform::CurrentThreadId()).ptr - id));
    put(" ");
    put(LogTimeText());
    put(" <");
    put(tag != nullptr ? std::string_view(tag) : std::string_view("(null)"));
    put(">:");
    // What lies beyond a line's limit is cut anyway: one pass into a buffer of that size.
    const int length = std::vsnprintf(buffer + size, kMaxLineBytes + 1, format, args);
    if (length > 0) size += std::min(static_cast<std::size_t>(length), kMaxLineBytes);
    // The writer ends every line itself: line ends a caller put at the end are dropped.
    while (size > 0 && (buffer[size - 1] == '\r' || buffer[size - 1] == '\n'))
        --size;
    std::string_view text(buffer, size);
    if (text.size() + 2 > kMaxLineBytes) text = text.substr(0, GbkCut(text, kMaxLineBytes - 2));
    std::string line;
    line.reserve(text.size() + 2);
    line += text;
    line += "\r\n";
    return line;
}

std::string File_FormatLogLine(const char* tag, const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string line = File_FormatLogLineV(tag, format, args);
    va_end(args);
    return line;
}

void File_Log(const char* tag, const char* format, ...) {
    // Without a log file there is nothing to format.
    if (g_logFileName.Empty()) return;
    va_list args;
    va_start(args, format);
    std::string line = File_FormatLogLineV(tag, format, args);
    va_end(args);
    const std::shared_ptr<const std::string> fileName = g_logFileName.Shared();
    if (!fileName->empty()) WriteLine(*fileName, std::move(line));
}

bool File_LogOn() {
    return !g_logFileName.Empty();
}

void File_CreateLogFile(const std::string& fileName) {
    // Queued lines belong to the file as it was.
    g_logQueue.Flush();
    g_openLog.Forget();
    const std::string full = File_GetModuleDir() + "/" + fileName;
    // The file is left behind in every case, so its folder is made when missing.
    std::error_code made;
    fs::create_directories(fs::path(full).parent_path(), made);
    if (fileName == "system/error/formula.txt") {
        // The terminal's log grows across runs and is only set aside beyond 5 MB.
        if (!Exists(full)) {
            Empty(full);
        } else if (Formula_FileSize(full) > kTerminalLogLimit) {
            SaveBackup(full);
            Empty(full);
        }
        return;
    }
    if (fileName == "system/error/decumentary.txt" || fileName == "system/error/optimize.txt" ||
        fileName == "system/error/script.txt" || fileName == "system/error/eval.txt") {
        if (Exists(full)) SaveBackup(full);
        Empty(full);
        return;
    }
    std::error_code ec;
    fs::remove(full, ec);
    Empty(full);
}

void File_SetLogFileName(const std::string& fileName) {
    g_logFileName.Set(fileName);
    const std::string full = fileName.empty() ? std::string() : File_GetModuleDir() + "/" + fileName;
    // The first byte goes in last, so a crash meanwhile reads an empty path, never half a one.
    g_crashLogPath[0] = '\0';
    std::atomic_signal_fence(std::memory_order_seq_cst);
    const std::size_t size = std::min(full.size(), sizeof g_crashLogPath - 1);
    if (size == 0) return;
    std::memcpy(g_crashLogPath + 1, full.data() + 1, size - 1);
    g_crashLogPath[size] = '\0';
    std::atomic_signal_fence(std::memory_order_seq_cst);
    g_crashLogPath[0] = full[0];
}

const char* File_LogPathForCrash() {
    return g_crashLogPath;
}

std::string File_GetLogFileName() {
    return g_logFileName.Get();
}

void File_SetSysStartTime(const std::string& text) {
    g_sysStartTime.Set(text);
}

std::string File_GetSysStartTime() {
    return g_sysStartTime.Get();
}
