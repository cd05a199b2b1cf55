#include "quoteport/adapter.h"
#include "quoteport/hq_source.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <optional>
#include <thread>

#include "brokerapi/ctp_md/loopback_md_front.h"
#include "platform/clock.h"
#include "quoteport/tests/adapter_test_support.h"
#include "tools/testing/mqtt_test_broker.h"

namespace quoteport {
namespace {

using namespace std::chrono_literals;

using test::RecordingHost;
using test::ThreadCount;
using test::WaitUntil;

TickRecord Tick(int i) {
    TickRecord tick{};
    TickRecord_SetText(tick.code, "rb1710");
    tick.last = i;
    return tick;
}

TEST(HqQueuesTest, DeliversAtMostABatchInQueueOrder) {
    HqQueues queues;
    std::vector<TickRecord> fifty;
    for (int i = 0; i < 50; ++i)
        fifty.push_back(Tick(i));
    queues.AppendTicks(fifty);
    std::vector<double> seen;
    auto deliver = [&](const TickRecord& tick) { seen.push_back(+tick.last); };
    EXPECT_EQ(queues.DeliverTicks(kPollBatch, deliver, [] { return true; }), 30u);
    EXPECT_EQ(queues.DeliverTicks(kPollBatch, deliver, [] { return true; }), 20u);
    ASSERT_EQ(seen.size(), 50u);
    for (int i = 0; i < 50; ++i)
        EXPECT_EQ(seen[i], i);

    queues.AppendTicks(fifty);
    int allowed = 3;
    EXPECT_EQ(queues.DeliverTicks(kPollBatch, deliver, [&] { return allowed-- > 0; }),
              3u); // the run flag cleared
    EXPECT_EQ(queues.TickCount(), 47u);
}

// A source's batch goes straight to the host only while nothing waits in the queue; once
// something is queued (here by another source during the first 30), the rest goes behind it.
TEST(HqQueuesTest, ABatchIsDeliveredDirectlyOnlyWhileTheQueueIsEmpty) {
    HqQueues queues;
    std::vector<TickRecord> seventy;
    for (int i = 0; i < 70; ++i)
        seventy.push_back(Tick(i));
    std::vector<double> seen;
    const TickRecord other = Tick(-1);
    auto deliver = [&](const TickRecord& tick) {
        if (seen.empty()) queues.AppendTicks({&other, 1});
        seen.push_back(+tick.last);
    };
    EXPECT_TRUE(queues.DeliverUnlessWaiting(seventy, kPollBatch, deliver, [] { return true; }));
    ASSERT_EQ(seen.size(), 30u);
    for (int i = 0; i < 30; ++i)
        EXPECT_EQ(seen[i], i);
    seen.clear();
    while (queues.DeliverTicks(
               kPollBatch, [&](const TickRecord& tick) { seen.push_back(+tick.last); }, [] { return true; }) >
           0) {
    }
    ASSERT_EQ(seen.size(), 41u);
    EXPECT_EQ(seen[0], -1);
    for (int i = 1; i < 41; ++i)
        EXPECT_EQ(seen[i], 29 + i);

    // An empty queue: all of it, in order; a cleared run flag: the rest queues.
    seen.clear();
    EXPECT_FALSE(queues.DeliverUnlessWaiting(
        seventy, kPollBatch, [&](const TickRecord& tick) { seen.push_back(+tick.last); },
        [] { return true; }));
    ASSERT_EQ(seen.size(), 70u);
    EXPECT_EQ(seen.back(), 69);
    int allowed = 40;
    EXPECT_TRUE(queues.DeliverUnlessWaiting(
        seventy, kPollBatch, [](const TickRecord&) {}, [&] { return allowed-- > 0; }));
    EXPECT_EQ(queues.TickCount(), 30u);
}

TEST(HqQueuesTest, StatusCodeUnlessAlreadyInFront) {
    HqQueues queues;
    queues.PushStatusCodeUnlessFront(3);
    queues.PushStatusCodeUnlessFront(3);
    queues.PushStatusCode(1);
    queues.PushStatusCodeUnlessFront(3); // the front is 3
    EXPECT_EQ(queues.PopStatusCode(), 3);
    EXPECT_EQ(queues.PopStatusCode(), 1);
    EXPECT_EQ(queues.PopStatusCode(), std::nullopt);
}

// The message thread waits on its queue: a code queued, or the stop, ends the wait long before
// it runs out; a stop given before the wait began is kept for it.
TEST(HqQueuesTest, TheMessageThreadsWaitEndsForACodeAndForTheStop) {
    const auto bound = suite_testing::Scaled(3s);
    for (const bool stop : {false, true}) {
        HqQueues queues;
        const auto start = std::chrono::steady_clock::now();
        std::thread waiter([&] { EXPECT_TRUE(queues.WaitForStatusCode(3 * bound)); });
        std::this_thread::sleep_for(20ms);
        stop ? queues.WakeMessageThread() : queues.PushStatusCode(kHqQuoteServerConnected);
        waiter.join();
        EXPECT_LT(std::chrono::steady_clock::now() - start, bound) << (stop ? "stop" : "code");
        EXPECT_EQ(queues.PopStatusCode(),
                  stop ? std::nullopt : std::optional<std::int32_t>(kHqQuoteServerConnected));
    }
    HqQueues queues;
    queues.WakeMessageThread();
    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(queues.WaitForStatusCode(3 * bound));
    EXPECT_LT(std::chrono::steady_clock::now() - start, bound);
    EXPECT_FALSE(queues.WaitForStatusCode(10ms)); // the stop was taken by the wait before
}

class AdapterTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::ProgramFolder();
        RecordingHost::Instance().Clear();
        test::RemoveProgramFile("system/error/formula.txt");
    }
    void TearDown() override { test::RemoveProgramFile("config/config.ini"); }
};

