// Bars per second of a full run of a strategy model through the real runner: 1,000,000 bars
// queued from ticks and drained by the model thread, each bar a pass over the model's view whose
// strategy sends an order on every bar.

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <thread>

#include "foundation/formula_catalogue.h"
#include "platform/program_dir.h"
#include "platform/tests/temp_dir.h"
#include "strategy/policy_engine.h"
#include "strategy/run_policy.h"
#include "strategy/view_manager.h"
#include "strategy_bench_tree.h"

namespace {

constexpr std::int64_t kBars = 1'000'000;
constexpr char kCode[] = "rb2405";

std::atomic<std::int64_t> g_orders{0};

int CountOrder(std::string, int, int, double, int) {
    return static_cast<int>(++g_orders);
}

// Every pass of a series gains the next bar of a synthetic market.
class StreamStore : public strategy::KlineStorePort {
public:
    std::string AddKLine(ViewKey view, std::int32_t period, std::int32_t, std::int32_t, std::int32_t,
                         const std::string& code) override {
        return code + "_" + std::to_string(period) + "_" + std::to_string(view);
    }
    bool DeleteKLine(const std::string&) override { return false; }
    void ClearData(const std::string&) override {}
    bool UpdateKLine(DataSourceRecord& record, std::vector<BarRecord>& out) override {
        const std::int64_t i = next_++;
        BarRecord bar{};
        BarRecord_SetCode(bar, kCode);
        bar.time = 1483200000 + 60.0 * static_cast<double>(i);
        bar.open = bar.high = bar.low = bar.close = 3000 + static_cast<double>(i % 97);
        out.assign(1, bar);
        record.newBar = 1;
        // The view keeps a day's worth of bars, as a live series would after its trim.
        if (record.bars.size() > 2000) record.bars.erase(record.bars.begin(), record.bars.begin() + 1000);
        return true;
    }
    bool CopyKLine(DataSourceRecord&) override { return true; }
    bool AddHisData(const std::string&, const BarRecord*, std::size_t, bool) override { return true; }
    bool LastBarDayStart(const std::string&, std::int64_t) override { return true; }
    std::string WriteDataDirFile(const std::string&, std::int32_t) override { return ""; }

private:
    std::int64_t next_ = 0;
};

void Prepare() {
    static platform::TempDir tree("runner-bench-");
    static const bool ready = [] {
        StrategyBench_LayOutTree(tree, "Probe");
        std::filesystem::copy_file(std::string(STRATEGY_TEST_PLUGINS) + "/Probe.so",
                                   tree.File("system/formula/standard/Probe.so"));
        platform::SetProgramDirForTesting(tree.Path());
        std::vector<FormulaCategory> categories;
        File_LoadFormulaList(categories, "bench");
        Pm_SetKlineStore(std::make_shared<StreamStore>());
        Pm_Init("main");
        Pm_SetTradeCallbacks(CountOrder, nullptr, nullptr);
        return true;
    }();
    (void)ready;
}

void BM_ModelRun(benchmark::State& state) {
    Prepare();
    TickRecord tick;
    std::memset(&tick, 0, sizeof tick);
    TickRecord_SetText(tick.code, kCode);
    tick.last = 3000;
    for (auto _ : state) {
        state.PauseTiming();
        auto model = std::make_unique<RunPolicyClass>();
        model->m_code = kCode;
        if (model->CreateFormula("Probe", 60) < 1) {
            state.SkipWithError("the strategy did not load");
            return;
        }
        model->ChangeRunMode(1);
        const std::int64_t ordersBefore = g_orders;
        state.ResumeTiming();
        model->StartPolicy("", ""); // history (none here) and the model thread
        for (std::int64_t i = 0; i < kBars; ++i)
            model->PushData(tick);
        while (g_orders - ordersBefore < kBars)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        state.PauseTiming();
        model.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kBars);
}
BENCHMARK(BM_ModelRun)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

} // namespace
