// The desk's run of 20 strategies on all cores: the shipped moving-average crossover (MaCross) on
// 20 contracts, each over a year of one-minute bars (85,000), from the start of all runners until
// every one is idle, beside one runner alone over the same bars in the same process. The K-line
// store is a port that holds the bars already, so the figure is the runners' calculation side by
// side, not the reading of day files.

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "editor/evaluation/bench/bench_history_store.h"
#include "editor/evaluation/evaluation.h"
#include "foundation/identity.h"
#include "platform/program_dir.h"
#include "platform/tests/temp_dir.h"
#include "strategy/bench/synthetic_market.h"
#include "strategy/policy_engine.h"

namespace {

constexpr std::int64_t kBars = 85'000;
constexpr char kStrategy[] = "MaCross";

const std::vector<BarRecord>& MarketBars() {
    static const std::vector<BarRecord> bars = [] {
        std::vector<BarRecord> out(kBars);
        for (std::int64_t i = 0; i < kBars; ++i)
            out[static_cast<std::size_t>(i)] = SyntheticMarket_Bar("rb2405", i);
        return out;
    }();
    return bars;
}

// The program folder with the library's catalogue and the shipped plug-in; empty when ready.
std::string Prepare() {
    static platform::TempDir tree("desk-bench-");
    static const std::string problem = []() -> std::string {
        namespace fs = std::filesystem;
        const std::string out = SUITE_OUT_DIR;
        std::error_code ec;
        for (const char* folder : {"system/formula/standard", "system/formula/lib", "system/user/bench", "system/error"})
            fs::create_directories(tree.File(folder), ec);
        fs::copy_file(out + "/system/formula/lib/formula.db", tree.File("system/formula/lib/formula.db"), ec);
        fs::copy_file(out + "/resource/Template/userformula.db", tree.File("system/user/bench/userformula.db"), ec);
        fs::copy_file(out + "/system/formula/standard/MaCross.so", tree.File("system/formula/standard/MaCross.so"), ec);
        if (ec) return "the install tree lacks the catalogue or MaCross.so: " + ec.message();
        platform::SetProgramDirForTesting(tree.Path());
        UserIdentity::SetUserId("bench", "", "1.88", 0, "");
        Evaluation_Init();
        Pm_Init("eval");
        Pm_SetKlineStore(std::make_shared<BenchHistoryStore>(MarketBars()));
        return "";
    }();
    return problem;
}

trading::AutoTradeModel Settings(int contract) {
    trading::AutoTradeModel s;
    s.strCode = "rb" + std::to_string(2401 + contract);
    s.strPolicyModel = kStrategy;
    s.nCycle = 1;
    s.emCycleType = 60;
    s.hrType = 1;
    return s;
}

// state.range(0) runners, all started at once; the time is from the start until all are idle.
void BM_DeskRuns(benchmark::State& state) {
    if (const std::string problem = Prepare(); !problem.empty()) {
        state.SkipWithError(problem.c_str());
        return;
    }
    const int runners = static_cast<int>(state.range(0));
    std::size_t trades = 0;
    for (auto _ : state) {
        state.PauseTiming();
        for (int i = 0; i < runners; ++i)
            if (Evaluation_CreatModal(Settings(i)) < 0) {
                state.SkipWithError("the strategy did not load");
                return;
            }
        state.ResumeTiming();
        Evaluation_StartAll("20230101", "20231231", 1000000, true);
        while (!Evaluation_IsAllIdle())
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        state.PauseTiming();
        trades = 0;
        for (int i = 0; i < runners; ++i) {
            ModalInfo info;
            Evaluation_GetModalInfo(info, static_cast<unsigned>(i));
            trades += info.trades ? info.trades->size() : 0;
        }
        Evaluation_Release();
        state.ResumeTiming();
    }
    state.counters["bars_per_second"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * static_cast<double>(kBars) * runners, benchmark::Counter::kIsRate);
    state.counters["trades"] = static_cast<double>(trades);
}
BENCHMARK(BM_DeskRuns)->Arg(1)->Arg(20)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

} // namespace
