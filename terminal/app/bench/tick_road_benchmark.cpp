// The terminal's tick road for 1,000 contracts, each watched by a chart and a quotes list and
// with a one-minute K-line series (so every tick goes the whole way: tick store, K-line store,
// models, simulated matching, top bar, quotes lists, charts). The quotes are of a session of
// Wednesday 2024-04-10 under the fixture trading-time rules.
//
// BM_TickRoad: ticks per second through the data callback and one pass of each consumer, on one
// thread. BM_WholeMarket: the main window's workers running while a feeder delivers the whole
// market's rate (about 2,000 ticks per second) through the data callback, after one tick of
// every contract (a session under way); the counter cpu_percent is the CPU time of the workers
// and of the data callbacks over the wall time, in percent of one core (with_feeder_percent
// adds the feeder's own pacing, which stands for the adapter's).

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include "foundation/log_writer.h"
#include "foundation/request_paths.h"
#include "foundation/time_helpers.h"
#include "marketstore/kline_store.h"
#include "marketstore/tick_store.h"
#include "platform/program_dir.h"
#include "terminal/app/run_flag.h"
#include "terminal/app/tick_road.h"
#include "terminal/app/workers.h"
#include "trading/books/trading_core.h"
#include "trading/orders/trade_env.h"

namespace {

constexpr int kContracts = 1000;

class CountingConsumers : public TickConsumers {
public:
    void DispatchTickToCharts(const TickRecord&) override { charts.fetch_add(1, std::memory_order_relaxed); }
    void DispatchTickToLists(const TickRecord&) override { lists.fetch_add(1, std::memory_order_relaxed); }
    void OnTopBarTick(const TickRecord&) override { topBar.fetch_add(1, std::memory_order_relaxed); }
    std::atomic<long> charts{0}, lists{0}, topBar{0};
};

std::vector<TickRecord>& Market() {
    static std::vector<TickRecord> ticks = [] {
        std::vector<TickRecord> list(kContracts);
        for (int i = 0; i < kContracts; ++i) {
            TickRecord& tick = list[i];
            std::memset(&tick, 0, sizeof tick);
            TickRecord_SetText(tick.code, "IF" + std::to_string(1000 + i));
            tick.last = tick.open = 3500;
            tick.bidPrice[0] = 3499;
            tick.askPrice[0] = 3501;
            tick.bidVolume[0] = tick.askVolume[0] = 10;
        }
        return list;
    }();
    return ticks;
}

// A program folder of its own, the stores started, every contract on a chart and a list.
struct Terminal {
    Terminal() {
        const auto dir =
            std::filesystem::temp_directory_path() / ("tick-road-benchmark-" + std::to_string(getpid()));
        std::filesystem::create_directories(dir / "system/error");
        std::filesystem::create_directories(dir / "update");
        for (const char* name : {"tradingtimerule.json", "tradingtimerule2015.json"})
            std::filesystem::copy_file(
                std::filesystem::path(SUITE_SOURCE_DIR) / "tools/fixtures/update" / name,
                dir / "update" / name, std::filesystem::copy_options::overwrite_existing);
        platform::SetProgramDirForTesting(dir.string());
        File_SetLogFileName(""); // the subscriptions' log lines are not the subject here
        Data_SetMarketEdition(0);
        Kline_InitStore();
        for (const TickRecord& tick : Market()) {
            const std::string code(TickRecord_Text(tick.code));
            Tv_SubHqData(1, code, kLiveSeriesType);
            Tv_SubHqListData(code, 1);
            Kline_AddKLine(code, 60, 0, kKlineLiveSeries, 0, 0);
        }
        g_tradeEnv = ENV_REAL_SIM;
        bUIReady = true;
        TickRoad_SetConsumers(&consumers);
    }
    CountingConsumers consumers;
};

Terminal& TheTerminal() {
    static Terminal terminal;
    return terminal;
}

// 10:00 on a trading day, a millisecond further for every tick.
double TickTime(std::size_t n) {
    static const double start = static_cast<double>(Fun_ParseDateTimeCompact("20240410100000"));
    return start + static_cast<double>(n % 3600000) / 1000.0;
}

void BM_TickRoad(benchmark::State& state) {
    Terminal& terminal = TheTerminal();
    Tv_SetTickIntake(true, Kline_AddData);
    std::size_t i = 0;
    TickRecord out;
    for (auto _ : state) {
        TickRecord tick = Market()[i++ % kContracts];
        tick.time = TickTime(i);
        tick.volume = static_cast<double>(i);
        Tv_Hq_DataCallBack(&tick);
        TickRoad_PolicyPass();
        if (g_simMatchTickQueue.TryPop(out)) Trade_OnTick(out);
        TickRoad_ListPass();
        if (g_topBarTickQueue.TryPop(out)) terminal.consumers.OnTopBarTick(out);
    }
    Tv_SetTickIntake(false, nullptr);
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}
BENCHMARK(BM_TickRoad)->Unit(benchmark::kMicrosecond);

double CpuSeconds(clockid_t clock) {
    timespec t{};
    clock_gettime(clock, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

double ProcessCpuSeconds() {
    return CpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
}

double ThreadCpuSeconds() {
    return CpuSeconds(CLOCK_THREAD_CPUTIME_ID);
}

// Arg: ticks per second for the whole market (0: the workers idle).
void BM_WholeMarket(benchmark::State& state) {
    Terminal& terminal = TheTerminal();
    const int rate = static_cast<int>(state.range(0));
    const long delivered = terminal.consumers.lists.load();
    MainWindowWorkers workers;
    Tv_SetTickIntake(true, Kline_AddData);
    workers.Start(1);
    // A session under way: every contract has had a tick (its bar layout of the day is made).
    std::size_t i = 0;
    for (int k = 0; k < kContracts; ++k) {
        TickRecord tick = Market()[i++ % kContracts];
        tick.time = TickTime(i);
        tick.volume = static_cast<double>(i);
        Tv_Hq_DataCallBack(&tick);
    }
    while (Tv_TickStore().QueuedTicks() > 0 || g_simMatchTickQueue.Size() > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    double cpu = 0;
    double withFeeder = 0;
    double wall = 0;
    for (auto _ : state) {
        const double cpu0 = ProcessCpuSeconds();
        const double feeder0 = ThreadCpuSeconds();
        double callbacks = 0;
        const auto start = std::chrono::steady_clock::now();
        // Bursts every 10 ms, as the adapter delivers up to 30 ticks per pass.
        const int perBurst = rate / 100;
        for (int burst = 0; burst < 300; ++burst) {
            const double burst0 = ThreadCpuSeconds();
            for (int k = 0; k < perBurst; ++k) {
                TickRecord tick = Market()[i++ % kContracts];
                tick.time = TickTime(i);
                tick.volume = static_cast<double>(i);
                Tv_Hq_DataCallBack(&tick);
            }
            callbacks += ThreadCpuSeconds() - burst0;
            std::this_thread::sleep_until(start + std::chrono::milliseconds(10 * (burst + 1)));
        }
        wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        const double process = ProcessCpuSeconds() - cpu0;
        withFeeder += process;
        // The feeder stands for the adapter: its pacing is not the terminal's, its callbacks are.
        cpu += process - (ThreadCpuSeconds() - feeder0) + callbacks;
    }
    Tv_SetTickIntake(false, nullptr);
    g_policyFunQuit.Set(0);
    g_simTradeQuit.Set(0);
    workers.Join();
    TickRoad_ClearQueues();
    state.counters["cpu_percent"] = 100.0 * cpu / wall;
    state.counters["with_feeder_percent"] = 100.0 * withFeeder / wall;
    state.counters["lists_per_s"] = static_cast<double>(terminal.consumers.lists.load() - delivered) / wall;
}
BENCHMARK(BM_WholeMarket)->Arg(0)->Arg(2000)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
