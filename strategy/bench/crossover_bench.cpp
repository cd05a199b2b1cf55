// Bars per second of a full history run of the crossover strategy, translated from its script
// and built at start, trading through the real trading core in the simulation environment:
// 1,000,000 finished bars given one by one to the real runner, each appended to the model's
// series in the K-line store and run through the strategy, whose crosses go to the core's order
// entry. Each bar's opening quote goes first through the tick store and then to the simulated
// matching, so an order sent at a bar's close fills at the next bar, as it would live.
//
// The bars go through the runner's per-record update (UpdateData) and not through the model
// thread's queue: a fill at the next bar needs each bar's pass to end before the next quote is
// matched, and a feed running ahead of the thread would match quotes before the orders they
// should fill.
//
// Every fill writes the model's position, its event message and the profit curve to the
// databases below the temporary folder; the simulation's rows are synced at the write-ahead
// log's checkpoints only, so a disk (TMPDIR=/var/tmp) costs little more than memory
// (TMPDIR=/dev/shm).
//
// Beside ours, a bare loop of the script's rules over the same bars, its orders only counted:
// both rates, their ratio (ours over the bare loop) and the orders of each.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>

#include "foundation/event_records.h"
#include "foundation/formula_catalogue.h"
#include "foundation/log_writer.h"
#include "marketstore/kline_store.h"
#include "marketstore/tick_store.h"
#include "platform/program_dir.h"
#include "platform/tests/temp_dir.h"
#include "strategy/bench/bare_crossover.h"
#include "strategy/bench/synthetic_market.h"
#include "strategy/model_positions.h"
#include "strategy/models.h"
#include "strategy/policy_engine.h"
#include "strategy/run_policy.h"
#include "strategy/tests/crossover_plugin.h"
#include "strategy/view_manager.h"
#include "strategy_bench_tree.h"
#include "trading/books/trading_core.h"
#include "trading/orders/tests/fake_instruments.h"
#include "trading/orders/trade_env.h"

