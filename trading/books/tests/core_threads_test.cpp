// The simulated-matching thread keeps feeding ticks while the UI thread enters orders and
// switches the environment: every switch waits for the tick step in progress.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <thread>

#include "trading/books/trading_core.h"
#include "trading/orders/tests/fake_instruments.h"

namespace {

TEST(TradingCoreThreads, TicksRunWhileOrdersArriveAndTheEnvironmentSwitches) {
    auto instruments = std::make_shared<FakeInstruments>();
    Trade_InstallCore(instruments);
    trading::TradingCore& core = Trade_Core();
    g_tradeEnv = ENV_REAL_SIM;
    g_bTradeNotify = 0;
    core.books.SetStartMoney(1e9);

    std::atomic<bool> running{true};
    std::atomic<int> steps{0};
    std::thread matching([&] {
        TickRecord tick;
        std::memset(&tick, 0, sizeof tick);
        TickRecord_SetText(tick.code, "rb2501");
        tick.last = 100;
        tick.bidPrice[0] = 99;
        tick.askPrice[0] = 101;
        tick.bidVolume[0] = tick.askVolume[0] = 1;
        while (running.load()) {
            tick.time += 1;
            Trade_OnTick(tick);
            ++steps;
        }
    });
    for (int i = 0; i < 200; ++i) {
        TradeVar buy;
        buy.strCode = "rb2501";
        buy.tradeDirection = DIR_OPEN_LONG;
        buy.vol = 1;
        buy.price = 101;
        if (core.books.AddData(g_tradeEnv, buy, 0, true) == TRADE_OK)
            Trade_GetTradeVarManager()->PushOrder(buy);
    }
    TradeSetEnv(ENV_HIS_SIM);
    TradeSetEnv(ENV_REAL_SIM);
    running = false;
    matching.join();
    EXPECT_GT(steps.load(), 0);
    // Every order entered in the simulation was filled there: none was lost by the switches.
    const std::int32_t filled = core.books.QueryCodePositionData(ENV_REAL_SIM, "rb2501", DIR_CLOSE_LONG);
    const std::size_t waiting = core.managers[ENV_REAL_SIM]->PendingCount() +
                                core.managers[ENV_REAL_SIM]->WorkingOrders("rb2501").size();
    EXPECT_EQ(static_cast<std::size_t>(filled) + waiting, 200u);
    g_tradeEnv = ENV_NONE;
    Trade_InstallCore(std::make_shared<FakeInstruments>());
}

} // namespace
