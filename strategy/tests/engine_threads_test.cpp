#include <atomic>
#include <chrono>
#include <thread>

#include "engine_fixture.h"
#include "tools/testing/test_deadline.h"

namespace engine_test {
namespace {

// A data thread runs live passes while a UI thread changes parameters and bindings and reads
// descriptions: every step goes through the engine lock, so the sanitizer sees no race.
TEST_F(EngineTest, LivePassesAndUiChangesDoNotRace) {
    constexpr ViewKey kView = 0xC000;
    ASSERT_EQ(Pm_CreateIndicatorFun(2, kView, nullptr, kProbe, ""), 0);
    ASSERT_EQ(Pm_CreateIndicatorFun(2, kView, nullptr, kAvgline, ""), 1);
    const std::string key = Pm_ModifyIndicator(kView, 0, 60, 3, 1e8, "rb2405");
    Pm_ModifyIndicator(kView, 1, 60, 3, 1e8, "rb2405");
    std::atomic<bool> stop{false};
    std::atomic<int> passes{0};
    std::thread data([&] {
        for (int i = 0; !stop; ++i) {
            store_->Queue(key, {Bar("rb2405", 60.0 * i, 3500 + i % 7)}, true);
            Pm_UpdatePolicy(kView, Bar("rb2405", 60.0 * i, 3500));
            ++passes;
        }
    });
    // The UI side goes on until the data thread has run passes too (a loaded machine may start it late).
    const auto deadline = std::chrono::steady_clock::now() + suite_testing::Scaled(std::chrono::seconds(10));
    for (int i = 0; i < 200 || (passes < 20 && std::chrono::steady_clock::now() < deadline); ++i) {
        if (IndicatorInfo* info = Pm_GetIndicatorInfo(kView, 0)) {
            Pm_Lock(L"ui");
            info->parameters[0].value = i % 5 + 1;
            Pm_Unlock(L"ui");
        }
        Pm_SetVar(kView, 0);
        strategy::IndicatorSnapshot snapshot;
        ASSERT_TRUE(Pm_SnapshotIndicator(kView, 0, snapshot));
        ASSERT_FALSE(snapshot.lines.empty());
        if (i % 50 == 0) Pm_ModifyIndicator(kView, 1, i % 100 == 0 ? 300 : 60, 3, 1e8, "rb2405");
    }
    stop = true;
    data.join();
    EXPECT_GT(passes.load(), 0);
    EXPECT_GT(Executions(kView, 0), 0);
}

} // namespace
} // namespace engine_test
