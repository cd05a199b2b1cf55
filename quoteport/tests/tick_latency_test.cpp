// How soon a published tick reaches the terminal's tick store through the real adapter: the
// data thread wakes when a record arrives instead of finding it on its next idle pass.

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "brokerapi/ctp_md/loopback_md_front.h"
#include "marketstore/tick_store.h"
#include "platform/clock.h"
#include "quoteport/adapter.h"
#include "quoteport/tests/adapter_test_support.h"
#include "tools/testing/mqtt_test_broker.h"
#include "tools/testing/test_deadline.h"

namespace quoteport {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

std::int64_t SteadyNanoseconds() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
}

// A thread waiting on a condition variable, woken on demand: the floor that the machine's load,
// here and now, puts under every wake of a thread. The tests take one bare wake beside each tick,
// so both see the same moments of a loaded machine. A poll every 10 ms would add about 5 ms to
// the median.
class BareWaker {
public:
    BareWaker()
        : waiter_([this] {
              std::unique_lock guard(lock_);
              while (true) {
                  changed_.wait(guard, [this] { return stop_ || sentAt_ != 0; });
                  if (stop_) return;
                  latency_ = static_cast<double>(SteadyNanoseconds() - sentAt_) / 1e6;
                  sentAt_ = 0;
                  changed_.notify_all();
              }
          }) {}
    ~BareWaker() {
        {
            std::lock_guard guard(lock_);
            stop_ = true;
        }
        changed_.notify_all();
        waiter_.join();
    }
    // The milliseconds from a notice to the waiting thread's run.
    double Wake() {
        std::unique_lock guard(lock_);
        sentAt_ = SteadyNanoseconds();
        changed_.notify_all();
        changed_.wait(guard, [this] { return sentAt_ == 0; });
        return latency_;
    }

private:
    std::mutex lock_;
    std::condition_variable changed_;
    std::int64_t sentAt_ = 0;
    double latency_ = 0;
    bool stop_ = false;
    std::thread waiter_;
};

double Percentile(std::vector<double> values, int percent) {
    std::sort(values.begin(), values.end());
    return values[values.size() * static_cast<std::size_t>(percent) / 100];
}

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
    for (const auto end = Clock::now() + suite_testing::Scaled(5s); !subscribed && Clock::now() < end;) {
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
    BareWaker waker;
    std::vector<double> latencies;
    std::vector<double> bare;
    for (int n = 1; n <= 41; ++n) {
        std::this_thread::sleep_for(std::chrono::microseconds(pause(random)));
        bare.push_back(waker.Wake());
        std::this_thread::sleep_for(std::chrono::microseconds(pause(random)));
        const auto sent = Clock::now();
        publisher.Publish("rb1710", Payload(n));
        ASSERT_TRUE(TakeTickOf(n, suite_testing::Scaled(2s))) << "tick " << n;
        latencies.push_back(std::chrono::duration<double, std::milli>(Clock::now() - sent).count());
    }
    const double median = Percentile(latencies, 50);
    // Four wakes lie on the road (the broker, the MQTT thread, the data thread, the taker).
    const double floor = Percentile(bare, 50);
    EXPECT_LT(median, 4 * floor + 2.5) << "slowest " << *std::max_element(latencies.begin(), latencies.end())
                                       << " ms, a bare wake " << floor << " ms";

    adapter.Delete();
    Tv_SetTickIntake(false, nullptr);
    Tv_UnSubHqData(1, key);
    test::RemoveProgramFile("config/config.ini");
}

// When each tick numbered by its last price was filed in the tick store, in steady-clock
// nanoseconds (0: not yet). Written by the adapter's data thread, read by the test.
constexpr int kStampedTicks = 200;
std::array<std::atomic<std::int64_t>, kStampedTicks + 1> g_filedAt{};

void FileAndStamp(const TickRecord* tick) {
    Tv_Hq_DataCallBack(tick);
    const auto n = static_cast<int>(tick->last);
    if (n >= 1 && n <= kStampedTicks) g_filedAt[static_cast<std::size_t>(n)] = SteadyNanoseconds();
}

