// The evaluation runner over the crossover script, translated and built at test time: K-line
// evaluation over day files the stand-in serves, tick evaluation record by record over tick day
// files on disk, and stop and release of its thread.

#include "editor/evaluation/evaluation.h"

#include <cmath>
#include <filesystem>
#include <fstream>

#include "editor/evaluation/tests/crossover_history.h"
#include "editor/evaluation/tests/run_records.h"
#include "foundation/identity.h"
#include "marketstore/kline_store.h"
#include "platform/process.h"
#include "refdata/history_files.h"
#include "refdata/playback_history.h"
#include "strategy/tests/crossover_plugin.h"
#include "strategy/tests/model_fixture.h"
#include "tools/testing/process_threads.h"
#include "tools/testing/test_deadline.h"

namespace {

using engine_test::kCode;
using evaluation_test::CrossoverPrice;
using standin::Rule;

using evaluation_test::Trade;
using evaluation_test::Trades;

double Mean(const std::vector<double>& closes, std::size_t end, std::size_t n) {
    double sum = 0;
    for (std::size_t i = end + 1 - n; i <= end; ++i)
        sum += closes[i];
    return sum / static_cast<double>(n);
}

// The script's rules worked out directly: 3- and 6-bar averages of the closes; a lot bought at the
// close where the fast one crosses above the slow one, the lot sold where it crosses below.
std::vector<Trade> WorkedOut(const std::vector<double>& closes, const std::vector<double>& times) {
    std::vector<Trade> trades;
    int position = 0;
    for (std::size_t i = 6; i < closes.size(); ++i) {
        const double fast = Mean(closes, i, 3), slow = Mean(closes, i, 6);
        const double fastBefore = Mean(closes, i - 1, 3), slowBefore = Mean(closes, i - 1, 6);
        if (fast > slow && fastBefore <= slowBefore) {
            trades.push_back({3, closes[i], 1, times[i]});
            ++position;
        } else if (fast < slow && fastBefore >= slowBefore && position > 0) {
            trades.push_back({4, closes[i], 1, times[i]});
            --position;
        }
    }
    return trades;
}

using suite_testing::ProcessThreadNames;
using suite_testing::ThreadsSettleAt;

class EvaluationTest : public engine_test::RunnerTest {
protected:
    void SetUp() override {
        RunnerTest::SetUp();
        UserIdentity::SetUserId(engine_test::kAccount, "pw", "1.0", 0, "");
        static std::string error;
        static const std::string plugin = CrossoverPlugin_Build(error);
        ASSERT_FALSE(plugin.empty()) << error;
        ASSERT_NO_FATAL_FAILURE(ListStrategy(kCrossoverClass, kCrossoverClass));
        Evaluation_Init();
    }
    void TearDown() override {
        Evaluation_Release();
        RunnerTest::TearDown();
    }

    static trading::AutoTradeModel Settings(const std::string& code,
                                            const std::string& strategy = kCrossoverClass) {
        return evaluation_test::MinuteSettings(code, strategy);
    }

    // Waits for every runner to end.
    static bool WaitIdle() {
        return suite_testing::WaitUntil(Evaluation_IsAllIdle, std::chrono::seconds(20));
    }