TEST_F(AdapterTest, WithoutConfigurationNothingStarts) {
    const std::size_t threads = ThreadCount();
    Adapter adapter;
    EXPECT_FALSE(adapter.Init(&RecordingHost::OnTick, &RecordingHost::OnStatus, nullptr, 9000));
    EXPECT_EQ(ThreadCount(), threads);
    EXPECT_FALSE(adapter.Subscribe("rb1710"));
    EXPECT_EQ(adapter.DefaultPort(), 0); // no host given: the port is not kept
    // The port argument is still logged.
    EXPECT_EQ(test::AdapterLogText(), "<Hq_Init>::9000\r\n<Hq_Init>:nono\r\n");
}

TEST_F(AdapterTest, OverlongDefaultHostIsCut) {
    Adapter adapter;
    const std::string host(300, 'h');
    adapter.Init(nullptr, nullptr, host.c_str(), 1883);
    EXPECT_EQ(adapter.DefaultHost(), host.substr(0, 254));
    EXPECT_EQ(adapter.DefaultPort(), 1883);
}

// With the CTP source and the quote server both up, only CTP takes subscriptions; ticks of
// both reach the host, queued while it has no data callback and delivered in order after.
TEST_F(AdapterTest, SourceChoiceAndQueuedDeliveryThenDeleteLeavesNothingRunning) {
    platform::FakeClock clock(test::LocalTime("2017-08-15 10:00:00")); // inside a CTP trading window
    platform::SetClockForTesting(&clock);
    testsupport::MqttTestBroker broker;
    ASSERT_TRUE(broker.Start());
    const std::string front = "tcp://127.0.0.1:41299";
    ctpmd::LoopbackMdFront ctp(front);
    test::WriteProgramFile("config/config.ini",
                           "[HQ Module]\r\nCTP=1\r\nZEP=1\r\n[CTP Authority Info]\r\nIP=" + front +
                               "\r\n[MqttServer]\r\nIP=" + broker.Host() +
                               "\r\nPort=" + std::to_string(broker.Port()) + "\r\n");
    test::WriteProgramFile("Instrument.json", "{}");
    const std::size_t threads = ThreadCount();
    {
        Adapter adapter;
        ASSERT_TRUE(adapter.Init(nullptr, &RecordingHost::OnStatus, nullptr, 0));
        ASSERT_TRUE(WaitUntil([] {
            return RecordingHost::Instance().HasStatus(kHqCtpLoginOk) &&
                   RecordingHost::Instance().HasStatus(kHqQuoteServerConnected);
        }));
        ASSERT_TRUE(adapter.Subscribe("rb1710"));
        ASSERT_TRUE(
            WaitUntil([&] { return ctp.SubscribedInstruments() == std::vector<std::string>{"rb1710"}; }));

        CThostFtdcDepthMarketDataField record{};
        std::strcpy(record.InstrumentID, "rb1710");
        std::strcpy(record.UpdateTime, "10:00:00");
        for (int i = 1; i <= 40; ++i) {
            record.LastPrice = i;
            ctp.PushDepth(record);
        }
        std::this_thread::sleep_for(200ms);
        EXPECT_TRUE(RecordingHost::Instance().Ticks().empty());
        adapter.SetDataFun(&RecordingHost::OnTick);
        ASSERT_TRUE(WaitUntil([] { return RecordingHost::Instance().Ticks().size() == 40; }));
        const auto ticks = RecordingHost::Instance().Ticks();
        for (int i = 0; i < 40; ++i)
            EXPECT_EQ(+ticks[i].last, i + 1);

        {
            // The quote server received no topic: a publication on it is never delivered.
            testsupport::MqttTestPublisher publisher(broker.Host(), broker.Port());
            publisher.Publish("rb1710", "rb1710|SHFE|1|2|3|4|5|6|7|8|9|10|11|12|13|14|15|16|17|18|19");
            publisher.Flush();
            std::this_thread::sleep_for(200ms);
            EXPECT_EQ(RecordingHost::Instance().Ticks().size(), 40u);
        }

        adapter.Delete();
        EXPECT_EQ(ThreadCount(), threads);
        const std::size_t delivered = RecordingHost::Instance().Ticks().size();
        ctp.PushDepth(record);
        std::this_thread::sleep_for(50ms);
        EXPECT_EQ(RecordingHost::Instance().Ticks().size(), delivered);
    }
    test::RemoveProgramFile("Instrument.json");
    platform::SetClockForTesting(nullptr);
}

