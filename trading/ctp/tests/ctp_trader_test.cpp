/*
 * Runs a CTP trading session against a simulated exchange and checks the replies that come back
 * through its callback. A test sends a TradeCommand, the callback stores the reply in a numbered
 * recorder, and WaitFor picks the replies of one kind out of it. Recorder 0 hears the main session
 * and recorder 1 a second session of the same investor. Recorders keep what they heard until they
 * are cleared, so a later reply of the same kind is awaited with a higher count. The closing test
 * needs no exchange: it hands order and trade returns straight to a CTPTraderSpi.
 */
#include <filesystem>

#include "brokerapi/field_text.h"
#include "brokerapi/simexchange/sim_server.h"
#include "trading/broker/tests/broker_fixture.h"
#include "trading/ctp/ctp_trader.h"

namespace brokertest {
namespace {

TEST(CtpTexts, PricesRoundHalfAwayFromZeroToTheDecimals) {
    struct Case {
        double price;
        int decimals;
        double sent;
    };
    // Both 3421.125 and -2.125 are exact in binary, so they are true ties. Rounding ties to the
    // even digit would give 3421.12 and -2.12 and fail here. 99.125 stays whole because three
    // decimals are asked for.
    for (const Case& c : {Case{3421.125, 2, 3421.13}, Case{-2.125, 2, -2.13}, Case{3500, 2, 3500},
                          Case{3.0005, 2, 3.0}, Case{99.125, 3, 99.125}, Case{0.004999, 2, 0.0}})
        EXPECT_DOUBLE_EQ(CTP_RoundPrice(c.price, c.decimals), c.sent) << c.price;
}

TEST(CtpTexts, DirectionsFromDirectionAndOffset) {
    struct Case {
        char direction, offset;
        std::int32_t code;
    };
    // In CTP direction '0' buys and '1' sells, and offset '0' opens while '1', '3' and '4' close.
    // So buying to open gives 3, selling to close 4, selling to open 1 and buying to close 2.
    // Offset '2' and an unknown direction both give 0.
    for (const Case& c :
         {Case{'0', '0', 3}, Case{'1', '1', 4}, Case{'1', '3', 4}, Case{'1', '4', 4}, Case{'1', '0', 1},
          Case{'0', '1', 2}, Case{'0', '3', 2}, Case{'0', '4', 2}, Case{'0', '2', 0}, Case{'x', '0', 0}})
        EXPECT_EQ(CTP_CalTradeDirection(c.direction, c.offset), c.code) << c.direction << c.offset;
}

TEST(CtpTexts, ResultCodesHaveTheirTexts) {
    EXPECT_EQ(CTP_ResultText(4097, ""), "CTP:断开链接");
    // A code with a text of its own wins over the message passed in: "x" does not appear in the
    // result.
    EXPECT_EQ(CTP_ResultText(3, "x"), "CTP : 不合法的登录.密码错误或者账户错误.");
    EXPECT_EQ(CTP_ResultText(-3, ""), "每秒发送请求数量超限。");
    EXPECT_EQ(CTP_ResultText(8195, ""), "网络读失败");
    EXPECT_EQ(CTP_ResultText(31, "CTP:资金不足"), "CTP:资金不足");
    EXPECT_EQ(CTP_ResultText(12345, ""), "");
}

// GoogleTest builds a new fixture object for each test, so ctp_ starts out without a callback, a
// connection or a login.
class CtpTraderTest : public BrokerFixture {
protected:
    // The callback is set before Init so that the login reply cannot be missed. ASSERT_EQ needs a
    // function returning void, and when it fails it leaves this helper but not the test that
    // called it.
    void LogIn() {
        ctp_.SetCallBack(&RecordTo<0>);
        ctp_.Init(kFront, "9999", "ctp1", kCtpPassword);
        ASSERT_EQ(RecorderOf(0).WaitFor(MSG_LOGIN).size(), 1u);
    }
    // Sets the kind on its own copy of the command, so the caller's command keeps its old kind.
    // The result holds the recorded replies of that kind, earlier ones included: after a second
    // Ask of the same kind, at(0) is still the first reply.
    std::vector<Recorded> Ask(std::int32_t kind, std::int32_t reply, TradeCommand command = {}) {
        command.commandType = kind;
        EXPECT_EQ(ctp_.SendCommand(command), 1);
        return RecorderOf(0).WaitFor(reply);
    }
    CTPTrader ctp_;
};

TEST_F(CtpTraderTest, LogsInAfterTheSettlementConfirmation) {
    EXPECT_FALSE(ctp_.IsLogin());
    LogIn();
    // LogIn left the reply in the recorder, so this returns the same login again without a new one
    // being made.
    const Recorded login = RecorderOf(0).WaitFor(MSG_LOGIN).at(0);
    // FrontID 1 + SessionID 1 + MaxOrderRef 0 of a fresh account.
    EXPECT_EQ(login.msg.orderRef, 2);
    EXPECT_EQ(login.msg.strUserId, "ctp1");
    EXPECT_TRUE(ctp_.IsLogin());
    // Confirmed: orders are taken (an unconfirmed session gets error 42).
    exchange_->SetPrice("rb2505", 3500);
    // The limit equals the price just set, so the order trades at once and one trade report is
    // enough to show that it was accepted.
    ctp_.SendCommand(Command(CMD_OPEN_LONG, 7, 1, 3500));
    EXPECT_EQ(RecorderOf(0).WaitFor(MSG_TRADER).size(), 1u);
    EXPECT_TRUE(RecorderOf(0).WaitFor(MSG_SUBMIT_FAIL, 1, 50ms).empty());
}

TEST_F(CtpTraderTest, RefusedLoginCodesStopTheRelogin) {
    for (const auto& [code, text] : {std::pair{3, "CTP : 不合法的登录.密码错误或者账户错误."},
                                     std::pair{90, "CTP交易服务器无法相应请求,请稍后重试或切换服务器"}}) {
        // Without this the login failure and the disconnection of the previous pass would be taken
        // for those of this one.
        RecorderOf(0).Clear();
        exchange_->FailNextLogins(1, code, "refused");
        // A new client per pass, since a refusal with one of these codes leaves its client
        // unwilling to log in again.
        CTPTrader ctp;
        ctp.SetCallBack(&RecordTo<0>);
        ctp.Init(kFront, "9999", "ctp1", kCtpPassword);
        const auto failed = RecorderOf(0).WaitFor(MSG_LOGIN_FAIL);
        ASSERT_EQ(failed.size(), 1u);
        EXPECT_EQ(failed[0].msg.strMsg, text);
        // Taken after the refusal and before the drop. Comparing it later shows an attempt at the
        // exchange itself, even one whose reply was not recorded.
        const int logins = exchange_->LoginCount();
        exchange_->DropConnections(4097);
        ASSERT_EQ(RecorderOf(0).WaitFor(MSG_DISCONNECT).size(), 1u);
        // The front comes back, and no login is sent again.
        EXPECT_TRUE(RecorderOf(0).WaitFor(MSG_LOGIN, 1, 500ms).empty());
        EXPECT_EQ(exchange_->LoginCount(), logins);
        EXPECT_FALSE(ctp.IsLogin());
    }
    // Another refusal (7) keeps logging in after a reconnection.
    RecorderOf(0).Clear();
    // One login is set to fail, so the next attempt, made after the drop, is free to succeed.
    exchange_->FailNextLogins(1, 7, "not ready");
    CTPTrader ctp;
    ctp.SetCallBack(&RecordTo<0>);
    ctp.Init(kFront, "9999", "ctp1", kCtpPassword);
    EXPECT_EQ(RecorderOf(0).WaitFor(MSG_LOGIN_FAIL).at(0).msg.strMsg, "交易所服务器还没准备就绪.");
    exchange_->DropConnections(4097);
    EXPECT_EQ(RecorderOf(0).WaitFor(MSG_LOGIN).size(), 1u);
}

TEST_F(CtpTraderTest, DisconnectionIsReportedAndTheFrontLogsInAgain) {
    LogIn();
    exchange_->DropConnections(4097);
    const auto lost = RecorderOf(0).WaitFor(MSG_DISCONNECT);
    ASSERT_EQ(lost.size(), 1u);
    EXPECT_EQ(lost[0].msg.strMsg, "CTP:断开链接");
    // The login made by LogIn is still recorded, so two means one relogin. Waiting for it also
    // makes sure there is a connection again for the next drop.
    EXPECT_EQ(RecorderOf(0).WaitFor(MSG_LOGIN, 2).size(), 2u);
    EXPECT_TRUE(ctp_.IsLogin());
    exchange_->DropConnections(5); // an unlisted reason keeps its empty text
    const auto second = RecorderOf(0).WaitFor(MSG_DISCONNECT, 2);
    ASSERT_EQ(second.size(), 2u);
    EXPECT_EQ(second[1].msg.strMsg, "");
}

TEST_F(CtpTraderTest, ErrorRepliesAreKind28AndCode90StopsTheRelogin) {
    LogIn();
    exchange_->SendError(31, "CTP:资金不足");
    const auto first = RecorderOf(0).WaitFor(MSG_RSP_ERROR);
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(first[0].msg.strMsg, "CTP:资金不足");
    // Here 90 arrives as a general error while the session is logged in, not as the answer to a
    // login. Its fixed text replaces "busy", and it must stop the relogin all the same.
    exchange_->SendError(90, "busy");
    const auto second = RecorderOf(0).WaitFor(MSG_RSP_ERROR, 2);
    ASSERT_EQ(second.size(), 2u);
    EXPECT_EQ(second[1].msg.strMsg, "CTP交易服务器无法相应请求,请稍后重试或切换服务器");
    exchange_->DropConnections(4097);
    ASSERT_EQ(RecorderOf(0).WaitFor(MSG_DISCONNECT).size(), 1u);
    // Waits up to 500 ms for a second login and expects to end with just the one from LogIn.
    EXPECT_TRUE(RecorderOf(0).WaitFor(MSG_LOGIN, 2, 500ms).size() == 1);
}

TEST_F(CtpTraderTest, OrdersWhileLoggedOutAreReportedNotSent) {
    ctp_.SetCallBack(&RecordTo<0>);
    // An order without a login returns -99999 and is also reported through the callback, which is
    // why the callback is set before this call although Init comes later.
    EXPECT_EQ(ctp_.SendCommand(Command(CMD_OPEN_LONG, 9, 1, 3500)), -99999); // never started
    // Code 3 also keeps the client from trying again, so it stays connected but logged out while
    // the next order is sent.
    exchange_->FailNextLogins(1, 3, "refused");
    ctp_.Init(kFront, "9999", "ctp1", kCtpPassword);
    ASSERT_EQ(RecorderOf(0).WaitFor(MSG_LOGIN_FAIL).size(), 1u);
    EXPECT_EQ(ctp_.SendCommand(Command(CMD_OPEN_SHORT, 10, 1, 3500)), -99999); // connected, not logged in
    // The first report dates from before Init, and nothing has cleared the recorder since, so both
    // are here in the order of sending.
    const auto notSent = RecorderOf(0).WaitFor(MSG_SEND_FAIL, 2);
    ASSERT_EQ(notSent.size(), 2u);
    EXPECT_EQ(notSent[0].msg.orderRef, 9);
    EXPECT_EQ(notSent[1].msg.orderRef, 10);
    EXPECT_EQ(notSent[1].msg.strCode, "rb2505");
    // An order that had reached the exchange would have been answered with an entrust report.
    EXPECT_TRUE(RecorderOf(0).WaitFor(MSG_ENTRUST, 1, 200ms).empty());
}

TEST_F(CtpTraderTest, CloseTodayAndYesterdayOffsetsReachTheExchange) {
    LogIn();
    exchange_->SetPrice("rb2505", 3500);
    // Nothing opened today: a close-today is refused with its order reference, a close takes yesterday's.
    TradeCommand today = Command(CMD_CLOSE_LONG, 20, 1, 3500);
    today.bCloseToday = 1;
    ctp_.SendCommand(today);
    const auto refused = RecorderOf(0).WaitFor(MSG_SUBMIT_FAIL);
    ASSERT_EQ(refused.size(), 1u);
    EXPECT_EQ(refused[0].msg.orderRef, 20);
    EXPECT_EQ(refused[0].msg.strMsg, "CTP:平仓量超过持仓量");
    ctp_.SendCommand(Command(CMD_CLOSE_LONG, 21, 1, 3500));
    const auto fill = RecorderOf(0).WaitFor(MSG_TRADER);
    ASSERT_EQ(fill.size(), 1u);
    EXPECT_EQ(fill[0].msg.direction, DIR_CLOSE_LONG);
    EXPECT_FALSE(fill[0].msg.isCloseToday);
    // Opened today, closed today: offset '3' comes back flagged.
    ctp_.SendCommand(Command(CMD_OPEN_SHORT, 22, 1, 3500));
    // Trade reports add up over the test: the close of order 21 is the first, this opening the
    // second, and the close of order 23 will be at index 2.
    ASSERT_EQ(RecorderOf(0).WaitFor(MSG_TRADER, 2).size(), 2u);
    TradeCommand closeShort = Command(CMD_CLOSE_SHORT, 23, 1, 3500);
    closeShort.bCloseToday = 1;
    ctp_.SendCommand(closeShort);
    const auto fills = RecorderOf(0).WaitFor(MSG_TRADER, 3);
    ASSERT_EQ(fills.size(), 3u);
    EXPECT_EQ(fills[2].msg.direction, DIR_CLOSE_SHORT);
    EXPECT_TRUE(fills[2].msg.isCloseToday);
}

TEST_F(CtpTraderTest, RefusedCancelIsKind12WithItsReference) {
    LogIn();
    TradeCommand cancel = Command(CMD_CANCEL, 77);
    // No order has this exchange number. The refusal shows twice: as -1 from SendCommand and as a
    // report carrying the reference of the cancel command.
    cancel.strOrderSysId = "999";
    EXPECT_EQ(ctp_.SendCommand(cancel), -1);
    const auto refused = RecorderOf(0).WaitFor(MSG_CANCEL_FAIL);
    ASSERT_EQ(refused.size(), 1u);
    EXPECT_EQ(refused[0].msg.orderRef, 77);
    EXPECT_EQ(refused[0].msg.strMsg, "CTP:撤单找不到相应报单");
}

TEST_F(CtpTraderTest, QueriesReturnTheirLists) {
    LogIn();
    // The third argument limits how many hands can trade at this price, and 0 sets no limit: the
    // order of 2 fills in a single trade.
    exchange_->SetPrice("rb2505", 3500, 0);
    ctp_.SendCommand(Command(CMD_OPEN_SHORT, 30, 2, 3500));
    ASSERT_EQ(RecorderOf(0).WaitFor(MSG_TRADER).size(), 1u);
    // A working order, part traded: 1 of 3.
    exchange_->SetPrice("rb2505", 3510, 1);
    ctp_.SendCommand(Command(CMD_OPEN_LONG, 31, 3, 3510));
    ASSERT_EQ(RecorderOf(0).WaitFor(MSG_TRADER, 2).size(), 2u);

    const auto account = Ask(CMD_QRY_ACCOUNT, MSG_QRY_ACCOUNT);
    ASSERT_EQ(account.size(), 1u);
    EXPECT_EQ(account[0].account.AccountID, "ctp1");
    EXPECT_EQ(account[0].account.PreBalance, 1000000);
    // The two trades above have been charged. Without them this check would have nothing to find.
    EXPECT_GT(account[0].account.Commission, 0);
    EXPECT_EQ(account[0].msg.strMsg, "账户资金查询");

    // One contract with a long and a short line gives two records, each with its own side.
    const auto lines = Ask(CMD_QRY_CODE_POSITION, MSG_QRY_CODE_POSITION_INFO).at(0).codePositions;
    ASSERT_EQ(lines.size(), 2u);
    // The 3 hands of yesterday were held before the test began. The 1 of today is the traded part
    // of order 31, and the 2 short hands below are order 30.
    EXPECT_EQ(lines[0].yesterdayLongPosition, 3);
    EXPECT_EQ(lines[0].todayLongPosition, 1);
    EXPECT_EQ(lines[0].todayShortPosition + lines[0].yesterdayShortPosition, 0);
    EXPECT_EQ(lines[1].todayShortPosition, 2);
    EXPECT_EQ(lines[1].todayLongPosition + lines[1].yesterdayLongPosition, 0);

    const auto details = Ask(CMD_QRY_POSITION_DETAIL, MSG_QRY_POSITION).at(0).details;
    // Yesterday's long, the short of order 30 and the one long hand of order 31 make three
    // records.
    ASSERT_EQ(details.size(), 3u);
    EXPECT_EQ(details[0].direction, DIR_OPEN_LONG); // yesterday's: the last settlement price
    EXPECT_EQ(details[0].price, 3450);
    EXPECT_EQ(details[0].openPrice, 3400);
    EXPECT_EQ(details[0].bOpenToday, 0);
    EXPECT_EQ(details[0].strOpenTime, "2025-01-01 00:00:00");
    EXPECT_EQ(details[1].direction, DIR_OPEN_SHORT); // today's: its open price
    EXPECT_EQ(details[1].price, 3500);
    EXPECT_EQ(details[1].bOpenToday, 1);

    // The part-traded order is still working and listed; the traded one is not.
    const auto entrusts = Ask(CMD_QRY_ENTRUST, MSG_QRY_ENTRUST).at(0).entrusts;
    ASSERT_EQ(entrusts.size(), 1u);
    EXPECT_EQ(entrusts[0].orderRef, 31);
    EXPECT_EQ(entrusts[0].direction, DIR_OPEN_LONG);
    EXPECT_EQ(entrusts[0].tradedVolume, 1);
    // 3 ordered less 1 traded leaves 2 still working.
    EXPECT_EQ(entrusts[0].surplusVolume, 2);
    EXPECT_EQ(entrusts[0].totalVolume, 3);
    EXPECT_EQ(entrusts[0].strStatus, "部分成交");

    TradeCommand rate;
    rate.strCode = "rb2505";
    const auto commission = Ask(CMD_QRY_COMMISSION, MSG_QRY_COMMISION, rate).at(0).commission;
    EXPECT_EQ(commission.InstrumentID, "rb2505");
    EXPECT_EQ(commission.CloseTodayRatioByVolume, 6);
    const auto margin = Ask(CMD_QRY_MARGIN, MSG_QRY_MARGIN, rate).at(0).margin;
    EXPECT_EQ(margin.LongMarginRatioByMoney, 0.1);
    // A rate query of an unknown contract reports nothing.
    rate.strCode = "zz0000";
    // Set by hand because Ask changes a copy. Ask would not do here anyway: it would return at
    // once with the commission reply recorded above.
    rate.commandType = CMD_QRY_COMMISSION;
    ctp_.SendCommand(rate);
    // The one reply is that of the rb2505 query, so the unknown contract has added none.
    EXPECT_EQ(RecorderOf(0).WaitFor(MSG_QRY_COMMISION, 2, 200ms).size(), 1u);
}

TEST_F(CtpTraderTest, BankTransferChain) {
    LogIn();
    TradeCommand command;
    command.transfer.strBankPassword = "bank-pw";
    command.transfer.strFuturesPassword = "fund-pw";
    command.transfer.strCurrencyId = "CNY";
    // Before the registration and the contract bank are known, transfers send nothing.
    command.transfer.amount = 100;
    // SendCommand returns 1 even though no transfer goes out, so the result does not tell whether
    // one was sent. The lambda sets the kind on a copy, and Ask is avoided because no reply is
    // due.
    EXPECT_EQ(ctp_.SendCommand([&] {
        auto c = command;
        c.commandType = CMD_BANK_TO_FUTURE;
        return c;
    }()),
              1);
    EXPECT_TRUE(RecorderOf(0).WaitFor(MSG_BANK_TO_FUTURE, 1, 200ms).empty());

    // The client keeps what these two queries bring back, and the transfers below rely on it:
    // their commands carry passwords, currency and amount but no bank account.
    EXPECT_EQ(Ask(CMD_QRY_BANK_ACCOUNT, MSG_BANK_ACCOUNT).size(), 1u);
    const auto bank = Ask(CMD_QRY_CONTRACT_BANK, MSG_CONTRACT_BANK);
    ASSERT_EQ(bank.size(), 1u);
    EXPECT_EQ(bank[0].bank.strBankName, "工商银行");
    EXPECT_EQ(bank[0].bank.strBankAccount, "6222000011112222");

    const auto balance = Ask(CMD_QRY_BANK_BALANCE, MSG_BANK_BALANCE, command);
    ASSERT_EQ(balance.size(), 1u);
    EXPECT_EQ(balance[0].bankReply.errorId, 0);
    EXPECT_EQ(balance[0].amount, 50000);

    command.transfer.amount = 20000;
    const auto in = Ask(CMD_BANK_TO_FUTURE, MSG_BANK_TO_FUTURE, command);
    ASSERT_EQ(in.size(), 1u);
    EXPECT_EQ(in[0].bankReply.errorId, 0);
    command.transfer.amount = 5000;
    const auto out = Ask(CMD_FUTURE_TO_BANK, MSG_FUTURE_TO_BANK, command);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].bankReply.errorId, 0);
    command.transfer.strBankPassword = "wrong";
    // The result is ignored because it may hold just the earlier, successful transfer. The next
    // line waits for two replies and looks at the second.
    Ask(CMD_FUTURE_TO_BANK, MSG_FUTURE_TO_BANK, command);
    EXPECT_NE(RecorderOf(0).WaitFor(MSG_FUTURE_TO_BANK, 2).at(1).bankReply.errorId, 0);

