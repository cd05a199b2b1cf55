// A combination run of the largest size: every group of 10 of 20 strategies (184,756 groups),
// each strategy with 1,000 closes spread over a year, on one worker, on the two workers of the
// two-worker split and on every core, keeping the best 1,000 rows. Beside it the bare reference
// of the same run that keeps every group's row and ranks them at the end, as a run without the
// kept best rows would. Each reports its peak memory (the process's high-water mark over the run).
// With a capital of 1,000,000 a strategy every drawdown ratio is at its floor, so the net value
// alone ranks and most groups are never summed; over 100,000 the drawdowns rank too and every
// group's curve is summed (DeepDrawdowns).

#include <benchmark/benchmark.h>

#include <condition_variable>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>

#include "evaluation/combination/combination_analysis.h"
#include "foundation/time_helpers.h"

namespace {

constexpr int kStrategies = 20, kGroupSize = 10, kCloses = 1000;
constexpr std::int32_t kCapital = 1000000, kSmallCapital = 100000;

CombinationInput MakeInput(std::int32_t capital) {
    CombinationInput in;
    in.capital = capital;
    in.startTime = Fun_ParseDateCompact("20240102");
    in.endTime = Fun_ParseDateCompact("20241231");
    unsigned seed = 17;
    const double step = 365.0 * 86400 / kCloses;
    for (int s = 0; s < kStrategies; ++s) {
        StrategyRow row;
        row[3] = "S" + std::to_string(s + 1);
        in.rows.push_back(row);
        BacktestResult result;
        result.trades.resize(2 * kCloses);
        double sum = 0;
        for (int i = 0; i < kCloses; ++i) {
            seed = seed * 1103515245u + 12345u;
            const double net = static_cast<double>(static_cast<int>((seed >> 8) % 2001) - 990);
            const double time = static_cast<double>(in.startTime) + step * i + (seed % 600);
            result.tradeResults.emplace_back(net, time);
            sum += net;
            result.equity.emplace_back(sum, time);
            EvaluationStatistics& st = result.statistics;
            (net > 0 ? st.wins : st.losses) += 1;
            (net > 0 ? st.profit : st.loss) += net;
            const std::int64_t day =
                Fun_ParseDateCompact(Fun_TimeToString(static_cast<std::int64_t>(time), kTimeCompactDate));
            if (result.tradeDays.empty() || result.tradeDays.back() != day) result.tradeDays.push_back(day);
        }
        result.statistics.goodsPL = sum;
        result.statistics.finalEquity = capital + sum;
        result.statistics.trades = result.statistics.lots = kCloses;
        in.results.push_back(std::move(result));
    }
    return in;
}

const CombinationInput& Input(std::int32_t capital = kCapital) {
    static const CombinationInput input = MakeInput(kCapital), small = MakeInput(kSmallCapital);
    return capital == kCapital ? input : small;
}

// The resident high-water mark, in MiB, and its reset (Linux: "5" into clear_refs).
double PeakMiB() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmHWM:", 0) == 0) return std::stod(line.substr(6)) / 1024;
    return 0;
}
void ResetPeak() {
    std::ofstream("/proc/self/clear_refs") << "5";
}

// Waits for the workers' ends that a run reports.
struct Ends {
    std::mutex mutex;
    std::condition_variable cv;
    int count = 0;
    CombinationRun::Events Events() {
        return {{}, [this] {
                    std::lock_guard lock(mutex);
                    ++count;
                    cv.notify_all();
                }};
    }
    template <class Done> void WaitFor(Done done) {
        std::unique_lock lock(mutex);
        cv.wait(lock, [&] { return done(); });
    }
};

int Workers(const benchmark::State& state) {
    return state.range(0) > 0 ? static_cast<int>(state.range(0))
                              : std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
}

void RunCombinations(benchmark::State& state, const CombinationInput& input) {
    const int workers = Workers(state);
    double peak = 0;
    for (auto _ : state) {
        ResetPeak();
        Ends ends;
        CombinationAnalysis analysis(input, workers, ends.Events());
        analysis.Start(kGroupSize);
        ends.WaitFor([&] { return analysis.Finish(); });
        benchmark::DoNotOptimize(analysis.Shown().data());
        peak = PeakMiB();
    }
    state.counters["workers"] = workers;
    state.counters["peak_MiB"] = peak;
}

void BM_CombinationRun(benchmark::State& state) {
    RunCombinations(state, Input());
}
void BM_CombinationRunDeepDrawdowns(benchmark::State& state) {
    RunCombinations(state, Input(kSmallCapital));
}

// The same groups on the same threads: each group's closes
// merged by the combined result itself, every row kept until the end and then ranked.
void BM_KeepEveryRowReference(benchmark::State& state) {
    const CombinationInput& input = Input();
    const int workers = Workers(state);
    double peak = 0;
    for (auto _ : state) {
        ResetPeak();
        std::vector<GroupRow> all(EnumerateCombinations(kStrategies, kGroupSize).size());
        Ends ends;
        CombinationRun run(
            workers,
            [&](const Combination& group, int number, BestGroups&) {
                std::vector<CombinationMember> members;
                for (const int index : group)
                    members.push_back(
                        Evaluation_MemberOf(input.results[static_cast<std::size_t>(index - 1)]));
                BacktestRun run;
                run.capital = input.capital;
                run.startTime = input.startTime;
                run.endTime = input.endTime;
                all[static_cast<std::size_t>(number - 1)] = Group_ResultRow(
                    Evaluation_CombineResults(members, kGroupSize, run, "组合" + std::to_string(number)),
                    number);
            },
            ends.Events());
        run.Start(kStrategies, kGroupSize);
        ends.WaitFor([&] { return run.Finished(); });
        const std::vector<GroupRow> shown = Group_RankResults({std::move(all)});
        benchmark::DoNotOptimize(shown.data());
        peak = PeakMiB();
    }
    state.counters["workers"] = workers;
    state.counters["peak_MiB"] = peak;
}

// 0: every core.
BENCHMARK(BM_CombinationRun)
    ->Arg(1)
    ->Arg(2)
    ->Arg(0)
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CombinationRunDeepDrawdowns)
    ->Arg(1)
    ->Arg(0)
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KeepEveryRowReference)->Arg(0)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace
