/*
 * Checks the CTP quote source in two ways: its static conversion and session functions are called
 * directly, and the whole source is run inside an Adapter against a loopback front in the same
 * process. In the second kind, a test pushes records or replies into the front, the adapter's
 * threads carry them to RecordingHost, and the test waits for the ticks or status codes to appear
 * there. A fake clock decides whether the source considers itself inside a trading window. Front
 * account, configuration and instrument file must be in place before Init, because the login and
 * the first subscriptions follow from it.
 */
#include "quoteport/ctp_source.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <cfloat>

#include "brokerapi/ctp_md/loopback_md_front.h"
#include "brokerapi/field_text.h"
#include "platform/clock.h"
#include "quoteport/adapter.h"
#include "quoteport/tests/adapter_test_support.h"

namespace quoteport {
namespace {

using namespace std::chrono_literals;

using test::LocalTime;
using test::RecordingHost;
using test::WaitUntil;

// Builds a plausible record around one price, with bid and ask one below and above it. Value
// initialisation leaves the deeper price levels at 0, and the 500 milliseconds make the fraction
// of the converted time visible as 0.5.
CThostFtdcDepthMarketDataField Depth(const std::string& code, double last, const char* clock = "10:00:00") {
    CThostFtdcDepthMarketDataField record{};
    CopyFieldText(record.InstrumentID, code);
    CopyFieldText(record.ExchangeID, "SHFE");
    CopyFieldText(record.UpdateTime, clock);
    record.UpdateMillisec = 500;
    record.LastPrice = last;
    record.Volume = 1200;
    record.BidPrice1 = last - 1;
    record.BidVolume1 = 5;
    record.AskPrice1 = last + 1;
    record.AskVolume1 = 7;
    record.PreClosePrice = 3480;
    record.OpenPrice = 3490;
    record.PreSettlementPrice = 3470;
    record.SettlementPrice = DBL_MAX; // not yet settled
    record.LowerLimitPrice = 3300;
    record.UpperLimitPrice = 3700;
    record.PreOpenInterest = 98765.9;
    record.OpenInterest = 88000;
    record.Turnover = 2.5e10;
    record.HighestPrice = 3510;
    record.LowestPrice = 3470;
    return record;
}

// Prices that are negative or above 1e10 must become 0, and 98765.9 of open interest loses its
// fraction. Turnover has a looser limit: 2.5e10 passes, while DBL_MAX, the marker for an unset
// value, still becomes 0.
TEST(CtpToTickRecordTest, CopiesAndClampsTheFields) {
    TickRecord tick;
    auto record = Depth("rb1710", 3500);
    record.HighestPrice = -1;
    ASSERT_TRUE(CTPData::ToTickRecord(record, LocalTime("2017-08-15 10:00:01"), tick));
    EXPECT_EQ(TickRecord_Text(tick.code), "rb1710");
    EXPECT_EQ(TickRecord_Text(tick.exchange), "SHFE");
    EXPECT_EQ(+tick.last, 3500);
    EXPECT_EQ(+tick.volume, 1200);
    EXPECT_EQ(+tick.bidPrice[0], 3499);
    EXPECT_EQ(+tick.bidVolume[0], 5);
    EXPECT_EQ(+tick.askPrice[0], 3501);
    EXPECT_EQ(+tick.askVolume[0], 7);
    EXPECT_EQ(+tick.preClose, 3480);
    EXPECT_EQ(+tick.open, 3490);
    EXPECT_EQ(+tick.openPrice, 3490);
    EXPECT_EQ(+tick.preSettlement, 3470);
    EXPECT_EQ(+tick.settlement, 0); // above 1e10
    EXPECT_EQ(+tick.lowerLimit, 3300);
    EXPECT_EQ(+tick.upperLimit, 3700);
    EXPECT_EQ(+tick.preOpenInterest, 98765);
    EXPECT_EQ(+tick.openInterest, 88000);
    EXPECT_EQ(+tick.turnover, 2.5e10); // a day's turnover is no price: kept above 1e10
    EXPECT_EQ(+tick.high, 0);          // negative
    EXPECT_EQ(+tick.low, 3470);
    EXPECT_EQ(+tick.bidPrice[1], 0);
    EXPECT_DOUBLE_EQ(+tick.time, static_cast<double>(Fun_ParseDateTimeFull("2017-08-15 10:00:00")) + 0.5);

    record.LastPrice = DBL_MAX;
    record.Turnover = DBL_MAX;
    ASSERT_TRUE(CTPData::ToTickRecord(record, LocalTime("2017-08-15 10:00:01"), tick));
    EXPECT_EQ(+tick.last, 0);
    EXPECT_EQ(+tick.turnover, 0);
}

// The records built here carry a time of day but no date, so the date has to come from the local
// clock. 23:59:59 received at 00:00:01 belongs to the day before, 2 seconds back rather than
// almost a day ahead; 00:00:02 received at 23:59:58 belongs to the next day, 4 seconds ahead.
TEST(CtpToTickRecordTest, TimeTakesTheNearestDate) {
    TickRecord tick;
    ASSERT_TRUE(
        CTPData::ToTickRecord(Depth("rb1710", 3500, "23:59:59"), LocalTime("2017-08-16 00:00:01"), tick));
    EXPECT_DOUBLE_EQ(+tick.time, static_cast<double>(Fun_ParseDateTimeFull("2017-08-15 23:59:59")) + 0.5);
    ASSERT_TRUE(
        CTPData::ToTickRecord(Depth("rb1710", 3500, "00:00:02"), LocalTime("2017-08-15 23:59:58"), tick));
    EXPECT_DOUBLE_EQ(+tick.time, static_cast<double>(Fun_ParseDateTimeFull("2017-08-16 00:00:02")) + 0.5);
}

TEST(CtpToTickRecordTest, CodesThatDoNotFitAreRefused) {
    TickRecord tick;
    // Refused rather than cut: a shortened code such as m1709-C-270 would name a different strike.
    EXPECT_FALSE(CTPData::ToTickRecord(Depth("m1709-C-2700", 3500), LocalTime("2017-08-15 10:00:01"), tick));
}

TEST(CtpSessionTest, WindowsIncludeBothEnds) {
    struct Case {
        int hour, minute;
        bool outside;
    };
    // The cases pin down three windows: 08:59 to 11:30, 13:00 to 15:15, and 20:59 to 02:30, which
    // crosses midnight. Each end is tested together with the minute just outside it.
    const Case cases[] = {{0, 0, false},   {2, 30, false}, {2, 31, true},   {8, 58, true},  {8, 59, false},
                          {11, 30, false}, {11, 31, true}, {12, 59, true},  {13, 0, false}, {15, 15, false},
                          {15, 16, true},  {20, 58, true}, {20, 59, false}, {23, 59, false}};
    for (const Case& c : cases) {
        std::tm local{};
        local.tm_hour = c.hour;
        local.tm_min = c.minute;
        EXPECT_EQ(CTPData::IsOutsideSession(local), c.outside) << c.hour << ":" << c.minute;
    }
}

// The CTP source inside the adapter, against the loopback front of this process.
class CtpAdapterTest : public ::testing::Test {
protected:
    // Used both by the loopback front and in the written configuration; the two must match for the
    // adapter to find the front.
    static constexpr const char* kFront = "tcp://127.0.0.1:41205";