    const auto history = Ask(CMD_QRY_TRANSFER_SERIAL, MSG_TRANSFER_SERIAL).at(0).transfers;
    // The refused transfer is listed too, with its error number: 20000 in, 5000 out, then the
    // failed one.
    ASSERT_EQ(history.size(), 3u);
    EXPECT_EQ(history[0].strDirection, "银行资金转期货资金");
    EXPECT_EQ(history[0].amount, 20000);
    EXPECT_EQ(history[1].strDirection, "期货资金转银行");
    EXPECT_EQ(history[0].strBankName, "工商银行");
    EXPECT_NE(history[2].errorId, 0);
    // Deposits are counted apart from withdrawals, so the 5000 paid out does not lower this
    // figure.
    EXPECT_EQ(exchange_->AccountOf("9999", "ctp1").deposit, 20000);
}

TEST_F(CtpTraderTest, PasswordChanges) {
    LogIn();
    TradeCommand command;
    command.transfer.strOldPassword = "nope";
    command.transfer.strNewPassword = "new-1";
    EXPECT_EQ(Ask(CMD_USER_PASSWORD, MSG_USER_PASSWORD).at(0).bankReply.errorId, 131);
    // Drops the refusal, so that the next Ask cannot return it in place of the new reply.
    RecorderOf(0).Clear();
    command.transfer.strOldPassword = kCtpPassword;
    const auto changed = Ask(CMD_USER_PASSWORD, MSG_USER_PASSWORD, command);
    ASSERT_EQ(changed.size(), 1u);
    EXPECT_EQ(changed[0].bankReply.errorId, 0);
    // The funds password needs the bank registration first.
    command.transfer.strOldPassword = "fund-pw";
    // Sent without Ask because no reply is expected yet. The same command succeeds below once the
    // bank account query has been answered.
    ctp_.SendCommand([&] {
        auto c = command;
        c.commandType = CMD_ACCOUNT_PASSWORD;
        return c;
    }());
    EXPECT_TRUE(RecorderOf(0).WaitFor(MSG_ACCOUNT_PASSWORD, 1, 200ms).empty());
    Ask(CMD_QRY_BANK_ACCOUNT, MSG_BANK_ACCOUNT);
    EXPECT_EQ(Ask(CMD_ACCOUNT_PASSWORD, MSG_ACCOUNT_PASSWORD, command).at(0).bankReply.errorId, 0);
}

