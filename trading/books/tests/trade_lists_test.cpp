/*
 * Feeds the order books by hand, without ticks or the order manager. An order goes in through
 * AddData or AddDataToList, SetEntrustData reports its acknowledgement, CreateTradeId its fills
 * and OrderCancel its cancellation, and the tests then read back entries, sides and money. The
 * order reference links these calls, so the entry has to come first. g_tradeEnv selects the
 * account that the reports and several readers work on.
 */
#include "trading/books/tests/books_fixture.h"

TEST_F(BooksTest, OrderReferences) {
    TradeVar a = Order(3, 1, 100), b = Order(3, 1, 100);
    EXPECT_EQ(books.AddData(g_tradeEnv, a, 0, false), TRADE_OK);
    EXPECT_EQ(books.AddData(g_tradeEnv, b, 0, false), TRADE_OK);
    EXPECT_EQ(a.orderRef, 1);
    EXPECT_EQ(b.orderRef, 2);
    EXPECT_EQ(a.strGuid.size(), 32u);
    // An order that brings its own reference keeps it and moves the counter past it, from 3 to
    // 501.
    TradeVar c = Order(3, 1, 100);
    c.orderRef = 500;
    books.AddDataToList(c, 0, true);
    EXPECT_EQ(c.orderRef, 500);
    EXPECT_EQ(books.GetOrderRef(g_tradeEnv), 501);
    TradeVar d = Order(3, 1, 100);
    // Here the second argument is added to the counter, 501 + 10001 = 10502, and the counter
    // itself stays. The 77 given to AddData below is taken as the reference as it is.
    books.AddDataToList(d, 9999 + 2, true);
    EXPECT_EQ(d.orderRef, 501 + 9999 + 2);
    EXPECT_EQ(books.GetOrderRef(g_tradeEnv), 501);
    TradeVar e = Order(3, 1, 100);
    books.AddData(g_tradeEnv, e, 77, false);
    EXPECT_EQ(e.orderRef, 77);
    EXPECT_EQ(books.GetOrderRef(g_tradeEnv), 501);
}

TEST_F(BooksTest, AddDataRefusals) {
    Fill(3, 2, 100); // a long of 2
    struct Case {
        int env, direction, vol;
        const char* code;
        int result;
    } cases[] = {
        {ENV_REAL_SIM, 4, 3, "rb2501", TRADE_NOT_ENOUGH_POSITION},
        {ENV_REAL_SIM, 4, 1, "cu2501", TRADE_NO_POSITION},
        {ENV_NONE, 4, 1, "rb2501", TRADE_NO_ENV},
        {ENV_REAL_SIM, 2, 1, "rb2501", TRADE_NOT_ENOUGH_POSITION}, // no short held
        {ENV_REAL_SIM, 4, 2, "rb2501", TRADE_OK},
    };
    // The accepted close must come last: it freezes both hands, which would change the answers of
    // the cases before it.
    for (const auto& c : cases) {
        TradeVar v = Order(c.direction, c.vol, 100, c.code);
        EXPECT_EQ(books.AddData(c.env, v, 0, true), c.result) << c.direction << " " << c.code;
    }
    // The accepted close froze its volume.
    EXPECT_EQ(Side(0).canUseVol, 0);
}

TEST_F(BooksTest, MoneyCheckNeedsSomethingLeft) {
    auto money = books.GetMoney(g_tradeEnv);
    // margin of 10 hands at 100: 100 * 10 * 10 * 0.1 = 1000
    money.totalMoney = 1000;
    // Money equal to the margin is refused, because 1000 - 1000 leaves nothing. As a conditional
    // order the same volume is accepted, since it ties up no money on entry.
    money.totalMargin = 0;
    books.SetMoney(g_tradeEnv, money);
    TradeVar v = Order(3, 10, 100);
    EXPECT_EQ(books.AddData(g_tradeEnv, v, 0, false), TRADE_NOT_ENOUGH_MONEY);
    EXPECT_STREQ(Trade_ResultText(TRADE_NOT_ENOUGH_MONEY), "开仓资金不足,请确认!");
    v.conditionType = 0;
    EXPECT_EQ(books.AddData(g_tradeEnv, v, 0, false), TRADE_OK);
}

