/*
 * Drives an API object and an in-process front together and checks what reaches the callbacks.
 * Callbacks come on the API's thread, so the recording interface stores them as texts under a lock
 * and the tests poll for the text they expect, with a time limit. Each test gets its own front, so
 * request counts start at zero.
 */
#include "brokerapi/ctp_md/loopback_md_front.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "brokerapi/field_text.h"
#include "tools/testing/test_deadline.h"

namespace {

using namespace std::chrono_literals;

bool WaitUntil(const std::function<bool()>& done) {
    return suite_testing::WaitUntil(done, 5s);
}

// Records the callbacks it gets, as one text each.
class RecordingSpi : public CThostFtdcMdSpi {
public:
    void OnFrontConnected() override { Add("connected"); }
    // The reason appears in decimal: kCtpHeartbeatTimeout, 0x2001, is recorded as "disconnected
    // 8193".
    void OnFrontDisconnected(int reason) override { Add("disconnected " + std::to_string(reason)); }
    void OnRspUserLogin(CThostFtdcRspUserLoginField*, CThostFtdcRspInfoField* info, int id, bool) override {
        // ErrorID comes first, then the request id, so "login 3 2" is request 2 refused with error
        // 3.
        Add("login " + std::to_string(info->ErrorID) + " " + std::to_string(id));
    }
    void OnRtnDepthMarketData(CThostFtdcDepthMarketDataField* record) override {
        Add("depth " + FieldText(record->InstrumentID));
    }
    // Returns a copy, since the API's thread may append while the test looks through the events.
    std::vector<std::string> Events() {
        std::lock_guard guard(lock_);
        return events_;
    }
    bool Saw(const std::string& event) {
        auto events = Events();
        return std::find(events.begin(), events.end(), event) != events.end();
    }
    std::size_t Count(const std::string& event) {
        auto events = Events();
        return static_cast<std::size_t>(std::count(events.begin(), events.end(), event));
    }

private:
    void Add(const std::string& event) {
        std::lock_guard guard(lock_);
        events_.push_back(event);
    }
    std::mutex lock_;
    std::vector<std::string> events_;
};

class LoopbackFrontTest : public ::testing::Test {
protected:
    // Leaves Init to the test, which can first check the unconnected state or change the front.
    void SetUp() override {
        front_.SetAccount("9999", "8001", "pw");
        api_ = CThostFtdcMdApi::CreateFtdcMdApi();
        api_->RegisterSpi(&spi_);
        char address[] = "tcp://loopback:1";
        api_->RegisterFront(address);
    }
    // Release joins the API's thread before the fixture's recorder and front are destroyed, so no
    // callback meets a dead recorder.
    void TearDown() override { api_->Release(); }

    int Login(const char* password, int id) {
        CThostFtdcReqUserLoginField request{};
        CopyFieldText(request.BrokerID, "9999");
        CopyFieldText(request.UserID, "8001");
        CopyFieldText(request.Password, password);
        return api_->ReqUserLogin(&request, id);
    }
    static CThostFtdcDepthMarketDataField Depth(const char* code) {
        CThostFtdcDepthMarketDataField record{};
        CopyFieldText(record.InstrumentID, code);
        return record;
    }

    ctpmd::LoopbackMdFront front_{"tcp://loopback:1"};
    RecordingSpi spi_;
    CThostFtdcMdApi* api_ = nullptr;
};

TEST_F(LoopbackFrontTest, LoginSubscriptionAndDelivery) {
    EXPECT_EQ(Login("pw", 1), -1); // not connected yet
    api_->Init();
    ASSERT_TRUE(WaitUntil([&] { return spi_.Saw("connected"); }));
    // 0 because the request was sent; the refusal arrives as a callback.
    ASSERT_EQ(Login("wrong", 2), 0);
    ASSERT_TRUE(WaitUntil([&] { return spi_.Saw("login 3 2"); }));
    char rb[] = "rb1710", cu[] = "cu1709";
    char* codes[] = {rb, cu};
    ASSERT_EQ(api_->SubscribeMarketData(codes, 2), 0);
    EXPECT_EQ(front_.SubscribedInstruments(), (std::vector<std::string>{"cu1709", "rb1710"}));
    front_.PushDepth(Depth("rb1710")); // not logged in: nothing is sent

    ASSERT_EQ(Login("pw", 3), 0);
    ASSERT_TRUE(WaitUntil([&] { return spi_.Saw("login 0 3"); }));
    front_.PushDepth(Depth("rb1710"));
    front_.PushDepth(Depth("ag1712")); // not subscribed
    ASSERT_TRUE(WaitUntil([&] { return spi_.Saw("depth rb1710"); }));
    // Gives unwanted records time to arrive: the ag1712 push came after rb1710, so seeing rb1710
    // proves nothing about it yet.
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(spi_.Count("depth rb1710"), 1u);
    EXPECT_FALSE(spi_.Saw("depth ag1712"));
    // The wrong and the right password make two; the first attempt got -1 and never reached the
    // front.
    EXPECT_EQ(front_.LoginRequestCount(), 2);
    // One call with two codes counts once.
    EXPECT_EQ(front_.SubscribeRequestCount(), 1);
}

TEST_F(LoopbackFrontTest, DroppedConnectionsComeBackWithoutTheirSubscriptions) {
    front_.SetAcceptingConnections(false);
    api_->Init();
    // Long enough for the first attempt and at least one retry at the 100 ms pause.
    std::this_thread::sleep_for(250ms);
    EXPECT_FALSE(spi_.Saw("connected"));
    front_.SetAcceptingConnections(true);
    ASSERT_TRUE(WaitUntil([&] { return spi_.Saw("connected"); }));
    char rb[] = "rb1710";
    char* codes[] = {rb};
    api_->SubscribeMarketData(codes, 1);

    front_.DropConnections(kCtpHeartbeatTimeout);
    // Holds at once, and also after a quick reconnect, because the new connection starts with no
    // subscriptions.
    EXPECT_TRUE(front_.SubscribedInstruments().empty());
    ASSERT_TRUE(WaitUntil([&] { return spi_.Saw("disconnected 8193") && spi_.Count("connected") == 2; }));
    EXPECT_EQ(front_.ConnectionCount(), 1);
}

} // namespace