TEST_F(CtpTraderTest, AFollowingConnectionHearsEveryTradeOfItsInvestorOnce) {
    LogIn();
    CTPTrader follower;
    // Makes this session report trades of orders placed elsewhere. It is set before Init, so it
    // already holds when the first returns arrive.
    follower.SetReportAllTrades(true);
    follower.SetCallBack(&RecordTo<1>);
    follower.Init(kFront, "9999", "ctp1", kCtpPassword);
    ASSERT_EQ(RecorderOf(1).WaitFor(MSG_LOGIN).size(), 1u);
    // Two connections made in the same second each keep a flow folder of their own.
    std::size_t flows = 0;
    // Each matching folder adds 1 to the count. The folder "keep" is left out because
    // StopEndsTheLoginAndRemovesTheFlowFolder creates it and it belongs to no connection.
    for (const auto& entry : std::filesystem::directory_iterator(TestProgramFolder() + "system/temp"))
        flows += entry.is_directory() && entry.path().filename() != "keep";
    EXPECT_EQ(flows, 2u);

    // An order of the other session filled in two parts: two trades, each with its own volume.
    exchange_->SetPrice("rb2505", 3500, 1);
    ctp_.SendCommand(Command(CMD_OPEN_SHORT, 40, 2, 3500));
    ASSERT_EQ(RecorderOf(1).WaitFor(MSG_TRADER).size(), 1u);
    // Setting the price again offers one more hand, which fills the rest of the order. The wait
    // before it keeps the two trades apart.
    exchange_->SetPrice("rb2505", 3500, 1);
    const auto heard = RecorderOf(1).WaitFor(MSG_TRADER, 2);
    ASSERT_EQ(heard.size(), 2u);
    for (const Recorded& r : heard) {
        EXPECT_EQ(r.msg.strUserId, "ctp1");
        EXPECT_EQ(r.msg.strCode, "rb2505");
        EXPECT_EQ(r.msg.direction, DIR_OPEN_SHORT);
        EXPECT_EQ(r.msg.dealVolume, 1);
        EXPECT_DOUBLE_EQ(r.msg.tradePrice, 3500);
        EXPECT_EQ(r.msg.strTradingDay, "20250102");
        EXPECT_EQ(r.msg.strExchangeId, "SHFE");
    }
    // The two parts agree in all the fields compared above, so the trade number is what tells them
    // apart.
    EXPECT_NE(heard[0].msg.strTradeNo, heard[1].msg.strTradeNo);
    // The placing session is told as before; a resent flow is not heard again.
    EXPECT_EQ(RecorderOf(0).WaitFor(MSG_TRADER, 2).size(), 2u);
    exchange_->ResendTrades("9999", "ctp1");
    ctp_.SendCommand(Command(CMD_QRY_ACCOUNT)); // its answer comes after the resent trades
    ASSERT_EQ(RecorderOf(0).WaitFor(MSG_QRY_ACCOUNT).size(), 1u);
    // The follower has a connection of its own, so it needs its own query to show that the resent
    // trades have passed it.
    follower.SendCommand(Command(CMD_QRY_ACCOUNT));
    ASSERT_EQ(RecorderOf(1).WaitFor(MSG_QRY_ACCOUNT).size(), 1u);
    // Asks for a third trade and expects the wait to run out with two.
    EXPECT_EQ(RecorderOf(1).WaitFor(MSG_TRADER, 3, 50ms).size(), 2u);
    follower.Stop();
    EXPECT_EQ(RecorderOf(1).WaitFor(MSG_TRADER, 3, 50ms).size(), 2u);
}