    // Leaves Init to the tests, so that a test can first change the account or remove a file.
    void SetUp() override {
        clock_.Set(LocalTime("2017-08-15 10:00:00"));
        platform::SetClockForTesting(&clock_);
        RecordingHost::Instance().Clear();
        front_.SetAccount("9999", "8001", "pw");
        test::WriteProgramFile("config/config.ini",
                               std::string("[HQ Module]\r\nCTP=1\r\n[CTP Authority Info]\r\nIP=") + kFront +
                                   "\r\nPort=9999\r\nUser=8001\r\nPassword=pw\r\n");
        test::WriteProgramFile("Instrument.json", R"({"SHFE":{"instrument":{"rb":{}}}})");
    }
    void TearDown() override {
        // Comes first, so that the adapter's threads have ended before the clock they use is
        // replaced and the files are removed.
        adapter_.Delete();
        platform::SetClockForTesting(nullptr);
        test::RemoveProgramFile("config/config.ini");
        test::RemoveProgramFile("Instrument.json");
    }
    bool Init() { return adapter_.Init(&RecordingHost::OnTick, &RecordingHost::OnStatus, nullptr, 0); }
    // Also true for a code recorded earlier, so a test that waits for a second login has to clear
    // the host first.
    static bool StatusArrives(std::int32_t code) {
        return WaitUntil([code] { return RecordingHost::Instance().HasStatus(code); });
    }
    static bool Subscribed(const ctpmd::LoopbackMdFront& front, const std::string& code) {
        auto list = front.SubscribedInstruments();
        return std::find(list.begin(), list.end(), code) != list.end();
    }

