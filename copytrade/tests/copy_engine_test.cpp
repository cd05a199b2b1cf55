#include <algorithm>

#include "copy_fixture.h"

namespace copytest {
namespace {

struct Expected {
    const char* account;
    const char* code;
    std::int32_t direction; // of the copy order: 3 open long, 1 open short, ...
    double price;
    std::int32_t volume;
};

std::string TradeNoOf(int recorder, std::size_t index) {
    const auto fills = RecorderOf(recorder).WaitFor(MSG_TRADER, index + 1);
    return fills.size() > index ? fills[index].strTradeNo : std::string();
}

TEST_F(CopyEngineTest, FillsOfTheFollowedSessionsBecomeOrdersOfTheMainAccountByEachRule) {
    StartWithAccounts();
    StartSessions();
    // Listed once its first funds reply is in.
    ASSERT_TRUE(WaitUntil([] {
        std::vector<AccountRow> rows;
        Qry_GetAccountRows(rows);
        return rows.size() == 2;
    }));
    std::vector<AccountRow> rows;
    Qry_GetAccountRows(rows);
    EXPECT_EQ(rows[0][0], "P100");
    EXPECT_EQ(rows[1][0], "f1");
    EXPECT_EQ(rows[1][3], "1000000.00");
    EXPECT_EQ(rows[1][17], "开平全跟");

    // f1: same side, one hand, the opponent price and 2 ticks, opens and closes.
    owner1_.Order(CMD_OPEN_SHORT, "rb2505", 2, 3500); // bid 3499 - 2
    ASSERT_EQ(MainOrders(1).size(), 1u);
    // No quote at all: after the account's cancel time the copy is recorded as not sent.
    owner1_.Order(CMD_OPEN_LONG, "rb2510", 1, 3500);
    ASSERT_TRUE(WaitUntil([] {
        const auto sent = Sent();
        return sent.size() == 2 && sent[1].nStatus == kCopyRefused;
    }));
    owner1_.Order(CMD_OPEN_LONG, "rb2601", 1, 3500); // a 0 ask: the fill's 3500 + 2
    ASSERT_EQ(MainOrders(2).size(), 2u);
    owner1_.Order(CMD_CLOSE_SHORT, "rb2505", 1, 3500, true); // a close: ask 3501 + 2, closing today
    ASSERT_EQ(MainOrders(3).size(), 3u);
    // P100 (broker account f2): the opposite side, three times the volume, the limit price, only opens.
    owner2_.Order(CMD_CLOSE_LONG, "rb2505", 1, 3500); // a close: not copied
    owner2_.Order(CMD_OPEN_LONG, "rb2505", 1, 3500);  // sold at the lower limit 3300
    const std::vector<RspMsg> orders = MainOrders(4);
    ASSERT_EQ(orders.size(), 4u);

    const Expected expected[] = {{"f1", "rb2505", DIR_OPEN_SHORT, 3497, 1},
                                 {"f1", "rb2510", DIR_OPEN_LONG, 3502, 1},
                                 {"f1", "rb2601", DIR_OPEN_LONG, 3502, 1},
                                 {"f1", "rb2505", DIR_CLOSE_SHORT, 3503, 1},
                                 {"P100", "rb2505", DIR_OPEN_SHORT, 3300, 3}};
    const std::string tradeNos[] = {TradeNoOf(0, 0), TradeNoOf(0, 1), TradeNoOf(0, 2), TradeNoOf(0, 3),
                                    TradeNoOf(1, 1)};
    const auto sent = Sent();
    ASSERT_EQ(sent.size(), 5u);
    std::vector<CopyTradeRecord> rev;
    Qry_GetRevTradeData(rev);
    ASSERT_EQ(rev.size(), 5u);
    for (std::size_t i = 0; i < 5; ++i) {
        const Expected& e = expected[i];
        SCOPED_TRACE(i);
        EXPECT_EQ(sent[i].strUserId, e.account);
        EXPECT_EQ(sent[i].strCode, e.code);
        EXPECT_EQ(sent[i].direction, e.direction);
        EXPECT_DOUBLE_EQ(sent[i].tradePrice, e.price);
        EXPECT_EQ(sent[i].tradedVolume, e.volume);
        EXPECT_EQ(sent[i].strTradeNo, tradeNos[i]);
        if (i == 1) { // not sent: no order, no reference
            EXPECT_EQ(sent[i].nOrderRef, -1);
            EXPECT_EQ(sent[i].strStatusMsg, "没有最新行情,未发送");
        } else {
            const RspMsg& order = orders[i == 0 ? 0 : i - 1];
            EXPECT_EQ(order.strCode, e.code);
            EXPECT_EQ(order.direction, e.direction);
            EXPECT_DOUBLE_EQ(order.tradePrice, e.price);
            EXPECT_EQ(order.orderVolume, e.volume);
            // References go on from the main session's own, one per copy sent.
            EXPECT_EQ(order.orderRef, orders[0].orderRef + static_cast<std::int32_t>(i == 0 ? 0 : i - 1));
            EXPECT_EQ(sent[i].nOrderRef, order.orderRef);
        }
        EXPECT_EQ(rev[i].strUserId, e.account);
        EXPECT_EQ(rev[i].strTradeNo, tradeNos[i]);
        EXPECT_DOUBLE_EQ(rev[i].tradePrice, 3500);
        EXPECT_EQ(rev[i].strTradingDay, "20250102");
    }
    EXPECT_EQ(rev[0].direction, DIR_OPEN_SHORT);
    EXPECT_EQ(rev[0].tradedVolume, 2);
    EXPECT_EQ(rev[4].direction, DIR_OPEN_LONG);

    // The copies fill: the main account's fills are answers, never copied themselves.
    ASSERT_TRUE(WaitUntil([] {
        return StoredRows("select nStatus from SendTradeData") == std::vector<std::string>{"3", "2", "3", "3", "3"};
    }));
    EXPECT_EQ(StoredRows("select strUserId, strCode, direction, tradePrice, tradedVolume, nOrderRef, nStatus "
                         "from SendTradeData order by Id")
                  .at(4),
              "P100|rb2505|1|3300.0|3|" + std::to_string(orders[3].orderRef) + "|3");
    EXPECT_EQ(StoredRows("select count(*) from RevTradeData"), std::vector<std::string>{"5"});
    EXPECT_EQ(Sent().size(), 5u);
}

TEST_F(CopyEngineTest, NothingIsCopiedWithoutAMainAccountOrWhilePaused) {
    StartWithAccounts(false);
    StartSessions();
    // The engine's own connection of f1 has heard the fill once its position reply shows it. One
    // query at a time: the replies of two would run into one list.
    auto heard = [](std::int32_t volume) {
        return WaitUntil([volume] {
            g_bListChanged = false;
            Qry_SendCommand(CMD_QRY_POSITION_DETAIL, "f1");
            if (!WaitUntil([] { return g_bListChanged.load(); }, 5s)) return false;
            std::vector<PositionRow> rows;
            Qry_GetPositionRows(rows, "f1");
            int held = 0; // a detail line per opening trade
            for (const PositionRow& row : rows)
                held += std::stoi(row[3]);
            return held == volume;
        });
    };
    owner1_.Order(CMD_OPEN_SHORT, "rb2505", 1, 3500);
    ASSERT_TRUE(heard(1));
    LoginMain();
    Qry_SetPause("f1", true);
    owner1_.Order(CMD_OPEN_SHORT, "rb2505", 1, 3500);
    ASSERT_TRUE(heard(2));
    std::vector<CopyAccountEntry> products, brokers;
    Qry_GetAccountLists(products, brokers);
    ASSERT_EQ(brokers.size(), 1u);
    EXPECT_TRUE(brokers[0].bPause && brokers[0].bLogin);
    ASSERT_EQ(products.size(), 1u);
    EXPECT_EQ(products[0].strId, "P100");

    Qry_SetPauseBrokerAccounts(false);
    owner1_.Order(CMD_OPEN_SHORT, "rb2505", 1, 3500);
    ASSERT_EQ(MainOrders(1).size(), 1u);
    const auto sent = Sent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].strTradeNo, TradeNoOf(0, 2));
    // The position rows: short, yesterday 0, today 1, prices with the contract's decimals.
    ASSERT_TRUE(heard(3));
    std::vector<PositionRow> rows;
    Qry_GetPositionRows(rows, "f1");
    InstrumentRecord catalogue;
    CFuturesInstrumentInfo::GetInstrumentInfo("rb2505", catalogue);
    EXPECT_FALSE(catalogue.displayName.empty());
    EXPECT_EQ(rows[0][1], catalogue.displayName);
    EXPECT_EQ(rows[0][2], "空");
    EXPECT_EQ(rows[0][10], "0");
    EXPECT_EQ(rows[0][11], "1");
    EXPECT_EQ(rows[0][13], "3500");
}

