#pragma once

// The real trading core in the simulation environment over fixed contracts, in a fresh install
// tree with the built trade database; rb2501 and rb2505 have live series, cheap0 trades below 1.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "foundation/tests/sqlite_test_support.h"
#include "marketstore/tick_store.h"
#include "platform/clock.h"
#include "trading/books/last_quote.h"
#include "trading/books/trading_core.h"
#include "trading/orders/code_position_info.h"
#include "trading/orders/tests/fake_instruments.h"
#include "trading/orders/trade_env.h"

class TradingCoreTest : public DatabaseTest {
protected:
    void SetUp() override {
        DatabaseTest::SetUp();
        CopyBuilt("resource/Template/tradeData.db");
        // The tick store outlives a test: an earlier test's quotes must not price this one's orders.
        Tv_DeleteTickStore();
        for (const char* code : {"rb2501", "rb2505", "cheap0"}) {
            InstrumentRecord& r = instruments->records[code];
            r.code = code;
            r.displayName = std::string("name_") + code;
            r.tickValue = 10;
            r.marginRatio = 0.1;
            r.serviceMarginRatio = 0.05;
            r.minChange = 0.2;
            r.decimals = 1;
        }
        instruments->records["cheap0"].minChange = 0.001;
        instruments->records["cheap0"].decimals = 3;
        Trade_InstallCore(instruments);
        Trade_ClearCodePositionInfo();
        Trade_ClearLastQuoteCache();
        Trade_Init();
        TradeSetEnv(ENV_REAL_SIM);
        g_bTradeNotify = 0;
        Trade_Core().books.SetStartMoney(10000000);
        DrainLineQueue();
    }
    void TearDown() override {
        for (const std::string& key : keys_)
            Tv_UnSubHqListData(kOwner, key);
        Tv_DeleteTickStore();
        g_tradeEnv = ENV_NONE;
        Trade_ClearCodePositionInfo();
        DrainLineQueue();
        Trade_InstallCore(std::make_shared<FakeInstruments>());
    }

    // A live tick: last, bid last - 0.2, ask last + 0.2.
    void Quote(const char* code, double last) {
        keys_.push_back(Tv_SubHqListData(code, kOwner));
        TickRecord tick;
        std::memset(&tick, 0, sizeof tick);
        TickRecord_SetText(tick.code, code);
        tick.time = static_cast<double>(platform::NowSeconds());
        tick.last = tick.open = last;
        tick.bidPrice[0] = last - 0.2;
        tick.askPrice[0] = last + 0.2;
        tick.bidVolume[0] = tick.askVolume[0] = 100;
        Tv_TickStore().OnDataDepth(tick);
        Trade_ClearLastQuoteCache();
    }
    // Opens `vol` hands on a side (DIR_OPEN_LONG or DIR_OPEN_SHORT) at the live quote.
    void Open(const char* code, int direction, int vol) {
        BarRecord bar;
        Trade_GetLastQuote(bar, code);
        TradeVar order;
        order.strCode = code;
        order.tradeDirection = direction;
        order.vol = vol;
        order.price = direction == DIR_OPEN_LONG ? bar.askPrice + 1 : bar.bidPrice - 1;
        ASSERT_EQ(TradeOrder(order), TRADE_OK);
        TickRecord tick;
        std::memset(&tick, 0, sizeof tick);
        TickRecord_SetText(tick.code, code);
        tick.time = static_cast<double>(platform::NowSeconds());
        tick.last = bar.close;
        tick.bidPrice[0] = bar.bidPrice;
        tick.askPrice[0] = bar.askPrice;
        tick.bidVolume[0] = tick.askVolume[0] = 100;
        Trade_OnTick(tick);
    }
    static std::vector<TradeVar> DrainLineQueue() {
        std::vector<TradeVar> records;
        Trade_DrawLineQueue().TakeAll(records);
        return records;
    }
    // The environment's conditional orders of a contract, as the trigger manager holds them.
    static std::vector<TradeVar> Conditional(const char* code) {
        return Trade_GetTradeVarManager()->OptionOrders(code);
    }

    static constexpr std::uintptr_t kOwner = 0x5e5;
    std::shared_ptr<FakeInstruments> instruments = std::make_shared<FakeInstruments>();

private:
    std::vector<std::string> keys_;
};
