// The optimisation engine over the evaluation runners with the shipped strategy MaCross (the
// 5/20 reversal crossover) on 200,000 one-minute bars, K-line: runs per second on 1, 2, 4 and
// all workers (parallel efficiency: runs/s on N workers over N x runs/s on one), one worker next
// to a bare C++ loop of the same rules over the same bars in the same process, the statistics'
// results per second for 10, 100 and 1,000 trades, and the peak memory of a 200,000-combination
// run. The store holds the bars already, so the figures are the engine's, not file reading.

#include <benchmark/benchmark.h>
#include <sched.h>
#include <sys/resource.h>

#include <filesystem>
#include <thread>

#include "editor/backtest/bench/bench_costs.h"
#include "editor/evaluation/bench/bench_history_store.h"
#include "editor/evaluation/evaluation.h"
#include "editor/evaluation/tests/run_records.h"
#include "foundation/identity.h"
#include "optimiser/result_statistics.h"
#include "optimiser/tunesmith_engine.h"
#include "platform/program_dir.h"
#include "platform/tests/temp_dir.h"
#include "strategy/bench/bare_crossover.h"
#include "strategy/bench/bare_crossover_threads.h"
#include "strategy/bench/strategy_bench_tree.h"
#include "strategy/bench/synthetic_market.h"
#include "strategy/policy_engine.h"

namespace {

using namespace Tunesmith;

constexpr std::int64_t kBars = 200'000;
constexpr char kCode[] = "rb2405";
constexpr char kStrategy[] = "MaCross";

const std::vector<BarRecord>& MarketBars() {
    static const std::vector<BarRecord> bars = [] {
        std::vector<BarRecord> out(kBars);
        for (std::int64_t i = 0; i < kBars; ++i)
            out[static_cast<std::size_t>(i)] = SyntheticMarket_Bar(kCode, i);
        return out;
    }();
    return bars;
}

// CPU seconds of the whole process so far (every thread).
double ProcessCpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// The cores this process may run on (all of them unless started under taskset).
std::int64_t UsableCores() {
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) != 0) return std::thread::hardware_concurrency();
    return CPU_COUNT(&set);
}

// Empty when the program folder holds the shipped strategy and the engine is ready.
std::string Prepare() {
    static platform::TempDir tree("optimiser-bench-");
    static const std::string problem = []() -> std::string {
        namespace fs = std::filesystem;
        StrategyBench_LayOutTree(tree, "Unused");
        std::error_code ec;
        fs::copy_file(std::string(SUITE_OUT_DIR) + "/system/formula/standard/MaCross.so",
                      tree.File("system/formula/standard/MaCross.so"), ec);
        if (ec) return "MaCross.so is not in the install tree: " + ec.message();
        platform::SetProgramDirForTesting(tree.Path());
        UserIdentity::SetUserId("bench", "pw", "1.0", 0, "");
        Evaluation_Init();
        Pm_Init("Optimize");
        Pm_SetKlineStore(std::make_shared<BenchHistoryStore>(MarketBars()));
        return "";
    }();
    return problem;
}

trading::AutoTradeModel Settings() {
    return evaluation_test::MinuteSettings(kCode, kStrategy);
}

// A grid of `count` combinations: fast 3..6 against slow lengths from 15 on.
std::map<std::int32_t, ValueRange> Grid(std::int32_t count) {
    return {{0, {3, 6, 1}}, {1, {15, 15 + count / 4 - 1, 1}}};
}

// Runs the grid on `workers` workers to its end; the trades of all results.
std::size_t RunGrid(TunesmithClass& engine, std::int32_t count) {
    engine.SetCombination({5, 20}, Grid(count), true, false);
    if (engine.StartOptimize(Settings(), "20170101", "20181231", 1000000, true) != 0) return 0;
    std::size_t trades = 0;
    OptimizeResult result;
    while (!engine.Finished())
        if (engine.GetTradeDataLocal(result))
            trades += result.trades.size();
        else
            std::this_thread::sleep_for(std::chrono::microseconds(100));
    return trades;
}

void BM_GridRuns(benchmark::State& state) {
    if (const std::string problem = Prepare(); !problem.empty()) {
        state.SkipWithError(problem.c_str());
        return;
    }
    const auto workers = static_cast<std::uint32_t>(state.range(0));
    const std::int32_t count = 8 * static_cast<std::int32_t>(workers);
    TunesmithClass engine({}, workers);
    std::size_t trades = 0;
    const double cpuBefore = ProcessCpuSeconds();
    for (auto _ : state)
        trades = RunGrid(engine, count);
    const double runs = static_cast<double>(state.iterations()) * count;
    // On a loaded machine the wall-clock rate follows the share of the cores the process gets;
    // the runs per CPU second show whether the workers slow each other down.
    state.counters["runs_per_cpu_second"] = runs / (ProcessCpuSeconds() - cpuBefore);
    state.counters["workers"] = workers;
    state.counters["runs_per_second"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * count, benchmark::Counter::kIsRate);
    state.counters["trades"] = static_cast<double>(trades);
}
// 2, 4 and all workers (each once on a machine of 2 or 4 cores), timed over 3 s after 1 s.
void WorkerCounts(benchmark::internal::Benchmark* bench) {
    for (const std::int64_t workers : {std::int64_t{2}, std::int64_t{4}})
        if (workers < UsableCores()) bench->Arg(workers);
    bench->Arg(UsableCores())->Unit(benchmark::kMillisecond)->MinWarmUpTime(1)->MinTime(3);
}
BENCHMARK(BM_GridRuns)->Arg(1)->Apply(WorkerCounts)->UseRealTime();

