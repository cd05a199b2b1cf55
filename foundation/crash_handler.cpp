#include "foundation/crash_handler.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "foundation/crash_report.h"
#include "foundation/file_helpers.h"
#include "foundation/log_crash_path.h"
#include "foundation/log_writer.h"
#include "foundation/time_helpers.h"
#include "platform/clock.h"
#include "platform/crash_dump.h"
#include "platform/crash_symbols.h"
#include "platform/process.h"
#include "platform/safe_format.h"

namespace {

constexpr std::size_t kPathBytes = 4096;
constexpr std::size_t kTagBytes = 64;
constexpr std::size_t kAccountBytes = 256;
constexpr std::size_t kMaxFrameText = 1023;
constexpr const char* kNotKnown = "N/A";

// Everything the handler reads is fixed before a crash, in buffers of its own, so the dump can
// be written without allocating.
char g_tag[kTagBytes];
char g_reportPath[kPathBytes];
char g_crashListPath[kPathBytes]; // system/error/crash.txt
char g_dumpPrefix[kPathBytes]; // program folder + "system/error/" + tag + "_"
std::atomic<std::int64_t> g_utcOffsetSeconds{0};
char g_account[kAccountBytes];
std::atomic<std::size_t> g_accountSize{0};

void CopyTerminated(const char* text, std::size_t length, char* out, std::size_t size) {
    const std::size_t count = length < size - 1 ? length : size - 1;
    std::memcpy(out, text, count);
    out[count] = '\0';
}
void CopyTerminated(const std::string& text, char* out, std::size_t size) {
    CopyTerminated(text.data(), text.size(), out, size);
}
void CopyTerminated(const char* text, char* out, std::size_t size) {
    CopyTerminated(text, std::strlen(text), out, size);
}

void AppendDigits(char*& out, unsigned value, int digits) {
    for (int i = digits - 1; i >= 0; --i, value /= 10)
        out[i] = static_cast<char>('0' + value % 10);
    out += digits;
}

// The local time of the installation's UTC offset by plain arithmetic (localtime takes a lock):
// "YYYYMMDDhhmmss" when `spaced` is clear, else "YYYY-MM-DD hh:mm:ss".
void FormatLocalTime(std::int64_t utcSeconds, bool spaced, char (&out)[20]) {
    using namespace std::chrono;
    const sys_seconds local{seconds{utcSeconds + g_utcOffsetSeconds.load()}};
    const sys_days day = floor<days>(local);
    const year_month_day date{day};
    const hh_mm_ss<seconds> clock{local - day};
    char* pos = out;
    const auto separator = [&pos, spaced](char c) {
        if (spaced) *pos++ = c;
    };
    AppendDigits(pos, static_cast<unsigned>(static_cast<int>(date.year())), 4);
    separator('-');
    AppendDigits(pos, static_cast<unsigned>(date.month()), 2);
    separator('-');
    AppendDigits(pos, static_cast<unsigned>(date.day()), 2);
    separator(' ');
    AppendDigits(pos, static_cast<unsigned>(clock.hours().count()), 2);
    separator(':');
    AppendDigits(pos, static_cast<unsigned>(clock.minutes().count()), 2);
    separator(':');
    AppendDigits(pos, static_cast<unsigned>(clock.seconds().count()), 2);
    *pos = '\0';
}

// Appends `size` bytes to the file at `path` with plain system calls (created when missing).
void AppendToFile(const char* path, const char* data, std::size_t size) {
    if (path[0] == '\0') return;
    const platform::UniqueFd fd(open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644));
    if (fd.Valid()) platform::WriteFully(fd.Get(), data, size);
}

// Module (short name) and function of each frame, innermost first, with no allocation:
// `visit(module, function)`, "N/A" where nothing is known.
template <typename Visit> void ForEachFrame(const platform::CrashContext& context, Visit visit) {
    static char modulePath[kPathBytes];
    static char function[kMaxFrameText + 1];
    for (int i = 0; i < context.frameCount; ++i) {
        // A return address may already lie behind its call's function: look one byte back.
        const std::uintptr_t address = i == 0 ? context.frames[i] : context.frames[i] - 1;
        unsigned section = 0;
        std::uintptr_t offset = 0;
        const char* module = kNotKnown;
        if (platform::ModuleOfAddress(address, modulePath, sizeof modulePath, section, offset) &&
            modulePath[0] != '\0') {
            const char* slash = std::strrchr(modulePath, '/');
            module = slash == nullptr ? modulePath : slash + 1;
        }
        const bool named = platform::CrashFunctionName(address, function, sizeof function);
        visit(module, named ? function : kNotKnown);
    }
}

// The local clock's distance from UTC at `now`.
std::int64_t UtcOffsetAt(std::int64_t now) {
    const std::time_t t = static_cast<std::time_t>(now);
    std::tm fields{};
    localtime_r(&t, &fields);
    return fields.tm_gmtoff;
}

void ExitStep() {
    platform::UninstallCrashSignals();
}

