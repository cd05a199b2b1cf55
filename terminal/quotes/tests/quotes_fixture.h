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
