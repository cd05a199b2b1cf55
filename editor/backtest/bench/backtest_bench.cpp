// The back-test result of 100,000 trades: fees, first-in first-out matching, equity, drawdown,
// the statistics texts and the trade rows. Half the trades are short opens held to the end while
// long opens and closes alternate, so that every long close has the whole short side beside it.

#include <benchmark/benchmark.h>

#include "editor/backtest/backtest_stats.h"
#include "editor/backtest/bench/bench_costs.h"

namespace {

std::vector<ModalTradeInfo> Trades(int n) {
    std::vector<ModalTradeInfo> trades;
    const double start = 1712538000; // 2024-04-08 09:00 in Shanghai
    for (int i = 0; i < n / 2; ++i)
        trades.push_back({"rb2405", 1, 3500.0 + i % 7, 1, start + i, 0});
    for (int i = 0; i < n / 2; ++i)
        trades.push_back({"rb2405", i % 2 == 0 ? 3 : 4, 3500.0 + (i * 37) % 23, 1, start + n + i * 60.0, 0});
    return trades;
}

void BM_BacktestCompute(benchmark::State& state) {
    const std::vector<ModalTradeInfo> trades = Trades(static_cast<int>(state.range(0)));
    const BacktestCosts costs = BenchFlatCosts();
    BacktestRun run;
    run.strategyName = "Bench";
    run.code = "rb2405";
    run.startTime = 1712538000;
    run.endTime = run.startTime + 30 * 86400;
    run.capital = 1000000;
    for (auto _ : state)
        benchmark::DoNotOptimize(Backtest_Compute(trades, run, costs));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_BacktestCompute)->Arg(100000)->Unit(benchmark::kMillisecond);

} // namespace
