/*
 * Sends opening and closing fills through the fixture's helpers and compares positions, money,
 * commission and margin with sums worked out by hand. Closing takes the oldest hands first, and a
 * tick then values what is left. In the simulation a point of rb2501 is worth 10 and the margin
 * rate is 0.1, so one hand at 100 holds 100. Directions appear as numbers: 3 opens long, 4 closes
 * long and 1 opens short.
 */
#include "trading/books/tests/books_fixture.h"

TEST_F(BooksTest, AveragePriceOfOpeningFills) {
    Fill(3, 1, 100);
    Fill(3, 3, 104);
    const PositionClass longSide = Side(0);
    EXPECT_EQ(longSide.vol, 4);
    EXPECT_EQ(longSide.canUseVol, 4);
    // Weighted by hands: (1 * 100 + 3 * 104) / 4 = 103.
    EXPECT_DOUBLE_EQ(longSide.positionAveragePrice, 103);
    EXPECT_DOUBLE_EQ(longSide.margin, (100 + 3 * 104) * 10 * 0.1);
    // Opening commission per hand (fee_k 2): 2 * 4 hands.
    EXPECT_DOUBLE_EQ(books.GetMoney(g_tradeEnv).totalCommision, 8);
}

TEST_F(BooksTest, FifoCloseBooksProfitOnce) {
    Fill(3, 1, 100);
    Fill(3, 3, 104);
    Fill(4, 2, 110);
    const PositionClass longSide = Side(0);
    EXPECT_EQ(longSide.vol, 2);
    // The close took the hand at 100 and one of those at 104, so both hands left cost 104.
    EXPECT_DOUBLE_EQ(longSide.positionAveragePrice, 104);
    const auto money = books.GetMoney(g_tradeEnv);
    EXPECT_DOUBLE_EQ(money.totalProfitLoss, (110 - 100) * 10 + (110 - 104) * 10);
    const auto curve = books.GetOneTradeProfitLoss();
    // One closing fill gives one point, even though it drew on two opening fills.
    ASSERT_EQ(curve.size(), 1u);
    // Part commissions: open 2 + close 1 per hand, two hands.
    EXPECT_DOUBLE_EQ(curve[0].money, 1000000 + 160 - 6);
    std::vector<TradeContractData> stats;
    books.ReadTradeContractData(stats);
    ASSERT_EQ(stats.size(), 1u);
    EXPECT_EQ(stats[0].closeLongVol, 2);
    EXPECT_DOUBLE_EQ(stats[0].profitLoss, 160);
    // (100 + 104) / 2 covers just the two closed hands; the average over all four opened would be
    // 103.
    EXPECT_DOUBLE_EQ(stats[0].longOpenAveragePrice, 102);

    // Floating profit and equity at 108: (108 - 104) * 2 * 10.
    std::int32_t result = -1;
    EXPECT_EQ(books.UpdatePositionInfo(g_tradeEnv, "rb2501", 108, result), 2);
    EXPECT_EQ(result, TRADE_OK);
    EXPECT_DOUBLE_EQ(Side(0).profitLoss, 80);
    const auto after = books.GetMoney(g_tradeEnv);
    EXPECT_DOUBLE_EQ(after.dynamicProfitLoss, 80);
    // Equity bears all commission so far, 4 * 2 for opening and 2 * 1 for closing, which gives
    // 1000230. The curve point above bore only the 6 that belongs to the closed hands.
    EXPECT_DOUBLE_EQ(after.totalMoney, 1000000 + 160 + 80 - after.totalCommision);
    // Closing the rest books only the new part.
    Fill(4, 2, 104);
    // The rest cost 104 and closes at 104, which adds 0. Booking the earlier hands again would
    // lift the total above 160.
    EXPECT_DOUBLE_EQ(books.GetMoney(g_tradeEnv).totalProfitLoss, 160);
    EXPECT_EQ(Side(0).vol, 0);
}

TEST_F(BooksTest, CloseLargerThanYesterdaySegmentContinuesInToday) {
    Fill(3, 2, 100, "rb2501", false); // yesterday, imported without checks
    Fill(3, 2, 120);                  // today
    PositionClass r = Side(0);
    // The segments are index ranges over opening fills, not hands, with the end left out:
    // yesterday's single fill of two hands is 0 up to 1, and today's begins at 1.
    EXPECT_EQ(r.yesterdayStart, 0);
    EXPECT_EQ(r.yesterdayEnd, 1);
    EXPECT_EQ(r.todayStart, 1);
    // A close-yesterday-first close of 3: 2 from yesterday, 1 from today.
    TradeVar close = Order(4, 3, 130);
    ASSERT_EQ(books.AddData(g_tradeEnv, close, 0, true), TRADE_OK);
    books.SetEntrustData(130, close.orderRef, "B", "2024-01-02 10:00:00", 4, 0);
    books.CreateTradeId(close.orderRef, 3, 0, "2024-01-02 10:00:01", "TX", 0, 130);
    r = Side(0);
    EXPECT_EQ(r.vol, 1);
    EXPECT_EQ(r.yesterdayStart, 1); // used up: its end
    EXPECT_DOUBLE_EQ(r.positionAveragePrice, 120);
    // Two hands earn 130 - 100 and one earns 130 - 120, so 70 points at 10 make 700.
    EXPECT_DOUBLE_EQ(books.GetMoney(g_tradeEnv).totalProfitLoss, (30 * 2 + 10) * 10);
}

TEST_F(BooksTest, CloseLargerThanPositionIsClamped) {
    Fill(3, 1, 100);
    TradeVar close = Order(4, 3, 110);
    books.AddData(g_tradeEnv, close, 0, false);
    books.SetEntrustData(110, close.orderRef, "B", "2024-01-02 10:00:00", 4, 1);
    // Three hands are reported against one held. Only that one is closed, for (110 - 100) * 10 =
    // 100, and the volume stops at 0 instead of going to -2.
    books.CreateTradeId(close.orderRef, 3, 0, "2024-01-02 10:00:01", "TY", 0, 110);
    EXPECT_EQ(Side(0).vol, 0);
    EXPECT_DOUBLE_EQ(books.GetMoney(g_tradeEnv).totalProfitLoss, 100);
}

TEST_F(BooksTest, CommissionRules) {
    CommissionRate rate;
    rate.InstrumentID = "rb";
    rate.OpenRatioByVolume = 0.999995; // within 0.00001 of 1: per hand
    rate.OpenRatioByMoney = 0.5;
    rate.CloseRatioByVolume = 3;
    rate.CloseTodayRatioByVolume = 0;
    // Stored under the product, and found below for the contract rb2501.
    books.SetCommissionRate("rb", rate);
    CommissionRate byMoney;
    byMoney.InstrumentID = "cu";
    // Too far below 1 to count as a fee per hand, so the money ratio applies. Per hand the result
    // would be 2 * 0.99 = 1.98, not the expected 1.
    byMoney.OpenRatioByVolume = 0.99;
    byMoney.OpenRatioByMoney = 0.001;
    byMoney.CloseRatioByVolume = 0.5;
    byMoney.CloseRatioByMoney = 0.002;
    byMoney.CloseTodayRatioByMoney = 0.003;
    books.SetCommissionRate("cu", byMoney);
    double zep = 0;
    struct Case {
        int env;
        const char* code;
        bool open, today;
        double expected;
    } cases[] = {
        {ENV_REAL, "rb2501", true, false, 2 * 0.999995},
        {ENV_REAL, "rb2501", false, true, 0},  // close today of a today position: 0
        {ENV_REAL, "rb2501", false, false, 6}, // 2 hands x 3
        {ENV_REAL, "cu2501", true, false, 0.001 * 1000},
        {ENV_REAL, "cu2501", false, true, 0.003 * 1000},
        {ENV_REAL, "cu2501", false, false, 0.002 * 1000},
        {ENV_REAL_SIM, "rb2501", true, false, 4},  // fee record, fee_k 2 per hand
        {ENV_REAL_SIM, "rb2501", false, false, 2}, // fee_pa 1 per hand
    };
    for (const auto& c : cases) {
        // The 1000 is the amount the money ratios apply to as it stands; it is not multiplied by
        // the 2 hands again.
        const double got = c.open ? books.CalOpenCommision(c.env, c.code, 2, zep, 1000)
                                  : books.CalCloseCommision(c.env, c.code, 2, c.today, zep, 1000);
        EXPECT_NEAR(got, c.expected, 1e-9) << c.code << " open=" << c.open << " today=" << c.today;
    }
}

