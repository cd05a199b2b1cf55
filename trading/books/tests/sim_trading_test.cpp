// Simulated trading end to end: a fresh account folder, the trading core started and switched,
// orders entered, ticks matched, conditional orders fired, the lists' rows and texts.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>

#include "foundation/tests/sqlite_test_support.h"
#include "foundation/text_helpers.h"
#include "foundation/time_helpers.h"
#include "marketstore/tick_store.h"
#include "platform/clock.h"
#include "trading/books/account_view.h"
#include "trading/books/strategy_seam.h"
#include "trading/books/trading_core.h"
#include "trading/formula/formula_callbacks.h"
#include "trading/orders/broker_queues.h"
#include "trading/orders/code_position_info.h"
#include "trading/orders/tests/fake_instruments.h"

namespace {

// Tests that check what was persisted query this file directly, so it has to be the same database
// the core opens for the account.
constexpr const char* kFile = "system/user/M1001/tradeData.db";

// Gives each test a core of its own on fake contracts. Part of the trading state lives in
// process-wide globals (the environment, the flags, the queues, the position info), so replacing
// the core is not enough and both SetUp and TearDown reset it.
class SimTradingTest : public DatabaseTest {
protected:
    void SetUp() override {
        DatabaseTest::SetUp();
        // The template must be in place before Trade_Init, which needs it to end up with an open
        // database; the assertion below stops the test early if that failed.
        CopyBuilt("resource/Template/tradeData.db");
        for (const char* code :
             {"rb2501", "rb2505", "cu2501", "k0a", "k0b", "k0c", "k2", "k4", "k6", "k7", "k8"}) {
            // operator[] creates the record, and the same numbers serve each contract. With a tick
            // value of 10 and a margin ratio of 0.1, one hand at 101 ties up 101 x 10 x 0.1 = 101,
            // and a chase tick is worth 0.2.
            InstrumentRecord& r = instruments->records[code];
            r.code = code;
            r.displayName = std::string("name_") + code;
            r.tickValue = 10;
            r.marginRatio = 0.1;
            r.serviceMarginRatio = 0.05;
            r.minChange = 0.2;
        }
        Trade_InstallCore(instruments);
        Trade_ClearCodePositionInfo();
        Trade_Init();
        ASSERT_TRUE(Core().db.IsOpen());
        // Every contract has a live series, so order entry stamps its quote time from it.
        now = static_cast<double>(platform::NowSeconds());
        for (const auto& [code, record] : instruments->records) {
            keys.push_back(Tv_SubHqListData(code, kOwner));
            // This goes straight to the tick store and not through Trade_OnTick, so the orders see
            // no tick yet. The time is a minute back, which keeps the seed older than the ticks
            // the tests build with the default time.
            Tv_TickStore().OnDataDepth(Tick(code.c_str(), 100, 10, 10, now - 60));
        }
    }
    void TearDown() override {
        for (const std::string& key : keys)
            Tv_UnSubHqListData(kOwner, key);
        g_tradeEnv = ENV_NONE;
        g_bSaveTradeRecords = 0;
        g_bTradeNotify = 0;
        Trade_ClearCodePositionInfo();
        std::string text;
        // The queues outlive the core. An entry left here would be popped by a later test, such as
        // the chart line test, which expects a certain message at the front.
        for (auto* q : {&Trade_CloudAddQueue(), &Trade_CloudTradeQueue(), &Trade_CloudDeleteQueue(),
                        &Trade_CloudModifyQueue()})
            while (q->TryPop(text)) {
            }
        TradeVar line;
        while (Trade_DrawLineQueue().TryPop(line)) {
        }
        // A core on an empty instrument set takes the place of the one under test, so no books or
        // working orders reach the next test.
        Trade_InstallCore(std::make_shared<FakeInstruments>());
    }

    static trading::TradingCore& Core() { return Trade_Core(); }
    // The pointer is null until an environment has been chosen, as the first test checks, so call
    // this only after Switch.
    static TradeVarManager& Manager() { return *Trade_GetTradeVarManager(); }

    // Switches like the terminal does and silences the order sounds.
    void Switch(std::int32_t env, double money = 1000000) {
        TradeSetEnv(env);
        g_bTradeNotify = 0;
        // The start money belongs to the environment just chosen, so it is set after the switch.
        // The release test shows the amount in the row of that environment and 0.0 in the other
        // two.
        Core().books.SetStartMoney(money);
    }

    // Builds a tick with one price level: the bid is one below the last price and the ask one
    // above, so last 100 lets a buy fill at 101 and a sell at 99. A volume of 0 means nothing is
    // on offer on that side, and a time of 0 stands for the fixture's now.
    TickRecord Tick(const char* code, double last, double bidVol = 10, double askVol = 10, double time = 0) {
        TickRecord tick;
        std::memset(&tick, 0, sizeof tick);
        TickRecord_SetText(tick.code, code);
        tick.time = time != 0 ? time : now;
        tick.last = tick.open = last;
        tick.bidPrice[0] = last - 1;
        tick.askPrice[0] = last + 1;
        tick.bidVolume[0] = bidVol;
        tick.askVolume[0] = askVol;
        return tick;
    }

    // Builds an order without entering it. TradeOrder takes it by reference and writes back what
    // it decided, such as the reference, the memo or the chased price, so tests keep the variable
    // and read it afterwards.
    static TradeVar Order(const char* code, int direction, int vol, double price,
                          int kind = kConditionImmediate) {
        TradeVar v;
        v.strCode = code;
        v.tradeDirection = direction;
        v.vol = vol;
        v.price = price;
        v.conditionType = kind;
        v.tradeListType = 2;
        v.createTime = static_cast<double>(platform::NowSeconds());
        return v;
    }

    // Opens a long position of `vol` at ask 101 (last 100).
    void OpenLong(const char* code, int vol) {
        // The limit of 200 is far above the ask of 101, so the one tick below both acknowledges
        // the order and fills it, provided vol is at most the 10 hands Tick offers by default.
        TradeVar buy = Order(code, DIR_OPEN_LONG, vol, 200);
        ASSERT_EQ(TradeOrder(buy), TRADE_OK);
        Trade_OnTick(Tick(code, 100));
        // The query returns the hands that can still be closed, so the helper expects a contract
        // without an earlier long. A failed ASSERT leaves only this helper; the calling test runs
        // on.
        ASSERT_EQ(Core().books.QueryCodePositionData(g_tradeEnv, code, DIR_CLOSE_LONG), vol);
    }

