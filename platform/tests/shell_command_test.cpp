/*
 * Checks running a shell command, reading its standard output, getting its exit status, and
 * quoting words for its command line. Each test reads the output to its end before it closes the
 * command.
 */
#include "platform/shell_command.h"

#include <gtest/gtest.h>

#include "temp_dir.h"

namespace platform {
namespace {

std::string ReadAll(ShellCommand& command) {
    std::string output;
    char buffer[7]; // small, so the output comes in many reads
    std::ptrdiff_t got;
    // Zero and a negative result both end the loop.
    while ((got = command.Read(buffer, sizeof buffer)) > 0)
        output.append(buffer, static_cast<std::size_t>(got));
    return output;
}

TEST(ShellCommand, ReadsStandardOutputAndTheExitStatus) {
    auto command = ShellCommand::Start("printf 'one\\ntwo\\n'; echo err >&2; exit 3");
    ASSERT_TRUE(command);
    // "err" went to standard error and must not appear here.
    EXPECT_EQ(ReadAll(*command), "one\ntwo\n");
    EXPECT_EQ(command->Close(), 3);
    EXPECT_EQ(command->Close(), -1); // nothing left to wait for
}

TEST(ShellCommand, CommandEndedByASignal) {
    // $$ is the shell's own process id, so the shell itself is killed, giving 128 + 9 = 137.
    auto command = ShellCommand::Start("kill -KILL $$");
    ASSERT_TRUE(command);
    EXPECT_EQ(ReadAll(*command), "");
    EXPECT_EQ(command->Close(), 128 + 9);
}

TEST(ShellCommand, QuotedWordsStayOneWordAndRunNothing) {
    TempDir dir;
    const std::string marker = dir.File("ran");
    const std::string words[] = {"plain",   "two words", "it's",  "$(touch " + marker + ")",
                                 "a;b|c&d", "",          "\\r\\n"};
    // printf repeats its format for each argument, so a word split in two would show as two pairs
    // of brackets, and the empty word must show as "<>".
    std::string line = "printf '<%s>'";
    std::string expected;
    for (const std::string& word : words) {
        line.append(" ").append(ShellQuote(word));
        expected += "<" + word + ">";
    }
    auto command = ShellCommand::Start(line);
    ASSERT_TRUE(command);
    EXPECT_EQ(ReadAll(*command), expected);
    EXPECT_EQ(command->Close(), 0);
    // The marker would exist had the shell run the $(touch ...) word.
    EXPECT_FALSE(std::filesystem::exists(marker));
}

} // namespace
} // namespace platform
