// The engine over scripted workers: a run of a grid brings every combination back once, the
// limit builds nothing, a refused start names its cause, a stopped run's late results are not
// counted by the next run, an idle worker takes from another block, and the progress texts.

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

#include "foundation/text_helpers.h"
#include "optimiser/tunesmith_engine.h"
#include "platform/clock.h"

namespace {

using namespace Tunesmith;
using namespace std::chrono_literals;

// Workers whose runs end on threads of their own, each with one trade priced by the first
// value. Runs of the workers in `held` wait until Open() or a stop.
class ScriptedPool final : public optimiser::WorkerPool {
public:
    // The engine makes its pools itself through a factory, so a test cannot reach them. This state
    // belongs to the test and is shared by reference, which lets the test steer the workers and
    // count their starts from outside.
    struct Script {
        int createStatus = 0;
        // Run threads read this set without taking the lock, so a test changes it only while no
        // run is going on.
        std::set<std::int32_t> held;
        std::mutex lock;
        std::condition_variable opened;
        // Nothing sets this back to false: after the first Open(), which a stop also calls, later
        // runs of held workers pass without waiting.
        bool open = false;
        std::atomic<int> starts{0};
        // The flag changes under the lock, so a run cannot check it, miss the notification and
        // then sleep for good.
        void Open() {
            std::lock_guard guard(lock);
            open = true;
            opened.notify_all();
        }
    };
    explicit ScriptedPool(Script& script) : script_(script) {}
    // A std::thread destroyed while still joinable ends the process, so the runs are released and
    // joined first.
    ~ScriptedPool() override { Release(); }

    int Create(const trading::AutoTradeModel&, std::int32_t count, Done done) override {
        // A scripted refusal returns before anything is set up, leaving the pool without workers.
        if (script_.createStatus < 0) return script_.createStatus;
        done_ = std::move(done);
        // Atomics can be neither copied nor moved, so the vector cannot be resized. A new one of
        // the right size is built and its buffer taken over.
        busy_ = std::vector<std::atomic<bool>>(static_cast<std::size_t>(count));
        threads_.resize(static_cast<std::size_t>(count));
        return 0;
    }
    bool IsBusy(std::int32_t k) const override { return busy_[static_cast<std::size_t>(k)]; }
    bool Start(std::int32_t k, const std::vector<std::int32_t>& values, const optimiser::RunDates&) override {
        auto& thread = threads_[static_cast<std::size_t>(k)];
        // The worker's last thread may have cleared its busy flag but still be inside done_. It is
        // joined first, because assigning to a joinable std::thread ends the process. For the same
        // reason a worker cannot be started from its own callback: the thread would join itself.
        if (thread.joinable()) thread.join();
        // Set before the thread exists, so the worker already counts as busy when Start returns.
        busy_[static_cast<std::size_t>(k)] = true;
        ++script_.starts;
        // The values are captured by copy, since the thread can outlive the caller's vector.
        thread = std::thread([this, k, values] {
            if (script_.held.count(k)) {
                std::unique_lock guard(script_.lock);
                script_.opened.wait(guard, [&] { return script_.open; });
            }
            OptimizeResult result;
            for (const std::int32_t v : values)
                result.paramText += (result.paramText.empty() ? "" : ",") + std::to_string(v);
            result.trades.push_back({"rb2405", 3, static_cast<double>(values.at(0)), 1, 0, 0});
            // The flag is cleared before the callback, so whoever handles the result already finds
            // this worker free.
            busy_[static_cast<std::size_t>(k)] = false;
            done_(k, std::move(result));
        });
        return true;
    }
    // Opening comes first, since joining a held run that still waits would never return. The held
    // runs are not dropped: they finish normally and deliver their results through done_.
    void StopAll() override {
        script_.Open();
        for (auto& thread : threads_)
            if (thread.joinable()) thread.join();
    }
    void Release() override { StopAll(); }

private:
    Script& script_;
    Done done_;
    std::vector<std::atomic<bool>> busy_;
    std::vector<std::thread> threads_;
};

class EngineTest : public ::testing::Test {
protected:
    EngineTest() : engine_([this] { return std::make_unique<ScriptedPool>(script_); }, 4) {}

