#include "foundation/crash_report.h"

#include <cstdarg>
#include <cstdio>

#include "foundation/text_helpers.h"
#include "platform/crash_dump.h"
#include "platform/text_codec.h"

namespace {

// Open only while Crash_AppendReport writes a block.
platform::UniqueFd g_report;

constexpr int kMaxPrintChars = 1024;
constexpr int kMaxWalkSteps = 1024;
constexpr std::size_t kWord = sizeof(std::uintptr_t);

struct NamedCode {
    std::uint32_t code;
    const char* name;
};

constexpr NamedCode kExceptionNames[] = {
    {0x80000001, "GUARD_PAGE"},
    {0x80000002, "DATATYPE_MISALIGNMENT"},
    {0x80000003, "BREAKPOINT"},
    {0x80000004, "SINGLE_STEP"},
    {0xC0000005, "ACCESS_VIOLATION"},
    {0xC0000006, "IN_PAGE_ERROR"},
    {0xC0000008, "INVALID_HANDLE"},
    {0xC000001D, "ILLEGAL_INSTRUCTION"},
    {0xC0000025, "NONCONTINUABLE_EXCEPTION"},
    {0xC0000026, "INVALID_DISPOSITION"},
    {0xC000008C, "ARRAY_BOUNDS_EXCEEDED"},
    {0xC000008D, "FLT_DENORMAL_OPERAND"},
    {0xC000008E, "FLT_DIVIDE_BY_ZERO"},
    {0xC000008F, "FLT_INEXACT_RESULT"},
    {0xC0000090, "FLT_INVALID_OPERATION"},
    {0xC0000091, "FLT_OVERFLOW"},
    {0xC0000092, "FLT_STACK_CHECK"},
    {0xC0000093, "FLT_UNDERFLOW"},
    {0xC0000094, "INT_DIVIDE_BY_ZERO"},
    {0xC0000095, "INT_OVERFLOW"},
    {0xC0000096, "PRIV_INSTRUCTION"},
    {0xC00000FD, "STACK_OVERFLOW"},
};

bool IsAscii(std::string_view text) {
    for (char c : text)
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    return true;
}

// GBK text as UTF-16; plain ASCII (every line but module paths) needs no converter.
std::u16string ToUtf16(std::string_view gbk) {
    if (IsAscii(gbk)) return std::u16string(gbk.begin(), gbk.end());
    return platform::WideToUtf16(Fun_GbkToUnicode(gbk));
}

unsigned long long Hex(std::uint64_t value) {
    return static_cast<unsigned long long>(value);
}

// A word of the crashed thread's stack; the sanitizer's view of that memory does not matter.
__attribute__((no_sanitize("address"))) std::uintptr_t ReadWord(std::uintptr_t address) {
    return *reinterpret_cast<const volatile std::uintptr_t*>(address);
}

std::string ExceptionNameText(std::uint32_t code) {
    for (const NamedCode& entry : kExceptionNames)
        if (entry.code == code) return entry.name;
    if (code > platform::kSignalExceptionBase && code < platform::kSignalExceptionBase + 0x100)
        return platform::SignalDescription(static_cast<int>(code - platform::kSignalExceptionBase));
    return {};
}

} // namespace

std::u16string Crash_ExceptionName(std::uint32_t code) {
    return ToUtf16(ExceptionNameText(code));
}

bool Crash_ModuleOfAddress(std::uintptr_t address, std::string& modulePath, unsigned& section,
                           std::uintptr_t& offset) {
    char path[4096];
    const bool found = platform::ModuleOfAddress(address, path, sizeof path, section, offset);
    modulePath = path;
    return found;
}

void Crash_Print(const char* format, ...) {
    if (!g_report.Valid()) return;
    char text[kMaxPrintChars * 2 + 1];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    std::u16string wide = ToUtf16(text);
    if (wide.size() > static_cast<std::size_t>(kMaxPrintChars)) wide.resize(kMaxPrintChars);
    platform::WriteFully(g_report.Get(), wide.data(), wide.size() * sizeof(char16_t));
}

void Crash_WriteCallStack(const platform::CrashContext& c) {
    Crash_Print("\nCall stack:\n");
    Crash_Print("Address           Frame             Logical addr  Module\n");
    std::uintptr_t pc = c.rip;
    std::uintptr_t frame = c.rbp;
    for (int step = 0; step < kMaxWalkSteps; ++step) {
        std::string module;
        unsigned section = 0;
        std::uintptr_t offset = 0;
        Crash_ModuleOfAddress(pc, module, section, offset);
        Crash_Print("%016llX  %016llX  %04X:%016llX %s\n", Hex(pc), Hex(frame), section, Hex(offset),
                    module.c_str());
        // Frame pointers are only followed through memory that is certainly there.
        if (!platform::IsWritableMemory(frame, 2 * kWord)) break;
        const std::uintptr_t nextFrame = ReadWord(frame);
        const std::uintptr_t nextPc = ReadWord(frame + kWord);
        if (nextFrame % kWord != 0 || nextFrame <= frame || !platform::IsWritableMemory(nextFrame, 2 * kWord))
            break;
        pc = nextPc;
        frame = nextFrame;
    }
}

void Crash_WriteReport(const platform::CrashContext& c) {
    const std::uint32_t code = platform::ExceptionCodeOf(c);
    Crash_Print("//=====================================================\n");
    Crash_Print("Exception code: %08X %s\n", code, ExceptionNameText(code).c_str());

    std::string module;
    unsigned section = 0;
    std::uintptr_t offset = 0;
    Crash_ModuleOfAddress(c.rip, module, section, offset);
    Crash_Print("Fault address:  %016llX %02X:%016llX %s\n", Hex(c.rip), section, Hex(offset),
                module.c_str());

    Crash_Print("\nRegisters:\n");
    Crash_Print("RAX:%016llX\nRBX:%016llX\nRCX:%016llX\n", Hex(c.rax), Hex(c.rbx), Hex(c.rcx));
    Crash_Print("RDX:%016llX\nRSI:%016llX\nRDI:%016llX\n", Hex(c.rdx), Hex(c.rsi), Hex(c.rdi));
    Crash_Print("CS:RIP:%04X:%016llX\n", c.cs, Hex(c.rip));
    Crash_Print("SS:RSP:%04X:%016llX  RBP:%016llX\n", c.ss, Hex(c.rsp), Hex(c.rbp));
    Crash_Print("DS:%04X  ES:%04X  FS:%04X  GS:%04X\n", c.ds, c.es, c.fs, c.gs);
    Crash_Print("Flags:%08X\n", static_cast<unsigned>(c.flags));

    Crash_WriteCallStack(c);
    Crash_Print("\n");
}

bool Crash_AppendReport(const std::string& path, const platform::CrashContext& context) {
    g_report = platform::OpenForSyncAppend(path.c_str());
    if (!g_report.Valid()) return false;
    Crash_WriteReport(context);
    g_report.Reset();
    return true;
}