void WriteStandardOutput(const char* text) {
    platform::WriteFully(1, text, std::strlen(text));
}

} // namespace

void Crash_InstallHandler(const char* tag) {
    CopyTerminated(tag != nullptr ? tag : "", g_tag, sizeof g_tag);
    const std::int64_t now = Fun_GetCurTime();
    g_utcOffsetSeconds.store(UtcOffsetAt(now));
    const std::string folder = File_GetAppPath() + "system/error/";
    CopyTerminated(folder + g_tag + "_", g_dumpPrefix, sizeof g_dumpPrefix);
    CopyTerminated(folder + g_tag + "_" + Fun_TimeToString(now, kTimeCompact) + ".RPT", g_reportPath,
                   sizeof g_reportPath);
    CopyTerminated(folder + "crash.txt", g_crashListPath, sizeof g_crashListPath);
    if (!platform::InstallCrashSignals(Crash_TopLevelFilter))
        File_Log("Crash_InstallHandler", "crash handler not installed for %s", g_tag);
    static const bool exitStepRegistered = std::atexit(ExitStep) == 0;
    (void)exitStepRegistered;
}

void Crash_SetAccount(const std::string& account) {
    const std::size_t size = account.size() < kAccountBytes ? account.size() : kAccountBytes;
    g_accountSize.store(0);
    std::memcpy(g_account, account.data(), size);
    g_accountSize.store(size);
}

bool Crash_ReassertHandler() {
    return platform::ReassertCrashSignals();
}

void Crash_TopLevelFilter(const platform::CrashContext& context) {
    // Every step runs inside the signal handler, maybe with the allocator's lock held by the
    // crashed code: buffers fixed before, plain system calls.
    Crash_WriteMiniDump(context);
    if (g_reportPath[0] != '\0') Crash_AppendReport(g_reportPath, context);
    const std::size_t accountSize = g_accountSize.load();
    if (accountSize == 0) return;
    static char entry[kAccountBytes + 1];
    std::memcpy(entry, g_account, accountSize);
    entry[accountSize] = ';';
    AppendToFile(g_crashListPath, entry, accountSize + 1);
}

bool Crash_WriteMiniDump(const platform::CrashContext& context) {
    char path[kPathBytes + 32];
    const std::size_t prefix = std::strlen(g_dumpPrefix);
    std::memcpy(path, g_dumpPrefix, prefix);
    char stamp[20];
    FormatLocalTime(static_cast<std::int64_t>(platform::NowSeconds()), false, stamp);
    std::memcpy(path + prefix, stamp, 14);
    std::memcpy(path + prefix + 14, ".dmp", 5);
    platform::WriteCrashDump(path, context);
    // The stack goes to the log even without a dump: it is the only trace left then.
    Formula_ApplicationCrashHandler(context);
    return true;
}

int Formula_ApplicationCrashHandler(const platform::CrashContext& context) {
    // A stack overflow needs no switch of stacks here: the handler already runs on the spare one.
    static char line[kMaxFrameText * 2 + 256];
    platform::SafeFormat(line, sizeof line, "ErrorCode: %08X\nAddress: %016llX\nFlags: %08X\nCallStack: \n",
                         platform::ExceptionCodeOf(context), static_cast<unsigned long long>(context.rip),
                         static_cast<unsigned>(context.signalCode));
    WriteStandardOutput(line);

    // The lines of the log writer ("<thread> <local time> <tag>:<text>\r\n"), outermost frame first.
    struct Frame {
        const char* module;
        const char* function;
    };
    static char names[platform::CrashContext::kMaxFrames][2][kMaxFrameText + 1];
    static Frame frames[platform::CrashContext::kMaxFrames];
    int count = 0;
    ForEachFrame(context, [&count](const char* module, const char* function) {
        CopyTerminated(module, names[count][0], sizeof names[count][0]);
        CopyTerminated(function, names[count][1], sizeof names[count][1]);
        frames[count] = {names[count][0], names[count][1]};
        ++count;
    });
    char time[20];
    FormatLocalTime(static_cast<std::int64_t>(platform::NowSeconds()), true, time);
    const char* logPath = File_LogPathForCrash();
    for (int i = count - 1; i >= 0; --i) {
        static char text[kMaxFrameText + 1];
        platform::SafeFormat(text, sizeof text, "%s() : [%s] (File:%s @Line  %s)", frames[i].function,
                             frames[i].module, kNotKnown, kNotKnown);
        const std::size_t length = platform::SafeFormat(line, sizeof line, "%d %s <%s>:%s\r\n",
                                                        platform::CurrentThreadId(), time,
                                                        "Formula_ApplicationCrashHandler", text);
        AppendToFile(logPath, line, length);
    }
    return 1;
}

std::vector<foundation::StackFrameRecord> Fun_GetCallStack(const platform::CrashContext& context) {
    std::vector<foundation::StackFrameRecord> frames;
    ForEachFrame(context, [&frames](const char* module, const char* function) {
        frames.push_back({module, function, kNotKnown, kNotKnown});
    });
    return frames;
}
