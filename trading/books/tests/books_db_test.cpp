// The trade books on a real trade database: fills and curve points land in the file.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "foundation/tests/sqlite_test_support.h"
#include "foundation/time_helpers.h"
#include "marketstore/tick_store.h"
#include "trading/books/last_quote.h"
#include "trading/books/strategy_seam.h"
#include "trading/books/trade_list_manager.h"
#include "trading/orders/broker_queues.h"
#include "trading/orders/tests/fake_instruments.h"
#include "trading/tradedb/trade_db.h"

namespace {

constexpr const char* kFile = "system/user/M1001/tradeData.db";

class BooksOnDbTest : public DatabaseTest {
protected:
    void SetUp() override {
        DatabaseTest::SetUp();
        CopyBuilt("resource/Template/tradeData.db");
        db = std::make_unique<TradeDbClass>(instruments);
        db->DbInit();
        g_tradeEnv = ENV_REAL_SIM;
        db->SetCurrentEnv(ENV_REAL_SIM);
        g_bSaveTradeRecords = 1;
        g_bTradeNotify = 0;
        books.SetTradeDb(db.get());
        books.SetStartMoney(1000000);
    }
    void TearDown() override {
        g_tradeEnv = ENV_NONE;
        g_bSaveTradeRecords = 0;
        std::string text;
        for (auto* q : {&Trade_CloudAddQueue(), &Trade_CloudTradeQueue()})
            while (q->TryPop(text)) {
            }
    }
    int Place(int direction, int vol, double price, const std::string& memo = "手动") {
        TradeVar v;
        v.strCode = "rb2501";
        v.tradeDirection = direction;
        v.vol = vol;
        v.price = price;
        v.strMemo = memo;
        EXPECT_EQ(books.AddData(g_tradeEnv, v, 0, false), TRADE_OK);
        books.SetEntrustData(price, v.orderRef, "B1", "2024-01-02 09:00:00", direction, 1);
        return v.orderRef;
    }

    std::shared_ptr<FakeInstruments> instruments = std::make_shared<FakeInstruments>();
    std::unique_ptr<TradeDbClass> db;
    TradeListManager books{instruments};
};

TEST_F(BooksOnDbTest, FillsAreStoredOnceAndAClosedTradeAddsACurvePoint) {
    const int open = Place(DIR_OPEN_LONG, 2, 100);
    books.CreateTradeId(open, 1, 1, "2024-01-02 09:00:01", "T1", 100, 100);
    books.CreateTradeId(open, 1, 1, "2024-01-02 09:00:01", "T1", 100, 100); // repeated return
    books.CreateTradeId(open, 2, 0, "2024-01-02 09:00:02", "T2", 100, 100);
    const int close = Place(DIR_CLOSE_LONG, 2, 110);
    books.CreateTradeId(close, 2, 0, "2024-01-02 10:00:00", "T3", 110, 110);

    EXPECT_EQ(QueryRows(kFile, "select strTradeNo, vol from SimTradeList order by Id"),
              (std::vector<std::string>{"T1|1", "T2|2", "T3|2"}));
    // 2 hands closed 10 higher at 10 a point: one curve point of 200.
    EXPECT_EQ(QueryRows(kFile, "select plValue, profitLoss, preMoney from ProfitAndLossCurve"),
              (std::vector<std::string>{"200.0|200.0|1000000.0"}));
}

TEST_F(BooksOnDbTest, AFillOfAnOrderWithoutMemoShowsTheForeignFillMemo) {
    const int ref = Place(DIR_OPEN_LONG, 1, 100, "");
    books.CreateTradeId(ref, 1, 0, "2024-01-02 09:00:01", "T9", 100, 100);
    std::vector<TradeListClass> fills;
    books.ReadFillData(ENV_REAL_SIM, fills);
    ASSERT_EQ(fills.size(), 1u);
    EXPECT_EQ(fills[0].m_tradeVar.strMemo, "交易所挂单延迟成交单或者外部软件成交数据");
    TradeListClass entry;
    ASSERT_TRUE(books.GetTradeListObj(ENV_REAL_SIM, ref, "", entry));
    EXPECT_EQ(entry.m_tradeVar.strMemo, fills[0].m_tradeVar.strMemo);
}

TEST_F(BooksOnDbTest, APriceAfterTheCloseIsLogged) {
    const int ref = Place(DIR_OPEN_LONG, 1, 100);
    books.CreateTradeId(ref, 1, 0, "2024-01-02 09:00:01", "T1", 100, 100);
    std::int32_t result = 0;
    const std::int64_t day = Fun_ParseDateTimeFull("2024-01-02 00:00:00");
    books.UpdatePositionInfo(ENV_REAL_SIM, "rb2501", 101, result, day + 14 * 3600 + 59 * 60 + 59);
    EXPECT_EQ(LogText().find("收盘后价格"), std::string::npos) << "14:59:59 is still trading";
    books.UpdatePositionInfo(ENV_REAL_SIM, "rb2501", 102.5, result, day + 15 * 3600 + 10);
    EXPECT_NE(LogText().find("收盘后价格 rb2501 price=102.500"), std::string::npos);
}

TickRecord Tick(const char* code, double last) {
    TickRecord tick;
    std::memset(&tick, 0, sizeof tick);
    TickRecord_SetText(tick.code, code);
    tick.time = 1704157200;
    tick.last = tick.open = last;
    tick.bidPrice[0] = last - 1;
    tick.askPrice[0] = last + 1;
    return tick;
}

bool PlaybackBar(BarRecord& out) {
    out = BarRecord{};
    BarRecord_SetCode(out, "rb2501");
    out.close = 3333;
    return true;
}

TEST_F(BooksOnDbTest, TheLastQuoteComesFromThePlaybackOrTheLiveSeries) {
    trading::StrategyHooks hooks;
    hooks.playbackBar = &PlaybackBar;
    Trade_SetStrategyHooks(hooks);
    g_tradeEnv = ENV_HIS_SIM;
    BarRecord bar;
    EXPECT_DOUBLE_EQ(Trade_GetLastQuote(bar, "rb2501").close, 3333);
    EXPECT_DOUBLE_EQ(Trade_GetLastQuote(bar, "cu2501").close, 0) << "only the played contract";
    Trade_SetStrategyHooks({});

    g_tradeEnv = ENV_REAL_SIM;
    const std::string key = Tv_SubHqListData("rb2505", 0x77);
    ASSERT_TRUE(Tv_TickStore().OnDataDepth(Tick("rb2505", 3600)));
    Trade_GetLastQuote(bar, "rb2505");
    EXPECT_DOUBLE_EQ(bar.close, 3600);
    EXPECT_DOUBLE_EQ(bar.askPrice, 3601);
    Tv_UnSubHqListData(0x77, key);
}

} // namespace
