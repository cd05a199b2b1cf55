/*
 * Checks the parts of a crash report inside the test process, with no real crash. Hand-filled
 * crash contexts go through the mapping from signal to exception code, codes go through the
 * naming, and addresses of code and heap go through the module look-up. The layout test then joins
 * these: it builds a small chain of stack frames, appends the same report twice and compares every
 * line. The helpers at the top format the expected text independently of the code under test.
 */
#include "foundation/crash_report.h"

#include <signal.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <sstream>
#include <vector>

#include "crash_child.h"
#include "install_tree.h"
#include "platform/crash_dump.h"
#include "platform/program_dir.h"
#include "platform/text_codec.h"

namespace {

using CrashReportTest = InstallTreeTest;

std::string Utf8(const std::u16string& text) {
    return platform::WideToUtf8(platform::Utf16ToWide(text));
}

// A newline at the very end adds no line, so text ending in "\n\n" gives exactly one empty last
// element.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// Pads to the full 64-bit width: 0x10 becomes 0000000000000010.
std::string Hex16(std::uintptr_t value) {
    char text[32];
    std::snprintf(text, sizeof text, "%016llX", static_cast<unsigned long long>(value));
    return text;
}

// "section:offset" with the section number in `digits` digits.
std::string Logical(int digits, unsigned section, std::uintptr_t offset) {
    // The width comes from the argument: section 14 is "0E" with 2 digits and "000E" with 4.
    char text[64];
    std::snprintf(text, sizeof text, "%0*X:%016llX", digits, section,
                  static_cast<unsigned long long>(offset));
    return text;
}

// Serves as a known code address of this program; the tests take its address and do not call it.
__attribute__((noinline)) int FunctionOfThisProgram(int x) {
    return x * 3 + 1;
}

TEST(CrashExceptionName, TableSignalDescriptionsAndUnknownCodes) {
    struct Case {
        std::uint32_t code;
        const char* name;
    };
    // The last two rows have no name: one is in no table, the other has a signal number that does
    // not exist. Both must give empty text and not fail.
    const Case cases[] = {
        {0xC0000005, "ACCESS_VIOLATION"},
        {0xC00000FD, "STACK_OVERFLOW"},
        {0x80000002, "DATATYPE_MISALIGNMENT"},
        {0xC0000094, "INT_DIVIDE_BY_ZERO"},
        {0xC0000090, "FLT_INVALID_OPERATION"},
        {platform::kSignalExceptionBase + 6, "Aborted"},
        {0x12345678, ""},
        {platform::kSignalExceptionBase + 0xFFF, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Utf8(Crash_ExceptionName(c.code)), c.name) << std::hex << c.code;
}

TEST(CrashExceptionName, SignalsMapToTheirCodes) {
    struct Case {
        int signal;
        int code;
        std::uintptr_t fault;
        std::uint32_t expected;
    };
    // The stack pointer against which the SIGSEGV rows are judged. A fault at sp - 8, where the
    // next push would write, is a stack overflow; one 0x200000 bytes above it, or at null, is an
    // ordinary access violation.
    const std::uintptr_t sp = 0x7ffc00100000;
    // The signal alone does not decide: SIGFPE, SIGBUS and SIGILL each appear with two signal
    // codes that must give different results.
    const Case cases[] = {
        {SIGSEGV, SEGV_MAPERR, 0, 0xC0000005},
        {SIGSEGV, SEGV_MAPERR, sp - 8, 0xC00000FD},
        {SIGSEGV, SEGV_ACCERR, sp + 0x200000, 0xC0000005},
        {SIGFPE, FPE_INTDIV, 0, 0xC0000094},
        {SIGFPE, FPE_FLTDIV, 0, 0xC000008E},
        {SIGBUS, BUS_ADRALN, 0, 0x80000002},
        {SIGBUS, BUS_ADRERR, 0, 0xC0000006},
        {SIGILL, ILL_ILLOPC, 0, 0xC000001D},
        {SIGILL, ILL_PRVOPC, 0, 0xC0000096},
        {SIGABRT, SI_TKILL, 0, 0xE0000006},
    };
    for (const Case& c : cases) {
        platform::CrashContext context;
        context.signal = c.signal;
        context.signalCode = c.code;
        context.faultAddress = c.fault;
        context.rsp = sp;
        EXPECT_EQ(platform::ExceptionCodeOf(context), c.expected) << c.signal << " " << c.code;
    }
}

TEST(CrashModuleOfAddress, NamesTheProgramFileAndASectionOfIt) {
    ASSERT_TRUE(platform::RefreshCrashMemoryMap());
    std::string module;
    unsigned section = 0;
    std::uintptr_t offset = 0;
    ASSERT_TRUE(Crash_ModuleOfAddress(reinterpret_cast<std::uintptr_t>(&FunctionOfThisProgram), module,
                                      section, offset));
    EXPECT_EQ(module, platform::ProgramFilePath());
    // 0 stands for no section, as the heap look-up below expects.
    EXPECT_GT(section, 0u);

    // Heap memory belongs to no module file.
    const auto heap = std::make_unique<char[]>(1 << 20);
    // The variables still hold the first look-up's results, so the checks after this show that a
    // failed look-up resets module and section.
    EXPECT_FALSE(
        Crash_ModuleOfAddress(reinterpret_cast<std::uintptr_t>(heap.get()), module, section, offset));
    EXPECT_EQ(module, "");
    EXPECT_EQ(section, 0u);
}

TEST_F(CrashReportTest, BlocksFollowTheLayoutAndAreAppended) {
    // A chain of three frames in this thread's stack; the last one's link points down, which
    // ends the walk.
    std::uintptr_t frames[3][2];
    const auto code = reinterpret_cast<std::uintptr_t>(&FunctionOfThisProgram);
    // Each pair is laid out as a frame-pointer chain: the first word links to the caller's frame,
    // the second is the return address.
    frames[0][0] = reinterpret_cast<std::uintptr_t>(frames[1]);
    // Four bytes further on, so its row must show the same section and module with the offset
    // raised by 4.
    frames[0][1] = code + 4;
    frames[1][0] = reinterpret_cast<std::uintptr_t>(frames[2]);
    frames[1][1] = 0x10; // no module
    frames[2][0] = reinterpret_cast<std::uintptr_t>(frames[0]);
    // Must not show up in the report: the walk stops at this frame's downward link, which leaves
    // three rows, for rip, frames[0] and frames[1].
    frames[2][1] = code;
    ASSERT_TRUE(platform::RefreshCrashMemoryMap());

    platform::CrashContext context;
    context.signal = SIGFPE;
    context.signalCode = FPE_INTDIV;
    context.rax = 1;
    // Sixteen different digits, so a cut or swapped half would show. Registers that are not set
    // here are expected as zeros.
    context.rdi = 0xFEDCBA9876543210;
    context.rip = code;
    context.rsp = reinterpret_cast<std::uintptr_t>(frames[0]);
    context.rbp = reinterpret_cast<std::uintptr_t>(frames[0]);
    context.cs = 0x33;
    context.flags = 0x10246;
    const std::string path = PathOf("system/error/TEST_20240102030405.RPT");
    ASSERT_TRUE(Crash_AppendReport(path.c_str(), context));
    // The same context again: the second block must follow the first and not overwrite it.
    ASSERT_TRUE(Crash_AppendReport(path.c_str(), context));

    const std::string bytes = ReadFile("system/error/TEST_20240102030405.RPT");
    ASSERT_EQ(bytes.size() % 2, 0u);
    const std::vector<std::string> lines = Lines(crash_test::Utf16LeToUtf8(bytes));

    std::string module;
    unsigned section = 0;
    std::uintptr_t offset = 0;
    // The expected section and offset come from the look-up itself, which has its own test above;
    // only their placing in the text is checked here.
    ASSERT_TRUE(Crash_ModuleOfAddress(code, module, section, offset));
    // The section has 2 digits in the fault line but 4 in the call stack. The row for 0x10 has a
    // zero logical address and ends in a space, where the module would be.
    const std::vector<std::string> block = {
        "//=====================================================",
        "Exception code: C0000094 INT_DIVIDE_BY_ZERO",
        "Fault address:  " + Hex16(code) + " " + Logical(2, section, offset) + " " + module,
        "",
        "Registers:",
        "RAX:0000000000000001",
        "RBX:0000000000000000",
        "RCX:0000000000000000",
        "RDX:0000000000000000",
        "RSI:0000000000000000",
        "RDI:FEDCBA9876543210",
        "CS:RIP:0033:" + Hex16(code),
        "SS:RSP:0000:" + Hex16(context.rsp) + "  RBP:" + Hex16(context.rbp),
        "DS:0000  ES:0000  FS:0000  GS:0000",
        "Flags:00010246",
        "",
        "Call stack:",
        "Address           Frame             Logical addr  Module",
        Hex16(code) + "  " + Hex16(context.rbp) + "  " + Logical(4, section, offset) + " " + module,
        Hex16(code + 4) + "  " + Hex16(frames[0][0]) + "  " + Logical(4, section, offset + 4) + " " + module,
        Hex16(0x10) + "  " + Hex16(frames[1][0]) + "  0000:0000000000000000 ",
        "",
    };
    std::vector<std::string> expected = block;
    expected.insert(expected.end(), block.begin(), block.end());
    EXPECT_EQ(lines, expected);
}

// The parent folder does not exist, so the file cannot be opened, and the caller gets false.
TEST_F(CrashReportTest, AReportThatCannotBeOpenedIsSkipped) {
    platform::CrashContext context;
    EXPECT_FALSE(Crash_AppendReport(PathOf("no/such/folder/X.RPT").c_str(), context));
}

} // namespace
