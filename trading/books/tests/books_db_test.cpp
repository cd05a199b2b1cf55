// The trade books on a real trade database: fills and curve points land in the file.
#include <gtest/gtest.h>

#include <cstdio>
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
        // Place() passes g_tradeEnv to the books, while SetCurrentEnv tells the database object;
        // the tests change the two together.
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
        // These queues outlive the test, so anything left in them is drained here and cannot reach
        // the next one.
        for (auto* q : {&Trade_CloudAddQueue(), &Trade_CloudTradeQueue()})
            while (q->TryPop(text)) {
            }
    }
    // Books the order and entrusts it, but fills nothing. The reference comes back in v.orderRef
    // and is what the later fill calls must name.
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
    // Declared after db so that it is destroyed first: the books hold a plain pointer to the
    // database, which must still exist at that time.
    TradeListManager books{instruments};
};

TEST_F(BooksOnDbTest, FillsAreStoredOnceAndAClosedTradeAddsACurvePoint) {
    const int open = Place(DIR_OPEN_LONG, 2, 100);
    books.CreateTradeId(open, 1, 1, "2024-01-02 09:00:01", "T1", 100, 100);
    books.CreateTradeId(open, 1, 1, "2024-01-02 09:00:01", "T1", 100, 100); // repeated return
    books.CreateTradeId(open, 2, 0, "2024-01-02 09:00:02", "T2", 100, 100);
    const int close = Place(DIR_CLOSE_LONG, 2, 110);
    books.CreateTradeId(close, 2, 0, "2024-01-02 10:00:00", "T3", 110, 110);

    // The repeated T1 adds no row, so the Ids run straight from T1 to T2.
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
    // The order in the list and its fill must show the same text, so the empty memo has to be
    // replaced in both.
    EXPECT_EQ(entry.m_tradeVar.strMemo, fills[0].m_tradeVar.strMemo);
}

TEST_F(BooksOnDbTest, APriceAfterTheCloseIsLogged) {
    const int ref = Place(DIR_OPEN_LONG, 1, 100);
    books.CreateTradeId(ref, 1, 0, "2024-01-02 09:00:01", "T1", 100, 100);
    std::int32_t result = 0;
    const std::int64_t day = Fun_ParseDateTimeFull("2024-01-02 00:00:00");
    // The time is in seconds from midnight of the day: 14 * 3600 + 59 * 60 + 59 = 53999 is the
    // last second before 15:00, and the next call uses 15:00:10.
    books.UpdatePositionInfo(ENV_REAL_SIM, "rb2501", 101, result, day + 14 * 3600 + 59 * 60 + 59);
    EXPECT_EQ(LogText().find("收盘后价格"), std::string::npos) << "14:59:59 is still trading";
    books.UpdatePositionInfo(ENV_REAL_SIM, "rb2501", 102.5, result, day + 15 * 3600 + 10);
    EXPECT_NE(LogText().find("收盘后价格 rb2501 price=102.500"), std::string::npos);
}

// Curve() appends the environment number. The column order must match the format in
// RoundTripRows(), because rows are compared as text joined by '|'.
constexpr const char* kCurveColumns =
    "select plValue, moneyValue, preMoney, profitLoss, tradeTime from ProfitAndLossCurve where tradeEnv=";

// The rows of the round trips, by hand: the running sum, the money after, the starting money, the
// point's profit and its time.
std::vector<std::string> RoundTripRows() {
    std::vector<std::string> rows;
    const double profits[] = {200, -40, 10, 10, -20};
    double sum = 0;
    for (int i = 0; i < 5; ++i) {
        // The sum runs 200, 160, 170, 180, 160, so the last row holds 1000160.0 as its money. One
        // decimal is printed because the query returns whole amounts that way.
        sum += profits[i];
        char row[160];
        std::snprintf(row, sizeof row, "%.1f|%.1f|1000000.0|%.1f|%lld", sum, 1000000 + sum, profits[i],
                      static_cast<long long>(Fun_ParseDateTimeFull("2024-01-02 10:00:00") + i));
        rows.push_back(row);
    }
    return rows;
}

