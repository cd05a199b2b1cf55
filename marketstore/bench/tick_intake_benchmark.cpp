// Ticks per second from the adapter's data callback into the tick store and its FIFO, for one
// contract and for 1,000 contracts whose ticks come interleaved, as a whole market's do.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "marketstore/tick_store.h"

namespace {

// Arg: contracts.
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
    Tv_SetTickIntake(false, nullptr);
    for (const std::string& key : keys)
        store.UnSubHqData(1, key);
}
BENCHMARK(BM_DataCallbackIntoStore)->Arg(1)->Arg(1000);

} // namespace