TEST_F(CopyEngineTest, AnOrderListIsFollowedByThePositionQuery) {
    StartWithAccounts();
    StartSessions();
    owner1_.Order(CMD_OPEN_SHORT, "rb2505", 1, 3500);
    ASSERT_EQ(MainOrders(1).size(), 1u);
    std::vector<PositionRow> rows;
    Qry_GetPositionRows(rows, "f1");
    EXPECT_TRUE(rows.empty()); // nothing has asked for them yet
    Qry_SendCommand(CMD_QRY_ENTRUST, "f1");
    ASSERT_TRUE(WaitUntil([] {
        std::lock_guard guard(Qry_AccountOrdersLock());
        const auto it = g_mapAccountOrders.find("f1");
        return it != g_mapAccountOrders.end(); // the list as delivered, held in the map
    }));
    ASSERT_TRUE(WaitUntil([] {
        std::vector<PositionRow> shown;
        Qry_GetPositionRows(shown, "f1");
        return shown.size() == 1;
    }));
    Qry_GetPositionRows(rows, "f1");
    EXPECT_EQ(rows[0][0], "rb2505");
    EXPECT_EQ(rows[0][3], "1");
}

TEST_F(CopyEngineTest, ARelogInOrARestartThatReplaysTheDaysTradesCopiesNothingTwice) {
    StartWithAccounts();
    StartSessions();
    owner1_.Order(CMD_OPEN_SHORT, "rb2505", 1, 3500);
    ASSERT_EQ(MainOrders(1).size(), 1u);

    const int logins = exchange_->LoginCount();
    Qry_Relogin("f1");
    ASSERT_TRUE(WaitUntil([&] { return exchange_->LoginCount() > logins && Qry_IsAccountLogin("f1"); }));
    exchange_->ResendTrades("9999", "f1");
    owner1_.Order(CMD_OPEN_SHORT, "rb2505", 1, 3500); // heard after the resent trades
    ASSERT_EQ(MainOrders(2).size(), 2u);
    EXPECT_EQ(Sent().size(), 2u);

    // A new run reads what was copied; its references go on above the earlier ones.
    Qry_ReleaseCopyEngine();
    Qry_StartCopyEngine();
    ASSERT_TRUE(WaitUntil([] { return Qry_IsAccountLogin("f1") && Qry_IsAccountLogin("P100"); }));
    LoginMain();
    EXPECT_EQ(Sent().size(), 2u);
    exchange_->ResendTrades("9999", "f1");
    owner1_.Order(CMD_OPEN_SHORT, "rb2505", 1, 3500);
    const auto orders = MainOrders(3);
    ASSERT_EQ(orders.size(), 3u);
    const auto sent = Sent();
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[2].strTradeNo, TradeNoOf(0, 2));
    EXPECT_GT(orders[2].orderRef, orders[1].orderRef);
    EXPECT_EQ(StoredRows("select count(*) from RevTradeData"), std::vector<std::string>{"3"});
}