    // Takes results until the run is complete (at most a minute): their parameter texts.
    std::multiset<std::string> Collect(std::int32_t wanted) {
        // A multiset keeps duplicates, so a combination delivered twice shows up in the
        // comparison. If the time runs out, the set comes back short and the test fails instead of
        // hanging.
        std::multiset<std::string> texts;
        const auto deadline = std::chrono::steady_clock::now() + 60s;
        OptimizeResult result;
        while (static_cast<std::int32_t>(texts.size()) < wanted &&
               std::chrono::steady_clock::now() < deadline) {
            if (engine_.GetTradeDataLocal(result)) {
                // The pool prices its trade with the first value, and stod stops at the comma:
                // "15,2" gives 15. A result paired with another run's trades would differ.
                EXPECT_EQ(result.trades.at(0).price, std::stod(result.paramText));
                texts.insert(result.paramText);
            } else {
                std::this_thread::sleep_for(1ms);
            }
        }
        return texts;
    }
    bool WaitFinished() {
        for (int i = 0; i < 60000 && !engine_.Finished(); ++i)
            std::this_thread::sleep_for(1ms);
        return engine_.Finished();
    }
    int Start() {
        return engine_.StartOptimize(trading::AutoTradeModel{}, "20240401", "20240411", 100000, true);
    }

