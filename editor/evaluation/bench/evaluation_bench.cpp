// Bars per second of a K-line evaluation through the evaluation runner, next to a bare loop of the
// same rules over the same bars, run side by side in one process. The strategy is the reversal
// crossover of strategy/tests/scripts/sma_reversal.txt (always in the market: a cross up buys a
// lot, closing a short first; a cross down sells one short, closing the long first), translated
// from its script and built into a plug-in with the installed template through the relay, as the
// editor builds it.
//
// The runner's thread loads the range into the K-line store and calculates the strategy over
// it; here the store is a port that holds the 1,000,000 one-minute bars of the range (5,000,000 for
// the long runs) already, so the figure is the engine's history calculation with the runner's start
// and end around it, not the reading of history files.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <map>
#include <thread>

#include "editor/evaluation/bench/bench_history_store.h"
#include "editor/evaluation/evaluation.h"
#include "editor/evaluation/tests/run_records.h"
#include "editor/store/build_runner.h"
#include "editor/store/script_build.h"
#include "editor/store/script_store.h"
#include "foundation/identity.h"
#include "foundation/text_helpers.h"
#include "platform/large_pages.h"
#include "platform/program_dir.h"
#include "platform/tests/temp_dir.h"
#include "strategy/bench/strategy_bench_tree.h"
#include "strategy/bench/synthetic_market.h"
#include "strategy/history_calc.h"
#include "strategy/policy_engine.h"
#include "strategy/run_policy.h"
#include "strategy/view_manager.h"

