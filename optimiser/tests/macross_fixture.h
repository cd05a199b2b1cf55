#pragma once

// The shipped strategy MaCross as the build laid it out in the install tree, listed in the
// program tree's catalogue, with the reference data loaded and the terminal's K-line store.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "editor/evaluation/evaluation.h"
#include "editor/evaluation/tests/crossover_history.h"
#include "editor/evaluation/tests/run_records.h"
#include "foundation/identity.h"
#include "marketstore/kline_store.h"
#include "optimiser/tunesmith_engine.h"
#include "refdata/history_files.h"
#include "refdata/playback_history.h"
#include "strategy/tests/model_fixture.h"

namespace optimiser_test {

inline constexpr char kStrategy[] = "MaCross";

using evaluation_test::Trade;
using evaluation_test::Trades;

// MaCross on one-minute bars of the contract.
inline trading::AutoTradeModel Settings(const std::string& code) {
    return evaluation_test::MinuteSettings(code, kStrategy);
}

// Every result of the run (at most two minutes), by parameter text.
inline std::map<std::string, std::vector<Trade>> Collect(Tunesmith::TunesmithClass& engine) {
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

// One tick a minute of the crossover market on the day, as the tick day file of rb2405.
inline void WriteTickDay(const std::string& day, int from, int count) {
    std::vector<BarRecord> ticks;
    const double start = static_cast<double>(Fun_ParseDateTimeCompact(day + "090130"));
    for (int k = 0; k < count; ++k) {
        BarRecord tick{};
        BarRecord_SetCode(tick, "xx");
        tick.time = start + 60.0 * k;
        tick.open = tick.high = tick.low = tick.close = evaluation_test::CrossoverPrice(from + k);
        tick.volume = k + 1;
        tick.bidPrice = tick.close - 1;
        tick.askPrice = tick.close + 1;
        tick.bidVolume = tick.askVolume = 5;
        ticks.push_back(tick);
    }
    refdata_test::WriteBars(Data_HisFolder('t') + Data_MakeDayFileName('t', engine_test::kCode, day, ""), ticks);
}

class MaCrossTest : public engine_test::RunnerTest {
protected:
    void SetUp() override {
        RunnerTest::SetUp();
        UserIdentity::SetUserId(engine_test::kAccount, "pw", "1.0", 0, "");
        std::filesystem::copy_file(std::string(SUITE_OUT_DIR) + "/system/formula/standard/MaCross.so",
                                   engine_test::ProgramTree().File("system/formula/standard/MaCross.so"),
                                   std::filesystem::copy_options::overwrite_existing);
        File_ClearFormulaCatalogue();
        Evaluation_Init();
        ASSERT_FALSE(File_GetFormulaDllPath(kStrategy).empty());
        // The terminal's K-line store, which a runner's next run finds emptied.
        LoadReferenceData();
        Pm_SetKlineStore(nullptr);
        Kline_InitStore();
    }
    void TearDown() override {
        Evaluation_Release();
        RunnerTest::TearDown();
        Kline_Release();
    }

    // The crossover market's minute history of rbZL from the stand-in.
    void ServeCrossoverHistory() {
        std::vector<double> closes, times;
        server_.Script(evaluation_test::CrossoverHistoryRules(engine_test::kCode, server_.Port(), closes, times));
        Data_ClearMainIndexCacheForTesting();
        CFuturesInstrumentInfo::SetCodeDownloadAddr(engine_test::kCode, 'f', "his", "", host_, server_.Port(), "");
    }
};

} // namespace optimiser_test