class HistoryRunTest : public BooksOnDbTest {
protected:
    void EnterPlayback() {
        g_tradeEnv = ENV_HIS_SIM;
        db->SetCurrentEnv(ENV_HIS_SIM);
        // Given again after the switch, because the expected rows carry 1000000.0 as starting
        // money in the playback too.
        books.SetStartMoney(1000000);
    }
    int Close(int direction, int vol, double price, int second) {
        const int ref = Place(direction, vol, price);
        // The digit is appended to "10:00:0", so second must stay within 0 to 9. The reference in
        // the trade number keeps the fills of different orders apart.
        books.CreateTradeId(ref, vol, 0, "2024-01-02 10:00:0" + std::to_string(second),
                            "C" + std::to_string(ref), price, price);
        return ref;
    }
    void Open(int direction, int vol, double price) {
        const int ref = Place(direction, vol, price);
        books.CreateTradeId(ref, vol, 0, "2024-01-02 09:30:00", "O" + std::to_string(ref), price, price);
    }
    // Round trips of rb2501 at 10 a point closing +200, -40, +10, then in two parts +10 and -20.
    void RoundTrips() {
        Open(DIR_OPEN_LONG, 2, 100);
        Close(DIR_CLOSE_LONG, 2, 110, 0);
        Open(DIR_OPEN_SHORT, 1, 120);
        Close(DIR_CLOSE_SHORT, 1, 124, 1);
        Open(DIR_OPEN_LONG, 1, 50);
        Close(DIR_CLOSE_LONG, 1, 51, 2);
        // One opening of three hands is closed by two orders: (201 - 200) * 1 * 10 = 10 and (199 -
        // 200) * 2 * 10 = -20. Each close adds its own point, so four openings give five points.
        Open(DIR_OPEN_LONG, 3, 200);
        Close(DIR_CLOSE_LONG, 1, 201, 3);
        Close(DIR_CLOSE_LONG, 2, 199, 4);
    }
    std::vector<std::string> Curve(int env) { return QueryRows(kFile, kCurveColumns + std::to_string(env)); }
};

TEST_F(HistoryRunTest, KeepsItsCurveInMemoryAndWritesTheRowsOfPerFillWritesAtItsEnd) {
    // The simulation commits each fill with its point: the rows as every fill wrote them.
    RoundTrips();
    // These rows stay in the file and serve below as the reference for the playback rows.
    ASSERT_EQ(Curve(ENV_REAL_SIM), RoundTripRows());

    EnterPlayback();
    RoundTrips();
    EXPECT_TRUE(Curve(ENV_HIS_SIM).empty()) << "a history run writes no point per fill";
    // 200 - 40 + 10 + 10 - 20 = 160: the running sum is current in memory although the file has no
    // point yet.
    EXPECT_DOUBLE_EQ(db->EnvPlValue(ENV_HIS_SIM), 160);
    ASSERT_TRUE(db->WriteHistoryRun());
    EXPECT_EQ(Curve(ENV_HIS_SIM), Curve(ENV_REAL_SIM));
    // Nothing is written twice.
    ASSERT_TRUE(db->WriteHistoryRun());
    EXPECT_EQ(Curve(ENV_HIS_SIM).size(), 5u);
    EXPECT_TRUE(QueryRows(kFile, "select Id from HisTradeListPlayBack").empty())
        << "playback fills stay in memory";
}

TEST_F(HistoryRunTest, AReadOfTheCurveAndASwitchOfEnvironmentEndTheRun) {
    EnterPlayback();
    RoundTrips();
    std::vector<records::CurvePoint> points;
    // The read writes the five pending points to the file before it returns them, so no separate
    // WriteHistoryRun is needed.
    db->ReadRecordFromProfitAndLossCurve(points);
    ASSERT_EQ(points.size(), 5u);
    EXPECT_DOUBLE_EQ(points.back().money, 1000160);
    EXPECT_DOUBLE_EQ(db->EnvPlValue(ENV_HIS_SIM), 160) << "the read continues from the last point";

    Open(DIR_OPEN_LONG, 1, 100);
    Close(DIR_CLOSE_LONG, 1, 103, 5);
    // The trip after the read is pending again, so the file still holds five points. Switching the
    // environment writes the sixth, whose sum goes on from 160 by (103 - 100) * 10 to 190.
    EXPECT_EQ(Curve(ENV_HIS_SIM).size(), 5u);
    g_tradeEnv = ENV_REAL_SIM;
    db->SetCurrentEnv(ENV_REAL_SIM);
    const std::vector<std::string> rows = Curve(ENV_HIS_SIM);
    ASSERT_EQ(rows.size(), 6u);
    EXPECT_EQ(rows.back().substr(0, rows.back().find('|')), "190.0");
}