TEST_F(CtpTraderTest, StopEndsTheLoginAndRemovesTheFlowFolder) {
    LogIn();
    namespace fs = std::filesystem;
    // The path is noted before Stop, since afterwards there is no folder left to find it by.
    std::vector<fs::path> flows;
    for (const auto& entry : fs::directory_iterator(TestProgramFolder() + "system/temp"))
        flows.push_back(entry.path());
    ASSERT_EQ(flows.size(), 1u);
    EXPECT_TRUE(fs::exists(flows[0] / "TradingDay.con"));
    ctp_.Stop();
    EXPECT_FALSE(ctp_.IsLogin());
    EXPECT_FALSE(fs::exists(flows[0]));
    // A query still returns 1 here, unlike an order sent while logged out, which returns -99999.
    EXPECT_EQ(ctp_.SendCommand(Command(CMD_QRY_ACCOUNT)), 1); // nothing to send to, nothing breaks
    // A folder the process did not make is never deleted.
    fs::create_directories(TestProgramFolder() + "system/temp/keep");
    EXPECT_FALSE(CTP_DeleteDirectory(TestProgramFolder() + "system/temp/keep/"));
    EXPECT_TRUE(fs::exists(TestProgramFolder() + "system/temp/keep"));
}

TEST_F(CtpTraderTest, ReadConfigNeedsAUser) {
    const std::string ini = TestProgramFolder() + "Hq_Config.ini";
    // Starts without a file, so the first ReadConfig tests a missing one.
    std::filesystem::remove(ini);
    EXPECT_FALSE(ctp_.ReadConfig());
    std::ofstream(ini) << "[CTP TRADE]\nUser=\nIP=" << kFront << "\n";
    EXPECT_FALSE(ctp_.ReadConfig());
    // The temporary stream empties the old file and closes at the end of the statement, so
    // ReadConfig finds the complete text.
    std::ofstream(ini) << "[CTP TRADE]\nUser=ctp1\nPassword=" << kCtpPassword << "\nIP=" << kFront
                       << "\nPort=9999\n";
    // Readable by others: the password is not taken, so the login is refused.
    std::filesystem::permissions(ini, std::filesystem::perms::owner_read |
                                          std::filesystem::perms::owner_write |
                                          std::filesystem::perms::group_read);
    ctp_.SetCallBack(&RecordTo<0>);
    // True means that the settings could be used and a login was started, not that it succeeded:
    // the refusal comes later through the callback.
    EXPECT_TRUE(ctp_.ReadConfig());
    EXPECT_EQ(RecorderOf(0).WaitFor(MSG_LOGIN_FAIL).size(), 1u);
    std::filesystem::permissions(ini,
                                 std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    // The same client logs in afresh from the file, in spite of the refusal just before.
    EXPECT_TRUE(ctp_.ReadConfig());
    EXPECT_EQ(RecorderOf(0).WaitFor(MSG_LOGIN).size(), 1u);
    std::filesystem::remove(ini);
}

// Two sessions of one investor through the exchange server: an order of one session reaches
// the other's books as order and trade returns.
TEST_F(CtpTraderTest, SecondSessionSeesTheReturnsOfTheFirst) {
    // Port 0 lets the system choose a free port, which Port() then tells. The server is declared
    // before the two clients, so it is destroyed after them.
    simx::SimServer server(exchange_, 0);
    ASSERT_NE(server.Port(), 0);
    const std::string front = "tcp://127.0.0.1:" + std::to_string(server.Port());
    CTPTrader first, second;
    first.SetCallBack(&RecordTo<0>);
    second.SetCallBack(&RecordTo<1>);
    first.Init(front, "9999", "ctp1", kCtpPassword);
    second.Init(front, "9999", "ctp1", kCtpPassword);
    ASSERT_EQ(RecorderOf(0).WaitFor(MSG_LOGIN).size(), 1u);
    ASSERT_EQ(RecorderOf(1).WaitFor(MSG_LOGIN).size(), 1u);
    exchange_->SetPrice("rb2505", 3500, 2);
    first.SendCommand(Command(CMD_OPEN_LONG, 40, 2, 3500));
    const auto seen = RecorderOf(1).WaitFor(MSG_TRADER);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].msg.orderRef, 40);
    EXPECT_EQ(seen[0].msg.dealVolume, 2);
    EXPECT_EQ(RecorderOf(0).WaitFor(MSG_TRADER).size(), 1u);
    // ctp_ of the fixture is never started in this test, so the two local clients are the only
    // connections.
    EXPECT_EQ(exchange_->ConnectionCount(), 2);

    // The second session cancels a working order of the first by its exchange number.
    exchange_->SetPrice("rb2505", 3600);
    first.SendCommand(Command(CMD_OPEN_LONG, 41, 1, 3500));
    // Matches on the reference as well as the kind, because order 40 may have left an entrust
    // report of its own.
    const auto working = RecorderOf(1).WaitMatching(
        [](const Recorded& r) { return r.msg.rspMsgType == MSG_ENTRUST && r.msg.orderRef == 41; }, 1);
    ASSERT_EQ(working.size(), 1u);
    TradeCommand cancel = Command(CMD_CANCEL, 41);
    cancel.strOrderSysId = working[0].msg.strReportNo;
    second.SendCommand(cancel);
    EXPECT_EQ(RecorderOf(0).WaitFor(MSG_CANCEL).size(), 1u);
    EXPECT_EQ(RecorderOf(1).WaitFor(MSG_CANCEL).size(), 1u);
}

} // namespace
} // namespace brokertest