    // Members are destroyed in reverse order, so the adapter goes before the front and the clock
    // it works with.
    platform::FakeClock clock_;
    ctpmd::LoopbackMdFront front_{kFront};
    Adapter adapter_;
};

TEST_F(CtpAdapterTest, LoginSubscribesTheInstrumentListAndTicksFlow) {
    ASSERT_TRUE(Init()); // up as soon as the API object exists
    ASSERT_TRUE(StatusArrives(kHqCtpLoginOk));
    EXPECT_EQ(FieldText(front_.LastLoginRequest().BrokerID), "9999"); // Port is the broker id
    // The file names rb on SHFE, which yields 13 codes from the faked month, 1708, to 1808. They
    // are sent after the login, hence the wait.
    ASSERT_TRUE(WaitUntil([&] { return front_.SubscribedInstruments().size() == 13; }));
    EXPECT_EQ(front_.SubscribedInstruments().front(), "rb1708");
    EXPECT_EQ(front_.SubscribedInstruments().back(), "rb1808");

    front_.PushDepth(Depth("rb1710", 3500));
    ASSERT_TRUE(WaitUntil([] { return RecordingHost::Instance().Ticks().size() == 1; }));
    const TickRecord tick = RecordingHost::Instance().Ticks().front();
    EXPECT_EQ(TickRecord_Text(tick.code), "rb1710");
    EXPECT_EQ(+tick.last, 3500);
}

TEST_F(CtpAdapterTest, HostSubscriptionsAreRepeatedAfterEveryLogin) {
    ASSERT_TRUE(Init());
    // Before the first login and before a reconnection: both are sent again after the login.
    EXPECT_TRUE(adapter_.Subscribe("cu1709"));
    ASSERT_TRUE(StatusArrives(kHqCtpLoginOk));
    ASSERT_TRUE(WaitUntil([&] { return Subscribed(front_, "cu1709"); }));

    // Without this the login code from the first connection would satisfy the wait below at once.
    RecordingHost::Instance().Clear();
    front_.DropConnections(kCtpNetworkReadFailed);
    // The front forgets a connection's subscriptions when it drops, so finding the code again
    // later proves that the adapter sent it anew.
    EXPECT_FALSE(Subscribed(front_, "cu1709"));
    ASSERT_TRUE(StatusArrives(kHqCtpLoginOk));
    ASSERT_TRUE(WaitUntil([&] { return Subscribed(front_, "cu1709") && Subscribed(front_, "rb1708"); }));

    // Must also take the code off the list that is repeated after a login, which the next
    // reconnection checks.
    EXPECT_TRUE(adapter_.Unsubscribe("cu1709"));
    ASSERT_TRUE(WaitUntil([&] { return !Subscribed(front_, "cu1709"); }));
    front_.DropConnections(kCtpHeartbeatTimeout);
    // Seeing rb1708 again shows that subscriptions were repeated on the new connection; before
    // that, the absence of cu1709 would prove nothing.
    ASSERT_TRUE(WaitUntil([&] { return front_.ConnectionCount() == 1 && Subscribed(front_, "rb1708"); }));
    EXPECT_FALSE(Subscribed(front_, "cu1709"));
}

TEST_F(CtpAdapterTest, RecordsOutsideTheWindowsAreNeverDeliveredLater) {
    ASSERT_TRUE(Init());
    ASSERT_TRUE(StatusArrives(kHqCtpLoginOk));
    EXPECT_TRUE(adapter_.Subscribe("rb1710"));
    ASSERT_TRUE(WaitUntil([&] { return Subscribed(front_, "rb1710"); }));

    clock_.Set(LocalTime("2017-08-15 15:15:00"));
    front_.PushDepth(Depth("rb1710", 3501, "15:15:00"));
    ASSERT_TRUE(WaitUntil([] { return RecordingHost::Instance().Ticks().size() == 1; }));

    clock_.Set(LocalTime("2017-08-15 15:16:00"));
    // Waits until the source has noticed the new time, so the record pushed below meets a closed
    // window.
    ASSERT_TRUE(StatusArrives(kHqCtpOutsideSession));
    // Each pass of the data thread repeats the report; the host gets it at the message thread's
    // pace (a 100 ms pause after codes), never once per pass.
    const auto reports = [] {
        const std::vector<std::int32_t> codes = RecordingHost::Instance().Statuses();
        return std::count(codes.begin(), codes.end(), kHqCtpOutsideSession);
    };
    const auto before = reports();
    // Real time, not the fake clock. A pause of 100 ms allows about 10 reports in this second; the
    // bounds of 2 and 15 leave room for a slow machine.
    std::this_thread::sleep_for(1s);
    EXPECT_GE(reports() - before, 2);
    EXPECT_LE(reports() - before, 15);
    front_.PushDepth(Depth("rb1710", 3502, "15:16:00"));
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(RecordingHost::Instance().Ticks().size(), 1u);

    clock_.Set(LocalTime("2017-08-15 20:59:00"));
    front_.PushDepth(Depth("rb1710", 3503, "20:59:00"));
    ASSERT_TRUE(WaitUntil([] { return RecordingHost::Instance().Ticks().size() >= 2; }));
    // Leaves time for a wrongly held record to turn up as a third tick before the exact count is
    // checked.
    std::this_thread::sleep_for(50ms);
    const auto ticks = RecordingHost::Instance().Ticks();
    ASSERT_EQ(ticks.size(), 2u);
    EXPECT_EQ(+ticks[1].last, 3503); // the 15:16 record was dropped, not held for the night
    EXPECT_NE(test::AdapterLogText().find("交易时段外丢弃行情 1 条"), std::string::npos);
}

TEST_F(CtpAdapterTest, RepliesBecomeStatusCodes) {
    // Differs from the password in the configuration, so the front rejects the login.
    front_.SetAccount("9999", "8001", "other");
    ASSERT_TRUE(Init());
    ASSERT_TRUE(StatusArrives(kHqCtpLoginFailed));
    EXPECT_FALSE(RecordingHost::Instance().HasStatus(kHqCtpLoginOk));
    front_.SendLogoutReply();
    front_.SendErrorReply(90, "busy");
    ASSERT_TRUE(StatusArrives(kHqCtpLogout));
    ASSERT_TRUE(StatusArrives(kHqCtpErrorReply));
}

TEST_F(CtpAdapterTest, MissingInstrumentFileFollowsTheLogin) {
    test::RemoveProgramFile("Instrument.json");
    ASSERT_TRUE(Init());
    ASSERT_TRUE(StatusArrives(kHqCtpContractFileError));
    const auto statuses = RecordingHost::Instance().Statuses();
    ASSERT_GE(statuses.size(), 2u);
    // The order matters: the instrument file is dealt with after the login has succeeded, so its
    // error comes second and the login itself still stands.
    EXPECT_EQ(statuses[0], kHqCtpLoginOk);
    EXPECT_EQ(statuses[1], kHqCtpContractFileError);
    EXPECT_TRUE(front_.SubscribedInstruments().empty());
}

} // namespace
} // namespace quoteport
