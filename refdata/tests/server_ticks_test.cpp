#include "history_fixture.h"
#include "marketstore/kline_store.h"
#include "refdata/server_ticks.h"

namespace refdata_test {
namespace {

using standin::Rule;

std::string TickText(const std::string& code, int n) {
    return code + "|SHFE|" + std::to_string(1712714400 + n) +
           ".5|3500|10|200|3499|1|3501|2|3490|3495|3488|0|3300|3700|190|350000|3495|3510|3480";
}

// Each code becomes one item with two ticks, first_data and secode_data, which is why the test
// later expects two ticks per code.
std::string LatestReply(const std::vector<std::string>& codes) {
    std::string items;
    for (const auto& code : codes)
        items.append(items.empty() ? "" : ",")
            .append("{\"first_data\":\"")
            .append(TickText(code, 0))
            .append("\",\"secode_data\":\"")
            .append(TickText(code, 1))
            .append("\"}");
    return "{\"data_list\":[" + items + "]}";
}

std::vector<std::string> Split(const std::string& text) {
    std::vector<std::string> pieces;
    Fun_SplitString(text, ",", pieces);
    return pieces;
}

TEST_F(RefdataTest, ATickTextFillsItsFieldsAndCutsALongCode) {
    TickRecord tick{};
    Data_ParseTickText(
        "abcdefghijklmn|SHFE|1712714400.5|3500|10|200|3499|1|3501|2|3490|3495|3488|0|3300|3700|190|"
        "350000|3495|3510|3480",
        tick);
    // Of the 14 letters 9 are kept. The strnlen call stops at the field's size, so the check does
    // not depend on a terminator being there.
    EXPECT_EQ(std::string(tick.code, strnlen(tick.code, sizeof tick.code)), "abcdefghi");
    EXPECT_EQ(+tick.time, 1712714400.5);
    EXPECT_EQ(+tick.askVolume[0], 2);
    EXPECT_EQ(+tick.preSettlement, 3488);
    EXPECT_EQ(+tick.preOpenInterest, 190);
    EXPECT_EQ(+tick.low, 3480);
    BarRecord bar{};
    BarRecord_SetCode(bar, "rb2405");
    // The bar text carries no code, so the one set beforehand has to survive parsing. The time
    // comes first and ten values follow, from open = 1 to askVolume = 10.
    Data_ParseBarText("1712714400|1|2|3|4|5|6|7|8|9|10", bar);
    EXPECT_EQ(BarRecord_Code(bar), "rb2405");
    EXPECT_EQ(+bar.open, 1);
    EXPECT_EQ(+bar.askVolume, 10);
}

TEST_F(RefdataTest, LatestTicksGoInBatchesOf101ThenEvery100) {
    struct Case {
        int codes;
        std::vector<std::size_t> batches;
    };
    // The first batch takes up to 101 codes and later ones up to 100, so 202 codes go out as 101,
    // 100 and 1.
    for (const Case& c : {Case{1, {1}}, Case{101, {101}}, Case{102, {101, 1}}, Case{202, {101, 100, 1}}}) {
        std::vector<std::string> codes;
        for (int i = 0; i < c.codes; ++i)
            codes.push_back(std::string("c").append(std::to_string(1000 + i)));
        std::vector<Rule> rules;
        // The start moves on by the size of the batch just handled, so it must be advanced before
        // n is.
        for (std::size_t at = 0, n = 0; n < c.batches.size(); at += c.batches[n], ++n) {
            std::vector<std::string> batch(codes.begin() + static_cast<long>(at),
                                           codes.begin() + static_cast<long>(at + c.batches[n]));
            std::string list;
            for (const auto& code : batch)
                list += (list.empty() ? "" : ",") + code;
            rules.push_back(Rule::For("/market/get_lastest_tick_data")
                                .Query("codelist=" + list)
                                .Body(LatestReply(batch)));
        }
        // Clears what the previous case left on the server, so the requests counted below belong
        // to this case alone.
        server_.Reset();
        server_.Script(rules);
        TickMap ticks;
        ASSERT_TRUE(Data_GetLastestTickDataList(codes, ticks)) << c.codes;
        const auto requests = server_.RequestsTo("/market/get_lastest_tick_data");
        ASSERT_EQ(requests.size(), c.batches.size()) << c.codes;
        for (std::size_t n = 0; n < requests.size(); ++n)
            EXPECT_EQ(Split(requests[n].query.substr(std::string("codelist=").size())).size(), c.batches[n])
                << c.codes;
        ASSERT_EQ(ticks.size(), codes.size()) << c.codes;
        EXPECT_EQ(ticks[codes.back()].size(), 2u) << c.codes;
    }
    TickMap none;
    EXPECT_FALSE(Data_GetLastestTickDataList({}, none));
}

} // namespace
} // namespace refdata_test

namespace refdata_test {
namespace {

using standin::Rule;

std::string HistoryFixture(const std::string& name) {
    return platform::ReadFile(std::string(SUITE_SOURCE_DIR) + "/tools/fixtures/history/" + name);
}

// The K-line store puts in the conversion at start-up, as every program of the suite starts it.
class TodayTicksTest : public HistoryTest {
protected:
    void SetUp() override {
        HistoryTest::SetUp();
        Kline_InitStore();
    }
    void TearDown() override {
        // The conversion is a process-wide setting; taking it out keeps later tests from
        // inheriting it.
        Data_SetKbarToTick(nullptr);
        HistoryTest::TearDown();
    }
};

TEST_F(TodayTicksTest, TheDaysBarsBecomeTicksWithTheLatestTicksReferenceFields) {
    // The latest-tick reply: pre-close 3490, pre-settlement 3488, limits 3300 and 3700, first
    // bid 3499 x 1 and ask 3501 x 2.
    const std::string latest =
        "{\"data_list\":[{\"first_data\":\"rb2405|SHFE|1712714400|3500|10|200|3499|1|3501|2|3490|3495|3488|0|"
        "3300|3700|190|350000|3495|3510|3480\",\"secode_data\":\"rb2405|SHFE|1712714401|3500|10|200|3499|1|"
        "3501|"
        "2|3490|3495|3488|0|3300|3700|190|350000|3495|3510|3480\"}]}";
    // The latest-tick rule is tied to rb2405, while the day's rule answers for whichever code is
    // asked. This is what lets hc2405 below get its bars without a latest tick.
    server_.Script({Rule::For("/market/get_lastest_tick_data").Query("codelist=rb2405").Body(latest),
                    Rule::For("/market/get_today_tick_data").Body(HistoryFixture("today_ticks.json"))});
    std::vector<TickRecord> ticks;
    ASSERT_TRUE(Data_GetTodayTickData("rb2405", ticks));
    ASSERT_EQ(ticks.size(), 2u);
    EXPECT_EQ(+ticks[0].time, 1712710800);
    EXPECT_EQ(+ticks[0].last, 3502);
    EXPECT_EQ(+ticks[0].bidPrice[0], 3499.5); // the bar's own quotes
    EXPECT_EQ(+ticks[0].preSettlement, 3488);
    EXPECT_EQ(+ticks[0].upperLimit, 3700);
    EXPECT_EQ(+ticks[0].preOpenInterest, 190);
    EXPECT_EQ(+ticks[1].bidPrice[0], 3499); // the last tick quotes as the latest one
    EXPECT_EQ(+ticks[1].askVolume[0], 2);
    EXPECT_EQ(server_.RequestsTo("/market/get_today_tick_data").at(0).query.rfind("code=rb2405&num=30&", 0),
              0u);
    EXPECT_EQ(Data_GetLastTickTime("rb2405"), 3488); // the pre-settlement price, the chart's base

    // A code the latest ticks do not know still gets its day, with zero reference fields.
    ticks.clear();
    ASSERT_TRUE(Data_GetTodayTickData("hc2405", ticks));
    ASSERT_EQ(ticks.size(), 2u);
    EXPECT_EQ(+ticks[0].preSettlement, 0);
    EXPECT_EQ(+ticks[1].bidPrice[0], 0);
    EXPECT_EQ(Data_GetLastTickTime("hc2405"), 0);
}

TEST_F(TodayTicksTest, AnEmptyDayAddsNothingAndNoReplyAnswersFalse) {
    server_.Script({Rule::For("/market/get_today_tick_data").Body("{\"data_list\":[]}")});
    // Starts with one tick in the list, so the size checks show that neither an empty day nor a
    // failure clears or extends it.
    std::vector<TickRecord> ticks(1);
    EXPECT_TRUE(Data_GetTodayTickData("rb2405", ticks));
    EXPECT_EQ(ticks.size(), 1u);
    server_.Reset();
    // An empty body is no usable reply and gives false, unlike the empty data_list above, which is
    // a valid answer for a day without bars.
    server_.Script({Rule::For("/market/get_today_tick_data").Body("")});
    EXPECT_FALSE(Data_GetTodayTickData("rb2405", ticks));
    EXPECT_EQ(ticks.size(), 1u);
}

} // namespace
} // namespace refdata_test
