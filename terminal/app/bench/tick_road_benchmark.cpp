// The terminal's tick road for 1,000 contracts, each watched by a chart and a quotes list and
// with a one-minute K-line series (so every tick goes the whole way: tick store, K-line store,
// models, simulated matching, top bar, quotes lists, charts). The quotes are of a session of
// Wednesday 2024-04-10 under the fixture trading-time rules.
//
// BM_TickRoad: ticks per second through the data callback and one pass of each consumer, on one
// thread, the 1,000 contracts' ticks interleaved; s_per_tick is the cost of one.
//
// BM_WholeMarket: the main window's workers running while a feeder delivers the whole market's
// rate (about 2,000 ticks per second) through the data callback, after one tick of
// every contract (a session under way); the counter cpu_percent is the CPU time of the workers
// and of the data callbacks over the wall time, in percent of one core (with_feeder_percent
// adds the feeder's own pacing, which stands for the adapter's; wakes_per_s counts the workers'
// wake-ups).
//
// BM_WholeMarketFromBroker: the same with the real adapter in the feeder's place, fed by a real
// mosquitto at the whole market's rate (Arg 0, payloads per second, in bursts of Arg 1) for
// 10 s, in turns of a second with a bare client (below); cpu_percent is then the CPU time of the
// adapter's threads and of the workers, road_cpu_percent that of the adapter's threads and of
// the workers a tick goes through (the others, such as the network and automatic-cancel
// threads, run whether ticks come or not), wakes_per_s their wake-ups, and store_p50_ms, store_p99_ms and charts_p50_ms the times from
// publishing a payload to its tick in the tick store and at the charts. Between the adapter's
// turns a bare client of the same broker receives as many payloads at the same rate on topics of
// its own and only counts them (bare_messages): bare_cpu_percent is its thread's share, the floor
// of taking the feed in at all, and ours_over_bare the road's share over it; bare_p50_ms and
// bare_p99_ms are the times from publishing a payload to the bare client's receiving it.
//
// Both also count per named thread (the workers, the adapter's data, message and MQTT loop
// threads) its wake-ups per second, wakes_NAME, and its CPU share, cpu_NAME.

#include <benchmark/benchmark.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include <unistd.h>

#include "foundation/log_writer.h"
#include "foundation/request_paths.h"
#include "foundation/time_helpers.h"
#include "marketstore/kline_store.h"
#include "marketstore/tick_store.h"
#include "platform/program_dir.h"
#include "quoteport/adapter.h"
#include "terminal/app/run_flag.h"
#include "terminal/app/tick_road.h"
#include "terminal/app/workers.h"
#include "tools/testing/market_feed.h"
#include "tools/testing/mqtt_test_broker.h"
#include "tools/testing/thread_cpu.h"
#include "trading/books/trading_core.h"
#include "trading/orders/trade_env.h"

