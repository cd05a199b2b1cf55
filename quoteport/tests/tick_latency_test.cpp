// How soon a published tick reaches the terminal's tick store through the real adapter: the
// data thread wakes when a record arrives instead of finding it on its next idle pass.

#include <algorithm>
#include <chrono>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "marketstore/tick_store.h"
#include "quoteport/adapter.h"
#include "quoteport/tests/adapter_test_support.h"
#include "tools/testing/mqtt_test_broker.h"

namespace quoteport {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

std::string Payload(int n) {
    return "rb1710|SHFE|1502762400|" + std::to_string(3000 + n) +
           "|12000|88000|3499|10|3501|12|3480|3490|3470|0|3300|3700|87000|4.2e10|3491|3510|3470";
}

// The tick with last price 3000 + n, taken off the tick store's queue; false after `timeout`.
bool TakeTickOf(int n, Clock::duration timeout) {
    std::vector<TickRecord> ticks;
    for (const auto end = Clock::now() + timeout; Clock::now() < end;) {
        ticks.clear();
        Tv_TickStore().TakeTicks(ticks, 100ms);
        for (const TickRecord& tick : ticks)
            if (tick.last == 3000 + n) return true;
    }
    return false;
}

TEST(TickLatencyTest, APublishedTickReachesTheTickStoreWithinAMillisecondOrTwo) {
    (void)test::ProgramFolder();
    testsupport::MqttTestBroker broker;
    ASSERT_TRUE(broker.Start());
    test::WriteProgramFile("config/config.ini",
                           "[HQ Module]\r\nZEP=1\r\n[MqttServer]\r\nIP=" + broker.Host() +
                               "\r\nPort=" + std::to_string(broker.Port()) + "\r\n");
    const std::string key = Tv_SubHqData(1, "rb1710", kLiveSeriesType);
    Tv_SetTickIntake(true, nullptr);
    Adapter adapter;
    ASSERT_TRUE(adapter.Init(&Tv_Hq_DataCallBack, nullptr, nullptr, 0));
    ASSERT_TRUE(adapter.Subscribe("rb1710"));
    testsupport::MqttTestPublisher publisher(broker.Host(), broker.Port());
    ASSERT_TRUE(publisher.IsConnected());
    // QoS 0 keeps nothing before the subscription is in place: publish until one arrives.
    bool subscribed = false;
    for (int attempt = 0; attempt < 50 && !subscribed; ++attempt) {
        publisher.Publish("rb1710", Payload(0));
        subscribed = TakeTickOf(0, 100ms);
    }
    ASSERT_TRUE(subscribed);
    TickRecord stale;
    while (Tv_TickStore().TakeTick(stale)) {
    }

    // Each tick is sent at a random moment, so none keeps step with a polling period. Polling
    // every 10 ms would put the median near 5 ms; a wake on arrival leaves the loopback hops.
    std::mt19937 random(7);
    std::uniform_int_distribution<int> pause(0, 10000);
    std::vector<double> latencies;
    for (int n = 1; n <= 41; ++n) {
        std::this_thread::sleep_for(std::chrono::microseconds(pause(random)));
        const auto sent = Clock::now();
        publisher.Publish("rb1710", Payload(n));
        ASSERT_TRUE(TakeTickOf(n, 2s)) << "tick " << n;
        latencies.push_back(std::chrono::duration<double, std::milli>(Clock::now() - sent).count());
    }
    std::sort(latencies.begin(), latencies.end());
    const double median = latencies[latencies.size() / 2];
    EXPECT_LT(median, 2.5) << "slowest " << latencies.back() << " ms";

    adapter.Delete();
    Tv_SetTickIntake(false, nullptr);
    Tv_UnSubHqData(1, key);
    test::RemoveProgramFile("config/config.ini");
}

} // namespace
} // namespace quoteport