    // Declared before the engine so that it is destroyed after it: the engine's pool still uses
    // the script while it joins its threads.
    ScriptedPool::Script script_;
    TunesmithClass engine_;
};

TEST_F(EngineTest, EveryCombinationComesBackOnceAndTakingTheLastEndsTheRun) {
    // The range 5 to 20 by 10 gives 5, 15 and the added end 20; with the two values of the second
    // row that makes 3 x 2 = 6.
    ASSERT_EQ(engine_.SetCombination({0, 0}, {{0, {5, 20, 10}}, {1, {1, 2, 1}}}, true, false), 6u);
    EXPECT_EQ(engine_.WorkerCount(), 4);
    ASSERT_EQ(Start(), 0);
    EXPECT_EQ(Collect(6), (std::multiset<std::string>{"5,1", "5,2", "15,1", "15,2", "20,1", "20,2"}));
    ASSERT_TRUE(WaitFinished());
    EXPECT_FALSE(engine_.Running());
    EXPECT_EQ(engine_.DoneCount(), 6);
    EXPECT_EQ(script_.starts, 6);
    OptimizeResult none;
    EXPECT_FALSE(engine_.GetTradeDataLocal(none));
}

TEST_F(EngineTest, AGridAboveTheLimitIsRefusedAndNothingIsBuilt) {
    // 400 x 500 is exactly the limit and is still built.
    ASSERT_EQ(engine_.SetCombination({0, 0}, {{0, {1, 400, 1}}, {1, {1, 500, 1}}}, true, false), 200000u);
    EXPECT_EQ(engine_.Combinations().size(), 200000u);
    EXPECT_EQ(engine_.Combinations().back(), (Combination{400, 500}));
    // 3 x 66667 is one above the limit. The count is still returned, so the caller can name it,
    // but the list is left empty.
    EXPECT_EQ(engine_.SetCombination({0, 0}, {{0, {1, 3, 1}}, {1, {1, 66667, 1}}}, true, false), 200001u);
    EXPECT_TRUE(engine_.Combinations().empty());
    EXPECT_EQ(engine_.Total(), 200000); // kept from the last grid built
    // 65536 x 65536 is 2^32, one more than 32 bits hold. The count stays at the largest value
    // instead of wrapping to 0, which would pass as a small grid.
    EXPECT_EQ(engine_.SetCombination({0, 0}, {{0, {1, 65536, 1}}, {1, {1, 65536, 1}}}, true, false),
              4294967295u);
    EXPECT_TRUE(engine_.Combinations().empty());
    EXPECT_EQ(Start(), -4);
}

TEST_F(EngineTest, FewerCombinationsThanWorkersUseOneWorkerEach) {
    TunesmithClass engine([this] { return std::make_unique<ScriptedPool>(script_); }, 8);
    ASSERT_EQ(engine.SetCombination({0}, {{0, {1, 3, 1}}}, true, false), 3u);
    EXPECT_EQ(engine.WorkerCount(), 3);
    ASSERT_EQ(engine.SetCombination({0}, {{0, {1, 3, 1}}}, true, true), 3u);
    EXPECT_EQ(engine.WorkerCount(), 1); // multi-period
}

TEST_F(EngineTest, AStartTheWorkersRefuseNamesTheCause) {
    ASSERT_EQ(engine_.SetCombination({0}, {{0, {1, 3, 1}}}, true, false), 3u);
    // Create reads the status at each start, so one engine can be refused twice for different
    // causes and needs no reset in between.
    script_.createStatus = -1;
    EXPECT_EQ(Start(), -1);
    EXPECT_EQ(Tunesmith_CreateFailureText(-1), "指标不存在,请确认!");
    script_.createStatus = -2;
    EXPECT_EQ(Start(), -2);
    EXPECT_EQ(Tunesmith_CreateFailureText(-2), "策略指标的版本不一致,请重新编译指标!");
    EXPECT_FALSE(engine_.Running());
    script_.createStatus = 0;
    // The workers would accept this start, so -3 comes from the engine's own check of the capital
    // of 0.
    EXPECT_EQ(engine_.StartOptimize(trading::AutoTradeModel{}, "20240401", "20240411", 0, true), -3);
}

TEST_F(EngineTest, ANewRunNeverCountsTheResultsOfAStoppedOne) {
    // With all four workers held, the blocks 1-2, 3-4, 5-6 and 7-8 stop at their first values.
    // That is why the result taken later is 1, 3, 5 or 7, in whatever order the threads wake.
    script_.held = {0, 1, 2, 3};
    ASSERT_EQ(engine_.SetCombination({0}, {{0, {1, 8, 1}}}, true, false), 8u);
    ASSERT_EQ(Start(), 0);
    // Stopping before all four runs have begun would leave fewer starts and results than the test
    // counts on.
    while (script_.starts < 4)
        std::this_thread::sleep_for(1ms);
    engine_.Stop(); // the four held runs end now and queue their results
    ASSERT_TRUE(engine_.Finished());
    // Still four: the results that arrived during the stop did not make the engine start the
    // second half of any block.
    EXPECT_EQ(script_.starts, 4);
    // Queued results of the stopped run are still collected until a new run starts.
    OptimizeResult first;
    ASSERT_TRUE(engine_.GetTradeDataLocal(first));
    EXPECT_TRUE(first.paramText == "1" || first.paramText == "3" || first.paramText == "5" ||
                first.paramText == "7")
        << first.paramText;

    script_.held.clear();
    // These values do not overlap with 1 to 8, so any of the three results left in the queue would
    // be recognised among the new ones.
    ASSERT_EQ(engine_.SetCombination({0}, {{0, {101, 104, 1}}}, true, false), 4u);
    ASSERT_EQ(Start(), 0);
    EXPECT_EQ(Collect(4), (std::multiset<std::string>{"101", "102", "103", "104"}));
    ASSERT_TRUE(WaitFinished());
    EXPECT_EQ(engine_.DoneCount(), 4);
}

TEST_F(EngineTest, AnIdleWorkerTakesTheRestOfAnotherBlock) {
    TunesmithClass engine([this] { return std::make_unique<ScriptedPool>(script_); }, 2);
    script_.held = {0};
    ASSERT_EQ(engine.SetCombination({0}, {{0, {1, 10, 1}}}, true, false), 10u);
    ASSERT_EQ(engine.StartOptimize(trading::AutoTradeModel{}, "20240401", "20240411", 100000, true), 0);
    // Worker 0 holds combination 1; worker 1 runs its block 6..10 and then 2..5 from the back.
    std::vector<std::string> order;
    OptimizeResult result;
    // Nine is everything except the combination worker 0 holds. With only worker 1 running, the
    // order is fixed and can be compared exactly.
    while (order.size() < 9)
        if (engine.GetTradeDataLocal(result))
            order.push_back(result.paramText);
        else
            std::this_thread::sleep_for(1ms);
    EXPECT_EQ(order, (std::vector<std::string>{"6", "7", "8", "9", "10", "5", "4", "3", "2"}));
    script_.Open();
    while (!engine.GetTradeDataLocal(result))
        std::this_thread::sleep_for(1ms);
    EXPECT_EQ(result.paramText, "1");
    // WaitFinished() watches the fixture's engine, so this local one is polled here.
    for (int i = 0; i < 60000 && !engine.Finished(); ++i)
        std::this_thread::sleep_for(1ms);
    EXPECT_TRUE(engine.Finished());
}

TEST(ProgressText, TextsBeforeDuringAndAfterARun) {
    EXPECT_EQ(Tunesmith_ProgressText(0, 0, 0), "没有优化的数据");
    // Before the first result the average is the elapsed time: 10 x 36 - 36 = 324 s left.
    EXPECT_EQ(Tunesmith_ProgressText(10, 0, 36000),
              "当前共有10组数据需要计算优化.\r\n目前已经完成0组数据\r\n平均每组完成时间36.00秒\r\n"
              "预计还需要324秒(0.09小时)完成");
    // The arguments are the total, the finished count and the elapsed milliseconds. 90 s / 3 is 30
    // s each, and 10 x 30 - 90 leaves 210 s, or 0.058 hours, shown as 0.06.
    EXPECT_EQ(Tunesmith_ProgressText(10, 3, 90000),
              "当前共有10组数据需要计算优化.\r\n目前已经完成3组数据\r\n平均每组完成时间30.00秒\r\n"
              "预计还需要210秒(0.06小时)完成");
    EXPECT_EQ(Tunesmith_ProgressText(3, 3, 5400000),
              "优化已完成,共优化3组数据.\r\n平均每组完成时间1800.00秒\r\n共耗时5400秒(1.50小时)完成优化");
    // 100 combinations in 0.35 s: 3.5 ms each, which in seconds would read 0.00; 10 ms each reads 0.01 s.
    EXPECT_EQ(Tunesmith_ProgressText(100, 100, 350),
              "优化已完成,共优化100组数据.\r\n平均每组完成时间3.50毫秒\r\n共耗时0秒(0.00小时)完成优化");
    EXPECT_EQ(Tunesmith_ProgressText(100, 100, 1000),
              "优化已完成,共优化100组数据.\r\n平均每组完成时间0.01秒\r\n共耗时1秒(0.00小时)完成优化");
    // 1200 ms / 40 is 30 ms each, and 100 x 0.03 - 1.2 leaves 1.8 s. The text says 1, so whole
    // seconds are cut off, not rounded.
    EXPECT_EQ(Tunesmith_ProgressText(100, 40, 1200),
              "当前共有100组数据需要计算优化.\r\n目前已经完成40组数据\r\n平均每组完成时间0.03秒\r\n"
              "预计还需要1秒(0.00小时)完成");
    EXPECT_EQ(Tunesmith_StoppedText(100, 40), "优化已停止,共100组数据,已经完成40组数据");
}

// The summary's duration ends when the last result was taken, with or without a refresh while
// the run went on.
TEST_F(EngineTest, TheSummaryCountsUpToTheLastResultOfTheRun) {
    platform::FakeClock clock;
    platform::SetClockForTesting(&clock);
    // Three combinations use three workers, so holding these three keeps the finished count at 0
    // until Open().
    script_.held = {0, 1, 2};
    ASSERT_EQ(engine_.SetCombination({0}, {{0, {1, 3, 1}}}, true, false), 3u);
    ASSERT_EQ(Start(), 0);
    std::wstring text;
    engine_.GetProgressText(text);
    EXPECT_EQ(text, Fun_GbkToUnicode(
                        "当前共有3组数据需要计算优化.\r\n目前已经完成0组数据\r\n平均每组完成时间0.00秒\r\n"
                        "预计还需要0秒(0.00小时)完成"));
    clock.Advance(5400s); // no refresh while the run goes on
    script_.Open();
    EXPECT_EQ(Collect(3).size(), 3u);
    // These ten minutes pass after the last result was taken and must not count: with them the
    // average would be 6000 / 3 = 2000 s instead of 1800.
    clock.Advance(600s);
    engine_.GetProgressText(text);
    // The fake clock is a local variable and the engine outlives it, so the real clock is put back
    // before the test returns.
    platform::SetClockForTesting(nullptr);
    EXPECT_EQ(text, Fun_GbkToUnicode("优化已完成,共优化3组数据.\r\n平均每组完成时间1800.00秒\r\n"
                                     "共耗时5400秒(1.50小时)完成优化"));
}

} // namespace