namespace {

constexpr int kContracts = 1000;

// Latencies written by one thread while recording is on, read once it is off.
struct LatencyLog {
    static constexpr long kMax = 200000;
    std::vector<double> values = std::vector<double>(kMax);
    std::atomic<long> count{0};
    std::atomic<bool> on{false};
    void Note(const TickRecord& tick) {
        if (!on.load(std::memory_order_relaxed)) return;
        const long n = count.load(std::memory_order_relaxed);
        if (n >= kMax) return;
        values[static_cast<std::size_t>(n)] = testsupport::MillisecondsSinceStamp(tick.turnover);
        count.store(n + 1, std::memory_order_release);
    }
    void Start() {
        count = 0;
        on = true;
    }
    std::vector<double> Stop() {
        on = false;
        return {values.begin(), values.begin() + count.load(std::memory_order_acquire)};
    }
};
LatencyLog g_storeLatency;
LatencyLog g_chartLatency;

class CountingConsumers : public TickConsumers {
public:
    void DispatchTickToCharts(const TickRecord& tick) override {
        charts.fetch_add(1, std::memory_order_relaxed);
        g_chartLatency.Note(tick);
    }
    void DispatchTickToLists(const TickRecord&) override { lists.fetch_add(1, std::memory_order_relaxed); }
    void OnTopBarTick(const TickRecord&) override { topBar.fetch_add(1, std::memory_order_relaxed); }
    // Each on a line of its own: three threads count here, and a shared line would be theirs.
    alignas(64) std::atomic<long> charts{0};
    alignas(64) std::atomic<long> lists{0};
    alignas(64) std::atomic<long> topBar{0};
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
        dir = std::filesystem::temp_directory_path() / ("tick-road-benchmark-" + std::to_string(getpid()));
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
    ~Terminal() {
        TickRoad_SetConsumers(nullptr);
        std::error_code error;
        std::filesystem::remove_all(dir, error);
    }
    Terminal(const Terminal&) = delete;
    Terminal& operator=(const Terminal&) = delete;
    std::filesystem::path dir;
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
    state.counters["s_per_tick"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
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

void AddThreadCounters(benchmark::State& state, const std::map<std::string, testsupport::ThreadUse>& use,
                       double wall) {
    for (const auto& [name, value] : testsupport::ThreadUseCounters(use, wall))
        state.counters[name] = value;
}

// Every queue of the road empty and the last batches handled (the displays pause 200 ms).
void WaitForQuietRoad() {
    while (Tv_TickStore().QueuedTicks() > 0 || g_simMatchTickQueue.Size() > 0 ||
           g_hqListTickQueue.Size() > 0 || g_topBarTickQueue.Size() > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
}

// Arg: ticks per second for the whole market (0: the workers idle).
void BM_WholeMarket(benchmark::State& state) {
    Terminal& terminal = TheTerminal();
    const int rate = static_cast<int>(state.range(0));
    const long delivered = terminal.consumers.lists.load();
    const std::set<pid_t> feeder = testsupport::CurrentThreadIds();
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
    WaitForQuietRoad();
    double cpu = 0;
    double withFeeder = 0;
    double wall = 0;
    long waits = 0;
    const auto use0 = testsupport::UseByThreadNameExcept(feeder);
    for (auto _ : state) {
        const long waits0 = testsupport::WaitsOfThreadsExcept(feeder);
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
        waits += testsupport::WaitsOfThreadsExcept(feeder) - waits0;
    }
    const auto use = testsupport::UseBetween(use0, testsupport::UseByThreadNameExcept(feeder));
    Tv_SetTickIntake(false, nullptr);
    g_policyFunQuit.Set(0);
    g_simTradeQuit.Set(0);
    workers.Join();
    TickRoad_ClearQueues();
    state.counters["cpu_percent"] = 100.0 * cpu / wall;
    state.counters["with_feeder_percent"] = 100.0 * withFeeder / wall;
    state.counters["wakes_per_s"] = static_cast<double>(waits) / wall;
    state.counters["lists_per_s"] = static_cast<double>(terminal.consumers.lists.load() - delivered) / wall;
    AddThreadCounters(state, use, wall);
}
BENCHMARK(BM_WholeMarket)->Arg(0)->Arg(2000)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// The adapter's data callback in the benchmark: the terminal's, then the tick's time to the store.
std::array<std::atomic<bool>, kContracts> g_arrived{};
std::atomic<long> g_brokerTicks{0};
void OnBrokerTick(const TickRecord* tick) {
    Tv_Hq_DataCallBack(tick);
    ++g_brokerTicks;
    const int index = std::atoi(tick->code + 2) - 1000;
    if (index >= 0 && index < kContracts) g_arrived[static_cast<std::size_t>(index)] = true;
    g_storeLatency.Note(*tick);
}

// Ours and the bare client take the feed in turns of a second, so that both see the machine's
// load of the same moments; the bare client's topics have a prefix of their own.
constexpr int kTurns = 10;
const std::string kBarePrefix = "bare/";

// Args: payloads per second, payloads per burst.
void BM_WholeMarketFromBroker(benchmark::State& state) {
    Terminal& terminal = TheTerminal();
    const int rate = static_cast<int>(state.range(0));
    const int burst = static_cast<int>(state.range(1));
    testsupport::MqttTestBroker broker{testsupport::kLiveFeedBrokerConfig};
    if (!broker.Start()) {
        state.SkipWithError("no broker");
        return;
    }
    std::filesystem::create_directories(terminal.dir / "config");
    std::ofstream(terminal.dir / "config/config.ini")
        << "[HQ Module]\r\nZEP=1\r\n[MqttServer]\r\nIP=" << broker.Host() << "\r\nPort=" << broker.Port()
        << "\r\n";
    testsupport::MqttTestPublisher publisher(broker.Host(), broker.Port());
    // The floor: a client that only counts the same payloads, on its own topics.
    testsupport::MqttTestSubscriber bare(broker.Host(), broker.Port(), kBarePrefix + "#");
    const std::set<pid_t> feeder = testsupport::CurrentThreadIds();
    MainWindowWorkers workers;
    quoteport::Adapter adapter;
    Tv_SetTickIntake(true, Kline_AddData);
    workers.Start(1);
    std::vector<testsupport::FeedMessage> first;
    std::size_t sent = 0;
    const auto message = [&](std::size_t n) {
        const TickRecord& tick = Market()[n % kContracts];
        const std::string code(TickRecord_Text(tick.code));
        return testsupport::FeedMessage{
            code, testsupport::StampedPayload(code, "", TickTime(n), tick.last, static_cast<double>(n))};
    };
    const auto bareMessage = [&](std::size_t n) {
        testsupport::FeedMessage one = message(n);
        one.topic = kBarePrefix + one.topic;
        return one;
    };
    bool ready = bare.IsReady() && adapter.Init(&OnBrokerTick, nullptr, nullptr, 0);
    for (const TickRecord& tick : Market())
        ready = ready && adapter.Subscribe(std::string(TickRecord_Text(tick.code)).c_str());
    for (int k = 0; k < kContracts; ++k)
        first.push_back(message(sent++));
    // Every subscription in place and every contract with a tick (a session under way).
    ready = ready && testsupport::PublishUntilAllArrive(publisher, first,
                                                        [](std::size_t i) { return g_arrived[i].load(); });
    const std::vector<testsupport::FeedMessage> probe{bareMessage(sent++)};
    ready = ready && testsupport::PublishUntilAllArrive(publisher, probe, [&](std::size_t) { return bare.Messages() > 0; });
    double cpu = 0;
    double wall = 0;
    double road = 0;
    long waits = 0;
    std::map<std::string, testsupport::ThreadUse> use;
    const long lists = terminal.consumers.lists.load();
    double bareCpu = 0;
    double bareWall = 0;
    long bareMessages = 0;
    std::vector<double> bareLatency;
    if (ready) {
        // Repeats of the set-up's payloads may still be on their way.
        testsupport::WaitUntilQuiet([&] { return g_brokerTicks.load() + bare.Messages(); },
                                    std::chrono::milliseconds(200));
        WaitForQuietRoad();
        g_storeLatency.Start();
        g_chartLatency.Start();
        bare.NoteLatencies(true);
        const double cpu0 = testsupport::CpuSecondsOfThreadsExcept(feeder);
        const long waits0 = testsupport::WaitsOfThreadsExcept(feeder);
        const auto use0 = testsupport::UseByThreadNameExcept(feeder);
        const double bareCpu0 = bare.CpuSeconds();
        const long bareMessages0 = bare.Messages();
        // Each side's time is its turns'; its CPU is counted over the whole run, its idle
        // through the other's turns included.
        const auto turn = [&](const std::function<testsupport::FeedMessage(long)>& make) {
            const auto start = std::chrono::steady_clock::now();
            testsupport::PublishAtRate(publisher, rate, burst, rate, make);
            // The whole second, also after a turn's last burst of 1,000 at its half.
            std::this_thread::sleep_until(start + std::chrono::seconds(1));
            return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        };
        for (auto _ : state)
            for (int k = 0; k < kTurns; ++k) {
                wall += turn([&](long) { return message(sent++); });
                bareWall += turn([&](long) { return bareMessage(sent++); });
            }
        // The last burst's way through the road.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        cpu = testsupport::CpuSecondsOfThreadsExcept(feeder) - cpu0;
        waits = testsupport::WaitsOfThreadsExcept(feeder) - waits0;
        use = testsupport::UseBetween(use0, testsupport::UseByThreadNameExcept(feeder));
        bareCpu = bare.CpuSeconds() - bareCpu0;
        bareMessages = bare.Messages() - bareMessages0;
        bare.NoteLatencies(false);
        bareLatency = bare.Latencies();
    } else {
        state.SkipWithError("the adapter or the bare client did not receive every payload");
        for (auto _ : state) {
        }
    }
    adapter.Delete();
    Tv_SetTickIntake(false, nullptr);
    g_policyFunQuit.Set(0);
    g_simTradeQuit.Set(0);
    workers.Join();
    TickRoad_ClearQueues();
    if (!ready) return;
    const std::vector<double> store = g_storeLatency.Stop();
    const std::vector<double> charts = g_chartLatency.Stop();
    state.counters["cpu_percent"] = 100.0 * cpu / wall;
    for (const char* name : {"HqDataThread", "HqMqttLoop", "HqMsgThread", "Policy_DataFun", "SimMatching",
                             "TopRefresh", "HqListRefresh"})
        if (const auto it = use.find(name); it != use.end()) road += it->second.cpuSeconds;
    state.counters["road_cpu_percent"] = 100.0 * road / wall;
    state.counters["bare_cpu_percent"] = 100.0 * bareCpu / bareWall;
    state.counters["ours_over_bare"] = bareCpu > 0 ? (road / wall) / (bareCpu / bareWall) : 0;
    state.counters["bare_messages"] = static_cast<double>(bareMessages);
    state.counters["store_p50_ms"] = testsupport::Percentile(store, 0.5);
    state.counters["store_p99_ms"] = testsupport::Percentile(store, 0.99);
    state.counters["bare_p50_ms"] = testsupport::Percentile(bareLatency, 0.5);
    state.counters["bare_p99_ms"] = testsupport::Percentile(bareLatency, 0.99);
    state.counters["charts_p50_ms"] = testsupport::Percentile(charts, 0.5);
    state.counters["wakes_per_s"] = static_cast<double>(waits) / wall;
    state.counters["lists_per_s"] = static_cast<double>(terminal.consumers.lists.load() - lists) / wall;
    AddThreadCounters(state, use, wall);
}
BENCHMARK(BM_WholeMarketFromBroker)
    ->Args({2000, 1})
    ->Args({2000, 20})
    ->Args({2000, 1000})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace
