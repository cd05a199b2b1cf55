// Runs the real Runrelay the way a starter does: an inherited pipe, "-h <fd>", and the records read back.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <optional>

#include <gtest/gtest.h>

#include "platform/fd_io.h"
#include "platform/pipe.h"
#include "platform/process.h"
#include "platform/tests/temp_dir.h"

namespace {

const std::string kRelay = RUNRELAY_PATH;

// The defaults describe a run that never started: exitCode stays -1 without a pipe or a process,
// and ended stays false when the bytes stop without a zero length.
struct Relayed {
    int exitCode = -1;
    std::string raw;                  // every byte the relay wrote to the handle
    std::vector<std::string> records; // the pieces before the end record
    bool ended = false;               // an end record came, and nothing after it
};

// A pipe ends only when every write end is closed, so a caller closes its own copy first; a read
// error ends the loop in the same way.
std::string ReadToEnd(int fd) {
    std::string bytes;
    char buffer[4096];
    std::ptrdiff_t got;
    while ((got = platform::FdReadFull(fd, buffer, sizeof buffer)) > 0)
        bytes.append(buffer, static_cast<std::size_t>(got));
    return bytes;
}

void ParseRecords(Relayed& result) {
    std::size_t at = 0;
    // A header takes four bytes; one to three bytes left over stop the loop and are reported by
    // the check after it.
    while (at + 4 <= result.raw.size()) {
        const auto* p = reinterpret_cast<const unsigned char*>(result.raw.data() + at);
        // The length is little-endian: 04 00 00 00 gives 4. The top byte is cast before its shift
        // because a value of 128 or more would not fit a signed int.
        const std::uint32_t length = p[0] | p[1] << 8 | p[2] << 16 | static_cast<std::uint32_t>(p[3]) << 24;
        at += 4;
        if (length == 0) {
            result.ended = at == result.raw.size();
            return;
        }
        // In this void function the assertion leaves only ParseRecords, so RunRelay still returns
        // the records read so far.
        ASSERT_LE(at + length, result.raw.size()) << "record cut short";
        result.records.push_back(result.raw.substr(at, length));
        at += length;
    }
    EXPECT_EQ(at, result.raw.size()) << "stray bytes after the last record";
}

// Starts the relay with `args`, in which "{fd}" stands for the pipe's write end.
Relayed RunRelay(std::vector<std::string> args) {
    Relayed result;
    std::optional<platform::Pipe> pipe = platform::Pipe::Create();
    if (!pipe) {
        ADD_FAILURE() << "no pipe";
        return result;
    }
    pipe->InheritWriteEnd();
    for (std::string& arg : args) {
        if (arg == "{fd}") arg = std::to_string(pipe->WriteFd());
    }
    pid_t pid = platform::StartProgram(kRelay, args);
    // With this copy left open, ReadToEnd would wait for ever, since the pipe would still have a
    // writer after the relay ends.
    pipe->CloseWrite();
    if (pid < 0) {
        ADD_FAILURE() << "relay did not start";
        return result;
    }
    // Reading comes before waiting: a pipe holds a limited amount, so a relay with much output
    // would block in its write and never exit.
    result.raw = ReadToEnd(pipe->ReadFd());
    result.exitCode = platform::WaitProgram(pid);
    ParseRecords(result);
    return result;
}

Relayed RunRelayed(const std::string& shellText) {
    return RunRelay({"-h", "{fd}", "sh", "-c", shellText});
}

// Its name holds a blank, as a user's folder may.
class TempFolder : public platform::TempDir {
public:
    TempFolder() : TempDir("relay test ") {}
};

TEST(Relay, AbcLineArrivesAsOneRecordThenTheEnd) {
    Relayed result = RunRelay({"-h", "{fd}", "printf", "abc\\r\\n"});
    // CR LF shrinks to LF, so five output bytes become four: header 4, payload 4 and end record 4
    // make 12. The length is given because the literal holds zero bytes.
    EXPECT_EQ(result.raw, std::string("\x04\x00\x00\x00"
                                      "abc\n"
                                      "\x00\x00\x00\x00",
                                      12));
    EXPECT_EQ(result.exitCode, 0);
}

TEST(Relay, UpperCaseOptionWorksToo) {
    Relayed result = RunRelay({"-H", "{fd}", "printf", "x\\n"});
    EXPECT_EQ(result.records, std::vector<std::string>{"x\n"});
    EXPECT_TRUE(result.ended);
}

TEST(Relay, EmptyOutputGivesOnlyTheEndRecord) {
    Relayed result = RunRelay({"-h", "{fd}", "true"});
    EXPECT_EQ(result.raw, std::string(4, '\0'));
}

TEST(Relay, LongLinesAreCutIntoPiecesOf254) {
    struct Case {
        const char* what;
        std::string output;
        std::vector<std::size_t> sizes;
    };
    // Sizes count the LF, after CR LF has become LF. 300 bytes give 254 and 46 + 1 = 47; 254 bytes
    // fill a piece, so their LF travels alone; 253 + 1 just fits. For 4095 bytes, sixteen pieces
    // take 4064 and 31 + 1 = 32 remain; the CR is byte 4096, the last that fits the reader's
    // buffer.
    const Case cases[] = {
        {"300 bytes and CR LF", std::string(300, 'a') + "\r\n", {254, 47}},
        {"254 bytes and LF", std::string(254, 'b') + "\n", {254, 1}},
        {"253 bytes and CR LF", std::string(253, 'c') + "\r\n", {254}},
        {"no line end at all", std::string(10, 'd'), {10}},
        // The CR and LF fall in different reads of the command's output.
        {"CR LF across reads",
         std::string(4095, 'e') + "\r\n",
         {254, 254, 254, 254, 254, 254, 254, 254, 254, 254, 254, 254, 254, 254, 254, 254, 32}},
    };
    for (const Case& c : cases) {
        TempFolder folder;
        const std::string file = folder.File("out");
        platform::WriteFile(file, c.output);
        Relayed result = RunRelay({"-h", "{fd}", "cat", file});
        std::vector<std::size_t> sizes;
        std::string joined;
        for (const std::string& record : result.records) {
            sizes.push_back(record.size());
            joined += record;
        }
        EXPECT_EQ(sizes, c.sizes) << c.what;
        std::string expected = c.output;
        if (expected.ends_with("\r\n")) expected.erase(expected.size() - 2, 1);
        EXPECT_EQ(joined, expected) << c.what;
        EXPECT_TRUE(result.ended) << c.what;
    }
}

TEST(Relay, TextModeDropsOnlyTheCrOfCrLf) {
    Relayed result = RunRelayed("printf 'one\\r\\ntwo\\rthree\\n\\r\\nlast\\r'");
    // A CR goes only if Peek sees an LF next: the one inside "two\rthree" stays, and so does the
    // last one, where Peek answers -1. A blank line still gives a record, its LF.
    EXPECT_EQ(result.records, (std::vector<std::string>{"one\n", "two\rthree\n", "\n", "last\r"}));
    EXPECT_TRUE(result.ended);
}

TEST(Relay, ZeroByteCutsThePiece) {
    // A piece is read up to its LF before the cut at its first zero byte, so "cd" and its LF are
    // lost too and "ef" begins a new piece.
    Relayed result = RunRelayed("printf 'ab\\000cd\\nef\\n\\000gone\\nend\\n'");
    // A piece cut to nothing is not sent: its zero length would end the stream.
    EXPECT_EQ(result.records, (std::vector<std::string>{"ab", "ef\n", "end\n"}));
    EXPECT_TRUE(result.ended);
}

TEST(Relay, ManyLinesArriveInOrder) {
    Relayed result = RunRelay({"-h", "{fd}", "seq", "1", "2000"});
    // Fatal, because the loop below indexes 2000 records.
    ASSERT_EQ(result.records.size(), 2000u);
    for (int i = 0; i < 2000; ++i)
        EXPECT_EQ(result.records[i], std::to_string(i + 1) + "\n");
    EXPECT_TRUE(result.ended);
}

TEST(Relay, ExitCodeIsTheCommandProcessorsStatus) {
    EXPECT_EQ(RunRelayed("exit 7").exitCode, 7);
    EXPECT_EQ(RunRelayed("echo out; exit 0").exitCode, 0);
    // The inner shell dies from SIGTERM (15) and has no exit status of its own; the relay reports
    // 128 + 15 = 143, as shells do.
    EXPECT_EQ(RunRelayed("kill -TERM $$").exitCode, 128 + 15);
}

TEST(Relay, UnknownCommandGivesTheEndRecordAndTheShellsStatus) {
    Relayed result = RunRelay({"-h", "{fd}", "no-such-command-for-the-relay"});
    EXPECT_EQ(result.raw, std::string(4, '\0')); // the error went to standard error, not relayed
    EXPECT_EQ(result.exitCode, 127);
}

TEST(Relay, MissingArgumentsRunNothing) {
    TempFolder folder;
    const std::string marker = folder.File("ran");
    EXPECT_EQ(platform::RunProgramAndWait(kRelay, {}), 0);
    Relayed onlyHandle = RunRelay({"-h", "{fd}"});
    EXPECT_EQ(onlyHandle.exitCode, 0);
    // Not even an end record is written, so a starter sees the pipe close without a byte.
    EXPECT_EQ(onlyHandle.raw, "");
    // With "-h" the second argument is the handle, never a command.
    Relayed handleIsCommand = RunRelay({"-h", "touch " + marker});
    EXPECT_EQ(handleIsCommand.exitCode, 0);
    EXPECT_FALSE(std::filesystem::exists(marker));
}

TEST(Relay, BatchPathWithABlankStaysOneWord) {
    TempFolder folder;
    const std::string batch = folder.File("make Dll.bat");
    // printf reuses its format for each argument, so a "|" marks the end of every word. Without an
    // LF the text stays one record as long as it has at most 254 bytes.
    platform::WriteFile(batch, "#!/bin/sh\nprintf '%s|' \"$0\" \"$@\"\n");
    chmod(batch.c_str(), 0700);
    Relayed result = RunRelay({"-h", "{fd}", batch, "two words", "it's"});
    EXPECT_EQ(result.records, std::vector<std::string>{batch + "|two words|it's|"});
    EXPECT_EQ(result.exitCode, 0);
}

TEST(Relay, WordsAreNeverRunAsShellText) {
    TempFolder folder;
    const std::string marker = folder.File("ran");
    Relayed result = RunRelay({"-h", "{fd}", "echo", "$(touch " + marker + ")", ";", "touch", marker});
    EXPECT_EQ(result.records, std::vector<std::string>{"$(touch " + marker + ") ; touch " + marker + "\n"});
    EXPECT_FALSE(std::filesystem::exists(marker));
}

TEST(Relay, PlainFormRunsAndDiscardsTheOutput) {
    TempFolder folder;
    const std::string marker = folder.File("ran");
    std::optional<platform::Pipe> stdoutPipe = platform::Pipe::Create();
    ASSERT_TRUE(stdoutPipe);
    // Here the pipe is the relay's own standard output, not a record handle, so an empty read
    // shows that neither the command's text nor a record goes there.
    pid_t pid = platform::StartProgramWithOutput(
        kRelay, {"sh", "-c", "echo visible; touch '" + marker + "'; exit 4"}, stdoutPipe->WriteFd());
    ASSERT_GT(pid, 0);
    stdoutPipe->CloseWrite();
    EXPECT_EQ(ReadToEnd(stdoutPipe->ReadFd()), "");
    EXPECT_EQ(platform::WaitProgram(pid), 4);
    EXPECT_TRUE(std::filesystem::exists(marker));
}

TEST(Relay, HandleZeroOrNotANumberBehavesAsThePlainForm) {
    // Both values still take up the handle's place, so the command begins at "touch".
    for (const char* handle : {"0", "abc"}) {
        TempFolder folder;
        const std::string marker = folder.File("ran");
        EXPECT_EQ(platform::RunProgramAndWait(kRelay, {"-h", handle, "touch", marker}), 0) << handle;
        EXPECT_TRUE(std::filesystem::exists(marker)) << handle;
    }
}

TEST(Relay, StarterThatStopsReadingDoesNotKillTheRelay) {
    std::optional<platform::Pipe> pipe = platform::Pipe::Create();
    ASSERT_TRUE(pipe);
    pipe->InheritWriteEnd();
    // Closed before the start, so that the relay's writes fail; the exit code 5 shows that it
    // outlived this and still waited for the command.
    pipe->CloseRead(); // nobody will read
    pid_t pid = platform::StartProgram(
        kRelay, {"-h", std::to_string(pipe->WriteFd()), "sh", "-c", "seq 1 100; exit 5"});
    pipe->CloseWrite();
    ASSERT_GT(pid, 0);
    EXPECT_EQ(platform::WaitProgram(pid), 5);
}

TEST(Relay, CommandDoesNotInheritTheHandle) {
    // Else anything the command leaves running would keep the starter from seeing the end of the stream.
    std::optional<platform::Pipe> pipe = platform::Pipe::Create();
    ASSERT_TRUE(pipe);
    pipe->InheritWriteEnd();
    const std::string fd = std::to_string(pipe->WriteFd());
    // The shell looks for the number among its own open descriptors; an inherited one would turn
    // the exit code into 9.
    pid_t pid = platform::StartProgram(
        kRelay, {"-h", fd, "sh", "-c", "if [ -e /proc/self/fd/" + fd + " ]; then exit 9; fi"});
    pipe->CloseWrite();
    ASSERT_GT(pid, 0);
    EXPECT_EQ(ReadToEnd(pipe->ReadFd()), std::string(4, '\0'));
    EXPECT_EQ(platform::WaitProgram(pid), 0);
}

} // namespace