    // GetOrderRef gives the next free reference, so the newest entry is one below it. The empty
    // GUID makes the lookup go by reference. A conditional order takes a reference too and can
    // therefore be the entry returned.
    TradeListClass LastEntry() {
        TradeListClass entry;
        Core().books.GetTradeListObj(g_tradeEnv, Core().books.GetOrderRef(g_tradeEnv) - 1, "", entry);
        return entry;
    }

    // Subscribing and unsubscribing must pass the same owner value, or TearDown would not match
    // the subscriptions made in SetUp.
    static constexpr std::uintptr_t kOwner = 0x5150;
    std::shared_ptr<FakeInstruments> instruments = std::make_shared<FakeInstruments>();
    std::vector<std::string> keys;
    double now = 0;
};

TEST_F(SimTradingTest, ABuyIsAcknowledgedAndFilledAtTheAskThenStoredAndFlagged) {
    EXPECT_EQ(Trade_GetTradeVarManager(), nullptr) << "no manager after the start";
    Switch(ENV_REAL_SIM);
    TradeVar buy = Order("rb2501", DIR_OPEN_LONG, 2, 3600);
    ASSERT_EQ(TradeOrder(buy), TRADE_OK);
    EXPECT_EQ(buy.strMemo, "");
    // Entering an order only queues it with the manager; the simulated exchange takes it in at the
    // next tick.
    EXPECT_EQ(Manager().PendingCount(), 1u);
    // Order entry may raise these flags itself, so they are cleared here and the checks after the
    // tick see only what the fill raised.
    for (auto* flag :
         {&g_bPositionListChanged, &g_bAccountChanged, &g_bMoneyCurveChanged, &g_bTradeListChanged})
        *flag = 0;

    EXPECT_GE(Trade_OnTick(Tick("rb2501", 3500, 10, 5)), 1);
    std::vector<PositionClass> sides;
    // The result has one entry per side, the long first and the short second, even when one of
    // them holds nothing.
    Core().books.ReadCodePositionData(ENV_REAL_SIM, "rb2501", sides);
    ASSERT_EQ(sides.size(), 2u);
    EXPECT_EQ(sides[0].vol, 2);
    EXPECT_DOUBLE_EQ(sides[0].positionAveragePrice, 3501);
    // The stored price is the ask of 3501 at which the order filled, not its limit of 3600.
    EXPECT_EQ(QueryRows(kFile, "select vol, price, strOption from SimTradeList"),
              (std::vector<std::string>{"2|3501.0|" + Fun_GbkToUtf8("手动开仓")}));
    EXPECT_EQ(Trade_GetCodePositionInfo("rb2501").todayLongPosition, 2);
    for (auto* flag :
         {&g_bPositionListChanged, &g_bAccountChanged, &g_bMoneyCurveChanged, &g_bTradeListChanged})
        EXPECT_TRUE(Trade_TakeFlag(*flag));
    EXPECT_TRUE(Manager().WorkingOrders("rb2501").empty());
}

// Walks through the refusals one condition at a time, restoring each condition before the next,
// because the first check that fails decides the code. A refused order leaves nothing in the
// books, so the orders that follow are not affected by it.
TEST_F(SimTradingTest, OrderEntryRefusesWithTheResultCodesOfItsChecks) {
    TradeVar zero = Order("rb2501", DIR_OPEN_LONG, 0, 1);
    EXPECT_EQ(TradeOrder(zero), TRADE_BAD_VOLUME) << "the volume is checked before the environment";
    TradeVar none = Order("rb2501", DIR_OPEN_LONG, 1, 1);
    EXPECT_EQ(TradeOrder(none), TRADE_NO_ENV);
    Switch(ENV_REAL_SIM);
    instruments->holidays.insert(Fun_GetTodayStart());
    TradeVar hand = Order("rb2501", DIR_OPEN_LONG, 1, 100);
    EXPECT_EQ(TradeOrder(hand), TRADE_NOT_TRADE_DAY);
    EXPECT_EQ(hand.strMemo, "今天不是交易日");
    TradeVar strategy = Order("rb2501", DIR_OPEN_LONG, 1, 100);
    // The memo is what marks an order as coming from a strategy; this one differs from the refused
    // order above in nothing else.
    strategy.strMemo = "策略";
    EXPECT_EQ(TradeOrder(strategy), TRADE_OK) << "strategy orders skip the trading-day check";
    instruments->holidays.clear();
    instruments->inSession = false;
    TradeVar late = Order("rb2501", DIR_OPEN_LONG, 1, 100);
    EXPECT_EQ(TradeOrder(late), TRADE_NOT_TRADE_TIME);
    // An immediate order is judged by the present time and a timed one by the time in dVar1, hence
    // two different codes for the same closed session.
    TradeVar timed = Order("rb2501", DIR_OPEN_LONG, 1, 100, kConditionTimed);
    timed.dVar1 = now + 3600;
    EXPECT_EQ(TradeOrder(timed), TRADE_CHOSEN_NOT_TRADE_TIME);
    instruments->inSession = true;

    // Chase ticks move an immediate order's price by ticks x tick size.
    TradeVar chaseBuy = Order("rb2501", DIR_OPEN_LONG, 1, 100);
    // Three chase ticks of 0.2 add 0.6 to the price of 100, and the result is written back into
    // the caller's order.
    chaseBuy.addPrice = 3;
    ASSERT_EQ(TradeOrder(chaseBuy), TRADE_OK);
    EXPECT_DOUBLE_EQ(chaseBuy.price, 100.6);
    // The buys accepted so far have seen no tick and are still pending, so there is no long to
    // close.
    TradeVar close = Order("rb2501", DIR_CLOSE_LONG, 1, 100);
    EXPECT_EQ(TradeOrder(close), TRADE_NO_POSITION);

    g_tradeEnv = ENV_REAL; // the real account before its data is loaded
    TradeVar real = Order("rb2501", DIR_OPEN_LONG, 1, 100);
    EXPECT_EQ(TradeOrder(real), TRADE_NO_REAL_POSITION);
}

// Opens the simulated exchange has not taken in yet hold margin: orders placed between two ticks
// cannot spend the same money twice, and buying power never goes below zero by them.
TEST_F(SimTradingTest, OpensNotYetAcknowledgedHoldTheirMargin) {
    // One hand of rb2501 at 100 takes 100 x 10 x 0.1 = 100 of margin: 250 pays for two.
    Switch(ENV_REAL_SIM, 250);
    // The first order leaves 150 of the 250 and the second leaves 50, which is less than the 100
    // the third needs. No tick comes in between, so the refusal can rest only on margin held for
    // pending orders.
    TradeVar first = Order("rb2501", DIR_OPEN_LONG, 1, 100);
    TradeVar second = Order("rb2501", DIR_OPEN_LONG, 1, 100);
    TradeVar third = Order("rb2501", DIR_OPEN_LONG, 1, 100);
    EXPECT_EQ(TradeOrder(first), TRADE_OK);
    EXPECT_EQ(TradeOrder(second), TRADE_OK);
    EXPECT_EQ(TradeOrder(third), TRADE_NOT_ENOUGH_MONEY);
    // Acknowledged, the first counts among the working orders, and still nothing more fits.
    Trade_OnTick(Tick("rb2501", 150));
    // The tick at 150 puts the ask at 151, above both limits of 100, so the orders are taken in
    // without a fill. They still hold 200, and 50 remains.
    TradeVar fourth = Order("rb2501", DIR_OPEN_LONG, 1, 100);
    EXPECT_EQ(TradeOrder(fourth), TRADE_NOT_ENOUGH_MONEY);
    // A cancelled open gives its margin back.
    Core().books.OrderCancel(first.orderRef, "");
    // The cancel has to reach both sides: the books hold the entry and its margin, the manager
    // holds the order to be matched. After it 150 is free, enough for one more hand.
    Manager().OrderCancel(first.orderRef, "");
    TradeVar fifth = Order("rb2501", DIR_OPEN_LONG, 1, 100);
    EXPECT_EQ(TradeOrder(fifth), TRADE_OK);
}

// One conditional order with the ticks fed to it. d1 to d4 go into dVar1 to dVar4, whose meaning
// depends on kind. orderPrice is compared only when firesAt is not -1.
struct TriggerCase {
    const char* name;
    const char* code;
    int kind, direction;
    double price, d1, d2, d3, d4;
    int chase;
    std::vector<double> lasts; // tick prices in order
    int firesAt;               // index of the tick that fires; -1 never
    double orderPrice;
};

// The cases run one after the other on the same books. Each has its own contract, so the two
// orders that never fire stay in place without disturbing the others.
TEST_F(SimTradingTest, ConditionalKindsFireOnTheirEdgePrices) {
    Switch(ENV_REAL_SIM);
    OpenLong("k4", 3);
    // For a one-way order the side follows from the two prices: with 100 as price and 102 as
    // trigger it waits for a rise, with 98 for a fall, and touching the trigger is enough. Two
    // chase ticks make a window of 102 to 102 + 2 x 0.2 = 102.4, so 102.6 is passed over, 102.2
    // fires and the order goes in at 102.4. The take profit fires at 110 but is placed at that
    // tick's bid of 109.
    const std::vector<TriggerCase> cases = {
        {"one-way up", "k0a", 0, DIR_OPEN_LONG, 100, 102, 0, 0, 0, 0, {101.99, 102.0}, 1, 102},
        {"one-way down", "k0b", 0, DIR_OPEN_LONG, 100, 98, 0, 0, 0, 0, {98.1, 98.0}, 1, 98},
        {"chase window", "k0c", 0, DIR_OPEN_LONG, 100, 102, 0, 0, 0, 2, {102.6, 102.2}, 1, 102.4},
        {"breakout without prices", "k2", 2, DIR_OPEN_LONG, 100, 0, 0, 0, 0, 0, {1, 1000}, -1, 0},
        {"two-way on an open", "k7", 4, DIR_OPEN_LONG, 100, 101, 99, 0, 0, 0, {101, 99}, -1, 0},
        {"two-way take profit capped", "k4", 4, DIR_CLOSE_LONG, 100, 110, 90, 0, 0, 0, {105, 110}, 1, 109},
    };
    for (const TriggerCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The k4 case asks for 5 hands with 3 held. Hands are not checked when a conditional close
        // is entered, only when it fires. The std::string forces a comparison by content where two
        // char pointers would compare addresses.
        TradeVar o = Order(c.code, c.direction, c.code == std::string("k4") ? 5 : 1, c.price, c.kind);
        o.dVar1 = c.d1;
        o.dVar2 = c.d2;
        o.dVar3 = c.d3;
        o.dVar4 = c.d4;
        o.addPrice = c.chase;
        ASSERT_EQ(TradeOrder(o), TRADE_OK);
        // Read after TradeOrder, so the conditional order's own reference is already counted and
        // before + 1 proves that firing placed exactly one order.
        const int before = Core().books.GetOrderRef(ENV_REAL_SIM);
        for (std::size_t i = 0; i < c.lasts.size(); ++i) {
            // Only the trigger check runs here, not the whole path of Trade_OnTick, so the new
            // order can be looked at as it was placed.
            Manager().CheckTrigger(Tick(c.code, c.lasts[i]));
            const bool fired = Manager().OptionOrders(c.code).empty();
            // A fired order leaves the conditional list. With firesAt at -1 the first comparison
            // holds for each index, so the second is needed to expect no firing.
            EXPECT_EQ(fired, static_cast<int>(i) >= c.firesAt && c.firesAt >= 0) << "tick " << i;
        }
        if (c.firesAt >= 0) {
            ASSERT_EQ(Core().books.GetOrderRef(ENV_REAL_SIM), before + 1);
            const TradeListClass placed = LastEntry();
            EXPECT_DOUBLE_EQ(placed.m_tradeVar.price, c.orderPrice);
            EXPECT_EQ(placed.m_tradeVar.conditionType, kConditionImmediate);
            if (c.code == std::string("k4")) {
                EXPECT_EQ(placed.vol, 3) << "a close takes only the usable hands";
            }
        }
    }
}

// The stop climbs by 2 for each full 2 points above the price of 100. At 103.9 one step is
// complete and 95 becomes 97; at 104 the second is and it becomes 99. Falling back to 101 leaves
// it at 99, and 98.99 then fires it.
TEST_F(SimTradingTest, ASteppedStopOnlyMovesInThePositionsFavourAndFires) {
    Switch(ENV_REAL_SIM);
    OpenLong("k6", 2);
    TradeVar o = Order("k6", DIR_CLOSE_LONG, 2, 100, 6);
    o.strMemo = "梯级 止盈=110 止损=95 步长=2";
    o.dVar1 = 110;
    o.dVar2 = 95;
    o.dVar3 = 95;
    o.dVar4 = 2;
    ASSERT_EQ(TradeOrder(o), TRADE_OK);
    // Fetches the list anew on each call, because the manager changes the stop between ticks. If
    // the order had already fired, at(0) would throw and fail the test instead of reading a stale
    // value.
    const auto stop = [&] { return Manager().OptionOrders("k6").at(0).dVar2; };
    Trade_OnTick(Tick("k6", 103.9));
    EXPECT_DOUBLE_EQ(stop(), 97);
    Trade_OnTick(Tick("k6", 104));
    EXPECT_DOUBLE_EQ(stop(), 99);
    Trade_OnTick(Tick("k6", 101));
    EXPECT_DOUBLE_EQ(stop(), 99);
    TradeListClass entry;
    ASSERT_TRUE(Core().books.GetTradeListObj(ENV_REAL_SIM, o.orderRef, "", entry));
    // The entry in the books has to follow the manager's stop as well, since its memo carries the
    // current value with two decimals.
    EXPECT_NE(entry.strMemo.find("止损价=99.00"), std::string::npos) << entry.strMemo;
    Trade_OnTick(Tick("k6", 98.99));
    EXPECT_TRUE(Manager().OptionOrders("k6").empty());
}

// A timed order is due from its time on: the first tick at or after it fires it, however late.
TEST_F(SimTradingTest, ATimedOrderFiresAtTheFirstTickFromItsTime) {
    Switch(ENV_REAL_SIM);
    TradeVar o = Order("k7", DIR_OPEN_LONG, 1, 100, kConditionTimed);
    o.dVar1 = std::floor(now) + 100;
    ASSERT_EQ(TradeOrder(o), TRADE_OK);
    // The price is the same in both ticks and the last argument sets the tick's own time, so
    // nothing but the time can make the difference.
    Manager().CheckTrigger(Tick("k7", 100, 10, 10, o.dVar1 - 1));
    EXPECT_FALSE(Manager().OptionOrders("k7").empty());
    Manager().CheckTrigger(Tick("k7", 100, 10, 10, o.dVar1 + 60)); // the market was quiet a minute
    EXPECT_TRUE(Manager().OptionOrders("k7").empty());
}

// A stop whose hands another close holds waits for them instead of firing an order of no hands.
TEST_F(SimTradingTest, AStopOnHandsThatAreClosingWaitsForThem) {
    Switch(ENV_REAL_SIM);
    OpenLong("k8", 2);
    TradeVar resting = Order("k8", DIR_CLOSE_LONG, 2, 200); // above the market: it rests
    ASSERT_EQ(TradeOrder(resting), TRADE_OK);
    Trade_OnTick(Tick("k8", 100));
    // The two hands are still held, but the resting close has frozen them, so none can be closed.
    ASSERT_EQ(Core().books.QueryCodePositionData(ENV_REAL_SIM, "k8", DIR_CLOSE_LONG), 0);
    // A two-way order with its take profit at 110 and its stop at 90. It is accepted although no
    // hand is usable at the moment, because a conditional close is not checked for hands on entry.
    TradeVar stop = Order("k8", DIR_CLOSE_LONG, 2, 100, 4);
    stop.dVar1 = 110;
    stop.dVar2 = 90;
    ASSERT_EQ(TradeOrder(stop), TRADE_OK);
    const int refs = Core().books.GetOrderRef(ENV_REAL_SIM);
    // 89 is through the stop at 90, so the missing hands are the only thing that holds the order
    // back.
    Manager().CheckTrigger(Tick("k8", 89));
    EXPECT_FALSE(Manager().OptionOrders("k8").empty());
    EXPECT_EQ(Core().books.GetOrderRef(ENV_REAL_SIM), refs) << "no order placed";
    // Cancelling in the books gives the two frozen hands back, and cancelling in the manager takes
    // the resting order out of matching. The same tick of 89 then fires the stop for both hands.
    Core().books.OrderCancel(resting.orderRef, "");
    Manager().OrderCancel(resting.orderRef, "");
    Manager().CheckTrigger(Tick("k8", 89));
    EXPECT_TRUE(Manager().OptionOrders("k8").empty());
    EXPECT_EQ(LastEntry().vol, 2);
}

// Here dVar1 and dVar2 are distances, not prices: 20 above and 10 below 100 give the children a
// take profit of 120 and a stop of 90. Five hands meet an offer of 3 per tick, so they fill as 3
// and 2 and each fill gets a child of its own size.
TEST_F(SimTradingTest, OpenWithStopsMakesOneChildPerFillForItsHands) {
    Switch(ENV_REAL_SIM);
    TradeVar o = Order("rb2505", DIR_OPEN_LONG, 5, 100, 5);
    o.strMemo = "开仓自带盈损 止盈=20 止损=10 限价=100";
    o.dVar1 = 20;
    o.dVar2 = 10;
    o.dVar3 = 100;
    ASSERT_EQ(TradeOrder(o), TRADE_OK);
    Trade_OnTick(Tick("rb2505", 99.9, 10, 3)); // fires: the opening order goes pending
    Trade_OnTick(Tick("rb2505", 99, 10, 3));   // acknowledged and 3 hands filled at the ask 100
    Trade_OnTick(Tick("rb2505", 99, 10, 3));   // the last 2
    const std::vector<TradeVar> children = Manager().OptionOrders("rb2505");
    ASSERT_EQ(children.size(), 2u);
    EXPECT_EQ(children[0].vol + children[1].vol, 5) << "never a full-size child per partial fill";
    EXPECT_EQ(children[0].tradeDirection, DIR_CLOSE_LONG);
    EXPECT_DOUBLE_EQ(children[0].dVar1, 120);
    EXPECT_DOUBLE_EQ(children[0].dVar2, 90);
    EXPECT_EQ(children[0].strVar1, "child");
    // The take profit of the children closes the whole position.
    Trade_OnTick(Tick("rb2505", 121));
    EXPECT_TRUE(Manager().OptionOrders("rb2505").empty());
}

TEST_F(SimTradingTest, AReverseOrderOpensTheOppositeSideOnceCompletelyFilled) {
    Switch(ENV_REAL_SIM);
    OpenLong("cu2501", 3);
    // A price of 0 lets the sell accept any bid.
    TradeVar reverse = Order("cu2501", DIR_CLOSE_LONG, 3, 0, kConditionReverse);
    ASSERT_EQ(TradeOrder(reverse), TRADE_OK);
    Trade_OnTick(Tick("cu2501", 100, 2)); // 2 of 3 at the bid 99: no opposite order yet
    EXPECT_EQ(Core().books.QueryCodePositionData(ENV_REAL_SIM, "cu2501", DIR_CLOSE_SHORT), 0);
    Trade_OnTick(Tick("cu2501", 100, 2)); // the last hand fills and the open short is queued
    // The opposite order goes through the pending queue like any other, so it needs a further tick
    // to be filled. The bid volume of 10 covers its 3 hands at once.
    Trade_OnTick(Tick("cu2501", 100, 10));
    std::vector<PositionClass> sides;
    Core().books.ReadCodePositionData(ENV_REAL_SIM, "cu2501", sides);
    ASSERT_EQ(sides.size(), 2u);
    EXPECT_EQ(sides[0].vol, 0);
    EXPECT_EQ(sides[1].vol, 3);
}

TEST_F(SimTradingTest, SeveralOrdersShareTheBestLevelOfOneTick) {
    Switch(ENV_REAL_SIM);
    for (int i = 0; i < 2; ++i) {
        TradeVar buy = Order("rb2501", DIR_OPEN_LONG, 2, 200);
        ASSERT_EQ(TradeOrder(buy), TRADE_OK);
        Trade_OnTick(Tick("rb2501", 50, 10, 0)); // acknowledged, nothing on offer
    }
    // Both buys want 2 hands and 3 are on offer. The volume is used up across orders, which gives
    // 2 + 1; matching each order against the full level would give 4.
    Trade_OnTick(Tick("rb2501", 100, 10, 3));
    EXPECT_EQ(Core().books.QueryCodePositionData(ENV_REAL_SIM, "rb2501", DIR_CLOSE_LONG), 3);
}

TEST_F(SimTradingTest, ChartLinePauseModifyAndDeleteActOnListsTableAndManager) {
    Switch(ENV_REAL_SIM);
    TradeVar line = Order("rb2501", DIR_OPEN_LONG, 1, 100, 0);
    line.dVar1 = 102;
    line.drawOrderType = 14;
    ASSERT_EQ(TradeOrder(line), TRADE_OK);
    EXPECT_EQ(QueryRows(kFile, "select count(*) from SimOptionList"), (std::vector<std::string>{"1"}));

    // The call flips the state of the line, so on an active one it pauses.
    ASSERT_EQ(Trade_DrawLineEnableOptionVar(line.orderRef), 1);
    // 102.5 is past the trigger of 102 and would fire the line if it were active.
    Trade_OnTick(Tick("rb2501", 102.5));
    EXPECT_EQ(Manager().OptionOrders("rb2501").size(), 1u) << "a paused line does not fire";
    EXPECT_EQ(LastEntry().tradeStatus, STATUS_DISABLED);

    // The copy keeps the reference, by which the line is found. Modifying it also arms it again,
    // so the next tick tests the new price and not the pause.
    TradeVar moved = line;
    moved.dVar1 = 105;
    ASSERT_EQ(Trade_DrawLineModifyOptionVar(moved), 1);
    EXPECT_TRUE(Manager().OptionOrders("rb2501").at(0).bIsValid);
    EXPECT_EQ(QueryRows(kFile, "select dVar1 from SimOptionList"), (std::vector<std::string>{"105.0"}));
    Trade_OnTick(Tick("rb2501", 103));
    EXPECT_EQ(Manager().OptionOrders("rb2501").size(), 1u) << "103 is below the moved line";

    TradeVar drawn;
    // Messages from the steps above are thrown away, so the first one popped after the delete
    // belongs to the delete.
    while (Trade_DrawLineQueue().TryPop(drawn)) {
    }
    EXPECT_EQ(Trade_DrawLineDelOptionVar(line.orderRef), 1);
    EXPECT_TRUE(Manager().OptionOrders("rb2501").empty());
    EXPECT_EQ(QueryRows(kFile, "select count(*) from SimOptionList"), (std::vector<std::string>{"0"}));
    ASSERT_TRUE(Trade_DrawLineQueue().TryPop(drawn));
    EXPECT_EQ(drawn.tradeListType, DRAW_REMOVE_ORDER_LINE);
    EXPECT_EQ(Trade_DrawLineDelOptionVar(line.orderRef), -1) << "a second delete changes nothing";
}

TEST_F(SimTradingTest, ConditionalOrdersSurviveARestartOrAreRemovedWhenDeclined) {
    Switch(ENV_REAL_SIM);
    TradeVar o = Order("rb2501", DIR_OPEN_LONG, 1, 100, 0);
    o.dVar1 = 102;
    o.strMemo = "单向限价 102";
    ASSERT_EQ(TradeOrder(o), TRADE_OK);
    TradeVar plain = Order("cu2501", DIR_OPEN_LONG, 1, 100, 0);
    // A trigger on another contract that gets no tick here, so this order is still waiting when
    // the reload is declined.
    plain.dVar1 = 90;
    ASSERT_EQ(TradeOrder(plain), TRADE_OK);

    // A new process: the core starts over on the same account folder.
    Trade_InstallCore(instruments);
    // The lists and the manager of the first core are gone, and what comes back can only come from
    // the database. Switching alone does not restore the conditional orders;
    // Trade_ReadDbOptionList does, and it needs the environment chosen first.
    Trade_Init();
    Switch(ENV_REAL_SIM);
    Trade_ReadDbOptionList(ENV_REAL_SIM);
    ASSERT_EQ(Manager().OptionOrders("rb2501").size(), 1u);
    EXPECT_EQ(Manager().OptionOrders("rb2501")[0].strMemo, "单向限价 102");
    Trade_OnTick(Tick("rb2501", 102));
    EXPECT_TRUE(Manager().OptionOrders("rb2501").empty()) << "the reloaded order is armed";

    // The user declines the reload: gone from the table and from memory.
    Trade_DelAllLimitOrder();
    EXPECT_TRUE(Manager().OptionOrders("cu2501").empty());
    // The table is empty for two reasons: the order that fired took its row with it, and declining
    // removed the other.
    EXPECT_EQ(QueryRows(kFile, "select count(*) from SimOptionList"), (std::vector<std::string>{"0"}));
    std::vector<OptionRowRecord> rows;
    Trade_GetEntrustRows(rows);
    EXPECT_TRUE(rows.empty());
}

TEST_F(SimTradingTest, PlaybackIsClearedOnEverySwitchToIt) {
    // The first round leaves a position, a fill and a working order behind, so it is the second
    // round that proves the clearing.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        Switch(ENV_HIS_SIM);
        std::vector<PositionClass> sides;
        Core().books.ReadPositionData(sides);
        EXPECT_TRUE(sides.empty());
        std::vector<TradeRecord> fills;
        EXPECT_EQ(Trade_ReadTradeRecords(fills, 0), 0);
        EXPECT_TRUE(Manager().WorkingOrders("rb2501").empty());
        EXPECT_EQ(Trade_GetCodePositionInfo("rb2501").todayLongPosition, 0);
        TradeVar buy = Order("rb2501", DIR_OPEN_LONG, 1, 200);
        ASSERT_EQ(TradeOrder(buy), TRADE_OK);
        // A limit of 1 is far below the ask of 101, so this order is taken in and keeps working.
        TradeVar waiting = Order("rb2501", DIR_OPEN_LONG, 1, 1);
        ASSERT_EQ(TradeOrder(waiting), TRADE_OK);
        Trade_OnTick(Tick("rb2501", 100));
        Trade_OnTick(Tick("rb2501", 100));
        // Still 1 in the second round; a fill kept from the first would make it 2.
        EXPECT_EQ(Trade_ReadTradeRecords(fills, 0), 1);
        EXPECT_EQ(Manager().WorkingOrders("rb2501").size(), 1u);
    }
    // The round before has just filled a hand that the record list shows, yet this table has no
    // row for it.
    EXPECT_EQ(QueryRows(kFile, "select count(*) from HisTradeListPlayBack"), (std::vector<std::string>{"0"}));
}

