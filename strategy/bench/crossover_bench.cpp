// Bars per second of a full history run of the crossover strategy, translated from its script
// and built at start, trading through the real trading core: 1,000,000 finished bars given one by
// one to the real runner, each appended to the model's series in the K-line store and run through
// the strategy, whose crosses go to the core's order entry. Each bar's opening quote goes first to
// the simulated matching, so an order sent at a bar's close fills at the next bar, as it would
// live.
//
// The bars go through the runner's per-record update (UpdateData) and not through the model
// thread's queue: a fill at the next bar needs each bar's pass to end before the next quote is
// matched, and a feed running ahead of the thread would match quotes before the orders they
// should fill.
//
// BM_CrossoverHistoryRun trades the history-playback environment, as a market playback does: the
// quote is the playback's current bar, the fills, positions and money curve stay in memory and
// the curve points reach tradeData.db below the temporary folder in one transaction at the run's
// end. BM_CrossoverSimulationRun trades the simulation environment as live trading does, every
// fill with its model position, event message and curve point committed on its own (the
// simulation's rows are synced at the write-ahead log's checkpoints only).
//
// Beside ours, a bare loop of the script's rules over the same bars whose orders go through a
// bare book doing the same matching on the same quotes, positions, fills and money curve in
// memory: both rates, their ratio (ours over the bare loop) and the orders and fills of each.
// Run it with TMPDIR on the disk in question (TMPDIR=/var/tmp on this machine's ext4).

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>

#include "foundation/event_records.h"
#include "foundation/formula_catalogue.h"
#include "foundation/log_writer.h"
#include "marketstore/kline_store.h"
#include "marketstore/tick_conversion.h"
#include "marketstore/tick_store.h"
#include "platform/program_dir.h"
#include "platform/tests/temp_dir.h"
#include "strategy/bench/bare_book.h"
#include "strategy/bench/bare_crossover.h"
#include "strategy/bench/synthetic_market.h"
#include "strategy/model_positions.h"
#include "strategy/models.h"
#include "strategy/policy_engine.h"
#include "strategy/run_policy.h"
#include "strategy/tests/crossover_plugin.h"
#include "strategy/view_manager.h"
#include "strategy_bench_tree.h"
#include "trading/books/strategy_seam.h"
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

platform::TempDir& Tree() {
    static platform::TempDir tree("crossover-bench-");
    return tree;
}

