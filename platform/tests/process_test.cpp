/*
 * Checks starting, waiting for, finding and ending programs, with the probe program as the child.
 * Its "args" mode reports what it received and ends with a chosen code, and its "sleep" mode stays
 * alive long enough to be found and ended.
 */
#include "platform/process.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <thread>

#include <gtest/gtest.h>

#include "temp_dir.h"
#include "tools/testing/test_deadline.h"

namespace platform {
namespace {

const std::string kProbe = PLATFORM_PROBE;

TEST(Process, SpawnedProgramReceivesItsArgumentsAndFolder) {
    TempDir dir;
    const std::string report = dir.File("args.txt");
    // Bars, a blank and bytes that are not UTF-8 must arrive as one unchanged argument.
    const std::string argument = "u1|127.0.0.1|1883|\xCE\xC2 x|8080";
    pid_t pid = StartProgram(kProbe, {"args", report, "0", argument, "", "two words"}, dir.Path());
    ASSERT_GT(pid, 0);
    EXPECT_EQ(WaitProgram(pid), 0);
    // The child reports its folder with symbolic links resolved, so the expected path is resolved
    // too.
    const std::string folder = std::filesystem::canonical(dir.Path()).string();
    // The empty argument shows as the blank line before "two words".
    EXPECT_EQ(ReadFile(report), folder + "\n" + argument + "\n\ntwo words\n");
}

TEST(Process, ExitCodesAreDecoded) {
    TempDir dir;
    EXPECT_EQ(RunProgramAndWait(kProbe, {"args", dir.File("a"), "7"}), 7);
    EXPECT_EQ(RunProgramAndWait(kProbe, {"args", dir.File("a"), "0"}), 0);
    // Without a mode the probe ends with 100.
    EXPECT_EQ(RunProgramAndWait(kProbe, {}), 100);
}

TEST(Process, MissingProgramFailsToStart) {
    // Cleared so that ENOENT can only come from the call below.
    errno = 0;
    EXPECT_EQ(StartProgram("/nonexistent/program", {}), -1);
    EXPECT_EQ(errno, ENOENT);
    EXPECT_EQ(RunProgramAndWait("/nonexistent/program", {}), -1);
    // The -1 of a failed start may be passed on to the wait.
    EXPECT_EQ(WaitProgram(-1), -1);
}

TEST(Process, FindsAProgramByNameAndEndsIt) {
    pid_t pid = StartProgram(kProbe, {"sleep"});
    ASSERT_GT(pid, 0);
    const std::string name = std::filesystem::path(kProbe).filename().string();
    // The started child becomes the probe once its exec is done.
    std::vector<pid_t> found;
    suite_testing::WaitUntil(
        [&] {
            found = FindProcessesByName(name);
            return std::count(found.begin(), found.end(), pid) != 0;
        },
        std::chrono::seconds(2));
    EXPECT_EQ(std::count(found.begin(), found.end(), pid), 1)
        << "the started probe among the processes by name";
    EXPECT_TRUE(FindProcessesByName("no-such-program-here").empty());

    ASSERT_TRUE(TerminateProcess(pid));
    // An end by signal is reported as 128 plus its number: SIGTERM is 15, which gives 143.
    EXPECT_EQ(WaitProgram(pid), 128 + SIGTERM);
    // The wait has reaped the child, so its id is no longer listed.
    found = FindProcessesByName(name);
    EXPECT_EQ(std::count(found.begin(), found.end(), pid), 0);
}

TEST(Process, ATimedWaitGivesUpOnARunningProgramAndReapsAnEndedOne) {
    pid_t pid = StartProgram(kProbe, {"sleep"});
    ASSERT_GT(pid, 0);
    int exitCode = 0;
    EXPECT_FALSE(WaitProgramFor(pid, 50, exitCode));
    ASSERT_TRUE(TerminateProcess(pid));
    // The wait that gave up left the child unreaped, so its status can still be collected here.
    EXPECT_TRUE(WaitProgramFor(pid, 10000, exitCode));
    EXPECT_EQ(exitCode, 128 + SIGTERM);

    TempDir dir;
    pid = StartProgram(kProbe, {"args", dir.File("a"), "7"});
    ASSERT_GT(pid, 0);
    EXPECT_TRUE(WaitProgramFor(pid, 10000, exitCode));
    EXPECT_EQ(exitCode, 7);
    // With no child to wait for, the call counts as finished and gives -1 as the exit code.
    EXPECT_TRUE(WaitProgramFor(-1, 10, exitCode));
    EXPECT_EQ(exitCode, -1);
}

// For kill, 0 means the caller's whole process group and -1 every process it may signal, so
// neither may get through.
TEST(Process, TerminateRefusesProcessGroupValues) {
    EXPECT_FALSE(TerminateProcess(0));
    EXPECT_FALSE(TerminateProcess(-1));
}

} // namespace
} // namespace platform
