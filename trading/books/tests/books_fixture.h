/*
 * Takes an order through a book without a trade database: Order() builds it, Fill() adds, entrusts
 * and fills it, and Side() reads the resulting position back. The environment is a global that the
 * book calls depend on, so it is set before each test and reset after it.
 */
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "trading/books/trade_list_manager.h"
#include "trading/orders/tests/fake_instruments.h"

// A book in the simulation environment with one million of starting money.
class BooksTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_tradeEnv = ENV_REAL_SIM;
        g_bTradeNotify = 0;
        books.SetStartMoney(1000000);
    }
    void TearDown() override { g_tradeEnv = ENV_NONE; }

    TradeVar Order(int direction, int vol, double price, const char* code = "rb2501") {
        TradeVar v;
        v.strCode = code;
        v.tradeDirection = direction;
        v.vol = vol;
        v.price = price;
        return v;
    }
    // Adds, entrusts and fills an order completely; returns its reference.
    int Fill(int direction, int vol, double price, const char* code = "rb2501", bool isToday = true) {
        TradeVar v = Order(direction, vol, price, code);
        int ref = -1;
        if (isToday) {
            EXPECT_EQ(books.AddData(g_tradeEnv, v, 0, false), TRADE_OK);
        } else {
            // This way in takes no environment and skips the checks of AddData; the position tests
            // use it to import yesterday's hands.
            EXPECT_EQ(books.AddDataToList(v, 0, false), TRADE_OK);
        }
        ref = v.orderRef;
        books.SetEntrustData(price, ref, "B1", "2024-01-02 09:00:00", direction, 1);
        books.CreateTradeId(ref, vol, 0, "2024-01-02 09:00:01", "T" + std::to_string(ref), price, price);
        return ref;
    }
    PositionClass Side(int side, const char* code = "rb2501") {
        std::vector<PositionClass> out;
        books.ReadCodePositionData(g_tradeEnv, code, out);
        // Index 0 is the long side and 1 the short. Unless the read gives both, a default position
        // is returned instead of indexing past the end.
        return out.size() == 2 ? out[side] : PositionClass{};
    }

    std::shared_ptr<FakeInstruments> instruments = std::make_shared<FakeInstruments>();
    TradeListManager books{instruments};
};
