// Bars per second of a full history run of the crossover strategy, translated from its script
// and built at start: 1,000,000 finished bars given one by one to the real runner, each appended
// to the model's series in the K-line store and run through the strategy, whose crosses send
// their orders to the order callback.

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <atomic>
#include <cmath>
#include <filesystem>

#include "foundation/formula_catalogue.h"
#include "marketstore/kline_store.h"
#include "platform/program_dir.h"
#include "platform/tests/temp_dir.h"
#include "strategy/policy_engine.h"
#include "strategy/run_policy.h"
#include "strategy/tests/crossover_plugin.h"
#include "strategy/view_manager.h"

namespace {

constexpr std::int64_t kBars = 1'000'000;
constexpr char kCode[] = "rb2405";

std::atomic<std::int64_t> g_orders{0};

int CountOrder(std::string, int, int, double, int) {
    return static_cast<int>(++g_orders);
}

// Empty when the program folder is ready, else why not.
std::string Prepare() {
    static platform::TempDir tree("crossover-bench-");
    static const std::string problem = []() -> std::string {
        namespace fs = std::filesystem;
        fs::create_directories(tree.File("system/formula/standard"));
        fs::create_directories(tree.File("system/formula/lib"));
        fs::create_directories(tree.File("system/user/bench"));
        fs::create_directories(tree.File("system/error"));
        fs::copy_file(std::string(SUITE_OUT_DIR) + "/system/formula/lib/formula.db",
                      tree.File("system/formula/lib/formula.db"));
        fs::copy_file(std::string(SUITE_OUT_DIR) + "/resource/Template/userformula.db",
                      tree.File("system/user/bench/userformula.db"));
        platform::SetProgramDirForTesting(tree.Path());
        std::string error;
        if (CrossoverPlugin_Build(error).empty()) return error;
        sqlite3* db = nullptr;
        sqlite3_open(tree.File("system/user/bench/userformula.db").c_str(), &db);
        sqlite3_exec(db,
                     "insert into Function values('Crossover', 3, 'Crossover.zep', 1, '', '', 0, 'Crossover', "
                     "'', '', '', 3, 0, '')",
                     nullptr, nullptr, nullptr);
        sqlite3_close(db);
        std::vector<FormulaCategory> categories;
        File_LoadFormulaList(categories, "bench");
        Kline_InitStore();
        Pm_Init("main");
        Pm_SetTradeCallbacks(CountOrder, nullptr, nullptr);
        return "";
    }();
    return problem;
}

// A minute market that swings around 3000, so the averages cross every few dozen bars.
BarRecord MarketBar(std::int64_t i) {
    BarRecord bar{};
    BarRecord_SetCode(bar, kCode);
    bar.time = 1483200000 + 60.0 * static_cast<double>(i);
    bar.close = 3000 + 40 * std::sin(static_cast<double>(i) * 0.11) + 7 * std::sin(static_cast<double>(i) * 0.7);
    bar.open = bar.close - 1;
    bar.high = bar.close + 2;
    bar.low = bar.close - 2;
    bar.volume = static_cast<double>(i);
    return bar;
}

void BM_CrossoverHistoryRun(benchmark::State& state) {
    if (const std::string problem = Prepare(); !problem.empty()) {
        state.SkipWithError(problem.c_str());
        return;
    }
    std::int64_t orders = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto model = std::make_unique<RunPolicyClass>();
        model->m_code = kCode;
        model->m_hrType = 3; // a series of its own, fed by the runner only
        model->m_barFeed = true;
        if (model->CreateFormula("Crossover", 60) < 1) {
            state.SkipWithError("the strategy did not load");
            return;
        }
        model->ChangeRunMode(1);
        const std::int64_t ordersBefore = g_orders;
        state.ResumeTiming();
        for (std::int64_t i = 0; i < kBars; ++i)
            model->UpdateData(MarketBar(i));
        state.PauseTiming();
        orders += g_orders - ordersBefore;
        model.reset();
        state.ResumeTiming();
    }
    state.counters["bars_per_second"] =
        benchmark::Counter(static_cast<double>(state.iterations() * kBars), benchmark::Counter::kIsRate);
    state.counters["orders"] = static_cast<double>(orders) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_CrossoverHistoryRun)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

} // namespace