// Trade numbers repeat across exchanges: the same number on another exchange is another fill,
// and a fill heard again stays one copy. The copy worker takes fills in order.
TEST_F(CopyEngineTest, TheSameTradeNumberOnTwoExchangesIsTwoFills) {
    StartWithAccounts();
    StartSessions();
    owner1_.Order(CMD_OPEN_SHORT, "rb2505", 1, 3500);
    ASSERT_EQ(MainOrders(1).size(), 1u);
    ASSERT_TRUE(WaitUntil([] { return Sent().size() == 1; }));
    RspMsg fill = RecorderOf(0).WaitFor(MSG_TRADER, 1).at(0);
    RspMsg other = fill;
    other.strExchangeId = fill.strExchangeId + "X";
    RspMsg later = fill;
    later.strTradeNo = fill.strTradeNo + "9";
    for (const RspMsg* heard : {&other, &other, &fill, &later})
        Qry_PushFill(*heard);
    ASSERT_TRUE(WaitUntil([] { return Sent().size() == 3; }));
    const auto sent = Sent();
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[1].strTradeNo, fill.strTradeNo);
    EXPECT_EQ(sent[1].strExchangeId, other.strExchangeId);
    EXPECT_EQ(sent[2].strTradeNo, later.strTradeNo);
    EXPECT_EQ(StoredRows("select count(*) from RevTradeData"), std::vector<std::string>{"3"});
}

