#include <thread>

#include "brokerapi/field_text.h"
#include "brokerapi/simexchange/sim_server.h"
#include "trading/broker/tests/broker_fixture.h"
#include "trading/sp/sp_trader.h"
#include "tools/testing/test_deadline.h"
#include "trading/orders/trade_env.h"

namespace brokertest {
namespace {

TEST(SpTexts, TradeNumbersAndNames) {
    EXPECT_EQ(SP_TradeNumberText(0x1234ABCD5678EF01LL), "1234ABCD:5678EF01");
    EXPECT_EQ(SP_TradeNumberText(26), "1A:");
    EXPECT_EQ(SP_OrderStatusName(8), std::string("parttrd_wrk"));
    EXPECT_EQ(SP_OrderStatusName(11), std::string("???"));
    EXPECT_EQ(SP_DirectionRef(DIR_CLOSE_SHORT), std::string("@平空买入"));
}

class SpTraderTest : public BrokerFixture {
protected:
    void SetUp() override {
        BrokerFixture::SetUp();
        sp_ = std::make_unique<SPTrader>();
        sp_->SetCallBack(&RecordTo<0>);
    }
    void TearDown() override {
        sp_.reset();
        BrokerFixture::TearDown();
    }
    void LogIn() {
        sp_->Init(kSpAddress, "", "sp1", kSpPassword);
        ASSERT_EQ(RecorderOf(0).WaitFor(MSG_LOGIN).size(), 1u);
    }
    std::unique_ptr<SPTrader> sp_;
};

TEST_F(SpTraderTest, FourLoginStepsReportOneLogin) {
    ASSERT_TRUE(sp_->IsLibraryReady());
    LogIn();
    EXPECT_TRUE(sp_->IsLogin());
    EXPECT_TRUE(RecorderOf(0).WaitFor(MSG_LOGIN, 2, 200ms).size() == 1);
    const Recorded login = RecorderOf(0).WaitFor(MSG_LOGIN).at(0);
    EXPECT_EQ(login.msg.strMsg, "SP登录成功");
    EXPECT_GT(login.msg.orderRef, 0); // the login time in seconds
    // A dropped connection is made good by the library: four steps again, one more login.
    exchange_->DropConnections(4097);
    EXPECT_EQ(RecorderOf(0).WaitFor(MSG_LOGIN, 2).size(), 2u);
    // Logged out is logged out.
    sp_->Stop();
    EXPECT_FALSE(sp_->IsLogin());
}

// A lost trade link logs the account out at once (and asks the account panel to redraw); the
// library's login once the front is back logs it in again.
TEST_F(SpTraderTest, ALostTradeLinkIsNotLoggedInUntilTheLibraryIsBack) {
    LogIn();
    simx::UnregisterInProcess(kFront);
    g_bAccountChanged = 0;
    exchange_->DropConnections(4097);
    EXPECT_TRUE(suite_testing::WaitUntil([&] { return !sp_->IsLogin(); }, 5s));
    EXPECT_EQ(g_bAccountChanged.load(), 1);
    simx::RegisterInProcess(kFront, exchange_);
    EXPECT_EQ(RecorderOf(0).WaitFor(MSG_LOGIN, 2).size(), 2u);
    EXPECT_TRUE(sp_->IsLogin());
}

// A forced login again while the front is away: the logout and the new login lie further apart
// than the library's reconnection delay, so a retry left over from the lost link has come and
// gone in between. The new login keeps trying by itself and logs in once the front is back.
TEST_F(SpTraderTest, ALoginAgainWhileTheFrontIsAwayLogsInWhenItIsBack) {
    LogIn();
    simx::UnregisterInProcess(kFront);
    exchange_->DropConnections(4097);
    std::this_thread::sleep_for(300ms); // the library has seen the loss and tried again
    sp_->Stop();
    std::this_thread::sleep_for(300ms);
    RecorderOf(0).Clear();
    sp_->Init(kSpAddress, "", "sp1", kSpPassword);
    EXPECT_EQ(RecorderOf(0).WaitFor(MSG_LOGIN_FAIL).size(), 1u); // the front out of reach is told
    simx::RegisterInProcess(kFront, exchange_);
    EXPECT_EQ(RecorderOf(0).WaitFor(MSG_LOGIN).size(), 1u);
    EXPECT_TRUE(sp_->IsLogin());
}

// A login that never reached its front is called off by the stop: the library does not log in
// behind the terminal when the front comes back.
TEST_F(SpTraderTest, AStopCallsOffALoginUnderWay) {
    simx::UnregisterInProcess(kFront);
    sp_->Init(kSpAddress, "", "sp1", kSpPassword);
    ASSERT_EQ(RecorderOf(0).WaitFor(MSG_LOGIN_FAIL).size(), 1u);
    sp_->Stop();
    simx::RegisterInProcess(kFront, exchange_);
    EXPECT_TRUE(RecorderOf(0).WaitFor(MSG_LOGIN, 1, 600ms).empty());
    EXPECT_EQ(exchange_->LoginCount(), 0);
    EXPECT_FALSE(sp_->IsLogin());
}

TEST_F(SpTraderTest, AddressNeedsExactlyOneColon) {
    for (const char* bad : {"127.0.0.1", "127.0.0.1:41999:1", ""}) {
        RecorderOf(0).Clear();
        sp_->Init(bad, "", "sp1", kSpPassword);
        const auto failed = RecorderOf(0).WaitFor(MSG_LOGIN_FAIL);
        ASSERT_EQ(failed.size(), 1u) << bad;
        EXPECT_EQ(failed[0].msg.strMsg, "登录的域名错误");
    }
    EXPECT_EQ(exchange_->LoginCount(), 0);
    RecorderOf(0).Clear();
    sp_->Init(kSpAddress, "", "sp1", "wrong");
    EXPECT_EQ(RecorderOf(0).WaitFor(MSG_LOGIN_FAIL).size(), 1u);
    EXPECT_FALSE(sp_->IsLogin());
}

TEST_F(SpTraderTest, OrderReportsCarryDirectionAndRef) {
    LogIn();
    exchange_->SetPrice("rb2505", 3600);
    EXPECT_EQ(sp_->SendCommand(Command(CMD_CLOSE_SHORT, 60, 1, 3500)), 61);
    const auto working = RecorderOf(0).WaitFor(MSG_ENTRUST);
    ASSERT_EQ(working.size(), 1u);
    EXPECT_EQ(working[0].msg.direction, DIR_OPEN_LONG); // bought: 'B'
    EXPECT_EQ(working[0].msg.strMsg, "@平空买入");
    EXPECT_EQ(working[0].msg.orderRef, 60);
    EXPECT_TRUE(working[0].msg.isCloseToday);
    // The working order is listed with its exchange number.
    const auto entrusts = [&] {
        sp_->SendCommand(Command(CMD_QRY_ENTRUST));
        return RecorderOf(0).WaitFor(MSG_QRY_ENTRUST).at(0).entrusts;
    }();
    ASSERT_EQ(entrusts.size(), 1u);
    EXPECT_EQ(entrusts[0].orderRef, 60);
    EXPECT_EQ(entrusts[0].direction, DIR_OPEN_LONG);
    EXPECT_EQ(entrusts[0].strOrderSysId, working[0].msg.strReportNo);
    // Filled orders leave the working list; a sell is listed as a sell.
    exchange_->SetPrice("rb2505", 3500);
    ASSERT_EQ(RecorderOf(0).WaitFor(MSG_TRADER).size(), 1u);
    exchange_->SetPrice("rb2505", 3400);
    sp_->SendCommand(Command(CMD_OPEN_SHORT, 70, 1, 3500 + 100));
    ASSERT_EQ(RecorderOf(0).WaitFor(MSG_ENTRUST, 2).size(), 2u);
    sp_->SendCommand(Command(CMD_QRY_ENTRUST));
    const auto after = RecorderOf(0).WaitFor(MSG_QRY_ENTRUST, 2).at(1).entrusts;
    ASSERT_EQ(after.size(), 1u);
    EXPECT_EQ(after[0].orderRef, 70);
    EXPECT_EQ(after[0].direction, DIR_OPEN_SHORT);
}

TEST_F(SpTraderTest, PartFillsAreReportedWithTheirOwnTradeNumbers) {
    LogIn();
    exchange_->SetPrice("rb2505", 3500, 1);
    sp_->SendCommand(Command(CMD_OPEN_LONG, 80, 3, 3500));
    ASSERT_EQ(RecorderOf(0).WaitFor(MSG_TRADER).size(), 1u);
    exchange_->SetPrice("rb2505", 3500, 5);
    const auto fills = RecorderOf(0).WaitFor(MSG_TRADER, 2);
    ASSERT_EQ(fills.size(), 2u);
    EXPECT_EQ(fills[0].msg.dealVolume, 1);
    EXPECT_EQ(fills[1].msg.dealVolume, 2);
    EXPECT_EQ(fills[1].msg.tradedVolume, 3);
    EXPECT_NE(fills[0].msg.strTradeNo, fills[1].msg.strTradeNo);
}

// Statuses may come before their trades: each trade once, with its own hands and number.
TEST_F(SpTraderTest, TradeReportsAfterTwoStatuses) {
    SPApiOrder order{};
    order.IntOrderNo = 7;
    order.TotalQty = 5;
    order.BuySell = 'S';
    CopyFieldText(order.ClOrderId, "33");
    CopyFieldText(order.ProdCode, "HSIF5");
    order.Status = kSpOrderStatusPartTradedWorking;
    order.TradedQty = 2;
    sp_->OrderReport(&order);
    order.Status = kSpOrderStatusTraded;
    order.TradedQty = 5;
    sp_->OrderReport(&order);
    SPApiTrade trade{};
    CopyFieldText(trade.ClOrderId, "33");
    trade.ExtOrderNo = 7; // the order's number, shared by its trades
    trade.TradeNo = 0x101;
    trade.Qty = 2;
    sp_->ApiTradeReport(&trade);
    sp_->ApiTradeReport(&trade); // repeated
    trade.TradeNo = 0x102;
    trade.Qty = 3;
    sp_->ApiTradeReport(&trade);
    CopyFieldText(trade.ClOrderId, "34"); // no status for this order
    sp_->ApiTradeReport(&trade);
    const auto fills = RecorderOf(0).All();
    ASSERT_EQ(fills.size(), 2u);
    EXPECT_EQ(fills[0].msg.dealVolume, 2);
    EXPECT_EQ(fills[0].msg.strTradeNo, "101:");
    EXPECT_EQ(fills[1].msg.dealVolume, 3);
    EXPECT_EQ(fills[1].msg.strTradeNo, "102:");
    EXPECT_EQ(fills[1].msg.direction, DIR_OPEN_SHORT);
    EXPECT_EQ(fills[1].msg.orderRef, 33);
}

// 3 long from yesterday at 100 and 1 short today at 110: one long line of 2 (2 of them
// yesterday's) at 95, and a locked profit of 1 x (110 - 100).
TEST_F(SpTraderTest, PositionQueryNetsYesterdayAndToday) {
    simx::SimAccountSetup account;
    account.userId = "sp2";
    account.password = "pw2";
    account.netting = true;
    exchange_->AddAccount(account);
    exchange_->AddInstrument({"HSIF5", "HKFE", 50, 0.01});
    exchange_->AddPosition("", "sp2", "HSIF5", simx::kBuy, 3, 100, "20250101");
    sp_->Init(kSpAddress, "", "sp2", "pw2");
    ASSERT_EQ(RecorderOf(0).WaitFor(MSG_LOGIN).size(), 1u);
    exchange_->SetPrice("HSIF5", 110);
    TradeCommand sell = Command(CMD_CLOSE_LONG, 90, 1, 110);
    sell.strCode = "HSIF5";
    sp_->SendCommand(sell);
    ASSERT_EQ(RecorderOf(0).WaitFor(MSG_TRADER).size(), 1u);
    sp_->SendCommand(Command(CMD_QRY_POSITION_DETAIL));
    const Recorded reply = RecorderOf(0).WaitFor(MSG_QRY_POSITION).at(0);
    ASSERT_EQ(reply.details.size(), 1u);
    const PositionDetailRecord& line = reply.details[0];
    EXPECT_EQ(line.strCode, "HSIF5");
    EXPECT_EQ(line.direction, DIR_OPEN_LONG);
    EXPECT_EQ(line.volume, 2);
    EXPECT_EQ(line.yesterdayVolume, 2);
    EXPECT_EQ(line.todayVolume, 0);
    EXPECT_DOUBLE_EQ(line.price, 95);
    ASSERT_EQ(reply.locked.size(), 1u);
    EXPECT_DOUBLE_EQ(reply.locked[0].profit, 10);

    sp_->SendCommand(Command(CMD_QRY_ACCOUNT));
    const RspAccountMsg funds = RecorderOf(0).WaitFor(MSG_QRY_ACCOUNT).at(0).account;
    EXPECT_EQ(funds.AccountID, "sp2");
    EXPECT_EQ(funds.TradingDay, "隔夜交易");
    EXPECT_EQ(funds.ControlLevel, "正常");
    EXPECT_GT(funds.Balance, 0);
}

TEST_F(SpTraderTest, OrdersTheLibraryRefusesAreReported) {
    // Not logged in: the library takes nothing, and the order engine hears of it.
    EXPECT_EQ(sp_->SendCommand(Command(CMD_OPEN_LONG, 95, 1, 3500)), -99999);
    const auto notSent = RecorderOf(0).WaitFor(MSG_SEND_FAIL);
    ASSERT_EQ(notSent.size(), 1u);
    EXPECT_EQ(notSent[0].msg.orderRef, 95);
    // Refused by the broker's checks: kind 6 naming the order.
    LogIn();
    sp_->SendCommand(Command(CMD_OPEN_LONG, 96, 100000, 3500));
    const auto refused = RecorderOf(0).WaitFor(MSG_SUBMIT_FAIL);
    ASSERT_EQ(refused.size(), 1u);
    EXPECT_EQ(refused[0].msg.orderRef, 96);
    EXPECT_EQ(refused[0].msg.strMsg, "CTP:资金不足");
}

// The same adapter against the exchange server: table reads wait for answers over TCP.
TEST_F(SpTraderTest, TradesAgainstTheExchangeServer) {
    simx::SimServer server(exchange_, 0);
    ASSERT_NE(server.Port(), 0);
    simx::UnregisterInProcess(kFront); // nothing in process: only the server answers
    sp_->Init("127.0.0.1:" + std::to_string(server.Port()), "", "sp1", kSpPassword);
    ASSERT_EQ(RecorderOf(0).WaitFor(MSG_LOGIN).size(), 1u);
    exchange_->SetPrice("rb2505", 3500);
    sp_->SendCommand(Command(CMD_OPEN_LONG, 100, 2, 3500));
    EXPECT_EQ(RecorderOf(0).WaitFor(MSG_TRADER).at(0).msg.dealVolume, 2);
    sp_->SendCommand(Command(CMD_QRY_POSITION_DETAIL));
    const auto lines = RecorderOf(0).WaitFor(MSG_QRY_POSITION).at(0).details;
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].volume, 5); // 3 from yesterday and 2 bought
    sp_->SendCommand(Command(CMD_QRY_ACCOUNT));
    EXPECT_EQ(RecorderOf(0).WaitFor(MSG_QRY_ACCOUNT).at(0).account.AccountID, "sp1");
    // The server drops the connection; the library logs in again by itself.
    exchange_->DropConnections(4097);
    EXPECT_EQ(RecorderOf(0).WaitFor(MSG_LOGIN, 2).size(), 2u);
}

TEST_F(BrokerFixture, SpTraderWithoutItsLibraryStaysLoggedOut) {
    // A library once loaded stays loaded for the process: the check runs in a process of its own.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            std::filesystem::rename(TestProgramFolder() + "spapidllm32.so",
                                    TestProgramFolder() + "spapidllm32.so.away");
            SPTrader sp;
            sp.SetCallBack(&RecordTo<0>);
            EXPECT_FALSE(sp.IsLibraryReady());
            sp.Init(kSpAddress, "", "sp1", kSpPassword);
            EXPECT_TRUE(RecorderOf(0).WaitFor(MSG_LOGIN, 1, 200ms).empty());
            EXPECT_EQ(sp.SendCommand(Command(CMD_OPEN_LONG, 1, 1, 3500)), -99999);
            EXPECT_EQ(sp.SendCommand(Command(CMD_QRY_POSITION_DETAIL)), 1);
            EXPECT_FALSE(sp.IsLogin());
            // The process ends without its destructors: its own program folder goes here.
            std::filesystem::remove_all(TestProgramFolder());
            std::_Exit(::testing::Test::HasFailure() ? 1 : 0);
        },
        testing::ExitedWithCode(0), "");
}

} // namespace
} // namespace brokertest
