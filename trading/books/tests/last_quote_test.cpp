// The newest quote of a contract without live ticks comes from the data server (the stand-in),
// and the answer is remembered for a few seconds so polling order boxes do not ask every time.
#include "trading/books/last_quote.h"

#include "refdata/server_ticks.h"
#include "refdata/tests/refdata_fixture.h"
#include "trading/orders/trade_env.h"

namespace {

using standin::Rule;

// Puts the same tick under both keys of the answer. The fields go by position: last is the fourth,
// while the ask stays 3501 whatever last is.
std::string Reply(const std::string& code, double last) {
    const std::string tick = code + "|SHFE|1712714401.5|" + std::to_string(last) +
                             "|10|200|3499|1|3501|2|3490|3495|3488|0|3300|3700|190|350000|3495|3510|3480";
    return "{\"data_list\":[{\"first_data\":\"" + tick + "\",\"secode_data\":\"" + tick + "\"}]}";
}

class LastQuoteTest : public refdata_test::RefdataTest {
protected:
    void SetUp() override {
        RefdataTest::SetUp();
        // The remembered quotes outlive a test, and one left from before would keep the server
        // from being asked.
        Trade_ClearLastQuoteCache();
        g_tradeEnv = ENV_REAL_SIM;
    }
    void TearDown() override {
        g_tradeEnv = ENV_NONE;
        RefdataTest::TearDown();
    }
};

TEST_F(LastQuoteTest, AContractWithoutLiveTicksIsAskedOfTheServerOnceEveryFewSeconds) {
    server_.Script(
        {Rule::For("/market/get_lastest_tick_data").Query("codelist=rb2405").Body(Reply("rb2405", 3500))});
    BarRecord bar;
    Trade_GetLastQuote(bar, "rb2405");
    EXPECT_DOUBLE_EQ(bar.close, 3500);
    EXPECT_DOUBLE_EQ(bar.askPrice, 3501);
    EXPECT_EQ(BarRecord_Code(bar), "rb2405");
    Trade_GetLastQuote(bar, "rb2405");
    EXPECT_DOUBLE_EQ(bar.close, 3500);
    // Still one request after two calls: the second was answered from memory.
    EXPECT_EQ(server_.RequestsTo("/market/get_lastest_tick_data").size(), 1u);

    server_.Reset();
    server_.Script(
        {Rule::For("/market/get_lastest_tick_data").Query("codelist=rb2405").Body(Reply("rb2405", 3600))});
    // The new script alone would not show while the old answer is remembered. Six seconds on the
    // test clock outlast it, so 3600 replaces 3500 without a real wait.
    clock_.Advance(std::chrono::seconds(6));
    Trade_GetLastQuote(bar, "rb2405");
    EXPECT_DOUBLE_EQ(bar.close, 3600);
}

TEST_F(LastQuoteTest, NoTickAnywhereGivesAZeroBar) {
    server_.Script({Rule::For("/market/get_lastest_tick_data").Body("{\"data_list\":[]}")});
    BarRecord bar;
    // Starts at 1 so that the checks prove the bar is cleared and not just left as it was.
    bar.close = 1;
    Trade_GetLastQuote(bar, "zz9999");
    EXPECT_DOUBLE_EQ(bar.time, 0);
    EXPECT_DOUBLE_EQ(bar.close, 0);
}

} // namespace
