// Ticks per second through the simulated exchange with 1,000 waiting conditional orders over 100
// contracts: each tick runs the acknowledgement, the matching, the trigger pass of its contract
// and the floating profit.

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "trading/books/trading_core.h"
#include "trading/orders/tests/fake_instruments.h"

namespace {

constexpr int kContracts = 100;
constexpr int kOrdersPerContract = 10;

std::string Code(int i) {
    return std::string("c").append(std::to_string(1000 + i));
}

void BM_TicksThroughSimulatedMatching(benchmark::State& state) {
    auto instruments = std::make_shared<FakeInstruments>();
    for (int i = 0; i < kContracts; ++i) {
        InstrumentRecord& r = instruments->records[Code(i)];
        r.code = Code(i);
        r.tickValue = 10;
        r.marginRatio = 0.1;
        r.minChange = 1;
    }
    Trade_InstallCore(instruments);
    g_tradeEnv = ENV_REAL_SIM;
    g_bTradeNotify = 0;
    trading::TradingCore& core = Trade_Core();
    core.books.SetStartMoney(1e9);
    TradeVarManager& manager = *core.managers[ENV_REAL_SIM];
    for (int i = 0; i < kContracts; ++i) {
        // A position per contract, so the floating profit has work to do.
        TradeVar open;
        open.strCode = Code(i);
        open.tradeDirection = DIR_OPEN_LONG;
        open.vol = 1;
        open.price = 100;
        core.books.AddData(ENV_REAL_SIM, open, 0, false);
        core.books.SetEntrustData(100, open.orderRef, "B", "2024-01-02 09:00:00", DIR_OPEN_LONG, 0);
        core.books.CreateTradeId(open.orderRef, 1, 0, "2024-01-02 09:00:01",
                                 std::string("T").append(std::to_string(i)), 100, 100);
        for (int k = 0; k < kOrdersPerContract; ++k) {
            // Limits far from the ticks: they wait and are tested on every tick of their contract.
            TradeVar o;
            o.strCode = Code(i);
            o.tradeDirection = k % 2 ? DIR_OPEN_LONG : DIR_CLOSE_LONG;
            o.vol = 1;
            o.price = 100;
            o.conditionType = k % 5 == 4 ? 6 : 0;
            o.dVar1 = 1000 + k;
            o.dVar2 = 1;
            o.dVar3 = 1;
            o.dVar4 = 1e6;
            core.books.AddData(ENV_REAL_SIM, o, 0, false);
            manager.AddOptionVar(o);
        }
    }
    TickRecord tick;
    std::memset(&tick, 0, sizeof tick);
    tick.bidVolume[0] = tick.askVolume[0] = 10;
    std::vector<std::string> codes;
    for (int i = 0; i < kContracts; ++i)
        codes.push_back(Code(i));
    std::int64_t n = 0;
    for (auto _ : state) {
        TickRecord_SetText(tick.code, codes[n % kContracts]);
        tick.time = 1704157200.0 + static_cast<double>(n / kContracts);
        tick.last = 100 + static_cast<double>(n % 7);
        tick.bidPrice[0] = tick.last - 1;
        tick.askPrice[0] = tick.last + 1;
        benchmark::DoNotOptimize(Trade_OnTick(tick));
        ++n;
    }
    state.SetItemsProcessed(state.iterations());
    g_tradeEnv = ENV_NONE;
}
BENCHMARK(BM_TicksThroughSimulatedMatching);

} // namespace
