#pragma once

// The shipped strategy MaCross as the build laid it out in the install tree, listed in the
// program tree's catalogue, with the reference data loaded and the terminal's K-line store.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "editor/evaluation/evaluation.h"
#include "editor/evaluation/tests/crossover_history.h"
#include "foundation/identity.h"
#include "marketstore/kline_store.h"
#include "refdata/history_files.h"
#include "refdata/playback_history.h"
#include "strategy/tests/model_fixture.h"

namespace optimiser_test {

inline constexpr char kStrategy[] = "MaCross";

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