namespace {

constexpr std::int64_t kBars = 1'000'000;
constexpr char kCode[] = "rb2405";
constexpr char kStrategy[] = "Reversal";
constexpr std::size_t kFast = 5, kSlow = 20;

// The range's one-minute bars, 1,000,000 unless asked for more.
const std::vector<BarRecord>& MarketBars(std::int64_t count = kBars) {
    static std::map<std::int64_t, std::vector<BarRecord>> made;
    std::vector<BarRecord>& bars = made[count];
    if (bars.empty()) {
        bars.resize(static_cast<std::size_t>(count));
        for (std::int64_t i = 0; i < count; ++i)
            bars[static_cast<std::size_t>(i)] = SyntheticMarket_Bar(kCode, i);
    }
    return bars;
}

// The K-line store with the range's history loaded.
class HistoryStore : public BenchHistoryStore {
public:
    explicit HistoryStore(std::int64_t count = kBars) : BenchHistoryStore(MarketBars(count)) {}
};

// A K-line store that lays ticks into one-minute bars by the minute of their time, without the
// trading-time rules and reference data of the real store.
class MinuteTickStore : public HistoryStore {
public:
    bool FeedSeries(const std::string&, const BarRecord& tick, bool finished) override {
        if (finished) return false;
        const double minute = std::floor(tick.time / 60) * 60, close = tick.close;
        opened_ = bars_.empty() || bars_.back().time != minute;
        if (opened_) {
            BarRecord bar = tick;
            bar.time = minute;
            bars_.push_back(bar);
        } else {
            BarRecord& bar = bars_.back();
            bar.close = close;
            bar.high = std::max<double>(bar.high, close);
            bar.low = std::min<double>(bar.low, close);
        }
        pending_ = true;
        return true;
    }
    bool UpdateKLine(DataSourceRecord& record, std::vector<BarRecord>& out) override {
        if (!pending_) return false;
        out.assign(1, bars_.back());
        record.newBar = opened_ ? 1 : 0;
        pending_ = false;
        return true;
    }

private:
    std::vector<BarRecord> bars_;
    bool opened_ = false, pending_ = false;
};

// Empty when the program folder holds the built strategy and the engine is ready, else why not.
std::string Prepare() {
    static platform::TempDir tree("evaluation-bench-");
    static const std::string problem = []() -> std::string {
        namespace fs = std::filesystem;
        StrategyBench_LayOutTree(tree, kStrategy);
        const std::string out = SUITE_OUT_DIR;
        fs::copy(out + "/system/formula/include", tree.File("system/formula/include"),
                 fs::copy_options::recursive);
        fs::copy_file(out + "/system/formula/lib/formula.zep", tree.File("system/formula/lib/formula.zep"));
        fs::copy_file(out + "/Runrelay", tree.File("Runrelay"));
        // The K-line store lays bars out by the trading-time rules.
        fs::create_directories(tree.File("update"));
        for (const char* name : {"tradingtimerule.json", "tradingtimerule2015.json"})
            fs::copy_file(std::string(SUITE_SOURCE_DIR) + "/tools/fixtures/update/" + name,
                          tree.File(std::string("update/") + name));
        platform::SetProgramDirForTesting(tree.Path());
        UserIdentity::SetUserId("bench", "pw", "1.0", 0, "");
        const std::string script =
            platform::ReadFile(std::string(SUITE_SOURCE_DIR) + "/strategy/tests/scripts/sma_reversal.txt");
        if (Script_TranslateToFolder(script, kStrategy, L"Reversal", 4, 2) != 1) return "translation refused";
        std::string output;
        int exitCode = -1;
        if (Formula_MakeByRelay(Fun_GbkToUnicode(Script_GetBuildPath(L"Reversal")), output, kBuildDll,
                                kStrategy, &exitCode) != kBuildRan ||
            Formula_BuildFailed(output, exitCode))
            return "build failed: " + output;
        // As the editor sets up its evaluations (the catalogue of the logged-in user).
        Evaluation_Init();
        Pm_Init("eval");
        Pm_SetKlineStore(std::make_shared<HistoryStore>());
        return "";
    }();
    return problem;
}

trading::AutoTradeModel Settings() {
    return evaluation_test::MinuteSettings(kCode, kStrategy);
}

// The evaluation runner's model of the strategy on its own; null when the strategy did not load.
std::unique_ptr<RunPolicyClass> EvaluationModel() {
    auto model = std::make_unique<RunPolicyClass>();
    model->m_code = kCode;
    model->m_settings = Settings();
    model->m_hrType = kEvaluationKind;
    if (model->CreateFormula(kStrategy, 60) < 1) return nullptr;
    return model;
}

void BM_KlineEvaluation(benchmark::State& state) {
    if (const std::string problem = Prepare(); !problem.empty()) {
        state.SkipWithError(problem.c_str());
        return;
    }
    const std::int64_t count = state.range(0);
    Pm_SetKlineStore(std::make_shared<HistoryStore>(count));
    std::size_t trades = 0;
    for (auto _ : state) {
        state.PauseTiming();
        if (Evaluation_CreatModal(Settings()) < 0) {
            state.SkipWithError("the strategy did not load");
            return;
        }
        state.ResumeTiming();
        Evaluation_StartAll("20170101", "20181231", 1000000, true);
        while (!Evaluation_IsAllIdle())
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        state.PauseTiming();
        ModalInfo info;
        Evaluation_GetModalInfo(info, 0);
        trades = info.trades ? info.trades->size() : 0;
        Evaluation_Release();
        state.ResumeTiming();
    }
    Pm_SetKlineStore(std::make_shared<HistoryStore>());
    state.counters["bars_per_second"] =
        benchmark::Counter(static_cast<double>(state.iterations() * count), benchmark::Counter::kIsRate);
    state.counters["trades"] = static_cast<double>(trades);
}
// The first evaluation of the process finds no room of an earlier one to reuse; later ones
// (another run, other parameters) do, at 1,000,000 bars and at 5,000,000.
BENCHMARK(BM_KlineEvaluation)
    ->Name("BM_KlineEvaluation/first")
    ->Arg(kBars)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();
BENCHMARK(BM_KlineEvaluation)->Arg(kBars)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(BM_KlineEvaluation)
    ->Name("BM_KlineEvaluation/first")
    ->Arg(5 * kBars)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();
BENCHMARK(BM_KlineEvaluation)->Arg(5 * kBars)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// The same rules written straight over the bars: running sums of the last 5 and 20 closes, a
// cross up buys (closing a short first), a cross down sells short (closing the long first). The
// trades it counts.
std::size_t BareLoop(const std::vector<BarRecord>& bars) {
    double fastSum = 0, slowSum = 0, fastBefore = 0, slowBefore = 0;
    int position = 0;
    std::size_t trades = 0;
    for (std::size_t i = 0; i < bars.size(); ++i) {
        const double close = bars[i].close;
        fastSum += close;
        slowSum += close;
        if (i >= kFast) fastSum -= bars[i - kFast].close;
        if (i >= kSlow) slowSum -= bars[i - kSlow].close;
        const double fast = fastSum / kFast, slow = slowSum / kSlow;
        if (i >= kSlow) {
            if (fast > slow && fastBefore <= slowBefore && position <= 0) {
                trades += position < 0 ? 2 : 1;
                position = 1;
            } else if (fast < slow && fastBefore >= slowBefore && position >= 0) {
                trades += position > 0 ? 2 : 1;
                position = -1;
            }
        }
        fastBefore = fast;
        slowBefore = slow;
    }
    benchmark::DoNotOptimize(trades);
    return trades;
}

void BM_BareLoop(benchmark::State& state) {
    std::size_t trades = 0;
    for (auto _ : state)
        trades = BareLoop(MarketBars());
    state.counters["bars_per_second"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * kBars, benchmark::Counter::kIsRate);
    state.counters["trades"] = static_cast<double>(trades);
}
BENCHMARK(BM_BareLoop)->Unit(benchmark::kMillisecond)->UseRealTime();

// The engine and the strategy alone, next to the bare loop in the same iteration: the model's
// view calculated over the range's bars as the history calculation does it once they are in the
// store (every live entry recalculated in history mode; no runner thread, no file lists), then
// the bare loop over the same bars. The iteration's time is the engine's.
void BM_EngineAndStrategyAlone(benchmark::State& state) {
    if (const std::string problem = Prepare(); !problem.empty()) {
        state.SkipWithError(problem.c_str());
        return;
    }
    const std::unique_ptr<RunPolicyClass> model = EvaluationModel();
    if (!model) {
        state.SkipWithError("the strategy did not load");
        return;
    }
    const ViewKey key = model->Key();
    Pm_SetPolicyRunMode(key, kHisData);
    using Clock = std::chrono::steady_clock;
    double engineSeconds = 0, bareSeconds = 0;
    std::size_t trades = 0, bareTrades = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        for (int position : Pm_LivePositions(key))
            Pm_RecalcPolicyFromStore(kEvaluationKind, key, position);
        const auto engineEnd = Clock::now();
        bareTrades = BareLoop(MarketBars());
        const auto bareEnd = Clock::now();
        const double engine = std::chrono::duration<double>(engineEnd - start).count();
        engineSeconds += engine;
        bareSeconds += std::chrono::duration<double>(bareEnd - engineEnd).count();
        state.SetIterationTime(engine);
    }
    std::vector<FormulaFill> fills;
    Pm_GetPolicyFills(key, 0, fills);
    trades = fills.size();
    const double bars = static_cast<double>(state.iterations()) * kBars;
    state.counters["engine_bars_per_second"] = bars / engineSeconds;
    state.counters["bare_bars_per_second"] = bars / bareSeconds;
    state.counters["engine_to_bare"] = bareSeconds / engineSeconds;
    state.counters["trades"] = static_cast<double>(trades);
    state.counters["bare_trades"] = static_cast<double>(bareTrades);
}
BENCHMARK(BM_EngineAndStrategyAlone)->Unit(benchmark::kMillisecond)->UseManualTime()->MinWarmUpTime(0.2);

