// Broker events of the real account through the callback and the broker-message thread: fills
// of the simulated exchange reaching the lists, positions and the fills table, the import gate,
// refusals and cancels of close parts giving their hands back, the position counts of fills, and
// what the end of a session drops.
#include "trading/realaccount/broker_messages.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

#include "foundation/tests/sqlite_test_support.h"
#include "marketstore/tick_store.h"
#include "tools/testing/test_deadline.h"
#include "trading/books/account_view.h"
#include "trading/books/trading_core.h"
#include "trading/broker/command_sender.h"
#include "trading/broker/tests/broker_fixture.h"
#include "trading/ctp/ctp_trader.h"
#include "trading/orders/broker_queues.h"
#include "trading/orders/tests/fake_instruments.h"
#include "trading/realaccount/real_account_session.h"
#include "trading/realaccount/real_order_routing.h"

namespace {

using namespace std::chrono_literals;

bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout = 8s) {
    return suite_testing::WaitUntil(done, timeout);
}

class BrokerMessagesTest : public DatabaseTest {
protected:
    void SetUp() override {
        DatabaseTest::SetUp();
        CopyBuilt("resource/Template/tradeData.db");
        instruments->userId = "K1001"; // a user whose real-account fills are stored
        Trade_InstallCore(instruments);
        Trade_Init();
        ASSERT_TRUE(Trade_Core().db.IsOpen());
        TradeSetEnv(ENV_REAL);
        g_bTradeNotify = 0;
        Trade_ClearCodePositionInfo();
        Trade_InstallRealOrderRouting();
        Drain();
    }
    void TearDown() override {
        Drain();
        Trade_ClearCodePositionInfo();
        g_tradeEnv = ENV_NONE;
        g_bSaveTradeRecords = 0;
        Trade_InstallCore(std::make_shared<FakeInstruments>());
    }
    static void Drain() {
        RspMsg msg;
        while (Trade_PopRspMsg(msg)) {
        }
        TradeCommand command;
        while (Trade_CommandQueue().TryPop(command)) {
        }
        while (Trade_DelayedQueryQueue().TryPop(command)) {
        }
    }
    static void ImportsDone() {
        Trade_Core().books.SetPositionsLoaded(true);
        Trade_Core().books.SetOrdersLoaded(true);
    }
    // Runs the thread's turns until the queue is empty.
    static void RunTurns() {
        RspMsg msg;
        while (Trade_MsgThreadTurn(msg)) {
        }
    }
    static TradeListClass Entry(std::int32_t ref) {
        TradeListClass entry;
        Trade_Core().books.GetTradeListObj(ENV_REAL, ref, "", entry);
        return entry;
    }
    static TradeVar Order(std::int32_t direction, std::int32_t volume) {
        TradeVar order;
        order.strCode = "rb2505";
        order.tradeDirection = direction;
        order.vol = volume;
        order.price = 3500;
        return order;
    }
    static RspMsg Event(std::int32_t kind, std::int32_t ref, std::int32_t direction, std::int32_t volume) {
        RspMsg msg;
        msg.rspMsgType = kind;
        msg.orderRef = ref;
        msg.strCode = "rb2505";
        msg.direction = direction;
        msg.orderVolume = volume;
        msg.dealVolume = volume;
        msg.tradePrice = 3500;
        msg.strTradeNo = "T" + std::to_string(ref);
        msg.strReportNo = "R" + std::to_string(ref);
        return msg;
    }

    std::shared_ptr<FakeInstruments> instruments = std::make_shared<FakeInstruments>();
};