// Orders still working hold margin for their unfilled hands until they fill or are cancelled,
// also when a part fill came before the entrust.
TEST_F(BooksTest, WorkingOrdersHoldMarginForTheirRest) {
    const auto margin = [&] { return books.GetMoney(g_tradeEnv).totalMargin; };
    Fill(3, 1, 100); // one hand: margin 100
    TradeVar open = Order(3, 2, 100);
    ASSERT_EQ(books.AddData(g_tradeEnv, open, 0, false), TRADE_OK);
    books.SetEntrustData(100, open.orderRef, "B2", "2024-01-02 09:01:00", 3, 0);
    // 100 for the hand held plus 2 * 100 * 10 * 0.1 = 200 for the working order.
    EXPECT_DOUBLE_EQ(margin(), 300);
    books.CreateTradeId(open.orderRef, 1, 1, "2024-01-02 09:01:01", "T-part", 100, 100);
    EXPECT_DOUBLE_EQ(margin(), 300); // two hands held, one working
    books.OrderCancel(open.orderRef, "B2");
    // The cancel releases just the unfilled hand; the filled one keeps its margin.
    EXPECT_DOUBLE_EQ(margin(), 200);

    TradeVar early = Order(3, 2, 100);
    ASSERT_EQ(books.AddDataToList(early, 0, true), TRADE_OK);
    // This fill arrives before any entrust. Three hands are now held and one is still working,
    // hence 400, and the cancel below works with an empty order number.
    books.CreateTradeId(early.orderRef, 1, 1, "2024-01-02 09:02:01", "T-early", 100, 100);
    EXPECT_DOUBLE_EQ(margin(), 400);
    books.OrderCancel(early.orderRef, "");
    EXPECT_DOUBLE_EQ(margin(), 300);
}

TEST_F(BooksTest, MarginByProductSide) {
    Fill(3, 1, 100, "rb2501"); // long margin 100
    Fill(3, 1, 100, "rb2505"); // long margin 100, same product
    Fill(1, 1, 150, "rb2501"); // short margin 150
    auto money = books.GetMoney(g_tradeEnv);
    EXPECT_DOUBLE_EQ(money.totalMargin, 200); // long sum 200 beats short 150
    Fill(3, 1, 100, "cu2501");
    // Another product adds its margin to the 200 of rb; the larger-side rule works within one
    // product.
    EXPECT_DOUBLE_EQ(books.GetMoney(g_tradeEnv).totalMargin, 300);
    // Real-account margin rate: LongMarginRatioByMoney for both sides.
    MarginRate rate;
    rate.InstrumentID = "rb2501";
    rate.LongMarginRatioByMoney = 0.2;
    books.SetMarginRate("rb2501", rate);
    double zep = 0, value = 0;
    // One hand at 100 is worth 100 * 10 = 1000, and 0.2 of that is 200.
    EXPECT_DOUBLE_EQ(books.CalMargin(ENV_REAL, "rb2501", 1, &zep, &value, 100), 200);
    EXPECT_DOUBLE_EQ(value, 1000);
    EXPECT_DOUBLE_EQ(zep, 50);
    // The simulation does not use the rate set for the real account: 1000 * 0.1 = 100. Both output
    // pointers may be null.
    EXPECT_DOUBLE_EQ(books.CalMargin(ENV_REAL_SIM, "rb2501", 1, nullptr, nullptr, 100), 100);
}

TEST_F(BooksTest, NettingKeepsOpeningPriceOfTheRest) {
    // Makes the book net its sides: the short order of 3 first closes the 2 long hands for (110 -
    // 100) * 2 * 10 = 200, and only the third hand opens a short.
    instruments->brokerKind = 1;
    Fill(3, 2, 100);
    Fill(1, 3, 110);
    EXPECT_DOUBLE_EQ(books.GetMoney(g_tradeEnv).totalProfitLoss, 200);
    EXPECT_EQ(Side(0).vol, 0);
    const PositionClass shortSide = Side(1);
    EXPECT_EQ(shortSide.vol, 1);
    // The remaining short was opened at 110; the closed profit is not counted again.
    EXPECT_DOUBLE_EQ(shortSide.positionAveragePrice, 110);
    std::int32_t result = 0;
    // A tick at the short's own opening price, so any floating profit seen here would be left over
    // from the closed hands.
    books.UpdatePositionInfo(g_tradeEnv, "rb2501", 110, result);
    EXPECT_DOUBLE_EQ(books.GetMoney(g_tradeEnv).dynamicProfitLoss, 0);
}