TEST_F(HistoryRunTest, PointsTheFileRefusesStayKeptAndAreWrittenOnceLater) {
    EnterPlayback();
    RoundTrips();
    // The second point is refused after the first went in: the block is written whole or not.
    RunSql(kFile, "create trigger refuse before insert on ProfitAndLossCurve when new.profitLoss < 0 "
                  "begin select raise(abort, 'refused'); end;");
    // A false result leaves the points in memory, +200 included, and the next call tries all five
    // again.
    EXPECT_FALSE(db->WriteHistoryRun());
    EXPECT_TRUE(Curve(ENV_HIS_SIM).empty());
    RunSql(kFile, "drop trigger refuse;");
    ASSERT_TRUE(db->WriteHistoryRun());
    // Equality with the rows worked out by hand shows that the retry neither doubled a point nor
    // changed a running sum.
    EXPECT_EQ(Curve(ENV_HIS_SIM), RoundTripRows());
}

TEST_F(HistoryRunTest, ALongRunWritesItsPointsInBlocksBeforeItsEnd) {
    EnterPlayback();
    // Each trip earns (101 - 100) * 10 = 10, so the last sum is 50000.0. The count must exceed
    // what is held back in memory, or the file would still be empty before the end.
    constexpr int kTrips = 5000;
    for (int i = 0; i < kTrips; ++i) {
        Open(DIR_OPEN_LONG, 1, 100);
        Close(DIR_CLOSE_LONG, 1, 101, 0);
    }
    // Curve() queries the file itself. A read through db would first write the pending points, and
    // the two counts could no longer differ.
    const std::size_t before = Curve(ENV_HIS_SIM).size();
    EXPECT_GT(before, 0u) << "a run keeps no unbounded list";
    EXPECT_LT(before, static_cast<std::size_t>(kTrips));
    ASSERT_TRUE(db->WriteHistoryRun());
    const std::vector<std::string> rows = Curve(ENV_HIS_SIM);
    ASSERT_EQ(rows.size(), static_cast<std::size_t>(kTrips));
    EXPECT_EQ(rows.back().substr(0, rows.back().find('|')), "50000.0");
}

TickRecord Tick(const char* code, double last) {
    TickRecord tick;
    // Fields not set below must read as 0, and a plain local record would hold leftover bytes.
    std::memset(&tick, 0, sizeof tick);
    TickRecord_SetText(tick.code, code);
    tick.time = 1704157200;
    tick.last = tick.open = last;
    tick.bidPrice[0] = last - 1;
    tick.askPrice[0] = last + 1;
    return tick;
}

// Answers as a running playback would: true says there is a bar, and the bar names its contract so
// that a question for another one can be told apart.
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
    // The hooks are shared by the whole process, so the function is taken out again before the
    // live half and the tests that follow.
    Trade_SetStrategyHooks({});

    g_tradeEnv = ENV_REAL_SIM;
    // The returned key is needed together with the same 0x77 to end the subscription below.
    const std::string key = Tv_SubHqListData("rb2505", 0x77);
    ASSERT_TRUE(Tv_TickStore().OnDataDepth(Tick("rb2505", 3600)));
    Trade_GetLastQuote(bar, "rb2505");
    // The close is the tick's last price and askPrice its first ask, 3600 + 1; the two differ so
    // that a mix-up would show.
    EXPECT_DOUBLE_EQ(bar.close, 3600);
    EXPECT_DOUBLE_EQ(bar.askPrice, 3601);
    Tv_UnSubHqListData(0x77, key);
}

} // namespace