// Empty when the program folder and the trading core are ready, else why not.
std::string Prepare() {
    static platform::TempDir& tree = Tree();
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

// The playback's current bar, which the trading core reads as the newest quote of the history
// environment: the bench stands in for the playback thread.
BarRecord g_playbackBar{};

// The quote as the market adapter and then the strategy data thread pass it on: the tick store
// files it, and the simulated books match their working orders against it. A playback hands its
// record to the matching directly.
void DeliverQuote(const TickRecord& quote, std::int32_t env) {
    if (env == ENV_HIS_SIM) {
        Data_TickToKbar(quote, g_playbackBar);
        Trade_OnTick(quote);
        return;
    }
    Tv_Hq_DataCallBack(&quote);
    TickRecord taken;
    while (Tv_TickStore().TakeTick(taken))
        Trade_OnTick(taken);
}

std::int64_t Fills(std::int32_t env) {
    std::vector<TradeListClass> fills;
    Trade_Core().books.ReadFillData(env, fills);
    return static_cast<std::int64_t>(fills.size());
}

// The money-curve rows of the environment in the account's trade file.
std::int64_t CurveRows(std::int32_t env) {
    sqlite3* db = nullptr;
    std::int64_t rows = -1;
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_open_v2(Tree().File("system/user/M1001/tradeData.db").c_str(), &db, SQLITE_OPEN_READONLY,
                        nullptr) == SQLITE_OK &&
        sqlite3_prepare_v2(db, "select count(*) from ProfitAndLossCurve where tradeEnv=?", -1, &stmt,
                           nullptr) == SQLITE_OK) {
        sqlite3_bind_int(stmt, 1, env);
        if (sqlite3_step(stmt) == SQLITE_ROW) rows = sqlite3_column_int64(stmt, 0);
    }
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return rows;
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

// Switches the core to the run's environment, as a playback or the simulation account does.
void EnterEnv(std::int32_t env, const RunPolicyClass& model) {
    TradeSetEnv(env);
    g_bTradeNotify = 0;
    if (env != ENV_HIS_SIM) return;
    // The playback's own model trades, paced: its orders wait for the next quote.
    Trade_SetRunMode(2);
    g_bFastPlayback = 0;
    Trade_Core().books.SetStartMoney(1e10);
    Modal_PutPositionRecord(kPlaybackModelId, model.m_settings, model.Key());
    trading::StrategyHooks hooks = Trade_GetStrategyHooks();
    hooks.playbackBar = [](BarRecord& out) {
        out = g_playbackBar;
        return true;
    };
    Trade_SetStrategyHooks(hooks);
}

void LeaveEnv(std::int32_t env) {
    if (env != ENV_HIS_SIM) return;
    // The run's end, as the playback thread's.
    Trade_EndHistoryRun();
    Trade_SetRunMode(0);
    TradeSetEnv(ENV_REAL_SIM);
}

void RunCrossover(benchmark::State& state, std::int32_t env) {
    if (const std::string problem = Prepare(); !problem.empty()) {
        state.SkipWithError(problem.c_str());
        return;
    }
    std::int64_t orders = 0, fills = 0, curveRows = 0, bareOrders = 0, bareFills = 0, bareCurve = 0;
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
        EnterEnv(env, *model);
        const std::int64_t ordersBefore = Trade_Core().books.GetOrderRef(env);
        const std::int64_t fillsBefore = Fills(env);
        const std::int64_t curveBefore = CurveRows(env);
        state.ResumeTiming();
        auto start = std::chrono::steady_clock::now();
        for (std::int64_t i = 0; i < kBars; ++i) {
            const BarRecord bar = SyntheticMarket_Bar(kCode, i);
            DeliverQuote(OpeningQuote(bar), env);
            model->UpdateData(bar);
        }
        if (env == ENV_HIS_SIM) Trade_EndHistoryRun();
        oursSeconds += Seconds(std::chrono::steady_clock::now() - start);
        state.PauseTiming();
        orders += Trade_Core().books.GetOrderRef(env) - ordersBefore;
        fills += Fills(env) - fillsBefore;
        curveRows += CurveRows(env) - curveBefore;
        LeaveEnv(env);
        // The script's rules over the same bars, through the bare book.
        start = std::chrono::steady_clock::now();
        BareBook book(10, 0.0001, 1e10);
        double barTime = 0;
        BareCrossover bare(kFast, kSlow, false, [&](int direction, double price) {
            ++bareOrders;
            book.Send(direction, price, kAddJump * kMinChange, barTime);
        });
        for (std::int64_t i = 0; i < kBars; ++i) {
            const BarRecord bar = SyntheticMarket_Bar(kCode, i);
            book.Quote(bar.time, bar.open - kMinChange, bar.open + kMinChange);
            barTime = bar.time;
            bare.Bar(bar.close);
        }
        benchmark::DoNotOptimize(book.Curve().data());
        bareSeconds += Seconds(std::chrono::steady_clock::now() - start);
        bareFills += static_cast<std::int64_t>(book.Fills().size());
        bareCurve += static_cast<std::int64_t>(book.Curve().size());
        model.reset();
        state.ResumeTiming();
    }
    if (fills != bareFills) state.SkipWithError("the core and the bare book filled different orders");
    if (curveRows != bareCurve) state.SkipWithError("the file holds another number of curve points");
    const auto runs = static_cast<double>(state.iterations());
    state.counters["bars_per_second"] = benchmark::Counter(runs * kBars, benchmark::Counter::kIsRate);
    state.counters["bare_bars_per_second"] = runs * kBars / bareSeconds;
    state.counters["ours_over_bare"] = bareSeconds / oursSeconds;
    state.counters["orders"] = static_cast<double>(orders) / runs;
    state.counters["bare_orders"] = static_cast<double>(bareOrders) / runs;
    state.counters["fills"] = static_cast<double>(fills) / runs;
    state.counters["bare_fills"] = static_cast<double>(bareFills) / runs;
    state.counters["curve_rows"] = static_cast<double>(curveRows) / runs;
    // At most the last bar's order may still wait for its fill.
    state.counters["working"] = static_cast<double>(WorkingOrders());
}

void BM_CrossoverHistoryRun(benchmark::State& state) {
    RunCrossover(state, ENV_HIS_SIM);
}
BENCHMARK(BM_CrossoverHistoryRun)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

void BM_CrossoverSimulationRun(benchmark::State& state) {
    RunCrossover(state, ENV_REAL_SIM);
}
BENCHMARK(BM_CrossoverSimulationRun)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

// The history run with the order road's log lines appended to the terminal's log by the log's
// own thread, as in the terminal.
void BM_CrossoverHistoryRunLogged(benchmark::State& state) {
    File_SetLogFileName("system/error/formula.txt");
    File_SetLogQueued(true);
    RunCrossover(state, ENV_HIS_SIM);
    File_SetLogQueued(false);
    File_SetLogFileName("");
}
BENCHMARK(BM_CrossoverHistoryRunLogged)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

} // namespace