TEST_F(SimTradingTest, AccountPanelTexts) {
    // The texts of a record nobody has filled in yet.
    RealAccountInfo blank;
    EXPECT_EQ(blank.strNetAsset, "0");
    EXPECT_EQ(blank.strMaxMargin, "无限制");
    EXPECT_EQ(blank.strPeriod, "当日");
    EXPECT_EQ(blank.strLoginState, "未登入");

    struct Case {
        const char* name;
        int broker;
        double money;
        const char* cash;
        const char* ratio;
    };
    // The comparison is strict: exactly 50000000 is shown as zero cash, while one hundredth more
    // is shown in full. The broker kind also selects the currency of the texts.
    for (const Case& c : {Case{"sync capital hidden", 0, 50000000, "0.00RMB", "0.00%"},
                          Case{"just above it", 0, 50000000.01, "50000000.01RMB", "0.00%"},
                          Case{"netting broker, no margin", 1, 1000, "1000.00HKD", "0.00%"}}) {
        SCOPED_TRACE(c.name);
        instruments->brokerKind = c.broker;
        Switch(ENV_HIS_SIM, c.money);
        RealAccountInfo info;
        Trade_FillAccountInfo(info);
        EXPECT_EQ(info.strCashBalance, c.cash);
        EXPECT_EQ(info.strMarginRatio, c.ratio);
        EXPECT_EQ(info.strLoginState, "未登入");
        EXPECT_EQ(info.strMarginCall, c.broker ? "0.00HKD" : "0.00RMB");
    }
    instruments->brokerKind = 0;

    // A net asset below the margin shows the (negative) difference as margin call and buying power.
    Switch(ENV_HIS_SIM, 10);
    TradeVar buy = Order("rb2501", DIR_OPEN_LONG, 1, 200);
    // Goes into the list directly, because TradeOrder would refuse an open whose margin of about
    // 100 exceeds the capital of 10. The acknowledgement and the fill are then reported by hand,
    // in that order.
    ASSERT_EQ(Core().books.AddDataToList(buy, 0, true), TRADE_OK);
    Core().books.SetEntrustData(101, buy.orderRef, "B1", "2024-01-02 09:00:00", DIR_OPEN_LONG, 0);
    Core().books.CreateTradeId(buy.orderRef, 1, 0, "2024-01-02 09:00:01", "T1", 101, 101);
    RealAccountInfo info;
    Trade_FillAccountInfo(info);
    const TradeListManager::MoneyFigures m = Core().books.GetMoney(ENV_HIS_SIM);
    // Makes sure the premise holds; with a smaller margin the difference would not be negative.
    ASSERT_GT(m.totalMargin, 10);
    std::string expected;
    // Computed from the books' own figures, so the test fixes the formula and does not depend on
    // the fee rates.
    Trade_FormatMoney(expected, m.startMoney + m.totalProfitLoss + m.dynamicProfitLoss - m.totalCommision -
                                    m.totalMargin);
    EXPECT_EQ(info.strMarginCall, expected);
    EXPECT_EQ(info.strBuyPower, expected);

    std::string text;
    // A value of this size gives an empty text, and a small negative one keeps its sign after
    // rounding.
    EXPECT_EQ(Trade_FormatNumber(text, 2e9), "");
    EXPECT_EQ(Trade_FormatNumber(text, -0.004), "-0.00");
}

// A day of two buys at 101 and one sell at 109 (point value 10, margin 0.1, opening fee 2 a lot,
// closing fee 1 a lot at the exchange of offsets; the netting broker's sell is an opening of its
// own), the last price 110 after it. Each figure is worked out by hand from the fills.
TEST_F(SimTradingTest, ADayOfFillsWithFeesGivesTheAccountFigures) {
    struct Case {
        const char* name;
        int broker;
        std::int32_t sell;
        const char *cash, *net, *buyPower, *commodity, *top, *contractFees;
    };
    // Closed (109 - 101) x 10 = 80; floating (110 - 101) x 10 = 90; margin 101 x 10 x 0.1 = 101.
    // Offsets: fees 2 x 2 + 1 = 5; the closed lot's round trip 2 + 1 = 3.
    // Netting: fees 2 x 2 + 2 = 6; the closed lot's round trip 2 + 2 = 4.
    const Case cases[] = {
        {"offsets", 0, DIR_CLOSE_LONG, "999995.00RMB", "1000165.00RMB", "1000064.00RMB", "170.00RMB", "170.00",
         "3.00"},
        {"netting", 1, DIR_OPEN_SHORT, "999994.00HKD", "1000164.00HKD", "1000063.00HKD", "170.00HKD", "170.00",
         "4.00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The broker kind is set before the core is installed and switched, so the whole day runs
        // under one set of rules.
        instruments->brokerKind = c.broker;
        Trade_InstallCore(instruments); // empty books
        Trade_ClearCodePositionInfo();
        Trade_Init();
        Switch(ENV_REAL_SIM);
        OpenLong("rb2501", 2);
        // The limit of 1 lies far below the bid, so the order fills at the bid. In the netting
        // case it is entered as an open short and still takes one hand off the long.
        TradeVar sell = Order("rb2501", c.sell, 1, 1);
        ASSERT_EQ(TradeOrder(sell), TRADE_OK);
        Trade_OnTick(Tick("rb2501", 110)); // the sell fills at the bid 109
        Trade_OnTick(Tick("rb2501", 110));
        ASSERT_EQ(Core().books.QueryCodePositionData(g_tradeEnv, "rb2501", DIR_CLOSE_LONG), 1);

        RealAccountInfo info;
        Trade_FillAccountInfo(info);
        // Cash is the start money less fees: 1000000 - 5 = 999995. Closed and floating profit come
        // in with the net asset, 999995 + 80 + 90 = 1000165, and buying power takes the margin
        // off, 1000165 - 101 = 1000064. The netting case is 1 lower throughout because its fees
        // are 6.
        EXPECT_EQ(info.strCashBalance, c.cash);
        EXPECT_EQ(info.strNetAsset, c.net);
        EXPECT_EQ(info.strBuyPower, c.buyPower);
        EXPECT_EQ(info.strCommodityPL, c.commodity);
        std::string top;
        EXPECT_EQ(Trade_GetProfitText(top), c.top);

        std::vector<ContractRowRecord> contracts;
        TradeList_FormatEntrustRows(contracts);
        ASSERT_EQ(contracts.size(), 1u);
        EXPECT_EQ(contracts[0].strCloseVol, "1");
        EXPECT_EQ(contracts[0].strProfit, "80.00");
        EXPECT_EQ(contracts[0].strCommission, c.contractFees);

        std::vector<PositionRowRecord> positions;
        Trade_GetPositionRows(positions);
        ASSERT_EQ(positions.size(), 1u);
        EXPECT_EQ(positions[0].strVol, "1");
        EXPECT_EQ(positions[0].strTodayVol, "1");

        std::vector<TradeRecord> fills; // the account's table keeps the earlier case's too
        ASSERT_GE(Trade_ReadTradeRecords(fills, 0), 2);
        // The two hands were bought in one fill, so the buy is the last record but one and the
        // sell is the last.
        EXPECT_EQ(fills[fills.size() - 2].strKaiPing, "开仓");
        if (c.broker == 1) {
            EXPECT_EQ(fills.back().strKaiPing, "平今") << "the sell closed today's long";
        }
    }
    instruments->brokerKind = 0;
}

TEST_F(SimTradingTest, ListRowsShowWorkingConditionalAndPositionEntries) {
    Switch(ENV_REAL_SIM);
    OpenLong("rb2501", 2);
    TradeVar working = Order("rb2501", DIR_CLOSE_LONG, 1, 500);
    working.strPolicyId = "模型A";
    working.strMemo = "策略";
    ASSERT_EQ(TradeOrder(working), TRADE_OK);
    Trade_OnTick(Tick("rb2501", 100)); // acknowledged, no bid at 500
    TradeVar disabled = Order("cu2501", DIR_OPEN_LONG, 1, 100, 0);
    disabled.dVar1 = 120;
    ASSERT_EQ(TradeOrder(disabled), TRADE_OK);
    Trade_EnableOptionVar(disabled.strGuid, false);

    std::vector<EntrustRecord> orders;
    // The return value counts the working orders whatever their policy, while the rows hold only
    // those of the policy asked for. That is why it is 1 here with no row.
    EXPECT_EQ(TradeList_FormatOrderRows(orders, "模型B"), 1);
    EXPECT_TRUE(orders.empty());
    EXPECT_EQ(TradeList_FormatOrderRows(orders, "模型A"), 1);
    ASSERT_EQ(orders.size(), 1u);
    EXPECT_EQ(orders[0].strBuySell, "卖");
    EXPECT_EQ(orders[0].strStatus, "已发委托");
    EXPECT_EQ(orders[0].strPrice, "500.00");

    std::vector<OptionRowRecord> options;
    Trade_GetEntrustRows(options);
    ASSERT_EQ(options.size(), 1u);
    EXPECT_EQ(options[0].strStatus, "已失效");
    EXPECT_EQ(options[0].strPrice, "120.00") << "a one-way limit shows its limit, not the market's 100";

    std::vector<PositionRowRecord> positions;
    Trade_GetPositionRows(positions);
    ASSERT_EQ(positions.size(), 1u);
    EXPECT_EQ(positions[0].strSide, "多");
    EXPECT_EQ(positions[0].strVol, "2");
    EXPECT_EQ(positions[0].strCanUseVol, "1") << "one hand is frozen by the working close";
    EXPECT_EQ(positions[0].strTodayVol, "2");
    // Three points at 10 each make 30, and an unknown contract gives 0.
    EXPECT_DOUBLE_EQ(Trade_PointsToMoney("rb2501", 3), 30);
    EXPECT_DOUBLE_EQ(Trade_PointsToMoney("zz", 3), 0);
}

TEST_F(SimTradingTest, FormulaCallbacksAnswerFromTheBooks) {
    Switch(ENV_REAL_SIM);
    OpenLong("rb2501", 2);
    EXPECT_DOUBLE_EQ(Trade_GetTradeInfo("rb2501", 0, 3), 2);
    EXPECT_DOUBLE_EQ(Trade_GetTradeInfo("rb2501", 0, 4), 0);
    EXPECT_DOUBLE_EQ(Trade_GetTradeInfo("cu2501", 0, 17), 0) << "no position records";
    Trade_OnTick(Tick("rb2501", 111));
    // Two hands, 10 a point, from the fill at 101 to the last price of 111: 200.
    EXPECT_DOUBLE_EQ(Trade_GetTradeInfo("rb2501", 0, 17), 2 * 10 * (111 - 101));
    EXPECT_EQ(Trade_PlaySound(1, "成交"), 1);
    EXPECT_EQ(Trade_PlaySound(0, "no such sound"), 1);
    // Asking for an unknown sound must not add its name to the map as a side effect.
    EXPECT_EQ(Trade_SoundNameMap().count("no such sound"), 0u);
}

TEST_F(SimTradingTest, ClosingTheLastHandDeletesTheLinesLinkedToThePosition) {
    Switch(ENV_REAL_SIM);
    OpenLong("rb2501", 1);
    TradeVar stop = Order("rb2501", DIR_CLOSE_LONG, 1, 100, 0);
    // The tick below is at 100, so a trigger at 50 is not reached and the line can only disappear
    // because the position is gone.
    stop.dVar1 = 50;
    stop.drawOrderType = 15; // a line linked to the long position
    ASSERT_EQ(TradeOrder(stop), TRADE_OK);
    TradeVar other = Order("cu2501", DIR_OPEN_LONG, 1, 100, 0);
    other.dVar1 = 150;
    ASSERT_EQ(TradeOrder(other), TRADE_OK);
    TradeVar close = Order("rb2501", DIR_CLOSE_LONG, 1, 0);
    ASSERT_EQ(TradeOrder(close), TRADE_OK);
    Trade_OnTick(Tick("rb2501", 100));
    EXPECT_TRUE(Manager().OptionOrders("rb2501").empty());
    EXPECT_EQ(Manager().OptionOrders("cu2501").size(), 1u) << "orders of other contracts stay";
}

// Read by both hooks below, so one assignment changes the kind of the model and the position it
// reports.
int g_modelKind = 1;
std::int32_t ModelKind(std::int32_t) {
    return g_modelKind;
}
bool ModelRecord(std::int32_t, trading::AutoTradeModel& out) {
    out.nModalLongPosition = g_modelKind == 1 ? 2 : 0;
    return true;
}

// Trade_TradeOrder returns the hands it ordered, or -1 when it ordered none. The account holds 4
// hands but the model only 2, so a close of 5 is cut to 2; with the model at 0 nothing may be
// closed, whatever the account holds.
TEST_F(SimTradingTest, StrategyOrdersFollowTheModelSettings) {
    trading::StrategyHooks hooks;
    hooks.modelKind = &ModelKind;
    hooks.getModalPosition = &ModelRecord;
    Trade_SetStrategyHooks(hooks);
    Switch(ENV_HIS_SIM);
    EXPECT_EQ(Trade_TradeOrder("rb2501", DIR_OPEN_LONG, 1, 100, 3), -1) << "playback needs run mode 2";
    Switch(ENV_REAL_SIM);
    OpenLong("rb2501", 4);
    g_modelKind = 1;
    EXPECT_EQ(Trade_TradeOrder("rb2501", DIR_CLOSE_LONG, 5, 90, 3), 2) << "closes are capped by the model";
    g_modelKind = 0;
    EXPECT_EQ(Trade_TradeOrder("rb2501", DIR_CLOSE_LONG, 5, 90, 3), -1) << "no model position to close";
    instruments->brokerKind = 1;
    g_modelKind = 1;
    ASSERT_GT(Trade_TradeOrder("rb2501", DIR_CLOSE_LONG, 1, 90, 3), 0);
    EXPECT_EQ(LastEntry().m_tradeVar.tradeDirection, DIR_OPEN_SHORT)
        << "the netting broker opens the other side";
    instruments->brokerKind = 0;
    // The hooks are not part of what TearDown resets, so the test has to remove them itself.
    Trade_SetStrategyHooks({});
}

TEST_F(SimTradingTest, ReleaseStoresTheSimulatedSummariesAndEndsWithoutEnvironment) {
    Switch(ENV_REAL_SIM, 123456);
    Trade_Release();
    EXPECT_EQ(g_tradeEnv.load(), ENV_NONE);
    // There is one row per environment, and only the one that was given start money has an amount.
    EXPECT_EQ(QueryRows(kFile, "select TradeEnv, PreMoney from TradeUserInfo order by TradeEnv"),
              (std::vector<std::string>{"0|0.0", "1|123456.0", "2|0.0"}));
}

// Supplies a fixed bar with a bid of 99 and an ask of 101 to fill against; true tells the caller
// that a bar is there.
bool FastPlaybackBar(BarRecord& out) {
    out = BarRecord{};
    BarRecord_SetCode(out, "rb2501");
    out.time = 1704157200;
    out.close = 100;
    out.bidPrice = 99;
    out.askPrice = 101;
    return true;
}

TEST_F(SimTradingTest, FastPlaybackFillsAgainstTheBarOrCancelsTheOrder) {
    trading::StrategyHooks hooks;
    hooks.playbackBar = &FastPlaybackBar;
    Trade_SetStrategyHooks(hooks);
    Switch(ENV_HIS_SIM);
    Trade_SetRunMode(2);
    g_bFastPlayback = 1;
    // No tick is sent: the limit of 102 reaches the bar's ask of 101, so the order is filled
    // within the call.
    EXPECT_EQ(Trade_TradeOrder("rb2501", DIR_OPEN_LONG, 2, 102, 5), 2);
    EXPECT_EQ(Trade_GetCodePositionInfo("rb2501").todayLongPosition, 2);
    std::vector<PositionClass> sides;
    Core().books.ReadCodePositionData(ENV_HIS_SIM, "rb2501", sides);
    ASSERT_EQ(sides.size(), 2u);
    EXPECT_DOUBLE_EQ(sides[0].positionAveragePrice, 101) << "filled at the bar's ask";

    EXPECT_EQ(Trade_TradeOrder("rb2501", DIR_OPEN_LONG, 1, 100, 5), -1) << "below the ask: no fill";
    // The order was entered before it failed to match, so it stays in the list as cancelled and is
    // not left working.
    EXPECT_EQ(LastEntry().tradeStatus, STATUS_CANCELLED);
    std::vector<EntrustRecord> working;
    EXPECT_EQ(TradeList_FormatOrderRows(working, ""), 0);
    // The fast playback flag, the run mode and the hooks are process-wide and TearDown leaves them
    // alone, so they are put back here.
    g_bFastPlayback = 0;
    Trade_SetRunMode(0);
    Trade_SetStrategyHooks({});
}

} // namespace