    static std::vector<Trade> RunnerTrades() {
        ModalInfo info;
        Evaluation_GetModalInfo(info, 0);
        EXPECT_NE(info.trades, nullptr);
        return info.trades ? Trades(*info.trades) : std::vector<Trade>{};
    }
};

TEST_F(EvaluationTest, AnEmptyListAnswersAsIdle) {
    EXPECT_EQ(Evaluation_NameEquals(kCrossoverClass, 0), -1);
    EXPECT_TRUE(Evaluation_IsAllIdle());
    int done = 7, total = 7;
    std::wstring text = L"kept";
    Evaluation_GetProgress(done, total, text);
    EXPECT_EQ(done, 0);
    EXPECT_EQ(total, 0);
    EXPECT_EQ(text, L"kept");
    EXPECT_FALSE(Evaluation_DeleteModal(0));
    EXPECT_EQ(Evaluation_SetVar({5, 20}, 0), "");
    ModalInfo info;
    info.name = "stale";
    EXPECT_EQ(Evaluation_GetModalInfo(info, 0).name, "");
}

TEST_F(EvaluationTest, ARunnerIsMadeOnlyForAStrategyTheCatalogueLists) {
    EXPECT_EQ(Evaluation_CreatModal(Settings(kCode, "NoSuchStrategy")), -1);
    EXPECT_EQ(Evaluation_CreatModal(Settings("")), -1);
    EXPECT_EQ(Evaluation_CreatModal(Settings("rb2405xxxxx")), -1); // longer than the records' code field
    EXPECT_EQ(Evaluation_NameEquals(kCrossoverClass, 0), -1);
    ASSERT_GE(Evaluation_CreatModal(Settings(kCode)), 0);
    EXPECT_EQ(Evaluation_NameEquals(kCrossoverClass, 0), 1);
    EXPECT_EQ(Evaluation_NameEquals("Other", 0), 0);
    EXPECT_EQ(Evaluation_NameEquals(kCrossoverClass, 1), -1);

    EXPECT_EQ(Evaluation_SetVar({5, 20}, 0), "5,20");
    EXPECT_EQ(Evaluation_SetVar({5}, 0), ""); // fewer values than parameters
    std::vector<std::pair<std::string, std::string>> texts;
    ASSERT_TRUE(Evaluation_GetOutputTexts(texts, 0));
    EXPECT_EQ(texts,
              (std::vector<std::pair<std::string, std::string>>{{"FastLength", "5"}, {"SlowLength", "20"}}));
    ModalInfo info;
    Evaluation_GetModalInfo(info, 0);
    EXPECT_EQ(info.paramText, "5,20");
    EXPECT_EQ(info.period, 60);
    EXPECT_EQ(info.code, kCode);

    EXPECT_TRUE(Evaluation_DeleteModal(0));
    EXPECT_EQ(Evaluation_NameEquals(kCrossoverClass, 0), -1);
}

TEST_F(EvaluationTest, CycleSecondsGiveTheLetter) {
    const std::pair<std::int32_t, char> cases[] = {{1, 's'}, {60, 'f'}, {3600, 'h'}, {86400, 'd'}};
    for (const auto& [seconds, letter] : cases)
        EXPECT_EQ(Evaluation_CycleLetter(seconds), letter) << seconds;
    trading::AutoTradeModel s = Settings(kCode);
    s.nCycle = 5;
    ASSERT_GE(Evaluation_CreatModal(s), 0);
    s.emCycleType = 86400;
    ASSERT_GE(Evaluation_CreatModal(s), 0);
    ModalInfo info;
    EXPECT_EQ(Evaluation_GetModalInfo(info, 0).period, 300);
    EXPECT_EQ(Evaluation_GetModalInfo(info, 1).period, 259200); // five days count as three
}

TEST_F(EvaluationTest, ARunOfAnotherTradeModeDoesNotStart) {
    trading::AutoTradeModel s = Settings(kCode);
    s.emTradeMode = 2;
    ASSERT_GE(Evaluation_CreatModal(s), 0);
    ASSERT_TRUE(suite_testing::SettleThreadList());
    const std::size_t threads = suite_testing::ProcessThreadCount();
    Evaluation_StartAll("20240408", "20240409", 100000, true);
    EXPECT_TRUE(Evaluation_IsAllIdle());
    EXPECT_TRUE(ThreadsSettleAt(threads)) << ProcessThreadNames();
}

// Three day files of the main contract's index (2 April is missing on the server and skipped).
TEST_F(EvaluationTest, KlineEvaluationTradesTheCrossesOfTheHistory) {
    std::vector<double> closes, times;
    const std::vector<Rule> rules =
        evaluation_test::CrossoverHistoryRules(kCode, server_.Port(), closes, times);
    // The first bar with both averages must not look like a cross, which the script's rule and
    // the worked-out one would read differently.
    ASSERT_LE(Mean(closes, 5, 3), Mean(closes, 5, 6));
    const std::vector<Trade> expected = WorkedOut(closes, times);
    ASSERT_GE(expected.size(), 4u);
    server_.Script(rules);
    Data_ClearMainIndexCacheForTesting();
    CFuturesInstrumentInfo::SetCodeDownloadAddr(kCode, 'f', "his", "", host_, server_.Port(), "");

    ASSERT_GE(Evaluation_CreatModal(Settings("rbZL")), 0);
    Evaluation_StartAll("20240403", "20240409", 100000, true);
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(RunnerTrades(), expected);
    int done = 0, total = 0;
    std::wstring text;
    Evaluation_GetProgress(done, total, text);
    EXPECT_EQ(done, total);
}

// The end notice runs on the run's thread while the run flag is still set, and reads the run's
// trades through the runner as the optimiser's callback does.
TEST_F(EvaluationTest, TheEndNoticeReadsTheTradesOfTheRunThatEnded) {
    std::vector<double> closes, times;
    const std::vector<Rule> rules =
        evaluation_test::CrossoverHistoryRules(kCode, server_.Port(), closes, times);
    const std::vector<Trade> expected = WorkedOut(closes, times);
    ASSERT_GE(expected.size(), 4u);
    server_.Script(rules);
    Data_ClearMainIndexCacheForTesting();
    CFuturesInstrumentInfo::SetCodeDownloadAddr(kCode, 'f', "his", "", host_, server_.Port(), "");

    ASSERT_GE(Evaluation_CreatModal(Settings("rbZL")), 0);
    std::vector<Trade> noticed;
    bool running = false;
    std::thread::id notifier;
    Evaluation_GetModal(0)->SetEndNotification(
        [&](std::int32_t index) {
            ModalInfo info;
            Evaluation_GetModalInfo(info, static_cast<unsigned>(index));
            running = Evaluation_GetModal(0)->IsRunning();
            notifier = std::this_thread::get_id();
            if (info.trades) noticed = Trades(*info.trades);
        },
        0);
    Evaluation_StartAll("20240403", "20240409", 100000, true);
    ASSERT_TRUE(WaitIdle());
    EXPECT_TRUE(running);
    EXPECT_NE(notifier, std::this_thread::get_id());
    EXPECT_EQ(noticed, expected);
}

class TickEvaluationTest : public EvaluationTest {
protected:
    void SetUp() override {
        EvaluationTest::SetUp();
        LoadReferenceData();
        Pm_SetKlineStore(nullptr);
        Kline_InitStore();
    }
    void TearDown() override {
        EvaluationTest::TearDown();
        Kline_Release();
    }
    // A tick day file of the contract on disk; its code field holds another text, which the
    // runner must replace.
    static void WriteTickDay(const std::string& day, const std::vector<double>& prices, double step,
                             std::vector<double>* times = nullptr) {
        std::vector<BarRecord> ticks;
        const double start = static_cast<double>(Fun_ParseDateTimeCompact(day + "090130"));
        for (std::size_t k = 0; k < prices.size(); ++k) {
            BarRecord tick{};
            BarRecord_SetCode(tick, "xx");
            tick.time = start + step * static_cast<double>(k);
            tick.open = tick.high = tick.low = tick.close = prices[k];
            tick.volume = static_cast<double>(k + 1);
            tick.bidPrice = prices[k] - 1;
            tick.askPrice = prices[k] + 1;
            tick.bidVolume = tick.askVolume = 5;
            ticks.push_back(tick);
            if (times) times->push_back(start + step * static_cast<double>(k));
        }
        refdata_test::WriteBars(Data_HisFolder('t') + Data_MakeDayFileName('t', kCode, day, ""), ticks);
    }
};

// One tick a minute on 8 and 9 April: every tick opens a bar of its own, so the crosses are
// those of the ticks' prices, and the days must come in date order.
TEST_F(TickEvaluationTest, TickEvaluationTradesTheCrossesRecordByRecordInDateOrder) {
    std::vector<double> prices, times;
    for (int i = 0; i < 80; ++i)
        prices.push_back(CrossoverPrice(i));
    ASSERT_LE(Mean(prices, 5, 3), Mean(prices, 5, 6));
    WriteTickDay("20240408", {prices.begin(), prices.begin() + 40}, 60, &times);
    WriteTickDay("20240409", {prices.begin() + 40, prices.end()}, 60, &times);
    const std::vector<Trade> expected = WorkedOut(prices, times);
    ASSERT_GE(expected.size(), 4u);

    ASSERT_GE(Evaluation_CreatModal(Settings(kCode)), 0);
    Evaluation_StartAll("20240408", "20240409", 100000, false);
    ASSERT_TRUE(WaitIdle());
    const std::vector<Trade> trades = RunnerTrades();
    ASSERT_EQ(trades.size(), expected.size());
    for (std::size_t k = 0; k < trades.size(); ++k) {
        EXPECT_EQ(trades[k].type, expected[k].type) << k;
        EXPECT_EQ(trades[k].price, expected[k].price) << k;
        EXPECT_EQ(trades[k].quantity, 1) << k;
        // The bar's time: the minute of the tick that made the cross.
        EXPECT_LT(std::abs(trades[k].time - expected[k].time), 60) << k;
    }
    int done = 0, total = 0;
    std::wstring text;
    Evaluation_GetProgress(done, total, text);
    EXPECT_EQ(done, 2);
    EXPECT_EQ(total, 2);
    EXPECT_TRUE(text == L"正在评测 20240408 的数据" || text == L"正在评测 20240409 的数据");
    EXPECT_FALSE(Evaluation_GetModal(0)->Incomplete());

    // A second run over the same days starts from empty series and gives the same trades.
    Evaluation_StartAll("20240408", "20240409", 100000, false);
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(RunnerTrades().size(), expected.size());
    EXPECT_EQ(Pm_GetViewBarCount(Evaluation_GetModal(0)->Key()), 80);
}

// 2 April has no tick file anywhere: the run trades the other two days and names the one it
// skipped; a second run that has every day names none.
TEST_F(TickEvaluationTest, AMissingDayIsSkippedAndNamed) {
    std::vector<double> prices, times;
    for (int i = 0; i < 80; ++i)
        prices.push_back(CrossoverPrice(i));
    WriteTickDay("20240401", {prices.begin(), prices.begin() + 40}, 60, &times);
    WriteTickDay("20240403", {prices.begin() + 40, prices.end()}, 60, &times);
    const std::vector<Trade> expected = WorkedOut(prices, times);
    ASSERT_GE(expected.size(), 4u);

    ASSERT_GE(Evaluation_CreatModal(Settings(kCode)), 0);
    Evaluation_StartAll("20240401", "20240403", 100000, false);
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(RunnerTrades().size(), expected.size());
    EXPECT_TRUE(Evaluation_GetModal(0)->Incomplete());
    EXPECT_EQ(Evaluation_GetModal(0)->SkippedDays(), std::vector<std::string>{"20240402"});
    EXPECT_EQ(Evaluation_GetModal(0)->SkippedDaysText(), "20240402");

    Evaluation_StartAll("20240401", "20240401", 100000, false);
    ASSERT_TRUE(WaitIdle());
    EXPECT_FALSE(Evaluation_GetModal(0)->Incomplete());
    EXPECT_TRUE(Evaluation_GetModal(0)->SkippedDays().empty());
}

// A runner's thread, made with it, serves all its runs: a stop leaves it waiting for the next, a
// release ends it.
TEST_F(TickEvaluationTest, StopKeepsTheRunnersOneThreadAndReleaseEndsIt) {
    std::vector<double> prices;
    for (int i = 0; i < 200000; ++i)
        prices.push_back(CrossoverPrice(i / 100));
    WriteTickDay("20240408", prices, 0.05);
    WriteTickDay("20240409", prices, 0.05);
    ASSERT_GE(Evaluation_CreatModal(Settings(kCode)), 0);
    ASSERT_TRUE(suite_testing::SettleThreadList());
    const std::size_t threads = suite_testing::ProcessThreadCount();

    for (int run = 0; run < 2; ++run) {
        Evaluation_StartAll("20240408", "20240409", 100000, false);
        EXPECT_FALSE(Evaluation_IsAllIdle()) << run;
        Evaluation_StopAll();
        EXPECT_TRUE(Evaluation_IsAllIdle()) << run;
        EXPECT_TRUE(ThreadsSettleAt(threads)) << run << ProcessThreadNames();
        RunnerTrades(); // readable once stopped
    }

    // A release while a run goes on stops and joins it too.
    Evaluation_StartAll("20240408", "20240409", 100000, false);
    Evaluation_Release();
    EXPECT_TRUE(ThreadsSettleAt(threads - 1)) << ProcessThreadNames();
    EXPECT_EQ(Evaluation_NameEquals(kCrossoverClass, 0), -1);
}

} // namespace