// Login, order, fill: the adapter on the simulated exchange reports into Trade_CallBack and the
// message thread books the fill into the lists, the positions and the fills table.
TEST_F(BrokerMessagesTest, AFillOfTheExchangeReachesListsPositionsAndTheFillsTable) {
    brokertest::TestProgramFolder(); // the CTP stand-in's flow files go there
    auto exchange = std::make_shared<simx::SimExchange>();
    std::string error;
    ASSERT_TRUE(simx::LoadSetup(brokertest::kSetup, *exchange, error)) << error;
    simx::RegisterInProcess(brokertest::kFront, exchange);
    Trade_RegisterCtpTrader();
    TradeBaseClass* adapter = Trade_GetTradeObj();
    ASSERT_NE(adapter, nullptr);
    g_bAccountReady = 0;
    Trade_SetRealAccountLoggedIn(true);
    Trade_StartSendThread();
    Trade_StartMsgThread();
    adapter->SetCallBack(&Trade_CallBack);
    adapter->Init(brokertest::kFront, "9999", "ctp1", brokertest::kCtpPassword);
    // The login's funds query is answered through the callback.
    EXPECT_TRUE(WaitUntil([] { return g_bAccountReady.load() != 0; }));
    EXPECT_EQ(Trade_GetLastAccountReply().AccountID, "ctp1");
    ImportsDone(); // the account's own position stays out of this test

    exchange->SetPrice("rb2505", 3500);
    TradeVar order = Order(DIR_OPEN_LONG, 2);
    ASSERT_EQ(Trade_TradeVarToCommand(order), TRADE_OK);
    const std::int32_t ref = order.orderRef;
    EXPECT_TRUE(WaitUntil([ref] { return Entry(ref).tradeStatus == STATUS_FILLED; }));

    Trade_StopMsgThread();
    Trade_StopSendThread();
    adapter->Stop();
    Trade_ReleaseTradeObj();
    simx::UnregisterInProcess(brokertest::kFront);

    const TradeListClass entry = Entry(ref);
    EXPECT_EQ(entry.SurplusVolume, 0);
    EXPECT_FALSE(entry.strReportNo.empty());
    std::vector<PositionClass> sides;
    Trade_Core().books.ReadCodePositionData(ENV_REAL, "rb2505", sides);
    std::int32_t longHands = 0;
    for (const PositionClass& side : sides)
        if (side.direction == DIR_OPEN_LONG) longHands += side.vol;
    EXPECT_EQ(longHands, 2);
    const CodePositionInfo counts = Trade_GetCodePositionInfo("rb2505");
    EXPECT_EQ(counts.todayLongPosition, 2);
    EXPECT_EQ(counts.todayLongCanUsePosition, 2);
    EXPECT_EQ(Trade_Core().db.ReadTradeDataNum(), 1);
}

// Until both imports of the login ran, fills are dropped (the imports hold them); then booked.
TEST_F(BrokerMessagesTest, FillsWaitForTheImports) {
    TradeVar order = Order(DIR_OPEN_LONG, 1);
    ASSERT_EQ(Trade_TradeVarToCommand(order), TRADE_OK);
    RspMsg early = Event(MSG_TRADER, order.orderRef, DIR_OPEN_LONG, 1);
    Trade_CallBack(&early);
    RunTurns();
    EXPECT_EQ(Trade_GetCodePositionInfo("rb2505").todayLongPosition, 0);
    EXPECT_NE(Entry(order.orderRef).tradeStatus, STATUS_FILLED);

    ImportsDone();
    RspMsg fill = Event(MSG_TRADER, order.orderRef, DIR_OPEN_LONG, 1);
    Trade_CallBack(&fill);
    RunTurns();
    EXPECT_EQ(Trade_GetCodePositionInfo("rb2505").todayLongPosition, 1);
    EXPECT_EQ(Entry(order.orderRef).tradeStatus, STATUS_FILLED);
}

