// The files of a cluster run: the job as every task reads it back, the tasks' blocks, and the
// results lines as the engine reads them while a task is still writing.

#include <gtest/gtest.h>

#include <fstream>

#include "optimiser/cluster_job.h"
#include "optimiser/slurm_cluster.h"
#include "platform/tests/temp_dir.h"

namespace {

using namespace optimiser;

// Seven combinations do not divide evenly among three tasks, so the last block has to take a
// remainder, and the -4 carries a sign through the file. Each combination has two values, which
// the refusal test relies on when it appends one with a single value.
ClusterJob SampleJob() {
    ClusterJob job;
    job.programDir = "/opt/suite/";
    job.argument = "A1001|127.0.0.1|1883|127.0.0.1|8081|MaCross";
    job.settings.strCode = "rb2405";
    job.settings.strPolicyModel = "MaCross";
    job.settings.nCycle = 5;
    job.settings.emCycleType = 60;
    job.settings.hrType = 1;
    job.dates = {"20240403", "20240409", 100000, false};
    job.tasks = 3;
    job.combinations = {{2, 6}, {2, 9}, {3, 6}, {3, 9}, {-4, 12}, {5, 20}, {6, 7}};
    return job;
}

// The unnamed stream is destroyed at the end of the statement, so the text is in the file before
// the caller reads it. Append mode also creates a file that does not exist yet, as the results
// reader test needs.
void Append(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary | std::ios::app) << text;
}

TEST(ClusterJob, ATaskReadsTheJobAsWrittenAndCutsTheEngineBlocks) {
    platform::TempDir folder("cluster-job-");
    const ClusterJob written = SampleJob();
    ASSERT_TRUE(ClusterJob_Write(folder.Path(), written));
    ClusterJob read;
    std::string error;
    ASSERT_TRUE(ClusterJob_Read(folder.Path(), read, error)) << error;
    EXPECT_EQ(read.programDir, written.programDir);
    EXPECT_EQ(read.argument, written.argument);
    EXPECT_EQ(read.settings.strCode, "rb2405");
    EXPECT_EQ(read.settings.strPolicyModel, "MaCross");
    EXPECT_EQ(read.settings.nCycle, 5);
    EXPECT_EQ(read.settings.emCycleType, 60);
    EXPECT_EQ(read.settings.hrType, 1);
    EXPECT_EQ(read.dates.start, "20240403");
    EXPECT_EQ(read.dates.end, "20240409");
    EXPECT_EQ(read.dates.capital, 100000);
    EXPECT_FALSE(read.dates.kline);
    EXPECT_EQ(read.combinations, written.combinations);
    // 7 on 3 tasks: 2, 2 and the remainder 3, as the engine cuts its workers' blocks.
    const std::pair<int, int> blocks[] = {{0, 1}, {2, 3}, {4, 6}};
    // 7 / 3 gives blocks of 2, and the last task takes 2 + 1 = 3, so the indexes 0 to 6 are
    // covered once and without a gap. Both ends of a block are inclusive.
    for (int task = 0; task < 3; ++task) {
        const Tunesmith::WorkerSlice block = ClusterJob_TaskBlock(read, task);
        EXPECT_EQ(block.first, blocks[task].first) << task;
        EXPECT_EQ(block.last, blocks[task].second) << task;
    }
    // Index 3 is one past the last task. Its block is empty, expressed as a last below its first,
    // so a loop from first to last does nothing.
    EXPECT_LT(ClusterJob_TaskBlock(read, 3).last, ClusterJob_TaskBlock(read, 3).first);
}

