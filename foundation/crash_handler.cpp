#include "foundation/crash_handler.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "foundation/crash_report.h"
#include "foundation/file_helpers.h"
#include "foundation/log_writer.h"
#include "foundation/time_helpers.h"
#include "platform/clock.h"
#include "platform/code_symbols.h"
#include "platform/crash_dump.h"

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
char g_dumpPrefix[kPathBytes]; // program folder + "system/error/" + tag + "_"
std::atomic<std::int64_t> g_utcOffsetSeconds{0};
char g_account[kAccountBytes];
std::atomic<std::size_t> g_accountSize{0};

void CopyTerminated(const std::string& text, char* out, std::size_t size) {
    const std::size_t count = text.size() < size - 1 ? text.size() : size - 1;
    std::memcpy(out, text.data(), count);
    out[count] = '\0';
}

void AppendDigits(char*& out, unsigned value, int digits) {
    for (int i = digits - 1; i >= 0; --i, value /= 10)
        out[i] = static_cast<char>('0' + value % 10);
    out += digits;
}

// The local time of the installation's UTC offset, as "YYYYMMDDhhmmss", by plain arithmetic
// (localtime takes a lock).
void FormatCompactLocalTime(std::int64_t utcSeconds, char (&out)[15]) {
    using namespace std::chrono;
    const sys_seconds local{seconds{utcSeconds + g_utcOffsetSeconds.load()}};
    const sys_days day = floor<days>(local);
    const year_month_day date{day};
    const hh_mm_ss<seconds> clock{local - day};
    char* pos = out;
    AppendDigits(pos, static_cast<unsigned>(static_cast<int>(date.year())), 4);
    AppendDigits(pos, static_cast<unsigned>(date.month()), 2);
    AppendDigits(pos, static_cast<unsigned>(date.day()), 2);
    AppendDigits(pos, static_cast<unsigned>(clock.hours().count()), 2);
    AppendDigits(pos, static_cast<unsigned>(clock.minutes().count()), 2);
    AppendDigits(pos, static_cast<unsigned>(clock.seconds().count()), 2);
    *pos = '\0';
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

std::string Cut(std::string text) {
    if (text.size() > kMaxFrameText) text.resize(kMaxFrameText);
    return text;
}

std::string ShortName(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

void WriteStandardOutput(const std::string& text) {
    platform::WriteFully(1, text.data(), text.size());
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
    Crash_WriteMiniDump(context);
    if (g_reportPath[0] != '\0') Crash_AppendReport(g_reportPath, context);
    const std::size_t accountSize = g_accountSize.load();
    if (accountSize > 0) File_WriteLog("system/error/crash.txt", std::string(g_account, accountSize) + ";");
}

bool Crash_WriteMiniDump(const platform::CrashContext& context) {
    char path[kPathBytes + 32];
    const std::size_t prefix = std::strlen(g_dumpPrefix);
    std::memcpy(path, g_dumpPrefix, prefix);
    char stamp[15];
    FormatCompactLocalTime(static_cast<std::int64_t>(platform::NowSeconds()), stamp);
    std::memcpy(path + prefix, stamp, 14);
    std::memcpy(path + prefix + 14, ".dmp", 5);
    platform::WriteCrashDump(path, context);
    // The stack goes to the log even without a dump: it is the only trace left then.
    Formula_ApplicationCrashHandler(context);
    return true;
}

int Formula_ApplicationCrashHandler(const platform::CrashContext& context) {
    // A stack overflow needs no switch of stacks here: the handler already runs on the spare one.
    char code[32], address[32], flags[32];
    std::snprintf(code, sizeof code, "%08X", platform::ExceptionCodeOf(context));
    std::snprintf(address, sizeof address, "%016llX", static_cast<unsigned long long>(context.rip));
    std::snprintf(flags, sizeof flags, "%08X", static_cast<unsigned>(context.signalCode));
    WriteStandardOutput(std::string("ErrorCode: ") + code + "\n");
    WriteStandardOutput(std::string("Address: ") + address + "\n");
    WriteStandardOutput(std::string("Flags: ") + flags + "\n");

    const std::vector<foundation::StackFrameRecord> frames = Fun_GetCallStack(context);
    WriteStandardOutput("CallStack: \n");
    const std::string logFile = File_GetLogFileName();
    for (auto frame = frames.rbegin(); frame != frames.rend(); ++frame) {
        const std::string text = Cut(frame->function + "() : [" + frame->module + "] (File:" + frame->file +
                                     " @Line  " + frame->line + ")");
        File_WriteLog(logFile, File_FormatLogLine("Formula_ApplicationCrashHandler", "%s", text.c_str()));
    }
    return 1;
}

std::vector<foundation::StackFrameRecord> Fun_GetCallStack(const platform::CrashContext& context) {
    std::vector<foundation::StackFrameRecord> frames;
    for (int i = 0; i < context.frameCount; ++i) {
        // A return address may already lie behind its call's function: look one byte back.
        const std::uintptr_t address = i == 0 ? context.frames[i] : context.frames[i] - 1;
        foundation::StackFrameRecord record{kNotKnown, kNotKnown, kNotKnown, kNotKnown};
        std::string modulePath;
        unsigned section = 0;
        std::uintptr_t offset = 0;
        platform::CodeSymbol symbol;
        const bool known = platform::LookUpCodeSymbol(address, symbol);
        if (!Crash_ModuleOfAddress(address, modulePath, section, offset)) modulePath = symbol.modulePath;
        if (!modulePath.empty()) record.module = Cut(ShortName(modulePath));
        if (known && !symbol.function.empty()) record.function = Cut(symbol.function);
        frames.push_back(std::move(record));
    }
    return frames;
}
