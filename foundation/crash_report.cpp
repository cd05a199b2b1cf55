/*
 * Turns one crash into text and appends it to a report file. Crash_AppendReport opens the file
 * into g_report, Crash_WriteReport prints the heading and registers and then calls
 * Crash_WriteCallStack. Their text goes out through Crash_Print, which formats bytes, converts
 * them to UTF-16 and writes them at once. The shared descriptor g_report links these functions:
 * while it is closed, Crash_Print returns without writing. Crash_ExceptionName and
 * Crash_ModuleOfAddress build standard strings, which may allocate, so the report path uses the
 * internal helpers ExceptionNameText and ModuleOf instead.
 */
#include "foundation/crash_report.h"

#include <cstdarg>

#include "platform/crash_dump.h"
#include "platform/safe_format.h"

namespace {

// Open only while Crash_AppendReport writes a block.
platform::UniqueFd g_report;

// Counts UTF-16 units, so a character above U+FFFF uses up two of them.
constexpr int kMaxPrintChars = 1024;
constexpr std::size_t kPathBytes = 4096;
// Upper limit on the printed frames, so a very deep recursion cannot fill the report.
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

// The UTF-16 units of the UTF-8 text (module paths are file names in UTF-8), at most `capacity`;
// a byte that starts no UTF-8 sequence stands for itself.
std::size_t ToUtf16(const char* text, char16_t* out, std::size_t capacity) {
    std::size_t used = 0;
    for (const auto* p = reinterpret_cast<const unsigned char*>(text); *p != 0 && used < capacity;) {
        char32_t c = *p;
        // The number of continuation bytes the lead byte promises. C0, C1 and F5 upward can begin
        // no valid sequence, so they get 0, as do ASCII bytes and stray continuation bytes.
        const int extra = c >= 0xC2 && c <= 0xDF ? 1 : c >= 0xE0 && c <= 0xEF ? 2 : c >= 0xF0 && c <= 0xF4 ? 3 : 0;
        bool whole = true;
        // The text's closing zero fails this test, and the && then keeps later bytes from being
        // read, so a sequence cut off by the end of the text is not followed past it.
        for (int i = 1; i <= extra; ++i)
            whole = whole && (p[i] & 0xC0) == 0x80;
        if (extra > 0 && whole) {
            // Keeps the lead byte's payload bits: the mask is 0x1F, 0x0F or 0x07 for 1, 2 or 3
            // continuation bytes. E2 82 AC starts as 2, becomes 0x82 and ends as 0x20AC.
            c &= 0x3Fu >> extra;
            for (int i = 1; i <= extra; ++i)
                c = c << 6 | (p[i] & 0x3F);
        }
        p += extra > 0 && whole ? extra + 1 : 1;
        if (c > 0xFFFF) {
            // A surrogate pair is written whole or not at all; with one unit left the conversion
            // stops and that unit stays unused.
            if (used + 2 > capacity) break;
            // U+1F600 becomes 0xF600 here; its upper bits 0x3D give D83D and its lower ten bits
            // 0x200 give DE00.
            c -= 0x10000;
            out[used++] = static_cast<char16_t>(0xD800 + (c >> 10));
            out[used++] = static_cast<char16_t>(0xDC00 + (c & 0x3FF));
        } else {
            out[used++] = static_cast<char16_t>(c);
        }
    }
    return used;
}

// Gives the argument the exact type that %llX expects, since std::uint64_t is unsigned long on
// some 64-bit platforms.
unsigned long long Hex(std::uint64_t value) {
    return static_cast<unsigned long long>(value);
}

// A word of the crashed thread's stack; the sanitizer's view of that memory does not matter.
__attribute__((no_sanitize("address"))) std::uintptr_t ReadWord(std::uintptr_t address) {
    // The caller must have checked the address first: a fault at this load would be a second crash
    // inside the handler.
    return *reinterpret_cast<const volatile std::uintptr_t*>(address);
}

// The table is searched first, then the range for signals: kSignalExceptionBase + 11 is looked up
// as signal 11. Both ends of the range are exclusive. A code that matches neither gives an empty
// text, not null, so it can go straight to %s.
const char* ExceptionNameText(std::uint32_t code) {
    for (const NamedCode& entry : kExceptionNames)
        if (entry.code == code) return entry.name;
    if (code > platform::kSignalExceptionBase && code < platform::kSignalExceptionBase + 0x100)
        return platform::SignalDescription(static_cast<int>(code - platform::kSignalExceptionBase));
    return "";
}

// The module of an address into `path` (empty when none), with its section and offset.
void ModuleOf(std::uintptr_t address, char (&path)[kPathBytes], unsigned& section, std::uintptr_t& offset) {
    section = 0;
    offset = 0;
    // Whatever a failed lookup left in the buffer, it becomes a valid empty string for %s.
    if (!platform::ModuleOfAddress(address, path, sizeof path, section, offset)) path[0] = '\0';
}

} // namespace

