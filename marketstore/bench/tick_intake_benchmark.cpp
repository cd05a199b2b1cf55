// Ticks per second from the adapter's data callback into the tick store and its FIFO.

#include <benchmark/benchmark.h>

#include "marketstore/tick_store.h"

namespace {

void BM_DataCallbackIntoStore(benchmark::State& state) {
    TickStore& store = Tv_TickStore();
    Tv_SetTickIntake(true, nullptr);
    const std::string key = store.SubHqData(1, "rb1710", kLiveSeriesType);
    TickRecord tick{};
    TickRecord_SetText(tick.code, "rb1710");
    TickRecord_SetText(tick.exchange, "SHFE"); // the alias lookup runs as for real ticks
    TickRecord drained{};
    std::int64_t n = 0;
    for (auto _ : state) {
        tick.time = 1500000000.0 + static_cast<double>(n);
        tick.volume = static_cast<double>(++n);
        Tv_Hq_DataCallBack(&tick);
        // Keep the store and the FIFO at a steady size, as the consumers would.
        if ((n & 4095) == 0) {
            state.PauseTiming();
            store.ClearTickData(key);
            while (store.TakeTick(drained)) {
            }
            state.ResumeTiming();
        }
    }
    state.SetItemsProcessed(state.iterations());
    Tv_SetTickIntake(false, nullptr);
    store.UnSubHqData(1, key);
}
BENCHMARK(BM_DataCallbackIntoStore);

} // namespace