namespace {

constexpr std::int64_t kBars = 1'000'000;
constexpr char kCode[] = "rb2405";
constexpr std::uintptr_t kQuoteOwner = 0x5151;
constexpr double kMinChange = 1;
// The model chases by two price steps, so its orders meet the next bar's opening quote.
constexpr std::int32_t kAddJump = 2;
// The averages of the strategy's script.
constexpr std::size_t kFast = 3, kSlow = 6;

double Seconds(std::chrono::steady_clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

// Empty when the program folder and the trading core are ready, else why not.
std::string Prepare() {
    static platform::TempDir tree("crossover-bench-");
    static const std::string problem = []() -> std::string {
        StrategyBench_LayOutTree(tree, "Crossover");
        std::filesystem::create_directories(tree.File("resource/Template"));
        std::filesystem::copy_file(std::string(SUITE_OUT_DIR) + "/resource/Template/tradeData.db",
                                   tree.File("resource/Template/tradeData.db"));
        platform::SetProgramDirForTesting(tree.Path());
        std::string error;
        if (CrossoverPlugin_Build(error).empty()) return error;
        std::vector<FormulaCategory> categories;
        File_LoadFormulaList(categories, "bench");
        Kline_InitStore();
        Pm_Init("main");

        if (Event_InitMessageDb("M1001") != 1) return "the message store did not open";
        auto instruments = std::make_shared<FakeInstruments>();
        InstrumentRecord& r = instruments->records[kCode];
        r.code = kCode;
        r.tickValue = 10;
        r.marginRatio = 0.1;
        r.minChange = kMinChange;
        Trade_InstallCore(instruments);
        Trade_Init();
        if (!Trade_Core().db.IsOpen()) return "the trade database did not open";
        TradeSetEnv(ENV_REAL_SIM);
        g_bTradeNotify = 0;
        // Enough for the slippage and fees of every round trip of the run.
        Trade_Core().books.SetStartMoney(1e10);
        Tv_SubHqListData(kCode, kQuoteOwner);
        Tv_SetTickIntake(true, Kline_AddData);
        Modal_InstallHooks();
        return "";
    }();
    return problem;
}

// The bar's first quote: its open, a price step either side.
TickRecord OpeningQuote(const BarRecord& bar) {
    TickRecord tick;
    std::memset(&tick, 0, sizeof tick);
    TickRecord_SetText(tick.code, kCode);
    tick.time = bar.time;
    tick.last = bar.open;
    tick.bidPrice[0] = bar.open - kMinChange;
    tick.askPrice[0] = bar.open + kMinChange;
    tick.bidVolume[0] = tick.askVolume[0] = 10;
    tick.volume = bar.volume;
    return tick;
}

// The quote as the market adapter and then the strategy data thread pass it on: the tick store
// files it, and the simulated books match their working orders against it.
void DeliverQuote(const TickRecord& quote) {
    Tv_Hq_DataCallBack(&quote);
    TickRecord taken;
    while (Tv_TickStore().TakeTick(taken))
        Trade_OnTick(taken);
}

std::int64_t Fills() {
    std::vector<TradeListClass> fills;
    Trade_Core().books.ReadFillData(ENV_REAL_SIM, fills);
    return static_cast<std::int64_t>(fills.size());
}

std::int64_t WorkingOrders() {
    std::vector<TradeListClass> working;
    Trade_Core().books.ReadOrderData(working, "");
    return static_cast<std::int64_t>(working.size());
}

trading::AutoTradeModel Settings() {
    trading::AutoTradeModel s;
    s.strCode = kCode;
    s.strPolicyModel = "Crossover";
    s.nCycle = 1;
    s.emCycleType = 60;
    s.hrType = 3;
    s.nBuyNum = 1;
    s.addJump = kAddJump;
    s.dAddPrice = kAddJump * kMinChange;
    return s;
}

void RunCrossover(benchmark::State& state) {
    if (const std::string problem = Prepare(); !problem.empty()) {
        state.SkipWithError(problem.c_str());
        return;
    }
    std::int64_t orders = 0, fills = 0, bareOrders = 0;
    double oursSeconds = 0, bareSeconds = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto model = std::make_unique<RunPolicyClass>();
        model->m_code = kCode;
        model->m_settings = Settings();
        model->m_hrType = 3; // a series of its own, fed by the runner only
        model->m_barFeed = true;
        const std::int32_t id = model->CreateFormula("Crossover", 60);
        if (id < 1) {
            state.SkipWithError("the strategy did not load");
            return;
        }
        Modal_PutPositionRecord(id, model->m_settings, model->Key());
        model->ChangeRunMode(1);
        const std::int64_t ordersBefore = Trade_Core().books.GetOrderRef(ENV_REAL_SIM);
        const std::int64_t fillsBefore = Fills();
        state.ResumeTiming();
        auto start = std::chrono::steady_clock::now();
        for (std::int64_t i = 0; i < kBars; ++i) {
            const BarRecord bar = SyntheticMarket_Bar(kCode, i);
            DeliverQuote(OpeningQuote(bar));
            model->UpdateData(bar);
        }
        oursSeconds += Seconds(std::chrono::steady_clock::now() - start);
        state.PauseTiming();
        // The script's rules over the same bars, its orders only counted.
        start = std::chrono::steady_clock::now();
        BareCrossover bare(kFast, kSlow, false, [&](int, double) { ++bareOrders; });
        for (std::int64_t i = 0; i < kBars; ++i)
            bare.Bar(SyntheticMarket_Bar(kCode, i).close);
        bareSeconds += Seconds(std::chrono::steady_clock::now() - start);
        orders += Trade_Core().books.GetOrderRef(ENV_REAL_SIM) - ordersBefore;
        fills += Fills() - fillsBefore;
        model.reset();
        state.ResumeTiming();
    }
    const auto runs = static_cast<double>(state.iterations());
    state.counters["bars_per_second"] = benchmark::Counter(runs * kBars, benchmark::Counter::kIsRate);
    state.counters["bare_bars_per_second"] = runs * kBars / bareSeconds;
    state.counters["ours_over_bare"] = bareSeconds / oursSeconds;
    state.counters["orders"] = static_cast<double>(orders) / runs;
    state.counters["bare_orders"] = static_cast<double>(bareOrders) / runs;
    state.counters["fills"] = static_cast<double>(fills) / runs;
    // At most the last bar's order may still wait for its fill.
    state.counters["working"] = static_cast<double>(WorkingOrders());
}
void BM_CrossoverHistoryRun(benchmark::State& state) {
    RunCrossover(state);
}
BENCHMARK(BM_CrossoverHistoryRun)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

// The same with the order road's log lines appended to the terminal's log by the log's own
// thread, as in the terminal.
void BM_CrossoverHistoryRunLogged(benchmark::State& state) {
    File_SetLogFileName("system/error/formula.txt");
    File_SetLogQueued(true);
    RunCrossover(state);
    File_SetLogQueued(false);
    File_SetLogFileName("");
}
BENCHMARK(BM_CrossoverHistoryRunLogged)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

} // namespace
