// Bars per second of a full history recalculation of a view of 10 indicators over 100,000 bars
// through the engine, against the same formulas driven bar by bar through their exports with no
// engine around them; and the heap each loaded formula takes per bar it holds.

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <filesystem>

#include "marketstore/tests/synthetic_bars.h"
#include "platform/freed_memory.h"
#include "platform/program_dir.h"
#include "platform/tests/temp_dir.h"
#include "strategy/history_calc.h"
#include "strategy/policy_engine.h"
#include "strategy/view_manager.h"

namespace {

constexpr std::size_t kBars = 100'000;
constexpr ViewKey kView = 0xBE0C;
const char* const kIndicators[] = {"Fallsline", "Avgline",  "Triavg",  "Avgsheaf", "Expoline",
                                   "Deviline",  "Bandline", "Intline", "Avgsheaf", "Expoline"};

const std::vector<BarRecord>& Market() {
    static const std::vector<BarRecord> bars = SyntheticMinuteBars(kBars, "rb2405");
    return bars;
}

// A K-line store that hands every series the same 100,000 bars.
class MarketStore : public strategy::KlineStorePort {
public:
    std::string AddKLine(ViewKey, std::int32_t period, std::int32_t, std::int32_t, std::int32_t,
                         const std::string& code) override {
        return code + "_" + std::to_string(period);
    }
    bool DeleteKLine(const std::string&) override { return false; }
    void ClearData(const std::string&) override {}
    bool UpdateKLine(DataSourceRecord&, std::vector<BarRecord>&) override { return false; }
    bool CopyKLine(DataSourceRecord& record) override {
        record.bars = Market();
        return true;
    }
    bool AddHisData(const std::string&, const BarRecord*, std::size_t, bool) override { return true; }
    bool LastBarDayStart(const std::string&, std::int64_t) override { return true; }
    std::string WriteDataDirFile(const std::string&, std::int32_t) override { return ""; }
};

// The install tree with the standard indicators, and one view of the 10 indicators on rb2405.
void LoadView() {
    static platform::TempDir tree("engine-bench-");
    static const bool ready = [] {
        namespace fs = std::filesystem;
        fs::create_directories(tree.File("system/formula/standard"));
        fs::create_directories(tree.File("system/error"));
        for (const char* name : kIndicators)
            fs::copy_file(std::string(SUITE_OUT_DIR) + "/system/formula/standard/" + name + ".so",
                          tree.File(std::string("system/formula/standard/") + name + ".so"),
                          fs::copy_options::skip_existing);
        platform::SetProgramDirForTesting(tree.Path());
        platform::KeepFreedMemory(); // output series stay on the heap, where they can be counted
        Pm_SetKlineStore(std::make_shared<MarketStore>());
        Pm_Init("main");
        for (const char* name : kIndicators) {
            const int position = Pm_CreateIndicatorFun(
                2, kView, nullptr, std::string("system/formula/standard/") + name + ".so", "");
            Pm_ModifyDataToPolicy(kView, position, 60, 3, 1e8, "rb2405");
        }
        return true;
    }();
    (void)ready;
}

void RecalculateView() {
    for (int position : Pm_LivePositions(kView))
        Pm_RecalcPolicyFromStore(2, kView, position);
}

void BM_EngineRecalculation(benchmark::State& state) {
    LoadView();
    if (Pm_LivePositions(kView).size() != std::size(kIndicators)) {
        state.SkipWithError("indicators did not load");
        return;
    }
    RecalculateView(); // pages touched once before timing
    for (auto _ : state)
        RecalculateView();
    state.counters["bars_per_second"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * kBars * std::size(kIndicators),
                           benchmark::Counter::kIsRate);
}
BENCHMARK(BM_EngineRecalculation)->Unit(benchmark::kMillisecond);

// The plain loop: the same formulas, cleared and fed bar by bar through their exports.
void BM_PlainRuntimeLoop(benchmark::State& state) {
    LoadView();
    std::vector<PolicyInfo*> entries;
    for (int position : Pm_LivePositions(kView))
        entries.push_back(Pm_FindEntry(kView, position));
    const auto run = [&] {
        for (PolicyInfo* entry : entries) {
            DataSourceRecord& main = *entry->bound[0];
            entry->pFormulaClear(entry->formula);
            main.bars.clear();
            main.newBar = 1;
            for (const BarRecord& bar : Market()) {
                main.bars.push_back(bar);
                main.latest = bar;
                entry->pExecute(entry->formula);
            }
        }
    };
    run();
    for (auto _ : state)
        run();
    state.counters["bars_per_second"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * kBars * entries.size(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PlainRuntimeLoop)->Unit(benchmark::kMillisecond);

// Heap held by one recalculated formula (its bars and outputs) per bar, averaged over the view.
void BM_MemoryPerBar(benchmark::State& state) {
    LoadView();
    double perBar = 0;
    for (auto _ : state) {
        Pm_ClearData(kView, 0);
        malloc_trim(0);
        const std::size_t before = mallinfo2().uordblks;
        RecalculateView();
        const std::size_t after = mallinfo2().uordblks;
        perBar = static_cast<double>(after - before) / (kBars * std::size(kIndicators));
    }
    state.counters["bytes_per_bar_per_formula"] = perBar;
}
BENCHMARK(BM_MemoryPerBar)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
