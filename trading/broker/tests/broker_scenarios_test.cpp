// One table of order scenarios, run against both broker adapters on the simulated exchange:
// each reports the same order events for the same orders.

#include <fstream>

#include "trading/broker/tests/broker_fixture.h"
#include "trading/ctp/ctp_trader.h"
#include "trading/sp/sp_trader.h"

namespace brokertest {
namespace {

// The meaning of `volume` depends on the step: for Price it is the hands on offer at that price,
// for Send the size of the order. CancelLast uses none of the numbers.
struct Step {
    enum What { Price, Send, CancelLast } what;
    std::int32_t kind = 0; // command kind of Send
    std::int32_t volume = 0;
    double price = 0;
};

// With `hands` at 0 the table's orders fill in one go; a positive number limits the fill, so 1
// hand on offer against an order for 3 gives a fill of 1.
Step SetPrice(double price, std::int32_t hands = 0) {
    return {Step::Price, 0, hands, price};
}
Step Order(std::int32_t kind, std::int32_t volume, double price) {
    return {Step::Send, kind, volume, price};
}
Step CancelLast() {
    return {Step::CancelLast};
}

// The length of `expected` also sets how many events the test waits for, so a missing entry fails
// the test just as a wrong one does.
struct Scenario {
    const char* name;
    std::vector<Step> steps;
    // Order events in arrival order: the kind and, for fills, the hands of that fill.
    std::vector<std::pair<std::int32_t, std::int32_t>> expected;
};

// The outcomes follow from kSetup. The order for 10000 hands needs 10000 x 3500 x 10 x 0.1 =
// 35,000,000 of margin against a balance of 1,000,000. A price of 3900 lies above the upper limit
// of 3800. The buy at 3500 rests because the market stands at 3600, and the close of 2 uses the 3
// long hands held from the start.
const Scenario kScenarios[] = {
    {"LongFromZero", {SetPrice(3500), Order(CMD_OPEN_LONG, 2, 3500)}, {{MSG_ENTRUST, 0}, {MSG_TRADER, 2}}},
    {"LongFilledInParts",
     {SetPrice(3500, 1), Order(CMD_OPEN_LONG, 3, 3500), SetPrice(3500, 2)},
     {{MSG_ENTRUST, 0}, {MSG_TRADER, 1}, {MSG_TRADER, 2}}},
    {"ShortFromZero", {SetPrice(3500), Order(CMD_OPEN_SHORT, 1, 3499)}, {{MSG_ENTRUST, 0}, {MSG_TRADER, 1}}},
    {"CloseFromLong", {SetPrice(3500), Order(CMD_CLOSE_LONG, 2, 3500)}, {{MSG_ENTRUST, 0}, {MSG_TRADER, 2}}},
    {"RestingOrderCancelled",
     {SetPrice(3600), Order(CMD_OPEN_LONG, 1, 3500), CancelLast()},
     {{MSG_ENTRUST, 0}, {MSG_CANCEL, 0}}},
    {"PartFilledThenCancelled",
     {SetPrice(3500, 1), Order(CMD_OPEN_LONG, 3, 3500), CancelLast()},
     {{MSG_ENTRUST, 0}, {MSG_TRADER, 1}, {MSG_CANCEL, 0}}},
    {"RefusedForFunds", {Order(CMD_OPEN_LONG, 10000, 3500)}, {{MSG_SUBMIT_FAIL, 0}}},
    {"RejectedByTheExchange", {SetPrice(3500), Order(CMD_OPEN_LONG, 1, 3900)}, {{MSG_SUBMIT_FAIL, 0}}},
};

// Leaves out logins and query results, whose number may differ between adapters. MSG_SEND_FAIL
// appears in no expected list, so letting it through makes such a report fail the test.
bool IsOrderEvent(const Recorded& r) {
    const auto kind = r.msg.rspMsgType;
    return kind == MSG_SUBMIT_FAIL || kind == MSG_ENTRUST || kind == MSG_TRADER || kind == MSG_CANCEL ||
           kind == MSG_SEND_FAIL;
}

enum class Adapter { Ctp, Sp };

// The parameter pairs an adapter with an index into kScenarios.
class ScenarioTest : public BrokerFixture,
                     public ::testing::WithParamInterface<std::tuple<Adapter, std::size_t>> {};

TEST_P(ScenarioTest, ReportsTheOrderEventsOfTheScenario) {
    const auto [which, index] = GetParam();
    const Scenario& scenario = kScenarios[index];
    std::unique_ptr<TradeBaseClass> adapter;
    if (which == Adapter::Ctp) {
        adapter = std::make_unique<CTPTrader>();
        adapter->SetCallBack(&RecordTo<0>);
        adapter->Init(kFront, "9999", "ctp1", kCtpPassword);
    } else {
        adapter = std::make_unique<SPTrader>();
        adapter->SetCallBack(&RecordTo<0>);
        adapter->Init(kSpAddress, "", "sp1", kSpPassword);
    }
    // Login is reported through the callback, so orders must wait for it. Exactly one is expected
    // because SetUp emptied the recorder.
    ASSERT_EQ(RecorderOf(0).WaitFor(MSG_LOGIN).size(), 1u);
    ASSERT_TRUE(adapter->IsLogin());

    const std::int32_t ref = 500;
    std::size_t seen = 0;
    for (const Step& step : scenario.steps) {
        if (step.what == Step::Price) {
            exchange_->SetPrice("rb2505", step.price, step.volume);
        } else if (step.what == Step::Send) {
            adapter->SendCommand(Command(step.kind, ref, step.volume, step.price));
        } else {
            const auto working = RecorderOf(0).WaitFor(MSG_ENTRUST);
            ASSERT_EQ(working.size(), 1u);
            // The cancel names the order by the number from its MSG_ENTRUST report, which is why
            // that report is awaited first; the reference stays that of the order.
            TradeCommand cancel = Command(CMD_CANCEL, ref);
            cancel.strOrderSysId = working[0].msg.strReportNo;
            adapter->SendCommand(cancel);
        }
        // Each step's events arrive before the next step acts.
        seen = RecorderOf(0).WaitMatching(IsOrderEvent, seen + 1, 300ms).size();
    }
    auto events = RecorderOf(0).WaitMatching(IsOrderEvent, scenario.expected.size());
    std::this_thread::sleep_for(100ms); // nothing further may come
    // Asking for one more than expected makes this return everything recorded so far, so a surplus
    // event ends up in the comparison and fails it.
    events = RecorderOf(0).WaitMatching(IsOrderEvent, scenario.expected.size() + 1, 1ms);
    std::vector<std::pair<std::int32_t, std::int32_t>> got;
    for (const Recorded& r : events) {
        // Only fills carry hands; other kinds are entered as 0, as in the table.
        got.emplace_back(r.msg.rspMsgType, r.msg.rspMsgType == MSG_TRADER ? r.msg.dealVolume : 0);
        EXPECT_EQ(r.msg.orderRef, ref) << r.msg.rspMsgType;
    }
    EXPECT_EQ(got, scenario.expected);
    // Destroyed while the exchange is still registered, before TearDown removes it.
    adapter.reset();
}

// gtest accepts only letters, digits and underscores in these names and wants them unique, which
// binds the names in kScenarios too. The prefix keeps the two adapters apart.
std::string Name(const ::testing::TestParamInfo<ScenarioTest::ParamType>& info) {
    return std::string(std::get<0>(info.param) == Adapter::Ctp ? "Ctp_" : "Sp_") +
           kScenarios[std::get<1>(info.param)].name;
}

// Two adapters by eight scenarios give 16 tests; a new row in the table is picked up through
// std::size.
INSTANTIATE_TEST_SUITE_P(BothAdapters, ScenarioTest,
                         ::testing::Combine(::testing::Values(Adapter::Ctp, Adapter::Sp),
                                            ::testing::Range<std::size_t>(0, std::size(kScenarios))),
                         Name);

// Neither adapter writes a password into the log, whatever happens.
TEST_F(BrokerFixture, PasswordsNeverReachTheLog) {
    {
        CTPTrader ctp;
        ctp.SetCallBack(&RecordTo<0>);
        ctp.Init(kFront, "9999", "ctp1", kCtpPassword);
        ASSERT_EQ(RecorderOf(0).WaitFor(MSG_LOGIN).size(), 1u);
        // Forces a second login without a new Init, so the adapter has to use its kept password
        // again. The wait asks for 2 because the first login is still recorded.
        exchange_->DropConnections(4097);
        ASSERT_EQ(RecorderOf(0).WaitFor(MSG_LOGIN, 2).size(), 2u); // logged in again
        // A refused login takes a different path from a good one, and its password is searched for
        // below as well.
        ctp.Init(kFront, "9999", "ctp1", "wrong-secret-3");
        ASSERT_EQ(RecorderOf(0).WaitFor(MSG_LOGIN_FAIL).size(), 1u);
    }
    {
        SPTrader sp;
        // The second recorder keeps these logins apart from those above; in recorder 0 the count
        // of exactly 1 would not hold.
        sp.SetCallBack(&RecordTo<1>);
        sp.Init(kSpAddress, "", "sp1", kSpPassword);
        ASSERT_EQ(RecorderOf(1).WaitFor(MSG_LOGIN).size(), 1u);
        sp.Init(kSpAddress, "", "sp1", "wrong-secret-4");
        ASSERT_EQ(RecorderOf(1).WaitFor(MSG_LOGIN_FAIL).size(), 1u);
    }
    // Both adapters are destroyed by now, so what they logged while closing is searched too.
    const std::string log = ReadLog();
    // An unreadable log comes back as empty text, in which none of the searches below would find
    // anything.
    ASSERT_NE(log.find("ctp1"), std::string::npos); // the log was written
    for (const char* secret : {kCtpPassword, kSpPassword, "wrong-secret-3", "wrong-secret-4"})
        EXPECT_EQ(log.find(secret), std::string::npos) << secret;
}

} // namespace
} // namespace brokertest
