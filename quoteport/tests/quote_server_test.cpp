#include "quoteport/quote_server_source.h"

#include <algorithm>

#include <gtest/gtest.h>

#include "quoteport/adapter.h"
#include "quoteport/tests/adapter_test_support.h"
#include "tools/testing/mqtt_test_broker.h"

namespace quoteport {
namespace {

using namespace std::chrono_literals;

using test::RecordingHost;
using test::WaitUntil;

std::string Payload(const std::string& code, double last) {
    return code + "|SHFE|1502762400|" + std::to_string(last) +
           "|12000|88000|3499|10|3501|12|3480|3490|3470|0|3300|3700|87000|4.2e10|3491|3510|3470";
}

std::size_t TicksOf(const std::string& code) {
    std::size_t n = 0;
    for (const TickRecord& tick : RecordingHost::Instance().Ticks())
        n += TickRecord_Text(tick.code) == code;
    return n;
}

bool HasTick(const std::string& code, double last) {
    const auto ticks = RecordingHost::Instance().Ticks();
    return std::any_of(ticks.begin(), ticks.end(), [&](const TickRecord& tick) {
        return TickRecord_Text(tick.code) == code && tick.last == last;
    });
}

// The quote-server source inside the adapter, with a broker of the test's own.
class QuoteServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(broker_.Start());
        RecordingHost::Instance().Clear();
        test::RemoveProgramFile("system/error/formula.txt");
        WriteConfig(broker_.Host(), std::to_string(broker_.Port()));
    }
    void TearDown() override {
        adapter_.Delete();
        test::RemoveProgramFile("config/config.ini");
    }
    static void WriteConfig(const std::string& ip, const std::string& port) {
        test::WriteProgramFile("config/config.ini", "[HQ Module]\r\nZEP=1\r\n[MqttServer]\r\nIP=" + ip +
                                                        "\r\nPort=" + port + "\r\n");
    }
    bool Init(const char* host = nullptr, int port = 0) {
        return adapter_.Init(&RecordingHost::OnTick, &RecordingHost::OnStatus, host, port);
    }
    // QoS 0 keeps nothing for a subscription that is not in place yet: publish until one arrives.
    bool PublishUntilDelivered(const std::string& code, double last) {
        const std::size_t before = TicksOf(code);
        for (int attempt = 0; attempt < 50; ++attempt) {
            publisher_->Publish(code, Payload(code, last));
            if (WaitUntil([&] { return TicksOf(code) > before; }, 100ms)) return true;
        }
        return false;
    }
    void Connect() {
        publisher_ = std::make_unique<testsupport::MqttTestPublisher>(broker_.Host(), broker_.Port());
    }

    testsupport::MqttTestBroker broker_;
    std::unique_ptr<testsupport::MqttTestPublisher> publisher_;
    Adapter adapter_;
};

TEST_F(QuoteServerTest, ConnectsSubscribesAndDeliversTicks) {
    ASSERT_TRUE(Init());
    ASSERT_TRUE(WaitUntil([] { return RecordingHost::Instance().HasStatus(kHqQuoteServerConnected); }));
    EXPECT_FALSE(adapter_.Subscribe(""));
    ASSERT_TRUE(adapter_.Subscribe("rb1710"));
    Connect();
    ASSERT_TRUE(PublishUntilDelivered("rb1710", 3500));
    const TickRecord tick = RecordingHost::Instance().Ticks().back();
    EXPECT_EQ(TickRecord_Text(tick.exchange), "SHFE");
    EXPECT_EQ(+tick.last, 3500);
    EXPECT_EQ(+tick.turnover, 4.2e10);
}

TEST_F(QuoteServerTest, BrokenPayloadsAreDroppedAndCounted) {
    ASSERT_TRUE(Init());
    ASSERT_TRUE(adapter_.Subscribe("rb1710"));
    ASSERT_TRUE(adapter_.Subscribe("cu1709"));
    Connect();
    ASSERT_TRUE(PublishUntilDelivered("rb1710", 3500));
    const std::string good = Payload("rb1710", 3600);
    publisher_->Publish("rb1710", good.substr(0, good.rfind('|')));                   // 20 fields
    publisher_->Publish("rb1710", "rb1710|SHFE|x" + good.substr(good.find('|', 12))); // a non-number
    publisher_->Publish("rb1710", "rb17100000" + good.substr(6));                     // an overlong code
    publisher_->Publish("cu1709", good); // another contract's tick
    publisher_->Publish("rb1710", Payload("rb1710", 3700));
    const auto lastIs3700 = [] {
        const auto ticks = RecordingHost::Instance().Ticks();
        return !ticks.empty() && ticks.back().last == 3700;
    };
    // One publisher and one subscriber keep the order: once 3700 is in, every earlier message
    // has been either queued or dropped.
    ASSERT_TRUE(WaitUntil(lastIs3700));
    // Retries of the first publish may arrive more than once; a broken payload never does
    // (each carries 3600, or another contract's code under this topic).
    const auto ticks = RecordingHost::Instance().Ticks();
    for (const TickRecord& tick : ticks) {
        EXPECT_EQ(TickRecord_Text(tick.code), "rb1710");
        EXPECT_TRUE(tick.last == 3500 || tick.last == 3700) << +tick.last;
    }
    EXPECT_EQ(+ticks.back().last, 3700);
    const std::string log = test::AdapterLogText();
    EXPECT_NE(log.find("<mqttServer::on_message>:丢弃错误行情 topic=rb1710 too few fields count=1\r\n"),
              std::string::npos);
}