std::u16string Crash_ExceptionName(std::uint32_t code) {
    char16_t units[kMaxPrintChars];
    // The count must be passed along, because ToUtf16 puts no terminator after the units.
    return std::u16string(units, ToUtf16(ExceptionNameText(code), units, kMaxPrintChars));
}

bool Crash_ModuleOfAddress(std::uintptr_t address, std::string& modulePath, unsigned& section,
                           std::uintptr_t& offset) {
    char path[kPathBytes];
    const bool found = platform::ModuleOfAddress(address, path, sizeof path, section, offset);
    modulePath = path;
    return found;
}

void Crash_Print(const char* format, ...) {
    if (!g_report.Valid()) return;
    // Static: the handler may run on the spare stack, and only one thread ever writes a report.
    static char text[kMaxPrintChars * 4 + 1];
    // The byte buffer above holds 1024 sequences of four bytes, the longest in UTF-8, and the
    // terminator.
    static char16_t units[kMaxPrintChars];
    va_list args;
    va_start(args, format);
    platform::SafeFormatV(text, sizeof text, format, args);
    va_end(args);
    const std::size_t count = ToUtf16(text, units, kMaxPrintChars);
    // Units go out in the processor's own byte order, little-endian on x86-64, two bytes each and
    // without a terminator.
    platform::WriteFully(g_report.Get(), units, count * sizeof(char16_t));
}

// Follows the chain of saved RBP values. The first line shows the faulting instruction; later
// lines show return addresses, which point just after a call. Code built without frame pointers
// can end the chain early or leave out callers.
void Crash_WriteCallStack(const platform::CrashContext& c) {
    Crash_Print("\nCall stack:\n");
    Crash_Print("Address           Frame             Logical addr  Module\n");
    std::uintptr_t pc = c.rip;
    std::uintptr_t frame = c.rbp;
    static char module[kPathBytes];
    for (int step = 0; step < kMaxWalkSteps; ++step) {
        unsigned section = 0;
        std::uintptr_t offset = 0;
        ModuleOf(pc, module, section, offset);
        Crash_Print("%016llX  %016llX  %04X:%016llX %s\n", Hex(pc), Hex(frame), section, Hex(offset), module);
        // Frame pointers are only followed through memory that is certainly there.
        if (!platform::IsWritableMemory(frame, 2 * kWord)) break;
        // The check above covered 16 bytes, which are these two words: the caller's saved frame
        // pointer and, eight bytes higher, the return address.
        const std::uintptr_t nextFrame = ReadWord(frame);
        const std::uintptr_t nextPc = ReadWord(frame + kWord);
        // The stack grows downward, so a caller's frame must lie higher; insisting on that also
        // rules out endless loops. From frame 0x7000 a link to 0x6FF0 ends the walk, as does the
        // zero that usually closes a chain. The return address just read is then dropped without
        // being printed.
        if (nextFrame % kWord != 0 || nextFrame <= frame || !platform::IsWritableMemory(nextFrame, 2 * kWord))
            break;
        pc = nextPc;
        frame = nextFrame;
    }
}

void Crash_WriteReport(const platform::CrashContext& c) {
    const std::uint32_t code = platform::ExceptionCodeOf(c);
    Crash_Print("//=====================================================\n");
    Crash_Print("Exception code: %08X %s\n", code, ExceptionNameText(code));

    static char module[kPathBytes];
    unsigned section = 0;
    std::uintptr_t offset = 0;
    ModuleOf(c.rip, module, section, offset);
    // The section is padded to two digits here but to four in the call stack, so a reader of
    // reports has to accept both widths.
    Crash_Print("Fault address:  %016llX %02X:%016llX %s\n", Hex(c.rip), section, Hex(offset), module);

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

bool Crash_AppendReport(const char* path, const platform::CrashContext& context) {
    g_report = platform::OpenForSyncAppend(path);
    if (!g_report.Valid()) return false;
    Crash_WriteReport(context);
    // Closes the file and turns Crash_Print back into a call that writes nothing.
    g_report.Reset();
    // True means that the file was opened; Crash_Print does not pass on the result of its writes.
    return true;
}