TEST_F(CopyEngineTest, ARefusedCopyShowsAsRefused) {
    StartWithAccounts();
    StartSessions();
    // P100 copies the opposite side at the limit price: bought at 3900, above the exchange's 3800.
    owner2_.Order(CMD_OPEN_SHORT, "rb2505", 1, 3500);
    ASSERT_TRUE(WaitUntil([] {
        const auto sent = Sent();
        return sent.size() == 1 && sent[0].nStatus == kCopyRefused;
    }));
    const auto sent = Sent();
    EXPECT_DOUBLE_EQ(sent[0].tradePrice, 3900);
    EXPECT_EQ(sent[0].tradedVolume, 3);
    EXPECT_FALSE(sent[0].strStatusMsg.empty());
    ASSERT_TRUE(WaitUntil(
        [] { return StoredRows("select nStatus from SendTradeData") == std::vector<std::string>{"2"}; }));
}

TEST_F(CopyEngineTest, ADeletedAccountIsStoppedAndItsFillsNoLongerCopied) {
    StartWithAccounts();
    StartSessions();
    const int connections = exchange_->ConnectionCount();
    Qry_DeleteUser("f1");
    ASSERT_TRUE(WaitUntil([&] { return exchange_->ConnectionCount() == connections - 1; }));
    EXPECT_FALSE(Qry_IsAccountLogin("f1"));
    EXPECT_EQ(StoredRows("select strId from User"), std::vector<std::string>{"P100"});
    owner1_.Order(CMD_OPEN_SHORT, "rb2505", 1, 3500);
    owner2_.Order(CMD_OPEN_LONG, "rb2505", 1, 3500);
    ASSERT_EQ(MainOrders(1).size(), 1u);
    const auto sent = Sent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].strUserId, "P100");
    // Registered again, the account is known as new: one row, logged in.
    ASSERT_TRUE(Qry_LoginUser(F1(), true));
    EXPECT_FALSE(Qry_LoginUser(F1(), true));
    EXPECT_TRUE(WaitUntil([] { return Qry_IsAccountLogin("f1"); }));
    EXPECT_EQ(StoredRows("select count(*) from User where strId='f1'"), std::vector<std::string>{"1"});
}

} // namespace
} // namespace copytest
