// The engine on the process's evaluation runners with the shipped strategy MaCross as the build
// made it: a grid back-tested on every core over fixture day files, on K-lines and on ticks,
// where every combination's trades equal those of a single run with its values, and a stop
// followed by a new run shows nothing of the stopped one.

#include <gtest/gtest.h>


#include "optimiser/tests/macross_fixture.h"
#include "optimiser/tunesmith_engine.h"
#include "tools/testing/thread_cpu.h"

namespace {

using namespace Tunesmith;
using engine_test::kCode;
using evaluation_test::CrossoverPrice;

using optimiser_test::kStrategy;

struct Trade {
    int type;
    double price;
    int quantity;
    double time;
    bool operator==(const Trade&) const = default;
};
void PrintTo(const Trade& t, std::ostream* os) {
    *os << "{" << t.type << ", " << t.price << ", " << t.quantity << ", " << std::fixed << t.time << "}";
}
std::vector<Trade> Trades(const std::vector<ModalTradeInfo>& records) {
    std::vector<Trade> trades;
    for (const ModalTradeInfo& r : records)
        trades.push_back({r.type, r.price, r.quantity, r.time});
    return trades;
}

std::size_t ThreadCount() { return testsupport::CurrentThreadIds().size(); }

class OptimiseRunTest : public optimiser_test::MaCrossTest {
protected:
    static trading::AutoTradeModel Settings(const std::string& code) {
        trading::AutoTradeModel s;
        s.strCode = code;
        s.strPolicyModel = kStrategy;
        s.nCycle = 1;
        s.emCycleType = 60;
        s.hrType = 1;
        return s;
    }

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

    // Every result of the run (at most two minutes), by parameter text.
    static std::map<std::string, std::vector<Trade>> Collect(TunesmithClass& engine) {
        std::map<std::string, std::vector<Trade>> results;
        OptimizeResult result;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
        while (!engine.Finished() && std::chrono::steady_clock::now() < deadline) {
            if (!engine.GetTradeDataLocal(result)) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
                continue;
            }
            EXPECT_FALSE(result.failed) << result.paramText;
            EXPECT_TRUE(results.emplace(result.paramText, Trades(result.trades)).second) << result.paramText;
        }
        EXPECT_TRUE(engine.Finished());
        return results;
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

    // A sanitizer starts a helper thread of its own with the first thread of the process.
    std::thread([] {}).join();
    const std::size_t threads = ThreadCount();
    TunesmithClass engine;
    ASSERT_EQ(engine.SetCombination({5, 20}, {{0, {2, 60, 1}}, {1, {6, 60, 1}}}, true, false), 59u * 55u);
    ASSERT_EQ(engine.StartOptimize(settings, "20240403", "20240409", 100000, true), 0);
    OptimizeResult result;
    while (!engine.GetTradeDataLocal(result))
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    engine.Stop();
    EXPECT_TRUE(engine.Finished());
    EXPECT_FALSE(engine.Running());
    EXPECT_EQ(ThreadCount(), threads); // neither the dispatcher nor a runner thread is left

    ASSERT_EQ(engine.SetCombination({5, 20}, {{0, {3, 3, 1}}, {1, {9, 9, 1}}}, true, false), 1u);
    ASSERT_EQ(engine.StartOptimize(settings, "20240403", "20240409", 100000, true), 0);
    const auto results = Collect(engine);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results.begin()->first, "3,9");
    EXPECT_EQ(results.begin()->second, expected);
    EXPECT_EQ(engine.DoneCount(), 1);
}

class OptimiseTickRunTest : public OptimiseRunTest {
protected:
    // One tick a minute of the crossover market on the day.
    static void WriteTickDay(const std::string& day, int from, int count) {
        std::vector<BarRecord> ticks;
        const double start = static_cast<double>(Fun_ParseDateTimeCompact(day + "090130"));
        for (int k = 0; k < count; ++k) {
            BarRecord tick{};
            BarRecord_SetCode(tick, "xx");
            tick.time = start + 60.0 * k;
            tick.open = tick.high = tick.low = tick.close = CrossoverPrice(from + k);
            tick.volume = k + 1;
            tick.bidPrice = tick.close - 1;
            tick.askPrice = tick.close + 1;
            tick.bidVolume = tick.askVolume = 5;
            ticks.push_back(tick);
        }
        refdata_test::WriteBars(Data_HisFolder('t') + Data_MakeDayFileName('t', kCode, day, ""), ticks);
    }
};

TEST_F(OptimiseTickRunTest, TickGridOnHalfTheCoresMatchesSingleRuns) {
    WriteTickDay("20240408", 0, 40);
    WriteTickDay("20240409", 40, 40);
    RunGrid(Settings(kCode), "20240408", "20240409", false);
}

} // namespace
