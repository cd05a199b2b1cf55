// Payloads per second from a real mosquitto broker through the adapter (the quote-server
// source, the data thread) to the host's data callback, with 1,000 subscribed contracts.
//
// BM_WholeMarketRate: the whole market's rate (Arg 0, payloads per second, in bursts of Arg 1
// at even intervals) for 10 s; cpu_percent is the CPU time of the adapter's own threads (the
// MQTT intake, the data thread, the message thread) over the wall time, in percent of one
// core, and wakes_per_s their wake-ups (wakes_NAME and cpu_NAME per thread); p50_ms and p99_ms
// are the times from publishing a payload to its tick in the host's callback (the broker's hop
// included). A bare client of the same broker takes the same feed at the same time and only
// counts it: bare_cpu_percent is its thread's share, the floor of taking the feed in at all, and
// ours_over_bare the adapter's share over it.

#include <benchmark/benchmark.h>

#include <array>
#include <atomic>
#include <charconv>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/program_dir.h"
#include "quoteport/adapter.h"
#include "quoteport/kw_payload.h"
#include "tools/testing/market_feed.h"
#include "tools/testing/mqtt_test_broker.h"
#include "tools/testing/thread_cpu.h"

namespace {

using namespace std::chrono_literals;

constexpr int kContracts = 1000;
constexpr int kPayloadsPerRound = 50000;

std::atomic<long> g_received{0};
std::array<std::atomic<bool>, kContracts> g_seen{};

// Written by the data thread while g_recordLatency is set, read once it is cleared.
constexpr long kMaxLatencies = 200000;
std::vector<double> g_latencies(kMaxLatencies);
std::atomic<long> g_latencyCount{0};
std::atomic<bool> g_recordLatency{false};

// Contracts are "c0000" to "c0999".
void OnTick(const TickRecord* tick) {
    int index = 0;
    std::from_chars(tick->code + 1, tick->code + 5, index);
    if (index >= 0 && index < kContracts) g_seen[static_cast<std::size_t>(index)] = true;
    if (g_recordLatency.load(std::memory_order_relaxed)) {
        const long n = g_latencyCount.load(std::memory_order_relaxed);
        if (n < kMaxLatencies) {
            g_latencies[static_cast<std::size_t>(n)] = testsupport::MillisecondsSinceStamp(tick->turnover);
            g_latencyCount.store(n + 1, std::memory_order_release);
        }
    }
    ++g_received;
}

std::string Code(int i) {
    char code[8];
    std::snprintf(code, sizeof(code), "c%04d", i);
    return code;
}

std::string Payload(const std::string& code, int n) {
    return code + "|SHFE|1502762400.5|" + std::to_string(3500 + n % 100) +
           "|12000|88000|3499|10|3501|12|3480|3490|3470|0|3300|3700|87000|42000000000|3491|3510|3470";
}

template <class Predicate> bool WaitUntil(Predicate done, std::chrono::milliseconds timeout) {
    for (auto start = std::chrono::steady_clock::now(); std::chrono::steady_clock::now() - start < timeout;) {
        if (done()) return true;
        std::this_thread::sleep_for(1ms);
    }
    return done();
}

// The broker, the adapter with every contract subscribed (each confirmed by one tick) and a publisher.
struct Setup {
    testsupport::MqttTestBroker broker{testsupport::kLiveFeedBrokerConfig};
    quoteport::Adapter adapter;
    std::unique_ptr<testsupport::MqttTestPublisher> publisher;
    std::unique_ptr<testsupport::MqttTestSubscriber> bare;
    std::vector<std::string> codes;
    std::vector<testsupport::FeedMessage> messages;
    std::set<pid_t> notAdapter; // the threads that were there before the adapter started
    bool ready = false;

    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "quoteport-benchmark";

    ~Setup() {
        adapter.Delete();
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }

    Setup() {
        std::filesystem::create_directories(folder / "config");
        std::filesystem::create_directories(folder / "system/error");
        platform::SetProgramDirForTesting(folder.string());
        if (!broker.Start()) return;
        std::ofstream(folder / "config/config.ini")
            << "[HQ Module]\r\nZEP=1\r\n[MqttServer]\r\nIP=" << broker.Host() << "\r\nPort=" << broker.Port()
            << "\r\n";
        publisher = std::make_unique<testsupport::MqttTestPublisher>(broker.Host(), broker.Port());
        bare = std::make_unique<testsupport::MqttTestSubscriber>(broker.Host(), broker.Port());
        if (!bare->IsReady()) return;
        notAdapter = testsupport::CurrentThreadIds();
        if (!adapter.Init(&OnTick, nullptr, nullptr, 0)) return;
        for (int i = 0; i < kContracts; ++i) {
            codes.push_back(Code(i));
            messages.push_back({codes.back(), Payload(codes.back(), i)});
            adapter.Subscribe(codes.back().c_str());
        }
        ready = testsupport::PublishUntilAllArrive(*publisher, messages,
                                                   [](std::size_t i) { return g_seen[i].load(); });
    }
};

Setup& TheSetup() {
    static Setup setup;
    return setup;
}

void BM_BrokerToHostCallback(benchmark::State& state) {
    Setup& setup = TheSetup();
    if (!setup.ready) {
        state.SkipWithError("broker or adapter did not come up");
        return;
    }
    long lost = 0;
    for (auto _ : state) {
        const long start = g_received;
        for (int n = 0; n < kPayloadsPerRound; ++n) {
            const int i = n % kContracts;
            const testsupport::FeedMessage& message = setup.messages[static_cast<std::size_t>(i)];
            setup.publisher->Publish(message.topic, message.payload);
        }
        if (!WaitUntil([&] { return g_received - start >= kPayloadsPerRound; }, 30s))
            lost += kPayloadsPerRound - (g_received - start);
    }
    state.SetItemsProcessed(state.iterations() * kPayloadsPerRound - lost);
    state.counters["lost"] = static_cast<double>(lost);
    state.counters["contracts"] = kContracts;
}
BENCHMARK(BM_BrokerToHostCallback)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void BM_WholeMarketRate(benchmark::State& state) {
    Setup& setup = TheSetup();
    if (!setup.ready) {
        state.SkipWithError("broker or adapter did not come up");
        return;
    }
    const int rate = static_cast<int>(state.range(0));
    const int burst = static_cast<int>(state.range(1));
    const long count = 10L * rate;
    long lost = 0;
    // Repeats of the set-up's payloads may still be on their way.
    testsupport::WaitUntilQuiet([] { return g_received.load(); }, 200ms);
    g_latencyCount = 0;
    g_recordLatency = true;
    const double cpu0 = testsupport::CpuSecondsOfThreadsExcept(setup.notAdapter);
    const double bareCpu0 = setup.bare->CpuSeconds();
    const long bare0 = setup.bare->Messages();
    const long waits0 = testsupport::WaitsOfThreadsExcept(setup.notAdapter);
    const auto use0 = testsupport::UseByThreadNameExcept(setup.notAdapter);
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        const long received = g_received;
        testsupport::PublishAtRate(*setup.publisher, rate, burst, count, [&](long n) {
            const std::string& code = setup.codes[static_cast<std::size_t>(n % kContracts)];
            return testsupport::FeedMessage{code,
                                            testsupport::StampedPayload(code, "SHFE", 1502762400.5,
                                                                        3500 + static_cast<double>(n % 100),
                                                                        static_cast<double>(n))};
        });
        if (!WaitUntil([&] { return g_received - received >= count; }, 10s))
            lost += count - (g_received - received);
    }
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double cpu = testsupport::CpuSecondsOfThreadsExcept(setup.notAdapter) - cpu0;
    const double bareCpu = setup.bare->CpuSeconds() - bareCpu0;
    const long bareMessages = setup.bare->Messages() - bare0;
    const long waits = testsupport::WaitsOfThreadsExcept(setup.notAdapter) - waits0;
    const auto use = testsupport::UseBetween(use0, testsupport::UseByThreadNameExcept(setup.notAdapter));
    g_recordLatency = false;
    const long recorded = g_latencyCount.load(std::memory_order_acquire);
    const std::vector<double> latencies(g_latencies.begin(), g_latencies.begin() + recorded);
    state.counters["cpu_percent"] = 100.0 * cpu / wall;
    state.counters["bare_cpu_percent"] = 100.0 * bareCpu / wall;
    state.counters["ours_over_bare"] = bareCpu > 0 ? cpu / bareCpu : 0;
    state.counters["bare_messages"] = static_cast<double>(bareMessages);
    state.counters["p50_ms"] = testsupport::Percentile(latencies, 0.5);
    state.counters["p99_ms"] = testsupport::Percentile(latencies, 0.99);
    state.counters["lost"] = static_cast<double>(lost);
    state.counters["wakes_per_s"] = static_cast<double>(waits) / wall;
    for (const auto& [name, value] : testsupport::ThreadUseCounters(use, wall))
        state.counters[name] = value;
}
BENCHMARK(BM_WholeMarketRate)
    ->Args({2000, 1})
    ->Args({2000, 20})
    ->Args({2000, 1000})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The adapter's own share of each message: parsing the 21 fields on the MQTT loop thread.
void BM_ParsePayload(benchmark::State& state) {
    const std::string payload = Payload("rb1710", 7);
    TickRecord tick;
    for (auto _ : state)
        benchmark::DoNotOptimize(quoteport::KW_ParsePayload(payload, tick));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ParsePayload);

} // namespace
