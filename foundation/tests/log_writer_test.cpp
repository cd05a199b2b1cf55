/*
 * Checks how log lines are built, written, queued and set aside, and how the file helpers read,
 * copy and replace files. A log call formats one line and appends it to the currently named log
 * file, either at once or through a queue that a flush empties. File_CreateLogFile prepares a file
 * before a run, and its name decides whether old content is kept, moved to a backup or dropped.
 * The log name, the queue switch and the clock are shared by the whole process, so a test that
 * changes the clock or the queue switch puts it back. The helper tests mostly look at the failure
 * side: what happens to the output or the target file when a read or a write does not succeed.
 */
#include "foundation/log_writer.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <thread>

#include "crash_child.h"
#include "foundation/debug_print.h"
#include "foundation/file_helpers.h"
#include "foundation/server_table.h"
#include "install_tree.h"
#include "platform/clock.h"
#include "platform/process.h"

namespace {

// The part of a log line behind its thread id; empty when the line does not start with one.
std::string AfterThreadId(const std::string& line) {
    // For "4711 2024-03-05" the blank is at index 4, the four characters before it are digits, and
    // the date is returned. A blank at index 0 means there is no id at all.
    const std::size_t blank = line.find(' ');
    if (blank == 0 || blank == std::string::npos) return {};
    for (std::size_t i = 0; i < blank; ++i) {
        if (line[i] < '0' || line[i] > '9') return {};
    }
    return line.substr(blank + 1);
}

// The file that File_Log writes to in these tests, and the one log name here with a size limit
// instead of a fresh start.
constexpr const char* kTerminalLog = "system/error/formula.txt";

class LogWriterTest : public InstallTreeTest {};

TEST_F(LogWriterTest, LineHasThreadTimeTagMessageAndCrLf) {
    // The number is 01:30 UTC, and the expected text says 09:30, so the test relies on log times
    // being eight hours ahead of UTC.
    platform::FakeClock clock(std::chrono::system_clock::from_time_t(1709602200)); // 2024-03-05 09:30:00
    platform::SetClockForTesting(&clock);
    File_Log("CMemPoolFix::Get", "ptr=%d %s", 7, "ok");
    // The fake clock lives on the stack, so it must be taken out before the test ends. Otherwise
    // later log calls would use a destroyed object.
    platform::SetClockForTesting(nullptr);
    EXPECT_EQ(LogText(), std::to_string(platform::CurrentThreadId()) +
                             " 2024-03-05 09:30:00 <CMemPoolFix::Get>:ptr=7 ok\r\n");
}

TEST_F(LogWriterTest, LongLineIsCutTo4999BytesAndKeepsItsLineEnd) {
    const std::string line = File_FormatLogLine("t", "%s", std::string(6000, 'x').c_str());
    // The limit includes the line end: 4997 bytes of text are kept and the two bytes of CR LF
    // follow.
    EXPECT_EQ(line.size(), 4999u);
    EXPECT_EQ(line.substr(line.size() - 2), "\r\n");
    // A GBK character is never split at the cut.
    const std::string prefix = File_FormatLogLine("t", "%s", "");
    // The prefix already holds the two bytes of the line end, so its head is prefix.size() - 2
    // long. Head and filler together make 4996 bytes, which leaves one free byte before the cut at
    // 4997, too little for a two-byte character.
    std::string body(4997 - prefix.size() + 2 - 1, 'x');
    for (int i = 0; i < 10; ++i)
        body += kGbkZhong;
    const std::string cut = File_FormatLogLine("t", "%s", body.c_str());
    // The character that does not fit is dropped whole: 4996 bytes and the line end give 4998, one
    // less than the limit.
    EXPECT_EQ(cut.size(), 4998u);
    EXPECT_EQ(cut.substr(cut.size() - 2), "\r\n");
}

TEST_F(LogWriterTest, AMessageEndingInLineEndsStillGetsExactlyOne) {
    for (const char* message : {"a\r\n", "a\r\r\n", "a\n", "a\r", "a\r\n\r\n", "a"})
        File_Log("t", "%s", message);
    const std::string text = LogText();
    std::istringstream lines(text);
    int count = 0;
    // getline removes the LF, so a correct line still ends in exactly one CR. A leftover CR would
    // break the ":a" ending, and a leftover LF would raise the count above six.
    for (std::string line; std::getline(lines, line); ++count)
        EXPECT_TRUE(line.ends_with(":a\r")) << count << ": " << line;
    EXPECT_EQ(count, 6);
    EXPECT_TRUE(text.ends_with("a\r\n"));
}

TEST_F(LogWriterTest, NothingIsWrittenWithoutAFileName) {
    File_WriteLog("", "lost\r\n");
    // An empty name switches File_Log off, while File_WriteLog still works because it gets its
    // file with each call.
    File_SetLogFileName("");
    File_Log("tag", "lost");
    EXPECT_EQ(LogText(), "");
    File_WriteLog("system/error/other.txt", "a");
    File_WriteLog("system/error/other.txt", "b");
    // File_WriteLog appends the text as it is and adds no line end of its own.
    EXPECT_EQ(ReadFile("system/error/other.txt"), "ab");
    // With the folder missing the text is dropped, and the call just has to return.
    File_WriteLog("no/such/folder.txt", "lost");
}

TEST_F(LogWriterTest, TerminalLogIsKeptUpTo5MBAndSetAsideAbove) {
    // The limit is 5 * 1024 * 1024 = 5242880 bytes. A file of exactly that size stays in place,
    // and one byte more moves it to the backup.
    for (const std::size_t size : {std::size_t{5242880}, std::size_t{5242881}}) {
        SCOPED_TRACE(size);
        WriteFile(kTerminalLog, std::string(size, 'a'));
        WriteFile("system/error/formula.txt.bak", "old backup");
        File_CreateLogFile(kTerminalLog);
        if (size == 5242880) {
            EXPECT_EQ(ReadFile(kTerminalLog).size(), size);
            EXPECT_EQ(ReadFile("system/error/formula.txt.bak"), "old backup");
            // The kept file must still accept new lines, even though this one takes it past the
            // limit. The size is looked at when the log is created, not at each write.
            File_WriteLog(kTerminalLog, "z");
            EXPECT_EQ(ReadFile(kTerminalLog).size(), size + 1);
        } else {
            EXPECT_EQ(ReadFile(kTerminalLog), "");
            // The large file replaces the old backup, so one earlier generation survives at most.
            EXPECT_EQ(ReadFile("system/error/formula.txt.bak"), std::string(size, 'a'));
        }
    }
    std::filesystem::remove(PathOf(kTerminalLog));
    File_CreateLogFile(kTerminalLog);
    EXPECT_TRUE(Exists(kTerminalLog));
}

TEST_F(LogWriterTest, SideProgramLogsKeepOneRunInBak) {
    for (const char* name : {"system/error/script.txt", "system/error/eval.txt", "system/error/optimize.txt",
                             "system/error/decumentary.txt"}) {
        SCOPED_TRACE(name);
        const std::string bak = std::string(name) + ".bak";
        File_CreateLogFile(name); // missing: created empty, no backup
        EXPECT_TRUE(Exists(name));
        EXPECT_FALSE(Exists(bak));
        // Twelve bytes are far below the terminal log's limit, yet the file is moved: for these
        // names any earlier content goes to the backup.
        WriteFile(name, "previous run");
        File_CreateLogFile(name);
        EXPECT_EQ(ReadFile(name), "");
        EXPECT_EQ(ReadFile(bak), "previous run");
    }
}

// The file stays open between lines: a file removed or replaced by someone else gets the next
// line under its name, not the old file nobody can read any more.
TEST_F(LogWriterTest, ALineAfterTheFileWasRemovedOrReplacedLandsUnderItsName) {
    File_Log("tag", "first");
    std::filesystem::remove(PathOf(kTerminalLog));
    File_Log("tag", "second");
    WriteFile("system/error/other.txt", "kept\r\n");
    // The rename puts a different file under the log's name, and the file holding "second" is gone
    // with it.
    std::filesystem::rename(PathOf("system/error/other.txt"), PathOf(kTerminalLog));
    File_Log("tag", "third");
    const std::string log = ReadFile(kTerminalLog);
    // Only "third" is found, appended behind the content that the new file brought along. A writer
    // still holding the former file would have lost it.
    EXPECT_EQ(LogMessagesOf(log, "tag"), std::vector<std::string>{"third"});
    EXPECT_EQ(log.rfind("kept\r\n", 0), 0u) << log;
}

// Queued lines reach the file in the order each thread wrote them: at a flush, when the queue is
// switched off, and when the program ends without either.
TEST_F(LogWriterTest, QueuedLinesAreAllWrittenAtAFlushAndAtProgramEnd) {
    File_SetLogQueued(true);
    for (int i = 0; i < 300; ++i)
        File_Log("queued", "%d", i);
    // The flush must not return before all lines queued so far are in the file, since the file is
    // read right after it.
    File_FlushLog();
    std::vector<std::string> expected;
    for (int i = 0; i < 300; ++i)
        expected.push_back(std::to_string(i));
    EXPECT_EQ(LogMessagesOf(LogText(), "queued"), expected);
    File_Log("queued", "last");
    // Switching the queue off has to write what is still waiting. It also returns the process to
    // direct writing for the tests that follow.
    File_SetLogQueued(false);
    EXPECT_EQ(LogMessagesOf(LogText(), "queued").back(), "last");

    // The file is removed first so that the count below covers the child's lines alone.
    std::filesystem::remove(PathOf(kTerminalLog));
    // The child is a separate process because the lines still queued at program end can only be
    // checked after a program has really ended.
    ASSERT_EQ(crash_test::RunCrashChild(PathOf(""), "log"), 0);
    const std::vector<std::string> lines = LogMessagesOf(ReadFile(kTerminalLog), "queued");
    EXPECT_EQ(lines.size(), 2000u);
    std::map<std::string, int> next; // per thread, the number of its next line
    for (const std::string& line : lines) {
        const std::string thread = line.substr(0, line.find('-'));
        // Each message is a thread name, a dash and a running number. A new map entry starts at 0,
        // so every thread must count 0, 1, 2 without a gap, while lines of different threads may
        // mix freely.
        EXPECT_EQ(std::stoi(line.substr(line.find('-') + 1)), next[thread]++) << line;
    }
}

TEST_F(LogWriterTest, OtherFilesAreRecreatedEmpty) {
    // A name outside the terminal and side program logs loses its old content without a backup.
    WriteFile("system/error/crash.txt", "acct;");
    File_CreateLogFile("system/error/crash.txt");
    EXPECT_EQ(ReadFile("system/error/crash.txt"), "");
    EXPECT_FALSE(Exists("system/error/crash.txt.bak"));
    File_CreateLogFile("system/error/stratsmith.txt");
    EXPECT_TRUE(Exists("system/error/stratsmith.txt"));
}

TEST_F(LogWriterTest, ProbeFirstLineIsTheFileInitLineInGbk) {
    // The fixture has already set up logging, so the name is cleared and the file removed to
    // repeat a program start: create the file, set its name, then run File_Init. With the name set
    // after File_Init, its line would not reach the log.
    File_SetLogFileName("");
    std::filesystem::remove(PathOf(kTerminalLog));
    platform::FakeClock clock(std::chrono::system_clock::from_time_t(1709602200));
    platform::SetClockForTesting(&clock);
    File_CreateLogFile(kTerminalLog);
    File_SetLogFileName(kTerminalLog);
    File_Init();
    platform::SetClockForTesting(nullptr);
    EXPECT_EQ(File_GetSysStartTime(), "2024-03-05 09:30:00");

    std::istringstream log(LogText());
    std::string first;
    std::getline(log, first);
    EXPECT_EQ(AfterThreadId(first), "2024-03-05 09:30:00 <File_Init>:File_Init " + kGbkStartTime +
                                        "g_SysStartTime=2024-03-05 09:30:00\r");
}

TEST_F(LogWriterTest, LinesOfManyThreadsStayWhole) {
    constexpr int kThreads = 8, kLines = 200;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t] {
            for (int i = 0; i < kLines; ++i)
                File_Log("Worker", "thread %d line %d %s", t, i, std::string(300, 'p').c_str());
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    std::istringstream log(LogText());
    std::set<std::string> seen;
    std::string line;
    // Every message ends in the same 300 letters, so a line cut short or mixed with another
    // thread's line fails the comparison of its tail.
    const std::string tail = " " + std::string(300, 'p') + "\r";
    while (std::getline(log, line)) {
        const std::string rest = AfterThreadId(line);
        // The time stamp, as in "2024-03-05 09:30:00", is 19 characters long. The check also keeps
        // the substr calls below within the string.
        ASSERT_GT(rest.size(), 19 + tail.size()) << line.substr(0, 80);
        const std::string message = rest.substr(19);
        ASSERT_EQ(message.rfind(" <Worker>:thread ", 0), 0u) << line.substr(0, 80);
        ASSERT_EQ(message.substr(message.size() - tail.size()), tail);
        seen.insert(message.substr(0, message.size() - tail.size()));
    }
    // Thread and line number make each entry unique, so 8 * 200 = 1600 entries mean that no line
    // was lost. A repeated line would not add to the set.
    EXPECT_EQ(seen.size(), static_cast<std::size_t>(kThreads * kLines));
}

TEST_F(LogWriterTest, DebugPrintReturnsTrueAndNeverWritesTheLog) {
    EXPECT_TRUE(Sys_DebugPrint("zepdebug:%s", std::string(3000, 'd').c_str()));
    EXPECT_TRUE(Sys_DebugPrintW(L"zepdebug:%ls %d", L"wide", 3));
    EXPECT_EQ(LogText(), "");
}

class FileHelpersTest : public InstallTreeTest {};

TEST_F(FileHelpersTest, ProgramFolderForms) {
    EXPECT_EQ(File_GetAppPath(), PathOf(""));
    EXPECT_EQ(File_GetAppPath().back(), '/');
    // The two forms differ by the slash at the end: the app path has it, so a relative name can be
    // appended directly, and the module folder does not.
    EXPECT_EQ(File_GetModuleDir() + "/", File_GetAppPath());
    EXPECT_EQ(File_GetFullPath("config/config.ini"), PathOf("config/config.ini"));
    EXPECT_EQ(File_GetAppPathW().back(), L'/');
}

TEST_F(FileHelpersTest, ReadWholeStopsAtAZeroByteAndKeepsOutputForAMissingFile) {
    // The length is given explicitly because the literal alone would end at its zero byte. The
    // file has five bytes, and the read returns the two before the zero.
    WriteFile("update/a.json", std::string("ab\0cd", 5));
    std::string out = "kept";
    EXPECT_TRUE(File_ReadAppFile("update/a.json", out));
    EXPECT_EQ(out, "ab");
    out = "kept";
    EXPECT_FALSE(File_ReadAppFile("update/missing.json", out));
    // A failed read leaves the output as it was, so callers have to look at the result and not at
    // the text.
    EXPECT_EQ(out, "kept");
    EXPECT_TRUE(File_ReadFile(PathOf("update/a.json"), out));
    EXPECT_TRUE(File_IsAppFileExist("update/a.json"));
    EXPECT_TRUE(File_DeleteAppFile("update/a.json"));
    // Deleting reports whether a file was removed, so the second call on the same name answers
    // false.
    EXPECT_FALSE(File_DeleteAppFile("update/a.json"));
}

TEST_F(FileHelpersTest, SmallFileRuleIs1024Bytes) {
    WriteFile("config/small.txt", std::string(1024, 's'));
    WriteFile("config/large.txt", std::string(1025, 'l'));
    std::string out = "stale";
    File_ReadSmallAppFile("config/small.txt", out);
    EXPECT_EQ(out, std::string(1024, 's'));
    // Unlike File_ReadAppFile, this reader clears the output when it does not deliver: one byte
    // above the limit gives an empty text, and so does a missing file.
    File_ReadSmallAppFile("config/large.txt", out);
    EXPECT_EQ(out, "");
    out = "stale";
    File_ReadSmallAppFile("config/missing.txt", out);
    EXPECT_EQ(out, "");
}

TEST_F(FileHelpersTest, CopyRawUnpacksGzipAndCopiesPlainFilesAsTheyAre) {
    const std::string payload = "{\"data\":[1,2,3]}" + std::string(100000, 'z');
    {
        gzFile gz = gzopen(PathOf("update/day.zep").c_str(), "wb");
        ASSERT_NE(gz, nullptr);
        gzwrite(gz, payload.data(), static_cast<unsigned>(payload.size()));
        // Closing writes out the rest of the compressed stream, so it must happen before the file
        // is copied.
        gzclose(gz);
    }
    // The target comes first and the source second, and 0 means success.
    EXPECT_EQ(File_CopyFileRaw(PathOf("update/day.dat"), PathOf("update/day.zep")), 0);
    // Comparing inside EXPECT_TRUE keeps a failure from printing both texts of 100000 bytes.
    EXPECT_TRUE(ReadFile("update/day.dat") == payload);
    WriteFile("update/plain.txt", "plain text");
    EXPECT_EQ(File_CopyFileRaw(PathOf("update/plain.copy"), PathOf("update/plain.txt")), 0);
    EXPECT_EQ(ReadFile("update/plain.copy"), "plain text");
}

TEST_F(FileHelpersTest, FailedCopyLeavesTheTargetAsItWas) {
    WriteFile("update/target.dat", "good old data");
    EXPECT_EQ(File_CopyFileRaw(PathOf("update/target.dat"), PathOf("update/missing.zep")), -1);
    // A gzip stream cut in the middle is a read error of the gzip reader.
    std::string payload(200000, '\0');
    // The fixed seed gives the same bytes in every run. Random bytes barely shrink, so half of the
    // compressed file still holds roughly 100000 good bytes before the stream breaks off.
    std::mt19937 random(7);
    for (char& c : payload)
        c = static_cast<char>(random()); // incompressible
    std::string gz;
    {
        gzFile out = gzopen(PathOf("update/whole.zep").c_str(), "wb");
        gzwrite(out, payload.data(), static_cast<unsigned>(payload.size()));
        gzclose(out);
        gz = ReadFile("update/whole.zep");
    }
    WriteFile("update/cut.zep", gz.substr(0, gz.size() / 2));
    EXPECT_EQ(File_CopyFileRaw(PathOf("update/target.dat"), PathOf("update/cut.zep")), -1);
    // Both failures, the missing source and the one met after much data could already be read,
    // must leave the former content complete.
    EXPECT_EQ(ReadFile("update/target.dat"), "good old data");
    EXPECT_EQ(File_CopyFileRaw(PathOf("no/folder/target.dat"), PathOf("update/whole.zep")), -1);
}

TEST_F(FileHelpersTest, AtomicWriteOverAFolderFailsAndLeavesNoTemporary) {
    std::filesystem::create_directories(PathOf("update/taken"));
    // A file cannot take the place of a folder, so the write fails at its last step, when the
    // temporary file would get its final name.
    EXPECT_FALSE(File_WriteWholeAtomic(PathOf("update/taken"), "bars"));
    EXPECT_TRUE(std::filesystem::is_directory(PathOf("update/taken")));
    // The temporary file would lie in the target's own folder, so a forgotten one is found here.
    for (const auto& entry : std::filesystem::directory_iterator(PathOf("update")))
        EXPECT_NE(entry.path().extension(), ".tmp") << entry.path();
    EXPECT_TRUE(File_WriteWholeAtomic(PathOf("update/free.dat"), "bars"));
    EXPECT_EQ(ReadFile("update/free.dat"), "bars");
}

TEST_F(FileHelpersTest, FileSizeLogsAnUnopenableFile) {
    WriteFile("update/sized.bin", std::string(12345, 'b'));
    EXPECT_EQ(Formula_FileSize(PathOf("update/sized.bin")), 12345);
    // The answer -1 stands for a file that cannot be opened, which keeps it apart from an empty
    // file's 0. The log line carries the full path.
    EXPECT_EQ(Formula_FileSize(PathOf("update/none.bin")), -1);
    EXPECT_NE(LogText().find("<Formula_FileSize>:\xCE\xC4\xBC\xFE" + PathOf("update/none.bin")),
              std::string::npos)
        << LogText();
}

} // namespace