// Each record reaches the CTP source's queue after the data thread has gone idle (its wait while
// CTP is up ends every 10 ms for the session clock): the thread wakes on the record, so the tick
// is filed long before the next 10 ms pass. And the threads stop at once.
TEST(TickLatencyTest, ARecordQueuedWhileTheDataThreadIsIdleIsFiledAtOnce) {
    (void)test::ProgramFolder();
    platform::FakeClock clock(test::LocalTime("2017-08-15 10:00:00")); // inside a CTP trading window
    platform::SetClockForTesting(&clock);
    const std::string front = "tcp://127.0.0.1:41317";
    ctpmd::LoopbackMdFront ctp(front);
    test::WriteProgramFile("config/config.ini",
                           "[HQ Module]\r\nCTP=1\r\n[CTP Authority Info]\r\nIP=" + front + "\r\n");
    test::WriteProgramFile("Instrument.json", "{}");
    const std::string key = Tv_SubHqData(1, "rb1710", kLiveSeriesType);
    Tv_SetTickIntake(true, nullptr);
    BareWaker waker;
    const std::size_t threads = test::ThreadCount();
    Adapter adapter;
    ASSERT_TRUE(adapter.Init(&FileAndStamp, nullptr, nullptr, 0));
    ASSERT_TRUE(adapter.Subscribe("rb1710"));
    ASSERT_TRUE(
        test::WaitUntil([&] { return ctp.SubscribedInstruments() == std::vector<std::string>{"rb1710"}; }));

    CThostFtdcDepthMarketDataField record{};
    std::strcpy(record.InstrumentID, "rb1710");
    std::strcpy(record.UpdateTime, "10:00:00");
    // Idle pauses of 2 to 12 ms put the records at every phase of a 10 ms polling period: polling
    // would make the median about 5 ms and the 95th percentile near 10 ms. The bounds leave room
    // for a loaded machine's scheduling, which now and then holds a thread for some milliseconds.
    std::mt19937 random(11);
    std::uniform_int_distribution<int> pause(2000, 12000);
    std::vector<double> latencies;
    std::vector<double> bare;
    for (int n = 1; n <= kStampedTicks; ++n) {
        std::this_thread::sleep_for(std::chrono::microseconds(pause(random)));
        bare.push_back(waker.Wake());
        std::this_thread::sleep_for(std::chrono::microseconds(pause(random)));
        record.LastPrice = n;
        const std::int64_t sent = SteadyNanoseconds();
        ctp.PushDepth(record);
        ASSERT_TRUE(test::WaitUntil([n] { return g_filedAt[static_cast<std::size_t>(n)] != 0; }, 2s)) << n;
        latencies.push_back(static_cast<double>(g_filedAt[static_cast<std::size_t>(n)] - sent) / 1e6);
    }
    // One wake lies on the road: the data thread's.
    EXPECT_LT(Percentile(latencies, 50), Percentile(bare, 50) + 2.0);
    // Polling would put the 95th percentile near 10 ms above the floor; a loaded machine's
    // scheduling adds a few.
    EXPECT_LT(Percentile(latencies, 95), Percentile(bare, 95) + 8.0)
        << "slowest " << *std::max_element(latencies.begin(), latencies.end()) << " ms";

    // The data thread waits, the message thread sleeps: both end as soon as they are told (two
    // wakes on this machine's load and the stop's own work: on a quiet plain tree far short of
    // the message thread's 100 ms pause; a sanitizer tree's work is stretched as its deadlines).
    const std::chrono::duration<double, std::milli> wake(Percentile(bare, 95));
    const auto stop = Clock::now();
    adapter.Delete();
    EXPECT_LT(Clock::now() - stop, suite_testing::Scaled(50ms) + 2 * wake);
    EXPECT_EQ(test::ThreadCount(), threads);

    Tv_SetTickIntake(false, nullptr);
    Tv_UnSubHqData(1, key);
    TickRecord stale;
    while (Tv_TickStore().TakeTick(stale)) {
    }
    test::RemoveProgramFile("Instrument.json");
    test::RemoveProgramFile("config/config.ini");
    platform::SetClockForTesting(nullptr);
}

} // namespace
} // namespace quoteport