TEST(ClusterJob, AJobThatCannotBeTrustedIsRefusedWithItsReason) {
    const struct {
        const char* line; // appended to a good job
        const char* why;
    } cases[] = {
        {"combination=1,x\n", "a value that is no number"},
        {"combination=1\n", "fewer values than the other combinations"},
        {"tasks=4\n", "a key given twice"},
        {"code\n", "a line without a value"},
    };
    // Each case starts from a new folder with a job that reads well, so a refusal can only come
    // from the one appended line.
    for (const auto& c : cases) {
        platform::TempDir folder("cluster-job-");
        ASSERT_TRUE(ClusterJob_Write(folder.Path(), SampleJob()));
        // The name has to match the file ClusterJob_Write makes. With another name the line would
        // land in a file of its own and the job would still be read.
        Append(folder.Path() + "/job.txt", c.line);
        ClusterJob job;
        std::string error;
        EXPECT_FALSE(ClusterJob_Read(folder.Path(), job, error)) << c.why;
        EXPECT_FALSE(error.empty()) << c.why;
    }
    // Writing accepts these contract codes and reading refuses them, so the check holds for a job
    // file however it came about. A path separator and an empty code are both refused.
    for (const char* code : {"../etc", "rb/2405", ""}) {
        ClusterJob job = SampleJob();
        job.settings.strCode = code;
        platform::TempDir folder("cluster-job-");
        ASSERT_TRUE(ClusterJob_Write(folder.Path(), job));
        std::string error;
        EXPECT_FALSE(ClusterJob_Read(folder.Path(), job, error)) << "contract " << code;
    }
    // The line break has to be refused on writing: once in the file, the rest of the text would
    // read as a separate "code=other" entry and could not be told from a real one.
    ClusterJob newline = SampleJob();
    newline.argument = "A1001|x\ncode=other";
    platform::TempDir folder("cluster-job-");
    EXPECT_FALSE(ClusterJob_Write(folder.Path(), newline)) << "a text that would make a line of its own";
    ClusterJob none;
    std::string error;
    EXPECT_FALSE(ClusterJob_Read(folder.Path() + "/missing", none, error));
}

TEST(ClusterResults, LinesComeBackWholeWithTheirTradesExactly) {
    OptimizeResult result;
    result.paramText = "3,9";
    // Prices and times that a short decimal would round.
    result.trades = {{"rb2405", 1, 3512.4000000000001, 2, 1712106060.0, 0.1 + 0.2},
                     {"rb2405", 4, 3498.123456789012, 2, 1712106960.5, 0}};
    OptimizeResult back;
    // ClusterResult_Line ends its text with the line break, while ClusterResult_Parse takes a line
    // without it, so the last character is cut off first.
    ASSERT_TRUE(ClusterResult_Parse(ClusterResult_Line(result).substr(0, ClusterResult_Line(result).size() - 1), back));
    EXPECT_EQ(back.paramText, "3,9");
    EXPECT_FALSE(back.failed);
    ASSERT_EQ(back.trades.size(), 2u);
    // EXPECT_EQ compares the doubles exactly, with no tolerance. 0.1 + 0.2 is 0.30000000000000004,
    // so the text needs 17 significant digits to give the same value back.
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(back.trades[i].code, result.trades[i].code);
        EXPECT_EQ(back.trades[i].type, result.trades[i].type);
        EXPECT_EQ(back.trades[i].price, result.trades[i].price);
        EXPECT_EQ(back.trades[i].quantity, result.trades[i].quantity);
        EXPECT_EQ(back.trades[i].time, result.trades[i].time);
        EXPECT_EQ(back.trades[i].reserved, result.trades[i].reserved);
    }
    // The fields are split by tabs: the tag R, the values, the failed flag, the trade count, then
    // six fields for each trade. The cases break one rule each: a count of 1 with no trade, a
    // count of 2 with one trade, another tag, a semicolon between values, a flag of 2, a path as
    // code, and a number with a letter inside.
    for (const char* bad : {"R\t3,9\t0\t1", "R\t3,9\t0\t2\trb2405\t1\t3500\t1\t1712106060\t0",
                            "X\t3,9\t0\t0", "R\t3;9\t0\t0", "R\t3,9\t2\t0",
                            "R\t3,9\t0\t1\t../x\t1\t3500\t1\t1712106060\t0",
                            "R\t3,9\t0\t1\trb2405\t1\t35z0\t1\t1712106060\t0"})
        EXPECT_FALSE(ClusterResult_Parse(bad, back)) << bad;
}