TEST_F(BooksTest, StateMovesByEvent) {
    TradeVar v = Order(3, 5, 100);
    books.AddData(g_tradeEnv, v, 0, false);
    TradeListClass e;
    ASSERT_TRUE(books.GetTradeListObj(g_tradeEnv, v.orderRef, "", e));
    EXPECT_EQ(e.tradeStatus, STATUS_WORKING);
    // A reference of -1 makes the lookup go by GUID, which works only until the order is
    // acknowledged.
    ASSERT_TRUE(books.GetTradeListObj(g_tradeEnv, -1, v.strGuid, e));

    EXPECT_TRUE(books.SetEntrustData(100, v.orderRef, "B9", "2000-01-01 00:00:00", 3, 0));
    books.GetTradeListObj(g_tradeEnv, v.orderRef, "", e);
    EXPECT_EQ(e.tradeStatus, STATUS_ENTRUSTED);
    EXPECT_EQ(e.strOrderTime, "2000-01-01 00:00:00");                  // earlier entrust time replaces it
    EXPECT_FALSE(books.GetTradeListObj(g_tradeEnv, -1, v.strGuid, e)); // left the GUID index

    // This fill reports 3 hands done and 2 left; the remainder decides between partly and
    // completely filled.
    books.CreateTradeId(v.orderRef, 3, 2, "2024-01-02 09:00:01", "T1", 100, 100);
    books.GetTradeListObj(g_tradeEnv, v.orderRef, "", e);
    EXPECT_EQ(e.tradeStatus, STATUS_PART_FILLED);
    // A late entrust event must not move a filled entry back.
    books.SetEntrustData(100, v.orderRef, "B9", "2024-01-02 09:00:02", 3, 0);
    books.GetTradeListObj(g_tradeEnv, v.orderRef, "", e);
    EXPECT_EQ(e.tradeStatus, STATUS_PART_FILLED);
    books.CreateTradeId(v.orderRef, 2, 0, "2024-01-02 09:00:03", "T2", 100, 100);
    books.GetTradeListObj(g_tradeEnv, v.orderRef, "", e);
    EXPECT_EQ(e.tradeStatus, STATUS_FILLED);
    EXPECT_EQ(Side(0).vol, 5);
    // Completely filled: gone from the cancel index.
    EXPECT_EQ(books.OrderCancel(v.orderRef, ""), 1);
    // The cancel answered 1 although nothing was left to cancel, so the status has to be read to
    // see that the entry is untouched.
    books.GetTradeListObj(g_tradeEnv, v.orderRef, "", e);
    EXPECT_EQ(e.tradeStatus, STATUS_FILLED);

    EXPECT_FALSE(books.SetEntrustData(100, 12345, "B0", "", 3, 0)); // unknown reference
}

// The close freezes all 5 hands. Its fill of 2 leaves 3 held and none usable, and the cancel hands
// the 3 unfilled ones back.
TEST_F(BooksTest, CancelAfterPartFillReturnsFrozenVolume) {
    Fill(3, 5, 100);
    TradeVar close = Order(4, 5, 110);
    ASSERT_EQ(books.AddData(g_tradeEnv, close, 0, true), TRADE_OK);
    EXPECT_EQ(books.QueryCodePositionData(g_tradeEnv, "rb2501", 4), 0);
    books.SetEntrustData(110, close.orderRef, "B2", "2024-01-02 09:01:00", 4, 1);
    books.CreateTradeId(close.orderRef, 2, 3, "2024-01-02 09:01:01", "TC1", 100, 110);
    EXPECT_EQ(books.OrderCancel(close.orderRef, ""), 1);
    TradeListClass e;
    books.GetTradeListObj(g_tradeEnv, close.orderRef, "", e);
    EXPECT_EQ(e.tradeStatus, STATUS_CANCELLED);
    EXPECT_EQ(e.CancelVolume, 3);
    EXPECT_EQ(Side(0).vol, 3);
    EXPECT_EQ(Side(0).canUseVol, 3);
    // A repeated confirmation returns nothing twice.
    books.OrderCancel(close.orderRef, "");
    EXPECT_EQ(Side(0).canUseVol, 3);
}

TEST_F(BooksTest, DuplicateTradeReturnIgnored) {
    TradeVar v = Order(3, 4, 100);
    books.AddData(g_tradeEnv, v, 0, false);
    books.SetEntrustData(100, v.orderRef, "B1", "2024-01-02 09:00:00", 3, 1);
    books.CreateTradeId(v.orderRef, 1, 3, "2024-01-02 09:00:01", "T7", 100, 100);
    // Kept from after the first report: the same trade id again must change neither volume nor
    // fees.
    const double commission = books.GetMoney(g_tradeEnv).totalCommision;
    books.CreateTradeId(v.orderRef, 1, 3, "2024-01-02 09:00:01", "T7", 100, 100);
    EXPECT_EQ(Side(0).vol, 1);
    EXPECT_DOUBLE_EQ(books.GetMoney(g_tradeEnv).totalCommision, commission);
    std::vector<TradeListClass> fills;
    books.ReadFillData(g_tradeEnv, fills);
    EXPECT_EQ(fills.size(), 1u);
}

TEST_F(BooksTest, ReadersAndClear) {
    TradeVar a = Order(3, 1, 100);
    a.strPolicyId = "modelA";
    books.AddData(g_tradeEnv, a, 0, false);
    books.SetEntrustData(100, a.orderRef, "B1", "2024-01-02 09:00:00", 3, 1);
    TradeVar b = Order(3, 1, 100);
    books.AddData(g_tradeEnv, b, 0, false);
    books.SetEntrustData(100, b.orderRef, "B2", "2024-01-02 09:00:00", 3, 1);
    std::vector<TradeListClass> out;
    books.ReadOrderData(out, "modelA");
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].OrderRef, a.orderRef);
    // Without an environment the reader finds nothing, although both orders are still in the
    // books.
    g_tradeEnv = ENV_NONE;
    out.clear();
    books.ReadOrderData(out, "");
    EXPECT_TRUE(out.empty());
    g_tradeEnv = ENV_REAL_SIM;
    books.ClearEnvData(ENV_REAL_SIM);
    out.clear();
    books.ReadOrderData(out, "");
    EXPECT_TRUE(out.empty());
    // Clearing removes the orders but keeps the start money of the account.
    EXPECT_DOUBLE_EQ(books.GetMoney(ENV_REAL_SIM).startMoney, 1000000);
}
