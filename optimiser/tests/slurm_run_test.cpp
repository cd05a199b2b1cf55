// The Slurm back end on a one-node cluster started on localhost: the grid of the shipped
// strategy MaCross as a job array of the headless worker from the install tree over fixture day
// files, K-line and tick, gives every combination the trades local threads give it, a stopped
// run leaves no job in the queue, and a job that ends without results still ends the run. Under
// CI=true a cluster that cannot start fails the test.

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>

#include "optimiser/tests/local_slurm_cluster.h"
#include "optimiser/tests/macross_fixture.h"
#include "optimiser/tunesmith_engine.h"

namespace {

using namespace Tunesmith;
using engine_test::kCode;

class SlurmRunTest : public optimiser_test::MaCrossTest {
protected:
    void SetUp() override {
        MaCrossTest::SetUp();
        std::string problem;
        if (!cluster_.Start(problem)) {
            const char* ci = std::getenv("CI");
            if (ci && std::string(ci) == "true") FAIL() << problem;
            GTEST_SKIP() << problem;
        }
        optimiser_test::WriteTickDay("20240408", 0, 40);
        optimiser_test::WriteTickDay("20240409", 40, 40);
    }

public:
    // The engine with the cluster as its back end, `tasks` tasks a run.
    void UseCluster(TunesmithClass& engine, std::int32_t tasks) {
        optimiser::ClusterSettings cluster;
        cluster.runFolder = cluster_.Folder().File("runs");
        cluster.tasks = tasks;
        cluster.workerPath = std::string(SUITE_OUT_DIR) + "/TunesmithWorker";
        const std::string port = std::to_string(server_.Port());
        engine.SetCluster(cluster, std::string(engine_test::kAccount) + "|" + host_ + "|" + port + "|" + host_ + "|" +
                                       port + "|" + optimiser_test::kStrategy);
    }

protected:
    optimiser_test::LocalSlurmCluster cluster_;
};

// Local threads first, then the cluster's tasks over the same program folder: every combination
// comes back once with the same trades, so the ranking is the same.
void ExpectClusterMatchesLocalThreads(SlurmRunTest& test, const trading::AutoTradeModel& settings,
                                      const std::string& start, const std::string& end, bool kline) {
    const std::map<std::int32_t, ValueRange> ranges{{0, {2, 5, 1}}, {1, {6, 12, 3}}};
    TunesmithClass local;
    ASSERT_EQ(local.SetCombination({5, 20}, ranges, kline, false), 12u);
    ASSERT_EQ(local.StartOptimize(settings, start, end, 100000, kline), 0);
    const auto expected = optimiser_test::Collect(local);
    ASSERT_EQ(expected.size(), 12u);
    std::size_t traded = 0;
    for (const auto& [text, trades] : expected)
        traded += trades.empty() ? 0 : 1;
    ASSERT_GE(traded, 6u) << "the fixture's market should make most combinations trade";

    TunesmithClass cluster;
    test.UseCluster(cluster, 3);
    ASSERT_EQ(cluster.SetCombination({5, 20}, ranges, kline, false), 12u);
    ASSERT_EQ(cluster.StartOptimize(settings, start, end, 100000, kline), 0);
    EXPECT_EQ(optimiser_test::Collect(cluster), expected);
    EXPECT_EQ(cluster.DoneCount(), 12);
}

TEST_F(SlurmRunTest, AJobArrayOfTicksGivesEveryCombinationTheTradesOfLocalThreads) {
    ExpectClusterMatchesLocalThreads(*this, optimiser_test::Settings(kCode), "20240408", "20240409", false);
}

TEST_F(SlurmRunTest, AJobArrayOfKlinesGivesEveryCombinationTheTradesOfLocalThreads) {
    ServeCrossoverHistory();
    ExpectClusterMatchesLocalThreads(*this, optimiser_test::Settings("rbZL"), "20240403", "20240409", true);
}

TEST_F(SlurmRunTest, AStoppedRunLeavesNoJobInTheQueue) {
    TunesmithClass engine;
    UseCluster(engine, 2);
    ASSERT_EQ(engine.SetCombination({5, 20}, {{0, {2, 60, 1}}, {1, {6, 60, 1}}}, false, false), 59u * 55u);
    ASSERT_EQ(engine.StartOptimize(optimiser_test::Settings(kCode), "20240408", "20240409", 100000, false), 0);
    OptimizeResult result;
    ASSERT_TRUE(suite_testing::WaitUntil([&] { return engine.GetTradeDataLocal(result); }, std::chrono::seconds(60)));
    EXPECT_FALSE(result.failed);
    EXPECT_FALSE(optimiser_test::LocalSlurmCluster::QueuedJobs().empty()) << "the job runs until stopped";
    engine.Stop();
    EXPECT_TRUE(engine.Finished());
    EXPECT_EQ(optimiser_test::LocalSlurmCluster::QueuedJobs(), "");
}

TEST_F(SlurmRunTest, AJobThatEndsWithoutResultsEndsTheRunWithFailedOnes) {
    TunesmithClass engine;
    // A worker that cannot read the job ends at once, as a task lost on a node would.
    optimiser::ClusterSettings broken;
    broken.runFolder = cluster_.Folder().File("runs");
    broken.tasks = 2;
    broken.workerPath = "/bin/false";
    engine.SetCluster(broken, "");
    ASSERT_EQ(engine.SetCombination({5, 20}, {{0, {2, 4, 1}}}, false, false), 3u);
    ASSERT_EQ(engine.StartOptimize(optimiser_test::Settings(kCode), "20240408", "20240409", 100000, false), 0);
    std::set<std::string> failed;
    OptimizeResult result;
    ASSERT_TRUE(suite_testing::WaitUntil(
        [&] {
            while (engine.GetTradeDataLocal(result))
                if (result.failed) failed.insert(result.paramText);
            return engine.Finished();
        },
        std::chrono::seconds(60)));
    EXPECT_EQ(failed, (std::set<std::string>{"2,20", "3,20", "4,20"}));
}

TEST_F(SlurmRunTest, AJobTheClusterRefusesRefusesTheStart) {
    TunesmithClass engine;
    optimiser::ClusterSettings cluster;
    cluster.runFolder = cluster_.Folder().File("runs");
    cluster.partition = "nosuch";
    cluster.workerPath = std::string(SUITE_OUT_DIR) + "/TunesmithWorker";
    engine.SetCluster(cluster, "");
    ASSERT_EQ(engine.SetCombination({5, 20}, {{0, {2, 4, 1}}}, false, false), 3u);
    EXPECT_EQ(engine.StartOptimize(optimiser_test::Settings(kCode), "20240408", "20240409", 100000, false), -5);
    EXPECT_EQ(Tunesmith_CreateFailureText(-5), "集群没有接受优化作业,请查看optimize.txt日志!");
    EXPECT_FALSE(engine.Running());
    EXPECT_EQ(optimiser_test::LocalSlurmCluster::QueuedJobs(), "");
}

} // namespace