TEST(ClusterResults, TheReaderTakesOnlyLinesTheTaskHasFinished) {
    platform::TempDir folder("cluster-results-");
    const std::string path = ClusterJob_ResultsFile(folder.Path(), 0);
    ClusterResultsReader reader(path);
    // A task that has not written yet is no error: the read gives nothing, and the same reader
    // finds the file once it appears.
    EXPECT_TRUE(reader.ReadNew().empty()) << "no file yet";
    OptimizeResult first, second;
    first.paramText = "2,6";
    second.paramText = "2,9";
    second.failed = true;
    const std::string line = ClusterResult_Line(second);
    // One append brings a finished line, a finished line that does not parse, and the first five
    // characters of a line whose end is still to come.
    Append(path, ClusterResult_Line(first) + "garbage\n" + line.substr(0, 5));
    auto results = reader.ReadNew();
    ASSERT_EQ(results.size(), 1u) << "the malformed line is skipped, the half line waits";
    EXPECT_EQ(results[0].paramText, "2,6");
    // The result 2,9 can only come out if the reader joins this rest to the half it met before,
    // rather than dropping or parsing that half early.
    Append(path, line.substr(5));
    results = reader.ReadNew();
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].paramText, "2,9");
    EXPECT_TRUE(results[0].failed);
    EXPECT_TRUE(reader.ReadNew().empty());
}

TEST(ClusterSettings, OnlyBackendSlurmChoosesTheClusterWithItsKeys) {
    platform::TempDir folder("cluster-settings-");
    const std::string ini = folder.File("config.ini");
    const struct {
        const char* section;
        bool cluster;
    } cases[] = {
        {"", false},
        {"[Optimiser]\r\nBackend=threads\r\n", false},
        {"[Other]\r\nBackend=slurm\r\n", false},
        {"[Optimiser]\r\nBackend=slurm\r\n", true},
    };
    for (const auto& c : cases) {
        // The file is rewritten for each case and closed at the end of the statement, before it is
        // read. The section in front shows that other settings do not disturb the choice.
        std::ofstream(ini, std::ios::binary | std::ios::trunc) << "[DataServer]\r\nIP=127.0.0.1\r\n" << c.section;
        EXPECT_EQ(Optimise_ReadClusterSettings(ini).has_value(), c.cluster) << c.section;
    }
    std::ofstream(ini, std::ios::binary | std::ios::trunc)
        << "[Optimiser]\r\nBackend=slurm\r\nRunFolder=/shared/runs\r\nPartition=batch\r\nTasks=12\r\n"
           "Worker=/opt/w\r\n";
    const auto settings = Optimise_ReadClusterSettings(ini);
    ASSERT_TRUE(settings);
    EXPECT_EQ(settings->runFolder, "/shared/runs");
    EXPECT_EQ(settings->partition, "batch");
    EXPECT_EQ(settings->tasks, 12);
    EXPECT_EQ(Optimise_WorkerProgramPath(*settings), "/opt/w");
    // Zero, a negative number, a word and an empty value all end as 0 and leave the cluster
    // chosen. RunFolder is absent here too, so its default is checked by its ending, as the
    // program folder differs between machines.
    for (const char* tasks : {"0", "-3", "x", ""}) {
        std::ofstream(ini, std::ios::binary | std::ios::trunc)
            << "[Optimiser]\r\nBackend=slurm\r\nTasks=" << tasks << "\r\n";
        const auto fallback = Optimise_ReadClusterSettings(ini);
        ASSERT_TRUE(fallback);
        EXPECT_EQ(fallback->tasks, 0) << "Tasks=" << tasks << " leaves the worker count";
        EXPECT_TRUE(fallback->runFolder.ends_with("system/optimise")) << fallback->runFolder;
    }
    EXPECT_FALSE(Optimise_ReadClusterSettings(folder.File("missing.ini")));
}

} // namespace
