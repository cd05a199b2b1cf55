// Bars per second of the strategy road, engine and strategy alone, against a bare loop of the
// same rules, in one process over the same 200,000 one-minute bars. The strategy is a 5/20
// moving-average crossover that reverses on every cross (always in the market once it has
// entered), translated from its script and built at start. Each bar goes through the real runner's
// per-record update as a finished bar: appended to the model's series in the K-line store, then
// the strategy's pass, whose orders reach a counting order callback. The bare loop keeps two
// rolling sums and sends its orders through the same callback.
//
// Counters: both rates, their ratio (ours over the bare loop), the orders of each (they must
// agree) and the minor page faults per million bars of our run.

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <chrono>
#include <cmath>
#include <filesystem>

#include "foundation/formula_catalogue.h"
#include "marketstore/kline_store.h"
#include "marketstore/tests/synthetic_bars.h"
#include "platform/program_dir.h"
#include "platform/tests/temp_dir.h"
#include "strategy/bench/bare_crossover.h"
#include "strategy/policy_engine.h"
#include "strategy/run_policy.h"
#include "strategy/tests/crossover_plugin.h"
#include "strategy_bench_tree.h"

namespace {

constexpr std::size_t kBars = 200'000;
constexpr char kCode[] = "rb2405";
constexpr char kStrategy[] = "SmaReversal";
constexpr int kFast = 5, kSlow = 20;

std::int64_t g_orders = 0;

int CountOrder(std::string, int, int, double, int) {
    return static_cast<int>(++g_orders);
}

const std::vector<BarRecord>& Market() {
    static const std::vector<BarRecord> bars = SyntheticMinuteBars(kBars, kCode);
    return bars;
}

// Empty when the program folder, the plug-in and the engine are ready, else why not.
std::string Prepare() {
    static platform::TempDir tree("road-bench-");
    static const std::string problem = []() -> std::string {
        StrategyBench_LayOutTree(tree, kStrategy);
        platform::SetProgramDirForTesting(tree.Path());
        std::string error;
        if (ScriptPlugin_Build(kStrategy, "sma_reversal.txt", error).empty()) return error;
        std::vector<FormulaCategory> categories;
        File_LoadFormulaList(categories, "bench");
        Kline_InitStore();
        Pm_Init("main");
        Pm_SetTradeCallbacks(CountOrder, nullptr, nullptr);
        return "";
    }();
    return problem;
}

long MinorFaults() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

double Seconds(std::chrono::steady_clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

void BM_StrategyRoad(benchmark::State& state) {
    if (const std::string problem = Prepare(); !problem.empty()) {
        state.SkipWithError(problem.c_str());
        return;
    }
    const std::vector<BarRecord>& market = Market();
    double oursSeconds = 0, bareSeconds = 0;
    std::int64_t oursOrders = 0, bareOrders = 0;
    long faults = 0;
    for (auto _ : state) {
        auto model = std::make_unique<RunPolicyClass>();
        model->m_code = kCode;
        model->m_hrType = 3; // a series of its own, fed by the runner only
        model->m_barFeed = true;
        if (model->CreateFormula(kStrategy, 60) < 1) {
            state.SkipWithError("the strategy did not load");
            return;
        }
        model->ChangeRunMode(1);

        std::int64_t before = g_orders;
        const long faultsBefore = MinorFaults();
        auto start = std::chrono::steady_clock::now();
        for (const BarRecord& bar : market)
            model->UpdateData(bar);
        const double ours = Seconds(std::chrono::steady_clock::now() - start);
        faults += MinorFaults() - faultsBefore;
        oursOrders += g_orders - before;
        model.reset();

        before = g_orders;
        start = std::chrono::steady_clock::now();
        BareCrossover bare(kFast, kSlow, true, [](int direction, double price) {
            CountOrder(kCode, direction, 1, price, 0);
        });
        for (const BarRecord& bar : market)
            bare.Bar(bar.close);
        const double bareRun = Seconds(std::chrono::steady_clock::now() - start);
        bareOrders += g_orders - before;

        oursSeconds += ours;
        bareSeconds += bareRun;
        state.SetIterationTime(ours);
    }
    if (oursOrders != bareOrders) state.SkipWithError("the strategy and the bare loop sent different orders");
    const double runs = static_cast<double>(state.iterations());
    const double bars = runs * static_cast<double>(kBars);
    state.counters["ours_bars_per_second"] = bars / oursSeconds;
    state.counters["bare_bars_per_second"] = bars / bareSeconds;
    state.counters["ours_over_bare"] = bareSeconds / oursSeconds;
    state.counters["orders"] = static_cast<double>(oursOrders) / runs;
    state.counters["bare_orders"] = static_cast<double>(bareOrders) / runs;
    state.counters["faults_per_million_bars"] = static_cast<double>(faults) / bars * 1e6;
}
BENCHMARK(BM_StrategyRoad)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(2.0);

} // namespace