// Ticks per second of the tick evaluation's per-record road: records of a day file's layout
// (98 bytes, the code field rewritten per record) handed one by one to the model, whose K-line
// series in the real K-line store takes each as a tick and whose strategy runs on every new or
// changed bar. The listing and download of the day files around it are left out (they need the
// reference data and history servers), and the store is a port that lays ticks into minute bars.
void BM_TickEvaluation(benchmark::State& state) {
    if (const std::string problem = Prepare(); !problem.empty()) {
        state.SkipWithError(problem.c_str());
        return;
    }
    // A tick every 3 seconds from 09:00 to 10:00 of the weekdays from Monday 2 January 2017 on;
    // 1,000,000 in all, 20 a bar and a new price every 5.
    constexpr std::int64_t kTicks = 1'000'000, kPerDay = 1200;
    std::vector<BarRecord> ticks(kTicks);
    for (std::int64_t i = 0; i < kTicks; ++i) {
        BarRecord& tick = ticks[static_cast<std::size_t>(i)];
        BarRecord_SetCode(tick, "xx");
        const std::int64_t day = i / kPerDay, weekday = day / 5 * 7 + day % 5;
        tick.time =
            1483318800 + 86400.0 * static_cast<double>(weekday) + 3.0 * static_cast<double>(i % kPerDay);
        tick.open = tick.high = tick.low = tick.close = SyntheticMarket_Close(i / 5);
        tick.volume = static_cast<double>(i % kPerDay + 1);
    }
    std::int32_t bars = 0;
    std::size_t trades = 0;
    char code[10] = {};
    std::string(kCode).copy(code, 9);
    for (auto _ : state) {
        state.PauseTiming();
        Pm_SetKlineStore(std::make_shared<MinuteTickStore>());
        std::unique_ptr<RunPolicyClass> model = EvaluationModel();
        if (!model) {
            state.SkipWithError("the strategy did not load");
            return;
        }
        std::vector<BarRecord> records = ticks;
        state.ResumeTiming();
        for (BarRecord& record : records) {
            std::memcpy(&record, code, sizeof code);
            model->UpdateData(record);
        }
        state.PauseTiming();
        bars = Pm_GetViewBarCount(model->Key());
        std::vector<FormulaFill> fills;
        Pm_GetPolicyFills(model->Key(), 0, fills);
        trades = fills.size();
        model.reset();
        state.ResumeTiming();
    }
    Pm_SetKlineStore(std::make_shared<HistoryStore>());
    state.counters["ticks_per_second"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * kTicks, benchmark::Counter::kIsRate);
    state.counters["bars"] = bars;
    state.counters["trades"] = static_cast<double>(trades);
}
BENCHMARK(BM_TickEvaluation)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

} // namespace