// The same grid's runs of the bare loop on `threads` threads at once; the orders of all.
std::size_t RunBareGrid(const TunesmithClass& engine, unsigned threads) {
    const std::vector<Combination>& grid = engine.Combinations();
    return BareCrossover_RunOnThreads(
        threads, grid.size(), true,
        [&grid](std::size_t i) {
            return std::pair{grid[i][0], grid[i][1]};
        },
        [](std::size_t) -> const std::vector<BarRecord>& { return MarketBars(); });
}

// Parallel efficiency beside its ceiling: in each iteration ours on one worker and on N, then the
// bare loop of the same rules on one thread and on N, so load swings touch all four alike.
// bare_efficiency is what the machine gives N threads (shared cache and memory, clock, other
// load); ours_of_bare_efficiency is the share of it that ours keeps.
void BM_EfficiencyAgainstBare(benchmark::State& state) {
    if (const std::string problem = Prepare(); !problem.empty()) {
        state.SkipWithError(problem.c_str());
        return;
    }
    constexpr std::int32_t kPerWorker = 8;
    // The bare runs are short: repeated so their time is not the clock's grain.
    constexpr int kBareRepeats = 4;
    const auto workers = static_cast<std::uint32_t>(state.range(0));
    TunesmithClass one({}, 1), many({}, workers);
    using Clock = std::chrono::steady_clock;
    const auto seconds = [](Clock::time_point from) {
        return std::chrono::duration<double>(Clock::now() - from).count();
    };
    double ours1 = 0, oursN = 0, bare1 = 0, bareN = 0;
    std::size_t trades = 0, bareTrades = 0;
    for (auto _ : state) {
        auto start = Clock::now();
        RunGrid(one, kPerWorker);
        ours1 += seconds(start);
        start = Clock::now();
        trades = RunGrid(many, kPerWorker * static_cast<std::int32_t>(workers));
        const double oursSeconds = seconds(start);
        oursN += oursSeconds;
        start = Clock::now();
        for (int r = 0; r < kBareRepeats; ++r)
            benchmark::DoNotOptimize(RunBareGrid(one, 1));
        bare1 += seconds(start);
        start = Clock::now();
        for (int r = 0; r < kBareRepeats; ++r)
            bareTrades = RunBareGrid(many, workers);
        bareN += seconds(start);
        state.SetIterationTime(oursSeconds);
    }
    if (trades != bareTrades) state.SkipWithError("ours and the bare loop traded differently");
    const double iterations = static_cast<double>(state.iterations());
    const double runs1 = iterations * kPerWorker, runsN = runs1 * workers;
    const double oursEfficiency = (runsN / oursN) / (workers * runs1 / ours1);
    const double bareEfficiency = (runsN / bareN) / (workers * runs1 / bare1);
    state.counters["workers"] = workers;
    state.counters["ours_runs_per_second"] = runsN / oursN;
    state.counters["bare_runs_per_second"] = kBareRepeats * runsN / bareN;
    state.counters["ours_efficiency"] = oursEfficiency;
    state.counters["bare_efficiency"] = bareEfficiency;
    state.counters["ours_of_bare_efficiency"] = oursEfficiency / bareEfficiency;
    state.counters["trades"] = static_cast<double>(trades);
}
BENCHMARK(BM_EfficiencyAgainstBare)->Apply(WorkerCounts)->UseManualTime();

