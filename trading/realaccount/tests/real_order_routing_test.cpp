/*
 * Turns orders for the real account into broker commands and checks what reaches the command
 * queue: closes split by the age of the position, opens under a real contract, cancels, and
 * re-sends at the newest price. No broker takes part; a routing function is called directly, then
 * Trade_CommandQueue is emptied and its content compared. Closes also lower the usable position
 * counts at once, and these are checked too. The core, the counts, the queue and g_tradeEnv are
 * shared by the whole process, so they are set up afresh before use.
 */
#include "trading/realaccount/real_order_routing.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "marketstore/tick_store.h"
#include "platform/clock.h"

#include "trading/books/trading_core.h"
#include "trading/orders/broker_queues.h"
#include "trading/orders/tests/fake_instruments.h"
#include "trading/orders/trade_env.h"

namespace {

class RealOrderRoutingTest : public ::testing::Test {
protected:
    void SetUp() override {
        Trade_InstallCore(std::make_shared<FakeInstruments>());
        g_tradeEnv.store(ENV_REAL);
        Trade_ClearCodePositionInfo();
        // Commands left by an earlier test would otherwise be taken for this one's.
        Drain();
    }
    void TearDown() override { g_tradeEnv.store(ENV_NONE); }

    // Empties the queue and returns the commands in the order they were sent; also used just to
    // discard them.
    static std::vector<TradeCommand> Drain() {
        std::vector<TradeCommand> commands;
        TradeCommand c;
        while (Trade_CommandQueue().TryPop(c))
            commands.push_back(c);
        return commands;
    }
    // Sets only the usable hands and not the position totals, which is enough for the closes to go
    // out: the split is worked out from what is usable.
    static void SetUsable(const std::string& code, std::int32_t yesterdayLong, std::int32_t todayLong,
                          std::int32_t yesterdayShort, std::int32_t todayShort) {
        Trade_ChangeCodePositionInfo(code, [&](CodePositionInfo& info) {
            info.strCode = code;
            info.yesterdayLongCanUsePosition = yesterdayLong;
            info.todayLongCanUsePosition = todayLong;
            info.yesterdayShortCanUsePosition = yesterdayShort;
            info.todayShortCanUsePosition = todayShort;
        });
    }
    static TradeVar Order(std::int32_t direction, std::int32_t volume, const char* code = "rb2505") {
        TradeVar order;
        order.strCode = code;
        order.tradeDirection = direction;
        order.vol = volume;
        order.price = 3500;
        return order;
    }
};

TEST_F(RealOrderRoutingTest, ClosesSplitIntoYesterdayThenToday) {
    struct Case {
        const char* name;
        std::int32_t direction, volume, yesterday, today;
        std::int32_t result;
        std::vector<std::pair<std::int32_t, std::uint8_t>> parts; // volume, close today
        std::int32_t yesterdayLeft, todayLeft;
    };
    // In the first case yesterday's 3 hands go first and the other 2 come from today's 4, leaving
    // 2. In the second only 3 of the 5 hands asked for can be sent, and the result is still
    // TRADE_OK; an error comes only when nothing is usable.
    const Case cases[] = {
        {"5 of 3+4", DIR_CLOSE_LONG, 5, 3, 4, TRADE_OK, {{3, 0}, {2, 1}}, 0, 2},
        {"5 of 0+3", DIR_CLOSE_LONG, 5, 0, 3, TRADE_OK, {{3, 1}}, 0, 0},
        {"short 2 of 6", DIR_CLOSE_SHORT, 2, 6, 0, TRADE_OK, {{2, 0}}, 4, 0},
        {"nothing usable", DIR_CLOSE_LONG, 2, 0, 0, TRADE_NOT_ENOUGH_POSITION, {}, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Trade_ClearCodePositionInfo();
        const bool isLong = c.direction == DIR_CLOSE_LONG;
        // The side that is not being closed gets 0 hands, so taking from the wrong side would show
        // up as a missing command.
        SetUsable("rb2505", isLong ? c.yesterday : 0, isLong ? c.today : 0, isLong ? 0 : c.yesterday,
                  isLong ? 0 : c.today);
        TradeVar order = Order(c.direction, c.volume);
        EXPECT_EQ(Trade_TradeVarToCommand(order), c.result);
        const auto commands = Drain();
        ASSERT_EQ(commands.size(), c.parts.size());
        std::int32_t lastRef = -1;
        for (std::size_t i = 0; i < commands.size(); ++i) {
            EXPECT_EQ(commands[i].commandType, isLong ? CMD_CLOSE_LONG : CMD_CLOSE_SHORT);
            EXPECT_EQ(commands[i].volume, c.parts[i].first);
            EXPECT_EQ(commands[i].bCloseToday, c.parts[i].second);
            EXPECT_NE(commands[i].orderRef, lastRef); // each part its own order
            lastRef = commands[i].orderRef;
        }
        // No fill has happened yet: the hands are taken off as soon as the commands are queued, so
        // a second close cannot use them again.
        const CodePositionInfo info = Trade_GetCodePositionInfo("rb2505");
        EXPECT_EQ(isLong ? info.yesterdayLongCanUsePosition : info.yesterdayShortCanUsePosition,
                  c.yesterdayLeft);
        EXPECT_EQ(isLong ? info.todayLongCanUsePosition : info.todayShortCanUsePosition, c.todayLeft);
    }
}

TEST_F(RealOrderRoutingTest, OpensGoOutWholeUnderTheRealContract) {
    TradeVar order = Order(DIR_OPEN_SHORT, 4, "rbZL");
    // The order is changed by the call: its code becomes the real contract, and it receives the
    // reference its command carries.
    EXPECT_EQ(Trade_TradeVarToCommand(order), TRADE_OK);
    EXPECT_EQ(order.strCode, "rb2501");
    const auto commands = Drain();
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(commands[0].commandType, CMD_OPEN_SHORT);
    EXPECT_EQ(commands[0].strCode, "rb2501");
    EXPECT_EQ(commands[0].volume, 4);
    EXPECT_EQ(commands[0].orderRef, order.orderRef);
}

TEST_F(RealOrderRoutingTest, RestoreGivesTheHandsBackToTheirPart) {
    CodePositionInfo info;
    Trade_RestoreYesterdayTodayVol(info, 2, DIR_CLOSE_LONG, true);
    Trade_RestoreYesterdayTodayVol(info, 3, DIR_CLOSE_SHORT, false);
    // Zero hands and an opening direction both leave the counts untouched, as the checks below
    // show: only the 2 and the 3 have arrived.
    Trade_RestoreYesterdayTodayVol(info, 0, DIR_CLOSE_LONG, false);
    Trade_RestoreYesterdayTodayVol(info, 5, DIR_OPEN_LONG, false);
    EXPECT_EQ(info.todayLongCanUsePosition, 2);
    EXPECT_EQ(info.yesterdayShortCanUsePosition, 3);
    EXPECT_EQ(info.yesterdayLongCanUsePosition + info.todayShortCanUsePosition, 0);
}

TEST_F(RealOrderRoutingTest, AWorkingOrderIsCancelledOnce) {
    TradeVar order = Order(DIR_OPEN_LONG, 1);
    ASSERT_EQ(Trade_TradeVarToCommand(order), TRADE_OK);
    Drain();
    // Not entrusted yet: nothing to cancel at the broker.
    Trade_OrderCancel(order.orderRef, "88");
    EXPECT_TRUE(Drain().empty());
    // Records the broker's number for the order, which makes it entrusted; only from here on is
    // there something to cancel.
    Trade_Core().books.SetEntrustData(3500, order.orderRef, "88", "2025-01-02 10:00:00", DIR_OPEN_LONG, 0);
    EXPECT_EQ(Trade_OrderCancel(order.orderRef, "88"), TRADE_OK);
    // The first cancel is still unanswered, so repeating it must not queue a second command.
    Trade_OrderCancel(order.orderRef, "88");
    const auto commands = Drain();
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(commands[0].commandType, CMD_CANCEL);
    EXPECT_EQ(commands[0].strOrderSysId, "88");
    EXPECT_EQ(commands[0].orderRef, order.orderRef);
    Trade_OrderCancel(12345, "1"); // unknown order: nothing
    EXPECT_TRUE(Drain().empty());
}

} // namespace

namespace {

// A cancelled strategy order marked for a re-send goes out again with its rest, buys from the
// ask and sells from the bid, the chase added, and the re-send count moves to the new order.
TEST(RealOrderReSend, TheRestGoesOutAgainAtTheNewestPrice) {
    auto instruments = std::make_shared<FakeInstruments>();
    // With a minimum price change of 1, the chase comes to 3 points in the prices expected below.
    instruments->records["rb2505"].minChange = 1;
    Trade_InstallCore(instruments);
    g_tradeEnv.store(ENV_REAL);
    Trade_InstallRealOrderRouting();
    // No login runs here, so the position and order imports are marked as finished by hand.
    Trade_Core().books.SetPositionsLoaded(true);
    Trade_Core().books.SetOrdersLoaded(true);
    TradeCommand drop;
    while (Trade_CommandQueue().TryPop(drop)) {
    }
    // Subscribed before the tick is delivered; the returned key is needed again to unsubscribe at
    // the end.
    const std::string key = Tv_SubHqListData("rb2505", 77);
    TickRecord tick;
    std::memset(&tick, 0, sizeof tick);
    TickRecord_SetText(tick.code, "rb2505");
    tick.time = static_cast<double>(platform::NowSeconds());
    tick.last = tick.open = 3500;
    // Bid, last and ask all differ, so the price of the new order shows which of them was used.
    tick.bidPrice[0] = 3499;
    tick.askPrice[0] = 3501;
    tick.bidVolume[0] = tick.askVolume[0] = 10;
    Tv_TickStore().OnDataDepth(tick);

    // A buy is expected at 3501 + 3 = 3504 and a sell at 3499 - 3 = 3496.
    for (const auto& [direction, base] :
         {std::pair{DIR_OPEN_LONG, 3501.0 + 3}, std::pair{DIR_OPEN_SHORT, 3499.0 - 3}}) {
        TradeVar order;
        order.strCode = "rb2505";
        order.tradeDirection = direction;
        order.vol = 3;
        // Far from the current quotes, so a re-send that kept the old price would be noticed.
        order.price = 3400;
        order.strMemo = "model";
        ASSERT_EQ(Trade_TradeVarToCommand(order), TRADE_OK);
        // Removes the first command, so the next one popped can only be the re-send.
        Trade_CommandQueue().TryPop(drop);
        Trade_Core().books.SetCancelFlag(ENV_REAL, order.orderRef, 3);
        Trade_SetReOrderCount(order.orderRef, 2);
        Trade_CancelAndReOrder(order.orderRef, "test");
        TradeCommand again;
        ASSERT_TRUE(Trade_CommandQueue().TryPop(again));
        // Nothing was filled, so the rest is the full 3 hands.
        EXPECT_EQ(again.volume, 3);
        EXPECT_DOUBLE_EQ(again.price, base);
        EXPECT_NE(again.orderRef, order.orderRef);
        // The count of 2 moves to the new reference and the old one drops to 0, so the tally
        // carries on through a chain of re-sends.
        EXPECT_EQ(Trade_GetReOrderCount(again.orderRef), 2);
        EXPECT_EQ(Trade_GetReOrderCount(order.orderRef), 0);
    }
    // Without a count nothing is sent again.
    Trade_CancelAndReOrder(4242, "test");
    EXPECT_FALSE(Trade_CommandQueue().TryPop(drop));
    Tv_UnSubHqListData(77, key);
    Trade_ClearOrderRefMap();
    g_tradeEnv.store(ENV_NONE);
}

} // namespace
