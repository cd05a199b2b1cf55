#pragma once

#include <string>

#include "foundation/identity.h"
#include "foundation/text_helpers.h"
#include "refdata/tests/refdata_fixture.h"

namespace quotes_test {

// The business server's catalogue with the markets of the quotes pages (kept in UTF-8 here, sent
// as the GBK the server sends).
inline std::string MarketsGoods() {
    return Fun_Utf8ToGbk(platform::ReadFile(std::string(SUITE_SOURCE_DIR) +
                                            "/terminal/quotes/tests/fixtures/goods_markets.json"));
}

// A tick of the code with its last and pre-settlement prices, every other field 0.
inline TickRecord PriceTick(const char* code, double last, double pre) {
    TickRecord tick{};
    TickRecord_SetText(tick.code, code);
    tick.last = last;
    tick.preSettlement = pre;
    return tick;
}

// A whole quote around the last price, as a trading day shows it.
inline TickRecord WholeTick(const char* code, double last, double pre) {
    TickRecord tick = PriceTick(code, last, pre);
    TickRecord_SetText(tick.exchange, "SHFE");
    tick.preClose = pre;
    tick.open = pre + 2;
    tick.high = last + 5;
    tick.low = pre - 4;
    tick.volume = 125000;
    tick.openInterest = 1800230;
    tick.preOpenInterest = 1790000;
    tick.bidPrice[0] = last - 1;
    tick.askPrice[0] = last + 1;
    tick.bidVolume[0] = 35;
    tick.askVolume[0] = 12;
    tick.time = 1712718000; // 11:00:00
    return tick;
}

// The whole reference start-up against the stand-in with that catalogue, and user "u1" logged in.
class QuotesTest : public refdata_test::RefdataTest {
protected:
    void SetUp() override {
        RefdataTest::SetUp();
        auto rules = ReferenceRules();
        rules.front() = standin::Rule::For("/hy/RecGoods.ashx").Body(MarketsGoods());
        server_.Script(rules);
        CFuturesInstrumentInfo::Goods_Data_Init();
        UserIdentity::SetUserId("u1", "", "1.0", 0, "");
        std::filesystem::remove_all(File("user"));
        std::filesystem::create_directories(File("user/u1"));
    }
};

} // namespace quotes_test
