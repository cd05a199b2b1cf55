// The engine on the process's evaluation runners with the shipped strategy MaCross as the build
// made it: a grid back-tested on every core over fixture day files, on K-lines and on ticks,
// where every combination's trades equal those of a single run with its values, and a stop
// followed by a new run shows nothing of the stopped one.

#include <gtest/gtest.h>

#include <filesystem>

#include "optimiser/tests/macross_fixture.h"
#include "optimiser/tunesmith_engine.h"
#include "tools/testing/process_threads.h"

namespace {

using namespace Tunesmith;
using engine_test::kCode;

using optimiser_test::Collect;
using optimiser_test::kStrategy;
using optimiser_test::Settings;
using optimiser_test::Trade;
using optimiser_test::Trades;
using optimiser_test::WriteTickDay;

class OptimiseRunTest : public optimiser_test::MaCrossTest {
protected:
    // The trades of one runner run with the values, on its own.
    static std::vector<Trade> SingleRun(const trading::AutoTradeModel& settings, const Combination& values,
                                        const std::string& start, const std::string& end, bool kline) {
        Evaluation_Release();
        EXPECT_GE(Evaluation_CreatModal(settings), 0);
        Evaluation_SetVar(values, 0);
        EXPECT_TRUE(Evaluation_StartOnePolicy(start, end, 100000, kline, 0));
        for (int i = 0; i < 60000 && !Evaluation_IsAllIdle(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ModalInfo info;
        Evaluation_GetModalInfo(info, 0);
        EXPECT_NE(info.trades, nullptr);
        std::vector<Trade> trades = info.trades ? Trades(*info.trades) : std::vector<Trade>{};
        Evaluation_Release();
        return trades;
    }

    // Runs the grid on the engine and compares every combination with a single run.
    void RunGrid(const trading::AutoTradeModel& settings, const std::string& start, const std::string& end,
                 bool kline) {
        const std::map<std::int32_t, ValueRange> ranges{{0, {2, 5, 1}}, {1, {6, 12, 3}}};
        std::map<std::string, std::vector<Trade>> expected;
        std::size_t traded = 0;
        {
            TunesmithClass grid;
            ASSERT_EQ(grid.SetCombination({5, 20}, ranges, kline, false), 12u);
            for (const Combination& values : grid.Combinations()) {
                const std::string text = std::to_string(values[0]) + "," + std::to_string(values[1]);
                expected[text] = SingleRun(settings, values, start, end, kline);
                traded += expected[text].empty() ? 0 : 1;
            }
        }
        ASSERT_GE(traded, 6u) << "the fixture's market should make most combinations trade";

        TunesmithClass engine;
        ASSERT_EQ(engine.SetCombination({5, 20}, ranges, kline, false), 12u);
        EXPECT_EQ(engine.WorkerCount(),
                  std::min<std::int32_t>(
                      12, Optimise_WorkerCount(std::thread::hardware_concurrency(), kline, false)));
        ASSERT_EQ(engine.StartOptimize(settings, start, end, 100000, kline), 0);
        EXPECT_EQ(Collect(engine), expected);
        EXPECT_EQ(engine.DoneCount(), 12);
    }
};

TEST_F(OptimiseRunTest, KlineGridOnEveryCoreMatchesSingleRuns) {
    ServeCrossoverHistory();
    RunGrid(Settings("rbZL"), "20240403", "20240409", true);
}

TEST_F(OptimiseRunTest, AStoppedRunLeavesNothingForTheNext) {
    ServeCrossoverHistory();
    const trading::AutoTradeModel settings = Settings("rbZL");
    const std::vector<Trade> expected = SingleRun(settings, {3, 9}, "20240403", "20240409", true);

    ASSERT_TRUE(suite_testing::SettleThreadList());
    const std::size_t threads = suite_testing::ProcessThreadCount();
    TunesmithClass engine;
    ASSERT_EQ(engine.SetCombination({5, 20}, {{0, {2, 60, 1}}, {1, {6, 60, 1}}}, true, false), 59u * 55u);
    ASSERT_EQ(engine.StartOptimize(settings, "20240403", "20240409", 100000, true), 0);
    OptimizeResult result;
    while (!engine.GetTradeDataLocal(result))
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    engine.Stop();
    EXPECT_TRUE(engine.Finished());
    EXPECT_FALSE(engine.Running());
    // The dispatcher is gone; each worker's one thread, made with it, waits for its next combination.
    EXPECT_TRUE(suite_testing::ThreadsSettleAt(threads + static_cast<std::size_t>(engine.WorkerCount())))
        << suite_testing::ProcessThreadNames();

    ASSERT_EQ(engine.SetCombination({5, 20}, {{0, {3, 3, 1}}, {1, {9, 9, 1}}}, true, false), 1u);
    ASSERT_EQ(engine.StartOptimize(settings, "20240403", "20240409", 100000, true), 0);
    const auto results = Collect(engine);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results.begin()->first, "3,9");
    EXPECT_EQ(results.begin()->second, expected);
    EXPECT_EQ(engine.DoneCount(), 1);
}

using OptimiseTickRunTest = OptimiseRunTest;

TEST_F(OptimiseTickRunTest, TickGridOnHalfTheCoresMatchesSingleRuns) {
    WriteTickDay("20240408", 0, 40);
    WriteTickDay("20240409", 40, 40);
    RunGrid(Settings(kCode), "20240408", "20240409", false);
}

} // namespace
