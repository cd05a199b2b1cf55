#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>

#include "foundation/time_helpers.h"
#include "trading/books/trading_core.h"
#include "trading/orders/tests/fake_instruments.h"
#include "trading/tradedb/trade_db.h"

namespace account_test {

// The exchanges' clock, as the terminal runs on it.
inline void UseExchangeClock() {
    setenv("TZ", "Asia/Shanghai", 1);
    tzset();
}

// A trading core over the fake contracts (trade unit 10), in the simulation environment.
inline std::shared_ptr<FakeInstruments> InstallFakeCore() {
    auto instruments = std::make_shared<FakeInstruments>();
    Trade_InstallCore(instruments);
    g_tradeEnv = ENV_REAL_SIM;
    return instruments;
}

// A fill as the trade table gives it back.
inline TradeRecord Fill(const char* code, int direction, int vol, double price, const char* time,
                        const char* commission) {
    TradeRecord r;
    r.strCode = code;
    r.strCodeName = std::string("name_") + code;
    r.direction = direction;
    r.vol = vol;
    r.price = price;
    r.strPrice = std::to_string(static_cast<long long>(price));
    r.strVol = std::to_string(vol);
    r.strTradeTime = time;
    r.tradeTime = static_cast<double>(Fun_ParseDateTimeFull(time));
    r.strCommision = commission;
    r.strBuySell = Trade_BuySellText(direction);
    r.strKaiPing = Trade_KaiPingText(direction, false);
    return r;
}

// Two days of two contracts, oldest first: a long of rb2501 closed in three steps (the last
// close larger than what is open) and a short of cu2501 closed at a loss.
//   close 1: rb long  1 x (3520 - 3500) =  20 points =  200
//   close 2: cu short 1 x (70000 - 70030) = -30 points = -300
//   close 3: rb long  1 x (3510 - 3500) =  10 points =  100
//   close 4: rb long  3 x (3495 - 3490) =  15 points =  150 (2 of its 5 lots had no opening)
inline std::vector<TradeRecord> TwoDayFills() {
    return {Fill("rb2501", 3, 2, 3500, "2024-03-04 09:00:00", "4"),
            Fill("cu2501", 1, 1, 70000, "2024-03-04 10:00:00", "2"),
            Fill("rb2501", 4, 1, 3520, "2024-03-04 11:00:00", "1"),
            Fill("cu2501", 2, 1, 70030, "2024-03-04 14:00:00", "1"),
            Fill("rb2501", 4, 1, 3510, "2024-03-05 09:30:00", "1"),
            Fill("rb2501", 3, 3, 3490, "2024-03-05 10:00:00", "6"),
            Fill("rb2501", 4, 5, 3495, "2024-03-05 13:00:00", "5")};
}

} // namespace account_test