// An order of 5 filled 3 + 2 in the orders brokers send them: the final status may come with
// the first trade, a trade may be repeated, and the trade numbers of two fills may be the same
// on another exchange or another day. Every distinct fill is booked once, in the books, the
// position counts and the fills table.
TEST_F(BrokerMessagesTest, FillsAreBookedOnceEachWhateverOrderTheyComeIn) {
    struct Fill {
        const char* tradeNo;
        const char* exchange;
        const char* day;
        std::int32_t volume;
        std::int32_t surplus; // what the broker's status said was left
    };
    struct Case {
        const char* name;
        std::vector<Fill> fills;
    };
    const Case cases[] = {
        {"in order", {{"T1", "SHFE", "20250102", 3, 2}, {"T2", "SHFE", "20250102", 2, 0}}},
        {"all traded before its trades",
         {{"T1", "SHFE", "20250102", 3, 0}, {"T2", "SHFE", "20250102", 2, 0}}},
        {"a trade repeated",
         {{"T1", "SHFE", "20250102", 3, 2},
          {"T1", "SHFE", "20250102", 3, 2},
          {"T2", "SHFE", "20250102", 2, 0}}},
        {"one number on two exchanges", {{"T1", "SHFE", "20250102", 3, 2}, {"T1", "DCE", "20250102", 2, 0}}},
        {"one number on two days", {{"T1", "SHFE", "20250102", 3, 2}, {"T1", "SHFE", "20250103", 2, 0}}},
    };
    ImportsDone();
    std::int32_t stored = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Trade_ClearCodePositionInfo();
        TradeVar order = Order(DIR_OPEN_LONG, 5);
        ASSERT_EQ(Trade_TradeVarToCommand(order), TRADE_OK);
        std::int32_t longBefore = 0;
        std::vector<PositionClass> sides;
        Trade_Core().books.ReadCodePositionData(ENV_REAL, "rb2505", sides);
        for (const PositionClass& side : sides)
            if (side.direction == DIR_OPEN_LONG) longBefore = side.vol;
        for (const Fill& f : c.fills) {
            RspMsg fill = Event(MSG_TRADER, order.orderRef, DIR_OPEN_LONG, 5);
            fill.dealVolume = f.volume;
            fill.surplusVolume = f.surplus;
            fill.strTradeNo = std::string(f.tradeNo) + "-" + std::to_string(order.orderRef);
            fill.strExchangeId = f.exchange;
            fill.strTradingDay = f.day;
            Trade_CallBack(&fill);
        }
        RunTurns();
        const TradeListClass entry = Entry(order.orderRef);
        EXPECT_EQ(entry.tradeStatus, STATUS_FILLED);
        EXPECT_EQ(entry.TradedVolume, 5);
        sides.clear();
        Trade_Core().books.ReadCodePositionData(ENV_REAL, "rb2505", sides);
        for (const PositionClass& side : sides) {
            if (side.direction == DIR_OPEN_LONG) {
                EXPECT_EQ(side.vol - longBefore, 5);
            }
        }
        EXPECT_EQ(Trade_GetCodePositionInfo("rb2505").todayLongPosition, 5);
        stored += 2;
        EXPECT_EQ(Trade_Core().db.ReadTradeDataNum(), stored);
    }
}

// The netting broker's reports name no exchange: the same trade number on two products (of two
// exchanges) is two fills, and a resent report of one of them is still one.
TEST_F(BrokerMessagesTest, TheNettingBrokersFillsAreToldApartByTheirProduct) {
    instruments->brokerKind = 1;
    ImportsDone();
    std::vector<std::int32_t> refs;
    for (const char* code : {"rb2505", "cu2501"}) {
        TradeVar order = Order(DIR_OPEN_LONG, 1);
        order.strCode = code;
        ASSERT_EQ(Trade_TradeVarToCommand(order), TRADE_OK);
        refs.push_back(order.orderRef);
    }
    const auto report = [&](std::size_t i, const char* code) {
        RspMsg fill = Event(MSG_TRADER, refs[i], DIR_OPEN_LONG, 1);
        fill.strCode = code;
        fill.surplusVolume = 0;
        fill.strTradeNo = "7";
        fill.strTradingDay = "20250102";
        Trade_CallBack(&fill);
    };
    report(0, "rb2505");
    report(1, "cu2501");
    report(0, "rb2505"); // resent after a reconnect
    RunTurns();
    EXPECT_EQ(Trade_Core().db.ReadTradeDataNum(), 2);
    EXPECT_EQ(Entry(refs[0]).tradeStatus, STATUS_FILLED);
    EXPECT_EQ(Entry(refs[1]).tradeStatus, STATUS_FILLED);
    EXPECT_EQ(Trade_GetCodePositionInfo("rb2505").todayLongPosition, 1);
    instruments->brokerKind = 0;
}