// A burst is read and handed on in batches: every tick arrives once, in publishing order.
TEST_F(QuoteServerTest, ABurstArrivesWholeAndInOrder) {
    ASSERT_TRUE(Init());
    ASSERT_TRUE(adapter_.Subscribe("rb1710"));
    ASSERT_TRUE(adapter_.Subscribe("cu1709"));
    Connect();
    ASSERT_TRUE(PublishUntilDelivered("rb1710", 1));
    ASSERT_TRUE(PublishUntilDelivered("cu1709", 1));
    constexpr int kBurst = 500;
    for (int i = 0; i < kBurst; ++i) {
        const std::string code = i % 2 ? "cu1709" : "rb1710";
        publisher_->Publish(code, Payload(code, 10 + i));
    }
    ASSERT_TRUE(WaitUntil([] { return HasTick("cu1709", 10 + kBurst - 1); }));
    std::vector<double> burst;
    for (const TickRecord& tick : RecordingHost::Instance().Ticks())
        if (tick.last >= 10) burst.push_back(+tick.last);
    ASSERT_EQ(burst.size(), static_cast<std::size_t>(kBurst));
    for (int i = 0; i < kBurst; ++i)
        EXPECT_EQ(burst[static_cast<std::size_t>(i)], 10 + i);
}

TEST_F(QuoteServerTest, CountsAndUnsubscription) {
    ASSERT_TRUE(Init());
    ASSERT_TRUE(adapter_.Subscribe("rb1710"));
    ASSERT_TRUE(adapter_.Subscribe("rb1710"));
    Connect();
    ASSERT_TRUE(PublishUntilDelivered("rb1710", 3500));
    // One unsubscription removes the topic at the broker whatever its count: the tick store
    // sends it only for its last subscriber.
    ASSERT_TRUE(adapter_.Unsubscribe("rb1710"));
    // The broker handles one client's requests in order: once a topic subscribed after the
    // unsubscription delivers, the unsubscription is in place. Its tick, published after
    // rb1710's, then marks the point by which rb1710's would have come.
    ASSERT_TRUE(adapter_.Subscribe("cu1709"));
    ASSERT_TRUE(PublishUntilDelivered("cu1709", 3500));
    const std::size_t before = TicksOf("rb1710");
    publisher_->Publish("rb1710", Payload("rb1710", 3600));
    publisher_->Publish("cu1709", Payload("cu1709", 3600));
    ASSERT_TRUE(WaitUntil([] { return HasTick("cu1709", 3600); }));
    EXPECT_EQ(TicksOf("rb1710"), before);
    EXPECT_TRUE(adapter_.Unsubscribe("ag1712")); // unknown topics are not remembered
}

// While the connection is down a subscription is kept and sent with the next connection, and
// an unsubscription is not: both answer true.
TEST_F(QuoteServerTest, RequestsWithoutConnectionTakeEffectOnReconnection) {
    ASSERT_TRUE(Init());
    ASSERT_TRUE(adapter_.Subscribe("rb1710"));
    ASSERT_TRUE(adapter_.Subscribe("ag1712"));
    Connect();
    ASSERT_TRUE(PublishUntilDelivered("rb1710", 3500));
    publisher_.reset();
    broker_.Stop();
    EXPECT_TRUE(adapter_.Subscribe("cu1709"));
    EXPECT_TRUE(adapter_.Unsubscribe("ag1712"));
    ASSERT_TRUE(broker_.Start());
    Connect();
    EXPECT_TRUE(PublishUntilDelivered("cu1709", 3600));
    EXPECT_TRUE(PublishUntilDelivered("rb1710", 3600));
    // The marker published after ag1712's: ag1712's would have come before it.
    publisher_->Publish("ag1712", Payload("ag1712", 3700));
    publisher_->Publish("rb1710", Payload("rb1710", 3700));
    ASSERT_TRUE(WaitUntil([] { return HasTick("rb1710", 3700); }));
    EXPECT_EQ(TicksOf("ag1712"), 0u);
}

TEST_F(QuoteServerTest, WithoutMqttSettingsTheInitHostIsUsed) {
    WriteConfig("", "");
    ASSERT_TRUE(Init(broker_.Host().c_str(), broker_.Port()));
    EXPECT_EQ(adapter_.DefaultHost(), broker_.Host());
    EXPECT_EQ(adapter_.DefaultPort(), broker_.Port());
}

TEST_F(QuoteServerTest, AnUnreachableServerLeavesTheSourceDown) {
    broker_.Stop();
    ASSERT_FALSE(Init());
    EXPECT_FALSE(adapter_.Subscribe("rb1710"));
    EXPECT_FALSE(RecordingHost::Instance().HasStatus(kHqQuoteServerConnected));
    EXPECT_NE(test::AdapterLogText().find("<Hq_Init>:nono\r\n"), std::string::npos);
}

} // namespace
} // namespace quoteport