// With CTP and the quote server both enabled and the CTP front unreachable, the quote server
// takes the subscriptions and its quotes arrive.
TEST_F(AdapterTest, AnUnreachableCtpFrontLeavesSubscriptionsToTheQuoteServer) {
    platform::FakeClock clock(test::LocalTime("2017-08-15 10:00:00"));
    platform::SetClockForTesting(&clock);
    testsupport::MqttTestBroker broker;
    ASSERT_TRUE(broker.Start());
    test::WriteProgramFile("config/config.ini",
                           "[HQ Module]\r\nCTP=1\r\nZEP=1\r\n[CTP Authority Info]\r\nIP=tcp://127.0.0.1:1"
                           "\r\n[MqttServer]\r\nIP=" +
                               broker.Host() + "\r\nPort=" + std::to_string(broker.Port()) + "\r\n");
    test::WriteProgramFile("Instrument.json", "{}");
    {
        Adapter adapter;
        adapter.Init(&RecordingHost::OnTick, &RecordingHost::OnStatus, nullptr, 0);
        ASSERT_TRUE(WaitUntil([] { return RecordingHost::Instance().HasStatus(kHqQuoteServerConnected); }));
        ASSERT_TRUE(adapter.Subscribe("rb1710"));
        testsupport::MqttTestPublisher publisher(broker.Host(), broker.Port());
        // The subscription reaches the broker a moment after the call: publish until a tick comes.
        EXPECT_TRUE(WaitUntil([&] {
            publisher.Publish("rb1710", "rb1710|SHFE|1|2|3|4|5|6|7|8|9|10|11|12|13|14|15|16|17|18|19");
            publisher.Flush();
            return !RecordingHost::Instance().Ticks().empty();
        }));
        EXPECT_FALSE(RecordingHost::Instance().HasStatus(kHqCtpLoginOk));
        adapter.Delete();
    }
    test::RemoveProgramFile("Instrument.json");
    platform::SetClockForTesting(nullptr);
}

} // namespace
} // namespace quoteport