// What a close could send is what the caller hears: a close of 5 over 3 usable hands goes out as
// 3, says so in its memo, and a 3 + 2 split reports 5.
TEST_F(BrokerMessagesTest, ARoutedCloseReportsTheHandsItSent) {
    struct Case {
        const char* name;
        std::int32_t yesterday, today, asked, sent;
        bool noted;
    };
    const Case cases[] = {
        {"split 3 + 2", 3, 4, 5, 5, false},
        {"3 of 5 usable", 0, 3, 5, 3, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Drain();
        Trade_ClearCodePositionInfo();
        Trade_ChangeCodePositionInfo("rb2505", [&](CodePositionInfo& info) {
            info.strCode = "rb2505";
            info.yesterdayLongPosition = info.yesterdayLongCanUsePosition = c.yesterday;
            info.todayLongPosition = info.todayLongCanUsePosition = c.today;
        });
        TradeVar order = Order(DIR_CLOSE_LONG, c.asked);
        ASSERT_EQ(Trade_TradeVarToCommand(order), TRADE_OK);
        EXPECT_EQ(order.vol, c.sent);
        EXPECT_EQ(order.strMemo.find("未发送") != std::string::npos, c.noted) << order.strMemo;
        std::int32_t queued = 0;
        TradeCommand command;
        while (Trade_CommandQueue().TryPop(command))
            queued += command.volume;
        EXPECT_EQ(queued, c.sent);
    }
}

// A close of 5 over 3 usable yesterday and 4 today goes out as 3 + 2; a refusal, a send failure
// or a cancel of a part gives that part's hands back to its own day, once.
TEST_F(BrokerMessagesTest, AnEndedClosePartGivesItsHandsBackToItsDay) {
    ImportsDone();
    for (const std::int32_t kind : {MSG_SUBMIT_FAIL, MSG_SEND_FAIL, MSG_CANCEL}) {
        Trade_ClearCodePositionInfo();
        Trade_ChangeCodePositionInfo("rb2505", [](CodePositionInfo& info) {
            info.strCode = "rb2505";
            info.yesterdayLongPosition = info.yesterdayLongCanUsePosition = 3;
            info.todayLongPosition = info.todayLongCanUsePosition = 4;
        });
        TradeVar order = Order(DIR_CLOSE_LONG, 5);
        ASSERT_EQ(Trade_TradeVarToCommand(order), TRADE_OK);
        TradeCommand yesterday, today;
        ASSERT_TRUE(Trade_CommandQueue().TryPop(yesterday));
        ASSERT_TRUE(Trade_CommandQueue().TryPop(today));
        ASSERT_EQ(today.bCloseToday, 1);
        CodePositionInfo info = Trade_GetCodePositionInfo("rb2505");
        ASSERT_EQ(info.yesterdayLongCanUsePosition, 0);
        ASSERT_EQ(info.todayLongCanUsePosition, 2);

        RspMsg ended = Event(kind, yesterday.orderRef, DIR_CLOSE_LONG, 3);
        Trade_CallBack(&ended);
        Trade_CallBack(&ended); // a repeated report returns nothing more
        RunTurns();
        info = Trade_GetCodePositionInfo("rb2505");
        EXPECT_EQ(info.yesterdayLongCanUsePosition, 3) << kind;
        EXPECT_EQ(info.todayLongCanUsePosition, 2) << kind;
        EXPECT_EQ(Entry(yesterday.orderRef).tradeStatus, STATUS_CANCELLED) << kind;

        ended = Event(kind, today.orderRef, DIR_CLOSE_LONG, 2);
        Trade_CallBack(&ended);
        RunTurns();
        info = Trade_GetCodePositionInfo("rb2505");
        EXPECT_EQ(info.yesterdayLongCanUsePosition, 3) << kind;
        EXPECT_EQ(info.todayLongCanUsePosition, 4) << kind;
        Drain();
    }
}

TEST_F(BrokerMessagesTest, ACancelFailureMakesTheOrderCancellableAgain) {
    ImportsDone();
    for (const auto& [flag, after] : {std::pair{1, 0}, std::pair{2, 0}, std::pair{3, 3}}) {
        TradeVar order = Order(DIR_OPEN_LONG, 1);
        ASSERT_EQ(Trade_TradeVarToCommand(order), TRADE_OK);
        Trade_Core().books.SetCancelFlag(ENV_REAL, order.orderRef, flag);
        RspMsg failed = Event(MSG_CANCEL_FAIL, order.orderRef, DIR_OPEN_LONG, 1);
        Trade_CallBack(&failed);
        RunTurns();
        EXPECT_EQ(Entry(order.orderRef).cancelFlag, after) << flag;
    }
}

// An entrust of an order placed in another client becomes an entry under the broker's reference.
TEST_F(BrokerMessagesTest, AForeignEntrustBecomesAnOrderOfTheList) {
    ImportsDone();
    RspMsg entrust = Event(MSG_ENTRUST, 9001, DIR_OPEN_SHORT, 4);
    Trade_CallBack(&entrust);
    RunTurns();
    const TradeListClass entry = Entry(9001);
    EXPECT_EQ(entry.tradeStatus, STATUS_ENTRUSTED);
    EXPECT_EQ(entry.m_tradeVar.vol, 4);
    EXPECT_EQ(entry.m_tradeVar.strCodeChName, "name_rb2505");
}

// Position counts of fills: closes by their day, opens today, and Devir Izedo netting an open
// against the other side's yesterday hands first, opening its own side with what is left.
TEST_F(BrokerMessagesTest, FillsMoveThePositionCounts) {
    struct Case {
        const char* name;
        int brokerKind;
        std::int32_t direction;
        bool closeToday;
        std::int32_t volume;
        CodePositionInfo before, after;
    };
    auto counts = [](std::int32_t tl, std::int32_t yl, std::int32_t ts, std::int32_t ys) {
        CodePositionInfo c;
        c.todayLongPosition = tl;
        c.yesterdayLongPosition = yl;
        c.todayShortPosition = ts;
        c.yesterdayShortPosition = ys;
        return c;
    };
    const Case cases[] = {
        {"close long today", 0, DIR_CLOSE_LONG, true, 2, counts(4, 3, 0, 0), counts(2, 3, 0, 0)},
        {"close long yesterday", 0, DIR_CLOSE_LONG, false, 2, counts(4, 3, 0, 0), counts(4, 1, 0, 0)},
        {"close short yesterday", 0, DIR_CLOSE_SHORT, false, 1, counts(0, 0, 1, 2), counts(0, 0, 1, 1)},
        {"open long", 0, DIR_OPEN_LONG, false, 3, counts(1, 0, 5, 2), counts(4, 0, 5, 2)},
        {"netted buy", 1, DIR_OPEN_LONG, false, 3, counts(0, 0, 5, 2), counts(0, 0, 4, 0)},
        {"netted sell", 1, DIR_OPEN_SHORT, false, 1, counts(2, 3, 0, 0), counts(2, 2, 0, 0)},
        {"netted buy with a long", 1, DIR_OPEN_LONG, false, 1, counts(1, 0, 0, 0), counts(2, 0, 0, 0)},
        {"netted buy beyond the short", 1, DIR_OPEN_LONG, false, 3, counts(0, 0, 1, 0), counts(2, 0, 0, 0)},
    };
    for (const Case& c : cases) {
        instruments->brokerKind = c.brokerKind;
        Trade_ClearCodePositionInfo();
        Trade_ChangeCodePositionInfo("rb2505", [&](CodePositionInfo& info) { info = c.before; });
        RspMsg fill = Event(MSG_TRADER, 1, c.direction, c.volume);
        fill.isCloseToday = c.closeToday;
        Trade_HandleYesterdayToday(fill);
        const CodePositionInfo got = Trade_GetCodePositionInfo("rb2505");
        EXPECT_EQ(got.strCode, "rb2505") << c.name;
        EXPECT_EQ(got.todayLongPosition, c.after.todayLongPosition) << c.name;
        EXPECT_EQ(got.yesterdayLongPosition, c.after.yesterdayLongPosition) << c.name;
        EXPECT_EQ(got.todayShortPosition, c.after.todayShortPosition) << c.name;
        EXPECT_EQ(got.yesterdayShortPosition, c.after.yesterdayShortPosition) << c.name;
    }
    instruments->brokerKind = 0;
    // The usable count: a close froze its hands when it was routed, so its fill leaves the count
    // alone; a close placed elsewhere froze none, and the count never exceeds the position; an
    // open adds its hands. {today long, usable} before, then after.
    struct Usable {
        const char* name;
        std::int32_t direction, volume, position, canUse, positionAfter, canUseAfter;
    };
    const Usable usable[] = {
        {"own close of 1 of 3 frozen", DIR_CLOSE_LONG, 1, 4, 1, 3, 1},
        {"close from elsewhere", DIR_CLOSE_LONG, 2, 4, 4, 2, 2},
        {"open beside a working close", DIR_OPEN_LONG, 2, 4, 1, 6, 3},
    };
    for (const Usable& c : usable) {
        Trade_ClearCodePositionInfo();
        Trade_ChangeCodePositionInfo("rb2505", [&](CodePositionInfo& info) {
            info.todayLongPosition = c.position;
            info.todayLongCanUsePosition = c.canUse;
        });
        RspMsg fill = Event(MSG_TRADER, 1, c.direction, c.volume);
        fill.isCloseToday = true;
        Trade_HandleYesterdayToday(fill);
        const CodePositionInfo got = Trade_GetCodePositionInfo("rb2505");
        EXPECT_EQ(got.todayLongPosition, c.positionAfter) << c.name;
        EXPECT_EQ(got.todayLongCanUsePosition, c.canUseAfter) << c.name;
    }
}

// Query replies clear the in-flight mark; a second position reply of the same login is dropped.
TEST_F(BrokerMessagesTest, RepliesEndTheQueryInFlight) {
    std::vector<PositionDetailRecord> details(1);
    details[0].strCode = "rb2505";
    RspMsg reply;
    reply.rspMsgType = MSG_QRY_POSITION;
    reply.pData = &details;
    g_bQueryInFlight = 1;
    Trade_CallBack(&reply);
    EXPECT_EQ(g_bQueryInFlight.load(), 0);
    EXPECT_EQ(Trade_GetPositionDetailList().size(), 1u);
    details.push_back(details[0]);
    Trade_CallBack(&reply);
    EXPECT_EQ(Trade_GetPositionDetailList().size(), 1u);

    RspAccountMsg account;
    account.AccountID = "ctp1";
    account.WithdrawQuota = 1234.5;
    reply.rspMsgType = MSG_QRY_ACCOUNT;
    reply.pData = &account;
    g_bQueryInFlight = 1;
    Trade_CallBack(&reply);
    EXPECT_EQ(g_bQueryInFlight.load(), 0);
    EXPECT_EQ(g_bAccountReady.load(), 1);
    EXPECT_DOUBLE_EQ(g_withdrawQuota.load(), 1234.5);

    // A bank balance stays readable after the adapter's storage is gone.
    {
        double amount = 50000;
        BankReplyRecord bank;
        bank.pData = &amount;
        reply.rspMsgType = MSG_BANK_BALANCE;
        reply.pData = &bank;
        Trade_CallBack(&reply);
    }
    trading::BankReplyCopy kept;
    Trade_GetBankReply(kept);
    ASSERT_NE(kept.record.pData, nullptr);
    EXPECT_DOUBLE_EQ(*static_cast<const double*>(kept.record.pData), 50000);
}

// Nothing the ended session queued goes out at the next login, and its lists are emptied.
TEST_F(BrokerMessagesTest, ClosingTheSessionDropsWhatItQueued) {
    ImportsDone();
    TradeVar order = Order(DIR_OPEN_LONG, 1);
    ASSERT_EQ(Trade_TradeVarToCommand(order), TRADE_OK);
    Trade_QueueQueryCommand("", CMD_QRY_ACCOUNT);
    Trade_PushRspMsg(Event(MSG_TRADER, order.orderRef, DIR_OPEN_LONG, 1));
    ASSERT_TRUE(Entry(order.orderRef).OrderRef == order.orderRef);
    Trade_StartMsgThread();

    Trade_CloseTrade();
    EXPECT_EQ(g_msgThreadRun.load(), 0);
    TradeCommand command;
    EXPECT_FALSE(Trade_CommandQueue().TryPop(command));
    EXPECT_FALSE(Trade_DelayedQueryQueue().TryPop(command));
    RspMsg msg;
    EXPECT_FALSE(Trade_PopRspMsg(msg));
    TradeListClass entry;
    EXPECT_FALSE(Trade_Core().books.GetTradeListObj(ENV_REAL, order.orderRef, "", entry));
    EXPECT_FALSE(Trade_IsAccountDataReady());
    EXPECT_FALSE(Trade_IsRealAccountLoggedIn());
}

} // namespace