namespace brokertest {
namespace {

// Builds the status of a buy-to-open order for 5 hands that already has an exchange number.
// `traded` is the running total, not the last fill, and must lie between 0 and 5: with 2 traded, 3
// remain in VolumeTotal. The braces zero the other fields.
CThostFtdcOrderField TradedStatus(const char* ref, char status, int traded) {
    CThostFtdcOrderField order{};
    CopyFieldText(order.OrderRef, ref);
    CopyFieldText(order.OrderSysID, "55");
    CopyFieldText(order.InstrumentID, "rb2505");
    order.Direction = '0';
    order.CombOffsetFlag[0] = '0';
    order.OrderSubmitStatus = '3';
    order.OrderStatus = status;
    order.VolumeTotalOriginal = 5;
    order.VolumeTraded = traded;
    order.VolumeTotal = 5 - traded;
    return order;
}

// Fills in no contract, direction or offset, so the trade can be tied to its order by the
// reference alone.
CThostFtdcTradeField Trade(const char* ref, const char* id, int volume, double price) {
    CThostFtdcTradeField trade{};
    CopyFieldText(trade.OrderRef, ref);
    CopyFieldText(trade.TradeID, id);
    trade.Volume = volume;
    trade.Price = price;
    return trade;
}

// Two statuses may come before their two trades: every trade is reported once, with its own
// hands, and a trade of an order without a traded status is dropped.
TEST(CtpTraderSpiReturns, EveryTradeReportedOnceWithItsOwnVolume) {
    // There is no fixture here, so the shared recorder is emptied by hand.
    RecorderOf(0).Clear();
    CTPTraderSpi spi(nullptr, &RecordTo<0>);
    // The totals are 2 and then 5, while the trades that follow bring 2 and 3. Taking the volume
    // from the latest status would report 5 for the first trade.
    auto first = TradedStatus("12", '1', 2), second = TradedStatus("12", '0', 5);
    spi.OnRtnOrder(&first);
    spi.OnRtnOrder(&second);
    auto t1 = Trade("12", "T1", 2, 3500), t2 = Trade("12", "T2", 3, 3501), again = t2;
    auto stray = Trade("13", "T9", 1, 3500);
    spi.OnRtnTrade(&t1);
    spi.OnRtnTrade(&t2);
    // Same trade number as the one before, so it must add no report.
    spi.OnRtnTrade(&again);
    spi.OnRtnTrade(&stray);
    // Read without waiting: the reports are expected to be there when the calls return. Four
    // trades went in and two come out.
    const auto fills = RecorderOf(0).All();
    ASSERT_EQ(fills.size(), 2u);
    EXPECT_EQ(fills[0].msg.rspMsgType, MSG_TRADER);
    EXPECT_EQ(fills[0].msg.dealVolume, 2);
    EXPECT_EQ(fills[0].msg.strTradeNo, "T1");
    EXPECT_EQ(fills[1].msg.dealVolume, 3);
    EXPECT_EQ(fills[1].msg.tradePrice, 3501);
    EXPECT_EQ(fills[1].msg.orderRef, 12);
    // Submitted without an exchange number reports nothing; accepted and queueing is kind 7.
    auto submitted = TradedStatus("14", 'a', 0);
    submitted.OrderSysID[0] = '\0';
    submitted.OrderSubmitStatus = '0';
    spi.OnRtnOrder(&submitted);
    EXPECT_EQ(RecorderOf(0).All().size(), 2u);
    // Nothing but the exchange number changes, so it is what turns the silent status into a
    // report.
    CopyFieldText(submitted.OrderSysID, "56");
    spi.OnRtnOrder(&submitted);
    EXPECT_EQ(RecorderOf(0).All().back().msg.rspMsgType, MSG_ENTRUST);
}

} // namespace
} // namespace brokertest
