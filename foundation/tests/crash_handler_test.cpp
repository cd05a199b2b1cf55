/*
 * Starts the crashing child program in an install tree and checks what it leaves behind: its exit
 * value, the report and dump in system/error, the stack lines in the log and the entry in the
 * crash list. RunChild returns once the child has ended, so the files are then read at rest.
 * CrashFile finds a file by its stamped name and ReportText turns a report into UTF-8. The first
 * test looks closely at one crash, the second covers a crash with the allocator locked, and the
 * last runs the remaining kinds through one loop.
 */
#include <signal.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "crash_child.h"
#include "foundation/time_helpers.h"
#include "install_tree.h"

namespace fs = std::filesystem;
using testing::HasSubstr;
using testing::StartsWith;

namespace {

class CrashHandlerTest : public InstallTreeTest {
protected:
    // Runs the crashing child in the install tree.
    static int RunChild(const std::string& how, const std::string& account = {}) {
        // The tree's root becomes CRASH_CHILD_DIR, so the child writes into the same system/error
        // that the tests read.
        return crash_test::RunCrashChild(PathOf(""), how, account);
    }

    // The one file of system/error/ named "ZEPMAIN_<14 digits><extension>"; empty when none or several.
    static std::string CrashFile(const std::string& extension) {
        // A missing system/error makes the iterator throw, which fails the test.
        std::string found;
        int count = 0;
        for (const auto& entry : fs::directory_iterator(PathOf("system/error"))) {
            const std::string name = entry.path().filename().string();
            if (IsStamped(name, "ZEPMAIN_", extension)) {
                found = "system/error/" + name;
                ++count;
            }
        }
        // Two matches count as failure too: one crash must leave one file of each kind.
        return count == 1 ? found : std::string();
    }

    // For "ZEPMAIN_20240102030405.RPT" the parts are 8 + 14 + 4 = 26 characters.
    static bool IsStamped(const std::string& name, const std::string& prefix, const std::string& extension) {
        // The length is compared first: a shorter name would make the later compare start past its
        // end and throw.
        if (name.size() != prefix.size() + 14 + extension.size() ||
            name.compare(0, prefix.size(), prefix) != 0 ||
            name.compare(prefix.size() + 14, extension.size(), extension) != 0)
            return false;
        return std::all_of(name.begin() + prefix.size(), name.begin() + prefix.size() + 14,
                           [](char c) { return c >= '0' && c <= '9'; });
    }

