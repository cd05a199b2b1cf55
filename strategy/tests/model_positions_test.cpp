// Model positions booked from fills, the opening limits and their event rows, and the stored row.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "foundation/event_records.h"
#include "foundation/request_paths.h"
#include "foundation/tests/sqlite_test_support.h"
#include "foundation/text_helpers.h"
#include "foundation/time_helpers.h"
#include "marketstore/tick_store.h"
#include "strategy/model_positions.h"
#include "strategy/models.h"
#include "trading/books/account_view.h"
#include "trading/books/strategy_seam.h"
#include "trading/books/trading_core.h"
#include "trading/orders/tests/fake_instruments.h"
#include "trading/orders/trade_env.h"
#include "trading/orders/trade_var.h"

namespace {

constexpr const char* kStore = "system/error/notehub.db";
constexpr std::int32_t kModel = 7;

// Starts each test with model 7 registered, flat and without limits: a maximum of 0 refuses
// nothing. The records and the market edition are global, so both are reset before and after a
// test.
class ModelPositionsTest : public DatabaseTest {
protected:
    void SetUp() override {
        DatabaseTest::SetUp();
        ASSERT_EQ(Event_InitMessageDb("M1001"), 1);
        Modal_ClearPositionRecords();
        Data_SetMarketEdition(0);
        settings.strPolicyModel = "双均线";
        settings.nMaxPosition = 0;
        settings.nSameDirectionPosition = 0;
        Modal_PutPositionRecord(kModel, settings, 0);
    }
    void TearDown() override {
        Modal_ClearPositionRecords();
        // The netting tests switch the edition; left at 1, it would change how later bookings
        // treat an opposite position.
        Data_SetMarketEdition(0);
        Event_CloseMessageDb();
    }
    // level|description of every event row, descriptions back in GBK.
    std::vector<std::string> Events() {
        // Messages may still be queued, so they are flushed before the table is read. Ordering by
        // id keeps the rows in the order in which they were written.
        Event_FlushMessages();
        std::vector<std::string> out;
        for (const std::string& row : QueryRows(kStore, "select level, description from message order by id"))
            out.push_back(Fun_Utf8ToGbk(row));
        return out;
    }
    // Only the close is filled in; it is the current price that the deviation limit compares an
    // order with.
    static BarRecord Bar(double close) {
        BarRecord b{};
        b.close = close;
        return b;
    }
    // The fill time is fixed so that event texts and lastOpenTime can be compared exactly.
    void Book(int direction, double price, int volume, std::int32_t id = kModel) {
        Modal_SetModalPosition(id, direction, price, volume, "2026-03-02 10:15:00");
    }
    trading::AutoTradeModel settings;
};

// (2 x 100 + 3 x 110) / 5 = 106. Closing 2 at 120 leaves 3 lots still at 106, since a close does
// not enter the average.
TEST_F(ModelPositionsTest, FillsAverageOpensAndKeepThePriceOnCloses) {
    Book(DIR_OPEN_LONG, 100.0, 2);
    Book(DIR_OPEN_LONG, 110.0, 3);
    strategy::ModelPositionRecord r = Modal_GetModalPosition(kModel);
    EXPECT_EQ(r.nModalLongPosition, 5);
    EXPECT_DOUBLE_EQ(r.ModalLongPositionAvgPrice, 106.0);
    EXPECT_EQ(r.ModalTotalPosition, 5);
    EXPECT_EQ(r.lastOpenTime, Fun_ParseDateTimeFull("2026-03-02 10:15:00"));

    Book(DIR_CLOSE_LONG, 120.0, 2);
    r = Modal_GetModalPosition(kModel);
    EXPECT_EQ(r.nModalLongPosition, 3);
    EXPECT_DOUBLE_EQ(r.ModalLongPositionAvgPrice, 106.0);

    // Closing more than is held stops at 0 with no average left.
    Book(DIR_CLOSE_LONG, 120.0, 5);
    // The presets of -1 show that a 0 read below was written by the call.
    std::int32_t longVol = -1, shortVol = -1, total = -1;
    Modal_GetPositionCounts(kModel, longVol, shortVol, total);
    double longPrice = -1, shortPrice = -1;
    Modal_GetPositionPrices(kModel, longPrice, shortPrice);
    EXPECT_EQ(longVol, 0);
    EXPECT_EQ(total, 0);
    EXPECT_EQ(longPrice, 0.0);

    // One row for each of the four bookings. The last names the 5 lots of the fill, although only
    // 3 were held, and then the counts after booking.
    const auto events = Events();
    ASSERT_EQ(events.size(), 4u);
    EXPECT_EQ(events[0],
              "2|模型双均线在2026-03-02 10:15:00以100.00价格开多2手,目前持仓,多仓=2,空仓=0,总仓=2");
    EXPECT_EQ(events[3],
              "2|模型双均线在2026-03-02 10:15:00以120.00价格平多5手,目前持仓,多仓=0,空仓=0,总仓=0");
}

// A negative added volume is a close. 5 - 5 leaves nothing and gives 0, 5 - 2 keeps 106 whatever
// the closing price of 90, and 0 + 4 takes the fill's own price of 50.
TEST_F(ModelPositionsTest, AveragePriceRules) {
    struct Case {
        int volume, added;
        double avg, price, expected;
    } cases[] = {{2, 3, 100, 110, 106}, {5, -5, 106, 90, 0}, {5, -2, 106, 90, 106}, {0, 4, 0, 50, 50}};
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(Modal_CalAvgPrice(c.volume, c.added, c.avg, c.price), c.expected)
            << c.volume << c.added;
}

// The second booking leaves 1 long and 1 short, the third 1 and 2, so each of them warns. The
// first has no short yet and the fourth closes both shorts, which makes two warnings from four
// bookings.
TEST_F(ModelPositionsTest, BothSidesHeldWarnEveryBookingUntilOneCloses) {
    Book(DIR_OPEN_LONG, 100, 1);
    Book(DIR_OPEN_SHORT, 100, 1);
    Book(DIR_OPEN_SHORT, 100, 1);
    Book(DIR_CLOSE_SHORT, 100, 2);
    int warnings = 0;
    // Level 1 marks the warnings and level 2 the fills. rfind from position 0 tests for a prefix;
    // the compared text stops before the short count, which differs between the two warnings.
    for (const std::string& e : Events())
        if (e.rfind("1|", 0) == 0) {
            ++warnings;
            EXPECT_EQ(e.rfind("1|模型双均线持有多仓1手,持有空仓", 0), 0u) << e;
        }
    EXPECT_EQ(warnings, 2);
}

// Id 0 stands for an order without a model, so its booking leaves no position. The playback model
// is booked like any other but writes no event, so the store stays empty after both calls.
TEST_F(ModelPositionsTest, PlaybackAndNoModelBookings) {
    Book(DIR_OPEN_SHORT, 100, 2, 0);
    EXPECT_EQ(Modal_GetModalPosition(0).ModalTotalPosition, 0);
    Book(DIR_OPEN_SHORT, 100, 2, kPlaybackModelId);
    EXPECT_EQ(Modal_GetModalPosition(kPlaybackModelId).nModalShortPosition, 2);
    EXPECT_TRUE(Events().empty()); // no fill event for the playback model
}

// In edition 1 an opening first reduces the opposite side. Buying 2 against 3 short leaves 1 short
// and no long, and lastOpenTime stays that of the short because nothing was opened.
TEST_F(ModelPositionsTest, ForeignMarketNetsTheOppositeSideFirst) {
    Data_SetMarketEdition(1);
    Book(DIR_OPEN_SHORT, 100, 3);
    const std::int64_t openedShort = Modal_GetModalPosition(kModel).lastOpenTime;
    Modal_SetModalPosition(kModel, DIR_OPEN_LONG, 105, 2, "2026-03-03 09:00:00");
    strategy::ModelPositionRecord r = Modal_GetModalPosition(kModel);
    EXPECT_EQ(r.nModalShortPosition, 1);
    EXPECT_EQ(r.nModalLongPosition, 0);
    EXPECT_EQ(r.lastOpenTime, openedShort);

    // Of these 5 lots 1 closes the last short and the other 4 open long, so their average is this
    // fill's 105.
    Book(DIR_OPEN_LONG, 105, 5);
    r = Modal_GetModalPosition(kModel);
    EXPECT_EQ(r.nModalShortPosition, 0);
    EXPECT_EQ(r.nModalLongPosition, 4);
    EXPECT_DOUBLE_EQ(r.ModalLongPositionAvgPrice, 105);
}

TEST_F(ModelPositionsTest, OpeningLimitsRefuseWithTheirEventRows) {
    // Each row sets the limits, the long lots held and one order against a bar closing at 100. 4 +
    // 2 = 6 exceeds 5 and is refused, while 4 + 1 = 5 is allowed. The deviation limit refuses as
    // soon as it is reached: 102.0 is 2% away, 101.99 is not. Closes pass the position and
    // deviation limits, but a price of zero is refused even for them.
    struct Case {
        const char* what;
        int maxPosition, sameDirection, devRatio;
        int heldLong;
        int direction, volume;
        double price;
        bool allowed;
        const char* event;
    } cases[] = {
        {"over the maximum", 5, 0, 0, 4, DIR_OPEN_LONG, 2, 100, false,
         "2|模型双均线持仓或超过最大持仓数,此次不开仓,请确认."},
        {"a close passes the maximum", 5, 0, 0, 4, DIR_CLOSE_LONG, 2, 100, true, nullptr},
        {"at the maximum", 5, 0, 0, 4, DIR_OPEN_SHORT, 1, 100, true, nullptr},
        {"same direction long", 0, 3, 0, 2, DIR_OPEN_LONG, 2, 100, false,
         "2|模型双均线多头持仓或超过同方向持仓数,此次不开仓,请确认."},
        {"same direction other side", 0, 3, 0, 2, DIR_OPEN_SHORT, 2, 100, true, nullptr},
        {"zero price on a close", 0, 0, 0, 2, DIR_CLOSE_LONG, 1, 0.0, false,
         "2|模型双均线开仓价格为0,此次不开仓,请确认."},
        {"deviation below", 0, 0, 2, 0, DIR_OPEN_LONG, 1, 101.99, true, nullptr},
        {"deviation reached", 0, 0, 2, 0, DIR_OPEN_LONG, 1, 102.0, false,
         "2|模型双均线持仓开仓价格偏离现价2.00%,此次不开仓,请确认."},
        {"deviation of a close", 0, 0, 2, 2, DIR_CLOSE_LONG, 1, 150.0, true, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Modal_ClearPositionRecords();
        // Flushing before the delete keeps queued rows of the last case from reaching the table
        // after it was emptied.
        Event_FlushMessages();
        RunSql(kStore, "delete from message");
        trading::AutoTradeModel s = settings;
        s.nMaxPosition = c.maxPosition;
        s.nSameDirectionPosition = c.sameDirection;
        s.nDevPriceRatio = c.devRatio;
        // The held lots come in through the settings instead of a booking, which would add a fill
        // event of its own to the rows compared below.
        s.nModalLongPosition = c.heldLong;
        Modal_PutPositionRecord(kModel, s, 0);
        EXPECT_EQ(Modal_CanOpen(c.volume, Bar(100.0), c.price, kModel, c.direction), c.allowed);
        const auto events = Events();
        if (c.event != nullptr)
            EXPECT_EQ(events, std::vector<std::string>{c.event});
        else
            EXPECT_TRUE(events.empty());
    }
}

// An opening let through counts until it is booked or ended; a new playback forgets the last one's.
TEST_F(ModelPositionsTest, OpeningsLetThroughCountUntilBookedOrEnded) {
    // Modal_CanOpen is more than a question: when it allows an opening it also counts the lots as
    // on their way. With a maximum of 2, the first call takes all the room and the next one is
    // refused, although nothing is held yet.
    settings.nMaxPosition = 2;
    Modal_PutPositionRecord(kModel, settings, 0);
    EXPECT_TRUE(Modal_CanOpen(2, Bar(100), 100, kModel, DIR_OPEN_LONG));
    EXPECT_FALSE(Modal_CanOpen(1, Bar(100), 100, kModel, DIR_OPEN_SHORT)); // 0 held + 2 on their way
    // Booking moves one lot from on its way to held, so the sum stays 2 and one more lot would
    // make 3.
    Book(DIR_OPEN_LONG, 100, 1);                                           // 1 held + 1 on its way
    EXPECT_FALSE(Modal_CanOpen(1, Bar(100), 100, kModel, DIR_OPEN_LONG));
    // Ending the order gives back the lot that never filled: 1 held + 0 on its way + 1 = 2 fits
    // again.
    Modal_EndOrder(kModel, DIR_OPEN_LONG, 1); // the rest cancelled
    EXPECT_TRUE(Modal_CanOpen(1, Bar(100), 100, kModel, DIR_OPEN_LONG));

    trading::AutoTradeModel playback = settings;
    playback.nMaxPosition = 1;
    Modal_SetPlaybackModal(playback, "", 0);
    EXPECT_TRUE(Modal_CanOpen(1, Bar(100), 100, kPlaybackModelId, DIR_OPEN_SHORT));
    EXPECT_FALSE(Modal_CanOpen(1, Bar(100), 100, kPlaybackModelId, DIR_OPEN_SHORT));
    // Setting up the playback again drops the lot let through above; otherwise 0 held + 1 on its
    // way + 1 would exceed the maximum of 1.
    Modal_SetPlaybackModal(playback, "", 0);
    EXPECT_TRUE(Modal_CanOpen(1, Bar(100), 100, kPlaybackModelId, DIR_OPEN_SHORT));
}

// The booked positions reach the model's row of the trade database.
class ModelPositionRowTest : public ModelPositionsTest {
protected:
    // The trade database template must be copied before Trade_Init, and the simulation environment
    // is chosen once the database is open.
    void SetUp() override {
        ModelPositionsTest::SetUp();
        CopyBuilt("resource/Template/tradeData.db");
        Trade_InstallCore(std::make_shared<FakeInstruments>());
        Trade_Init();
        ASSERT_TRUE(Trade_Core().db.IsOpen());
        TradeSetEnv(ENV_REAL_SIM);
    }
    // The environment is cleared and the core replaced before the base closes the message store.
    void TearDown() override {
        g_tradeEnv = ENV_NONE;
        Trade_InstallCore(std::make_shared<FakeInstruments>());
        ModelPositionsTest::TearDown();
    }
};

// The model's row is saved before the first booking, and the record is then registered with the
// same settings. The query must return exactly one row, so the two bookings update it and add
// none: 5 lots at (2 x 100 + 3 x 110) / 5 = 106.
TEST_F(ModelPositionRowTest, BookingStoresTheRow) {
    settings.strCode = "rb2501";
    settings.startTime = 1700000000;
    ASSERT_TRUE(Trade_Core().db.SaveOneRecordToModalOption(settings, true, true));
    Modal_PutPositionRecord(kModel, settings, 0);
    Book(DIR_OPEN_LONG, 100.0, 2);
    Book(DIR_OPEN_LONG, 110.0, 3);
    EXPECT_EQ(
        QueryRows("system/user/M1001/tradeData.db",
                  "select ModalLongPosition, ModalTotalPosition, ModalLongPositionAvgPrice from ModalOption"),
        std::vector<std::string>{"5|5|106.0"});
}

// A strategy's orders through the order entry and the simulated books, for a trading model.
class StrategyOrderTest : public ModelPositionsTest {
protected:
    // Installs no trading core: each test first completes the contract's data and then installs
    // the core itself.
    void SetUp() override {
        ModelPositionsTest::SetUp();
        CopyBuilt("resource/Template/tradeData.db");
        instruments->records["rb2501"].minChange = 1;
        g_bTradeNotify = 0;
        Modal_InstallPositionHooks();
        // The hooks are read back, changed in one place and set again, so the position hooks
        // installed just above stay in force. Setting a fresh StrategyHooks would lose them.
        trading::StrategyHooks hooks = Trade_GetStrategyHooks();
        hooks.modelKind = [](std::int32_t) { return 1; }; // the model trades
        Trade_SetStrategyHooks(hooks);
    }
    void TearDown() override {
        Trade_SetStrategyHooks({});
        g_tradeEnv = ENV_NONE;
        Trade_InstallCore(std::make_shared<FakeInstruments>());
        ModelPositionsTest::TearDown();
    }
    // Ticks at last 100 (bid 99, ask 101): every order of the strategy at 100 plus its chase
    // fills (the matching takes one waiting order a tick).
    static void Ticks() {
        // A reversal leaves at most two orders waiting, a close and an open, so three ticks are
        // enough to match both.
        for (int i = 0; i < 3; ++i)
            Tick();
    }
    static void Tick() {
        TickRecord tick;
        std::memset(&tick, 0, sizeof tick);
        TickRecord_SetText(tick.code, "rb2501");
        // Stamped with the current time, unlike the fixed fill time of the direct bookings.
        tick.time = static_cast<double>(std::time(nullptr));
        tick.last = tick.open = 100;
        tick.bidPrice[0] = 99;
        tick.askPrice[0] = 101;
        tick.bidVolume[0] = tick.askVolume[0] = 10;
        Trade_OnTick(tick);
    }
    // The side is named by the direction that would close it: DIR_CLOSE_LONG returns the long
    // lots, DIR_CLOSE_SHORT the short ones.
    static std::int32_t Held(std::int32_t closeDirection) {
        return Trade_Core().books.QueryCodePositionData(ENV_REAL_SIM, "rb2501", closeDirection);
    }
    // The script's Buy (3) or SellShort (1) of one lot: the close of the other side first.
    // Returns the number of orders the lists took.
    static std::int32_t Reverse(std::int32_t open, std::int32_t scriptHeld) {
        // The difference between the order references before and after counts the orders taken, so
        // a close that the order entry drops does not add to it.
        const std::int32_t before = Trade_Core().books.GetOrderRef(ENV_REAL_SIM);
        const std::int32_t close = open == DIR_OPEN_LONG ? DIR_CLOSE_SHORT : DIR_CLOSE_LONG;
        // The answer is not checked here because a close without a position behind it is a valid
        // case. The open below must be accepted each time, and both go out before the caller sends
        // a tick.
        if (scriptHeld > 0) Trade_TradeOrder("rb2501", close, scriptHeld, 100, kModel);
        EXPECT_EQ(Trade_TradeOrder("rb2501", open, 1, 100, kModel), 1);
        return Trade_Core().books.GetOrderRef(ENV_REAL_SIM) - before;
    }
    // Shared with the installed core, so a test can set decimals or the broker kind on it and hand
    // over the same object.
    std::shared_ptr<FakeInstruments> instruments = std::make_shared<FakeInstruments>();
};

// The fill event names the price with the contract's decimals.
TEST_F(StrategyOrderTest, TheFillEventKeepsTheContractsDecimals) {
    // Five decimals keep 1.14705 whole in the event text; with two it would read 1.15. The model's
    // strCode has to name this contract for the decimals to be found.
    instruments->records["rb2501"].decimals = 5;
    Trade_InstallCore(instruments);
    settings.strCode = "rb2501";
    Modal_PutPositionRecord(kModel, settings, 0);
    Book(DIR_OPEN_SHORT, 1.14705, 1);
    EXPECT_EQ(Events().back(), "2|模型双均线在2026-03-02 10:15:00以1.14705价格开空1手,目前持仓,多仓=0,空仓=1,总仓=1");
}

// The script holds a lot the account does not (its logic position from the history run): the
// close part sends nothing; then each reversal sends one order per signal, is not refused by a
// maximum of one lot, and the account never holds more than the script's lot.
TEST_F(StrategyOrderTest, AReversalSendsOneOrderPerSignalAndHoldsTheScriptsSize) {
    for (const int edition : {0, 1}) {
        SCOPED_TRACE(edition ? "netting" : "domestic");
        // The broker kind and the market edition are switched together, before the core is
        // installed, so that the books and the model's record follow the same netting rule.
        instruments->brokerKind = edition;
        Data_SetMarketEdition(edition);
        Trade_InstallCore(instruments); // empty books
        Trade_Init();
        TradeSetEnv(ENV_REAL_SIM);
        Trade_Core().books.SetStartMoney(1000000);
        // Positions of the first pass must not carry over: the new core empties the books, and
        // this clears the model's own record.
        Modal_ClearPositionRecords();
        // The tightest limit for a reversal: one lot is still held when the open on the other side
        // is sent, and it must be accepted all the same.
        settings.nMaxPosition = 1;
        // Orders are sent at 100, so without the chase a buy would wait below the ask of 101 and a
        // sell above the bid of 99, and the ticks would fill neither.
        settings.addJump = 2; // the chase reaches the bid and the ask
        Modal_PutPositionRecord(kModel, settings, 0);

        // The script believes it holds 1 long, but the books are empty: the close is dropped, and
        // only the opening short adds an order reference.
        EXPECT_EQ(Reverse(DIR_OPEN_SHORT, 1), 1) << "the close had no position behind it";
        Ticks();
        EXPECT_EQ(Held(DIR_CLOSE_SHORT), 1);
        EXPECT_EQ(Held(DIR_CLOSE_LONG), 0);

        // The account is short at this point, so each direction in the list reverses the one
        // before it and has a real lot to close.
        for (const std::int32_t open : {DIR_OPEN_LONG, DIR_OPEN_SHORT, DIR_OPEN_LONG}) {
            EXPECT_EQ(Reverse(open, 1), 2) << "one close and one open";
            Ticks();
            const bool isLong = open == DIR_OPEN_LONG;
            EXPECT_EQ(Held(DIR_CLOSE_LONG), isLong ? 1 : 0);
            EXPECT_EQ(Held(DIR_CLOSE_SHORT), isLong ? 0 : 1);
            // The model's record is booked from the fills and must agree with the account's books
            // after every reversal, with one lot on one side and none on the other.
            const strategy::ModelPositionRecord r = Modal_GetModalPosition(kModel);
            EXPECT_EQ(r.nModalLongPosition, isLong ? 1 : 0);
            EXPECT_EQ(r.nModalShortPosition, isLong ? 0 : 1);
        }
    }
    instruments->brokerKind = 0;
}

} // namespace
