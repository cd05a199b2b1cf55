// Ticks per second from the adapter's data callback into the tick store and its FIFO, for one
// contract and for 1,000 contracts whose ticks come interleaved, as a whole market's do; and one
// contract's live series through a whole busy day, with its slowest single append.

#include <benchmark/benchmark.h>

#include <time.h>

#include <algorithm>
#include <string>
#include <vector>

#include "marketstore/tick_store.h"

namespace {

double ThreadCpuMicroseconds() {
    timespec now{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e6 + static_cast<double>(now.tv_nsec) / 1e3;
}

// Arg: contracts. "ns_per_tick" is the callback's cost per tick.
void BM_DataCallbackIntoStore(benchmark::State& state) {
    TickStore& store = Tv_TickStore();
    Tv_SetTickIntake(true, nullptr);
    const int contracts = static_cast<int>(state.range(0));
    std::vector<std::string> keys;
    std::vector<TickRecord> ticks(static_cast<std::size_t>(contracts));
    for (int i = 0; i < contracts; ++i) {
        const std::string code = "rb" + std::to_string(1000 + i);
        keys.push_back(store.SubHqData(1, code, kLiveSeriesType));
        TickRecord_SetText(ticks[static_cast<std::size_t>(i)].code, code);
        TickRecord_SetText(ticks[static_cast<std::size_t>(i)].exchange, "SHFE"); // the alias lookup runs
    }
    TickRecord drained{};
    std::int64_t n = 0;
    for (auto _ : state) {
        TickRecord& tick = ticks[static_cast<std::size_t>(n % contracts)];
        tick.time = 1500000000.0 + static_cast<double>(n);
        tick.volume = static_cast<double>(++n);
        Tv_Hq_DataCallBack(&tick);
        // Keep the store and the FIFO at a steady size, as the consumers would.
        if ((n & 4095) == 0) {
            state.PauseTiming();
            for (const std::string& key : keys)
                store.ClearTickData(key);
            while (store.TakeTick(drained)) {
            }
            state.ResumeTiming();
        }
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["s_per_tick"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    Tv_SetTickIntake(false, nullptr);
    for (const std::string& key : keys)
        store.UnSubHqData(1, key);
}
BENCHMARK(BM_DataCallbackIntoStore)->Arg(1)->Arg(1000);

// Arg: ticks of the day. The series is cleared only when the day is over, so each tick joins all
// the day's earlier ones; "worst_us" is the slowest single callback in the thread's CPU time (a
// loaded machine's preemptions left out).
void BM_LiveSeriesThroughADay(benchmark::State& state) {
    TickStore& store = Tv_TickStore();
    Tv_SetTickIntake(true, nullptr);
    const std::string key = store.SubHqData(1, "rb2405", kLiveSeriesType);
    TickRecord tick{};
    TickRecord_SetText(tick.code, "rb2405");
    TickRecord_SetText(tick.exchange, "SHFE");
    const std::int64_t perDay = state.range(0);
    TickRecord drained{};
    double worst = 0;
    std::int64_t n = 0;
    for (auto _ : state) {
        tick.time = 1500000000.0 + static_cast<double>(n) * 0.25;
        tick.volume = static_cast<double>(++n);
        const double start = ThreadCpuMicroseconds();
        Tv_Hq_DataCallBack(&tick);
        worst = std::max(worst, ThreadCpuMicroseconds() - start);
        if ((n & 4095) == 0 || n % perDay == 0) {
            state.PauseTiming();
            while (store.TakeTick(drained)) {
            }
            if (n % perDay == 0) store.ClearTickData(key);
            state.ResumeTiming();
        }
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["worst_us"] = worst;
    Tv_SetTickIntake(false, nullptr);
    store.UnSubHqData(1, key);
}
BENCHMARK(BM_LiveSeriesThroughADay)->Arg(200000)->Iterations(1000000);

} // namespace