    static std::string ReportText(const std::string& relative) {
        return crash_test::Utf16LeToUtf8(ReadFile(relative));
    }
};

const std::string kSeparator = "//" + std::string(53, '=');

TEST_F(CrashHandlerTest, NullPointerLeavesDumpReportStackLinesAndAccountThenEndsBySigsegv) {
    // An entry that is already there shows that the account is appended and does not replace the
    // list.
    WriteFile("system/error/crash.txt", "other;");
    // SIGSEGV is 11, so the expected value is 139: the handler must let the signal end the process
    // and not exit by itself.
    ASSERT_EQ(RunChild("null", "acct"), 128 + SIGSEGV);

    const std::string report = CrashFile(".RPT");
    ASSERT_FALSE(report.empty());
    const std::string bytes = ReadFile(report);
    ASSERT_GE(bytes.size(), 4u);
    // The explicit length is needed, as a plain literal would stop at its first zero byte.
    EXPECT_EQ(bytes.substr(0, 4), std::string("/\0/\0", 4)) << "UTF-16LE without a byte-order mark";
    EXPECT_EQ(bytes.size() % 2, 0u);
    const std::string text = ReportText(report);
    EXPECT_THAT(text, StartsWith(kSeparator + "\nException code: C0000005 ACCESS_VIOLATION\n"));
    // "Fault address:  <address> <section>:<offset> <module>" naming the child's program file.
    const std::size_t fault = text.find("\nFault address:  ");
    ASSERT_NE(fault, std::string::npos);
    const std::string faultLine = text.substr(fault + 1, text.find('\n', fault + 1) - fault - 1);
    // The label with its padding is 16 characters, then come 16 address digits, a space, 2 section
    // digits, a colon, 16 offset digits and a space: 53 plus the length of the path.
    EXPECT_EQ(faultLine.size(), 16 + 16 + 1 + 2 + 1 + 16 + 1 + std::string(FOUNDATION_CRASH_CHILD).size())
        << faultLine;
    EXPECT_THAT(faultLine, testing::EndsWith(std::string(" ") + FOUNDATION_CRASH_CHILD));
    EXPECT_THAT(text, HasSubstr("\n\nRegisters:\nRAX:"));
    EXPECT_THAT(text, HasSubstr("\n\nCall stack:\nAddress "));
    EXPECT_THAT(text, testing::EndsWith("\n\n"));

    const std::string dump = CrashFile(".dmp");
    ASSERT_FALSE(dump.empty());
    const std::string dumpBytes = ReadFile(dump);
    // Signal 11 with code 1 is SIGSEGV for an unmapped address, here the null that
    // CrashByNullPointer writes through.
    EXPECT_THAT(dumpBytes, StartsWith("ZEPDUMP 1\nsignal 11 code 1 address 0000000000000000\n"));
    EXPECT_THAT(dumpBytes, HasSubstr("\nRIP "));
    EXPECT_THAT(dumpBytes, HasSubstr("\nstack "));
    EXPECT_THAT(dumpBytes, HasSubstr("foundation_crash_child\n")) << "the memory map";
    // The report is named at installation, the dump at the crash, both in local time.
    const auto stamp = [](const std::string& file) {
        // Both extensions have 4 characters, so the 14 digits start 18 before the end of the name.
        return Fun_ParseDateTimeCompact(file.substr(file.size() - 18, 14));
    };
    // Zero is allowed, as a child that crashes at once can get the same digits in both names.
    EXPECT_GE(stamp(dump) - stamp(report), 0);
    EXPECT_LE(stamp(dump) - stamp(report), 60);

    // Outermost frame first, so main's line comes before the faulting function's.
    const std::string log = LogText();
    const std::string tag = "<Formula_ApplicationCrashHandler>:";
    const std::size_t faulting =
        log.find(tag + "CrashByNullPointer() : [foundation_crash_child] (File:N/A @Line  N/A)\r\n");
    const std::size_t caller = log.find(tag + "main() : [foundation_crash_child]");
    ASSERT_NE(faulting, std::string::npos) << log;
    ASSERT_NE(caller, std::string::npos) << log;
    EXPECT_LT(caller, faulting);

    EXPECT_EQ(ReadFile("system/error/crash.txt"), "other;acct;");
}

TEST_F(CrashHandlerTest, ACrashInsideTheAllocatorIsReportedWithoutAllocating) {
    // glibc aborts on the double free with its allocator locked: a handler that allocated would
    // hang for ever (or, under the address sanitizer, the child ends with 5).
    ASSERT_EQ(RunChild("doublefree", "acct"), 128 + SIGABRT);
    const std::string report = CrashFile(".RPT");
    ASSERT_FALSE(report.empty());
    // The last digit is the signal's number, 6 for SIGABRT, which has no code of its own.
    EXPECT_THAT(ReportText(report), StartsWith(kSeparator + "\nException code: E0000006 Aborted\n"));
    EXPECT_THAT(ReportText(report), HasSubstr("\n\nCall stack:\nAddress "));
    EXPECT_FALSE(CrashFile(".dmp").empty());
    const std::string log = LogText();
    EXPECT_THAT(
        log, HasSubstr("<Formula_ApplicationCrashHandler>:CrashByDoubleFree() : [foundation_crash_child]"));
    EXPECT_THAT(log, HasSubstr("<Formula_ApplicationCrashHandler>:main() : [foundation_crash_child]"));
    // No list was written beforehand, so the handler has to create the file.
    EXPECT_EQ(ReadFile("system/error/crash.txt"), "acct;");
}

struct CrashKind {
    const char* how;
    int signal;
    const char* codeLine;
};

TEST_F(CrashHandlerTest, EachKindOfCrashIsReportedAndEndsTheProcessByItsSignal) {
    const CrashKind kinds[] = {
        {"overflow", SIGSEGV, "Exception code: C00000FD STACK_OVERFLOW\n"},
        {"divide", SIGFPE, "Exception code: C0000094 INT_DIVIDE_BY_ZERO\n"},
        {"abort", SIGABRT, "Exception code: E0000006 Aborted\n"},
        // A handler installed later by someone else, then put back by the reassertion.
        {"replaced", SIGSEGV, "Exception code: C0000005 ACCESS_VIOLATION\n"},
        // Two threads at once: the second waits for the first to end the process.
        {"threads", SIGSEGV, "Exception code: C0000005 ACCESS_VIOLATION\n"},
    };
    for (const CrashKind& kind : kinds) {
        SCOPED_TRACE(kind.how);
        // Called again for every kind because CrashFile accepts exactly one match: the files of
        // the kind before would make it two.
        InstallTreeTest::SetUp();
        // For "replaced", 3 would mean that the foreign handler ran and 4 that the reassertion
        // failed. A mismatch ends the whole test, so the kinds after it are not run.
        ASSERT_EQ(RunChild(kind.how), 128 + kind.signal);
        const std::string report = CrashFile(".RPT");
        ASSERT_FALSE(report.empty());
        const std::string text = ReportText(report);
        EXPECT_THAT(text, StartsWith(kSeparator + "\n" + kind.codeLine));
        // The search starts at 1 because the text itself begins with a separator at 0.
        EXPECT_EQ(text.find(kSeparator, 1), std::string::npos) << "one block per crash";
        EXPECT_FALSE(CrashFile(".dmp").empty());
        EXPECT_THAT(LogText(), HasSubstr("<Formula_ApplicationCrashHandler>:"));
        // Without an account the child gets a single argument and does not call Crash_SetAccount.
        EXPECT_FALSE(Exists("system/error/crash.txt")) << "no account, no crash list entry";
    }
}

} // namespace
