// Bars per second of each standard indicator over 1,000,000 bars, driven through its plug-in
// exports: live, one bar per pass as the host feeds a chart, and as one history recalculation. A
// hand-written moving-average crossover behind a virtual call gives the machine's mark.
//
// Every timed run follows an untimed one over the same bars, and the allocator is told to keep
// freed memory: the first touch of a fresh page costs tens of microseconds on a virtual machine,
// which would otherwise be most of what is measured.

#include <benchmark/benchmark.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "formula/runtime/tests/plugin_library.h"
#include "marketstore/tests/synthetic_bars.h"
#include "platform/freed_memory.h"

namespace {

constexpr std::size_t kBars = 1'000'000;

const bool kKeepFreedMemory = platform::KeepFreedMemory();

// 1,000,000 minute bars.
const std::vector<BarRecord>& Market() {
    static const std::vector<BarRecord> bars = SyntheticMinuteBars(kBars);
    return bars;
}

// One indicator plug-in loaded by path, with a formula bound to its main data source.
class LoadedIndicator {
public:
    LoadedIndicator(benchmark::State& state, const std::string& name)
        : library_(std::string(SUITE_OUT_DIR) + "/system/formula/standard/" + name + ".so") {
        if (library_.Loaded())
            formula_ = std::make_unique<PluginFormula>(library_, &context_);
        else
            state.SkipWithError(library_.Error().c_str());
    }
    bool Ready() const { return formula_ != nullptr; }
    PluginLibrary& library() { return library_; }
    PluginFormula& formula() { return *formula_; }
    // The first output, as a chart reads it.
    const std::vector<PlotPoint>& FirstOutput() {
        return formula_->formula().time_Value_type_map.begin()->second;
    }

private:
    FormulaHostContext context_;
    PluginLibrary library_;
    std::unique_ptr<PluginFormula> formula_;
};

// Live: per bar the host appends it, sets the flag, the live price and the latest quote, runs a
// pass and reads the newest point of the first output, 1,000,000 times.
void BM_Live(benchmark::State& state, const char* name) {
    LoadedIndicator indicator(state, name);
    if (!indicator.Ready()) return;
    PluginFormula& formula = indicator.formula();
    for (const BarRecord& bar : Market())
        formula.AddBar(bar);
    indicator.library().clear(&formula.formula());
    const std::vector<PlotPoint>& output = indicator.FirstOutput();
    std::size_t next = 0;
    for (auto _ : state) {
        formula.AddBar(Market()[next++]);
        benchmark::DoNotOptimize(output.back().value);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}

// One pass: a history recalculation of 1,000,000 bars from a cleared formula, the way the engine
// recalculates a view (new-bar flag held, no bid and ask in the latest quote).
void BM_Recalculate(benchmark::State& state, const char* name) {
    LoadedIndicator indicator(state, name);
    if (!indicator.Ready()) return;
    FormulaBase* f = &indicator.formula().formula();
    DataSourceRecord& main = indicator.formula().main();
    const auto recalculate = [&] {
        indicator.library().clear(f);
        main.newBar = 1;
        for (const BarRecord& bar : Market()) {
            main.bars.push_back(bar);
            main.latest = bar;
            main.latest.bidPrice = main.latest.askPrice = 0;
            indicator.library().execute(f);
        }
    };
    recalculate();
    for (auto _ : state) {
        recalculate();
        benchmark::DoNotOptimize(indicator.FirstOutput().back().value);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kBars));
}

// The mark: a compiled crossover of a 5- and a 20-bar average, one virtual call per bar.
class BarStrategy {
public:
    virtual ~BarStrategy() = default;
    virtual void OnBar(const BarRecord& bar) = 0;
};

class MaCrossover final : public BarStrategy {
public:
    void OnBar(const BarRecord& bar) override {
        const double close = bar.close;
        fastSum_ += close - fast_[count_ % fast_.size()];
        fast_[count_ % fast_.size()] = close;
        slowSum_ += close - slow_[count_ % slow_.size()];
        slow_[count_ % slow_.size()] = close;
        ++count_;
        if (count_ < slow_.size()) return;
        const bool above = fastSum_ / fast_.size() > slowSum_ / slow_.size();
        if (above != above_) position_ = above ? 1 : -1;
        above_ = above;
    }
    int position_ = 0;

private:
    std::array<double, 5> fast_{};
    std::array<double, 20> slow_{};
    double fastSum_ = 0, slowSum_ = 0;
    std::size_t count_ = 0;
    bool above_ = false;
};

void BM_MarkMaCrossoverVirtual(benchmark::State& state) {
    const std::vector<BarRecord>& market = Market();
    for (auto _ : state) {
        std::unique_ptr<BarStrategy> strategy = std::make_unique<MaCrossover>();
        BarStrategy* through = strategy.get();
        benchmark::DoNotOptimize(through); // keeps the call virtual
        for (std::size_t i = 0; i < kBars; ++i)
            through->OnBar(market[i]);
        benchmark::DoNotOptimize(static_cast<MaCrossover*>(through)->position_);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kBars));
}

} // namespace

BENCHMARK(BM_MarkMaCrossoverVirtual)->Unit(benchmark::kMillisecond);
#define INDICATOR_BENCHMARKS(name)                                                                           \
    BENCHMARK_CAPTURE(BM_Live, name, #name)->Iterations(kBars);                                              \
    BENCHMARK_CAPTURE(BM_Recalculate, name, #name)->Unit(benchmark::kMillisecond)->Iterations(3);
INDICATOR_BENCHMARKS(Fallsline)
INDICATOR_BENCHMARKS(Avgline)
INDICATOR_BENCHMARKS(Triavg)
INDICATOR_BENCHMARKS(Avgsheaf)
INDICATOR_BENCHMARKS(Expoline)
INDICATOR_BENCHMARKS(Deviline)
INDICATOR_BENCHMARKS(Bandline)
INDICATOR_BENCHMARKS(Intline)