// One worker's grid and the bare loop over the same bars for the same combinations, in the same
// iteration; the iteration's time is the engine's.
void BM_OneWorkerAgainstBareLoop(benchmark::State& state) {
    if (const std::string problem = Prepare(); !problem.empty()) {
        state.SkipWithError(problem.c_str());
        return;
    }
    constexpr std::int32_t kCount = 16;
    TunesmithClass engine({}, 1);
    using Clock = std::chrono::steady_clock;
    double engineSeconds = 0, bareSeconds = 0;
    std::size_t trades = 0, bareTrades = 0;
    double engineCpu = 0, bareCpu = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        const double cpuStart = ProcessCpuSeconds();
        trades = RunGrid(engine, kCount);
        const auto engineEnd = Clock::now();
        const double cpuEngineEnd = ProcessCpuSeconds();
        bareTrades = 0;
        for (const Combination& values : engine.Combinations()) {
            const auto send = [&](int, double) { ++bareTrades; };
            BareCrossover<decltype(send)> bare(static_cast<std::size_t>(values[0]),
                                               static_cast<std::size_t>(values[1]), true, send);
            for (const BarRecord& bar : MarketBars())
                bare.Bar(bar.close);
        }
        benchmark::DoNotOptimize(bareTrades);
        const auto bareEnd = Clock::now();
        engineCpu += cpuEngineEnd - cpuStart;
        bareCpu += ProcessCpuSeconds() - cpuEngineEnd;
        const double seconds = std::chrono::duration<double>(engineEnd - start).count();
        engineSeconds += seconds;
        bareSeconds += std::chrono::duration<double>(bareEnd - engineEnd).count();
        state.SetIterationTime(seconds);
    }
    const double runs = static_cast<double>(state.iterations()) * kCount;
    state.counters["engine_runs_per_second"] = runs / engineSeconds;
    state.counters["bare_runs_per_second"] = runs / bareSeconds;
    state.counters["engine_to_bare"] = bareSeconds / engineSeconds;
    state.counters["engine_to_bare_cpu"] = bareCpu / engineCpu;
    state.counters["trades"] = static_cast<double>(trades);
    state.counters["bare_trades"] = static_cast<double>(bareTrades);
}
BENCHMARK(BM_OneWorkerAgainstBareLoop)
    ->Unit(benchmark::kMillisecond)
    ->MinWarmUpTime(1)
    ->MinTime(3)
    ->UseManualTime();

// Results per second of the statistics, score and row for results of N trades (N / 2 rounds).
void BM_Statistics(benchmark::State& state) {
    std::vector<ModalTradeInfo> trades;
    for (std::int64_t i = 0; i < state.range(0) / 2; ++i) {
        const double time = 1483318800.0 + 3600.0 * static_cast<double>(i);
        trades.push_back({kCode, 3, SyntheticMarket_Close(2 * i), 1, time, 0});
        trades.push_back({kCode, 4, SyntheticMarket_Close(2 * i + 1), 1, time + 1800, 0});
    }
    ResultContext context;
    context.strategyName = kStrategy;
    context.code = kCode;
    context.periodText = "1分钟";
    context.capital = 1000000;
    context.startTime = 1483200000;
    context.endTime = 1546185600;
    ResultSheet sheet(context, BenchFlatCosts());
    for (auto _ : state)
        sheet.AddResult(trades, "5,20", true);
    state.counters["results_per_second"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Statistics)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);

// Workers that end every run at once without trades: the engine's own cost per combination.
class InstantPool final : public optimiser::WorkerPool {
public:
    int Create(const trading::AutoTradeModel&, std::int32_t, Done done) override {
        done_ = std::move(done);
        return 0;
    }
    bool IsBusy(std::int32_t) const override { return false; }
    bool Start(std::int32_t worker, const std::vector<std::int32_t>& values,
               const optimiser::RunDates&) override {
        OptimizeResult result;
        result.paramText = std::to_string(values[0]) + "," + std::to_string(values[1]);
        done_(worker, std::move(result));
        return true;
    }
    void StopAll() override {}
    void Release() override {}

private:
    Done done_;
};

long PeakKilobytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// Peak memory of a run of 200,000 combinations whose results are collected and scored as they
// come (every row kept), beside the memory before it and with the grid built; run it alone
// (--benchmark_filter=PeakMemory), as the runs of the others raise the process's peak.
void BM_PeakMemoryAt200000(benchmark::State& state) {
    const long before = PeakKilobytes();
    TunesmithClass engine([] { return std::make_unique<InstantPool>(); },
                          std::thread::hardware_concurrency());
    ResultSheet sheet(ResultContext{kStrategy, kCode, "1分钟", 1000000, 1483200000, 1546185600},
                      BenchFlatCosts());
    long grid = 0;
    for (auto _ : state) {
        engine.SetCombination({5, 20}, {{0, {1, 400, 1}}, {1, {1, 500, 1}}}, true, false);
        grid = PeakKilobytes();
        engine.StartOptimize(Settings(), "20170101", "20181231", 1000000, true);
        OptimizeResult result;
        while (!engine.Finished())
            if (engine.GetTradeDataLocal(result)) sheet.AddResult(result.trades, result.paramText, true);
    }
    state.counters["combinations"] = engine.Total();
    state.counters["peak_rss_mb_before"] = static_cast<double>(before) / 1024;
    state.counters["peak_rss_mb_with_grid"] = static_cast<double>(grid) / 1024;
    state.counters["peak_rss_mb"] = static_cast<double>(PeakKilobytes()) / 1024;
}
BENCHMARK(BM_PeakMemoryAt200000)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

} // namespace