TEST_F(BooksTest, TickEdgesAndCurves) {
    std::int32_t result = 0;
    EXPECT_EQ(books.UpdatePositionInfo(g_tradeEnv, "rb2501", 100, result), 0);
    Fill(3, 1, 100);
    // A price of 0 is passed over. Valued at it, the hand would show (0 - 100) * 10 = -1000.
    EXPECT_EQ(books.UpdatePositionInfo(g_tradeEnv, "rb2501", 0, result), 0);
    EXPECT_DOUBLE_EQ(Side(0).profitLoss, 0);
    EXPECT_EQ(books.UpdatePositionInfo(ENV_NONE, "rb2501", 101, result), 0);
    EXPECT_EQ(result, TRADE_NO_ENV);

    std::vector<records::CurvePoint> curve{{1, 2}};
    g_tradeEnv = ENV_HIS_SIM;
    // A new book without starting money has no day entry, so the caller's list stays as it was.
    // SetStartMoney makes the first entry, which then replaces the list's content instead of being
    // appended.
    TradeListManager fresh{instruments};
    fresh.GetDayMoneyCurve(curve);
    EXPECT_EQ(curve.size(), 1u); // empty day map: untouched
    fresh.SetStartMoney(500);
    fresh.GetDayMoneyCurve(curve);
    ASSERT_EQ(curve.size(), 1u);
    EXPECT_EQ(curve[0], (records::CurvePoint{500, 0}));
}

TEST_F(BooksTest, SimulationPositionsBecomeTodaysCountsAndImportFlagsClearWithTheLists) {
    // These counts are global and not part of the book, so they are cleared before the test and
    // again at its end.
    Trade_ClearCodePositionInfo();
    Trade_ChangeCodePositionInfo("rb2501", [](CodePositionInfo& info) { info.yesterdayLongPosition = 4; });
    Fill(DIR_OPEN_LONG, 3, 100);
    Fill(DIR_OPEN_SHORT, 2, 101, "cu2501");
    books.SyncCodePositionInfo();
    const CodePositionInfo rb = Trade_GetCodePositionInfo("rb2501");
    EXPECT_EQ(rb.todayLongPosition, 3);
    EXPECT_EQ(rb.todayLongCanUsePosition, 3);
    EXPECT_EQ(rb.todayShortPosition, 0);
    EXPECT_EQ(rb.yesterdayLongPosition, 4) << "yesterday's counts are not touched";
    EXPECT_EQ(Trade_GetCodePositionInfo("cu2501").todayShortCanUsePosition, 2);
    EXPECT_TRUE(Trade_GetCodePositionInfo("zz9999").strCode.empty());

    books.SetPositionsLoaded(true);
    // Ready needs both flags, positions and orders; one alone is not enough.
    EXPECT_FALSE(books.IsAccountDataReady());
    books.SetOrdersLoaded(true);
    EXPECT_TRUE(books.IsAccountDataReady());
    // The first call claims the import and gets true, a repeat gets false. ClearEnvData(ENV_REAL)
    // resets this claim along with the loaded flags, so a new import can start.
    EXPECT_TRUE(books.MarkPositionsImported());
    EXPECT_FALSE(books.MarkPositionsImported());
    books.ClearEnvData(ENV_REAL);
    EXPECT_FALSE(books.IsAccountDataReady());
    EXPECT_TRUE(books.MarkPositionsImported());
    Trade_ClearCodePositionInfo();
}

TEST_F(BooksTest, AClosedPositionStillTakesATickThatClearsItsFloatingProfit) {
    EXPECT_FALSE(books.HasPositionEntries(g_tradeEnv));
    Fill(3, 1, 100);
    std::int32_t result = -1;
    books.UpdatePositionInfo(g_tradeEnv, "rb2501", 108, result);
    EXPECT_DOUBLE_EQ(books.GetMoney(g_tradeEnv).dynamicProfitLoss, 80);
    Fill(4, 1, 104);
    // Nothing is held, and the closed side's floating profit stands until the next tick.
    EXPECT_TRUE(books.HasPositionEntries(g_tradeEnv));
    EXPECT_DOUBLE_EQ(books.GetMoney(g_tradeEnv).dynamicProfitLoss, 80);
    books.UpdatePositionInfo(g_tradeEnv, "rb2501", 110, result);
    // This tick brings the 80 down to 0; without it the profit of the closed hand would go on
    // counting as floating.
    EXPECT_DOUBLE_EQ(books.GetMoney(g_tradeEnv).dynamicProfitLoss, 0);
    EXPECT_FALSE(books.HasPositionEntries(ENV_REAL)) << "another environment's book";
}
