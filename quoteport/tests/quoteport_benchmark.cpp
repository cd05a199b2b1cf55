// Payloads per second from a real mosquitto broker through the adapter (the quote-server
// source, the data thread) to the host's data callback, with 1,000 subscribed contracts.

#include <benchmark/benchmark.h>

#include <array>
#include <atomic>
#include <charconv>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/program_dir.h"
#include "quoteport/adapter.h"
#include "quoteport/kw_payload.h"
#include "tools/testing/mqtt_test_broker.h"

namespace {

using namespace std::chrono_literals;

constexpr int kContracts = 1000;
constexpr int kPayloadsPerRound = 50000;

std::atomic<long> g_received{0};
std::array<std::atomic<bool>, kContracts> g_seen{};

// Contracts are "c0000" to "c0999".
void OnTick(const TickRecord* tick) {
    int index = 0;
    std::from_chars(tick->code + 1, tick->code + 5, index);
    if (index >= 0 && index < kContracts) g_seen[static_cast<std::size_t>(index)] = true;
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
    // QoS 0 messages for a client that lags are dropped past the broker's queue limit; the
    // benchmark lifts the limit so that it measures the adapter, not the broker's queue.
    testsupport::MqttTestBroker broker{"max_queued_messages 0\n"};
    quoteport::Adapter adapter;
    std::unique_ptr<testsupport::MqttTestPublisher> publisher;
    std::vector<std::string> codes;
    std::vector<std::string> payloads;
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
        if (!adapter.Init(&OnTick, nullptr, nullptr, 0)) return;
        for (int i = 0; i < kContracts; ++i) {
            codes.push_back(Code(i));
            payloads.push_back(Payload(codes.back(), i));
            adapter.Subscribe(codes.back().c_str());
        }
        publisher = std::make_unique<testsupport::MqttTestPublisher>(broker.Host(), broker.Port());
        for (int round = 0; round < 50 && !ready; ++round) {
            for (int i = 0; i < kContracts; ++i)
                if (!g_seen[static_cast<std::size_t>(i)]) publisher->Publish(codes[i], payloads[i]);
            ready = WaitUntil(
                [] {
                    for (const auto& seen : g_seen)
                        if (!seen) return false;
                    return true;
                },
                100ms);
        }
    }
};

void BM_BrokerToHostCallback(benchmark::State& state) {
    static Setup setup;
    if (!setup.ready) {
        state.SkipWithError("broker or adapter did not come up");
        return;
    }
    long lost = 0;
    for (auto _ : state) {
        const long start = g_received;
        for (int n = 0; n < kPayloadsPerRound; ++n) {
            const int i = n % kContracts;
            setup.publisher->Publish(setup.codes[static_cast<std::size_t>(i)],
                                     setup.payloads[static_cast<std::size_t>(i)]);
        }
        if (!WaitUntil([&] { return g_received - start >= kPayloadsPerRound; }, 30s))
            lost += kPayloadsPerRound - (g_received - start);
    }
    state.SetItemsProcessed(state.iterations() * kPayloadsPerRound - lost);
    state.counters["lost"] = static_cast<double>(lost);
    state.counters["contracts"] = kContracts;
}
BENCHMARK(BM_BrokerToHostCallback)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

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
