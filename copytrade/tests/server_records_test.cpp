// The readers of an account's records on the business server, over replies of the stand-in:
// the field counts each accepts, the direction table, quotes removed before the split, the
// money curve reversed, and replies of the wrong shape.
#include <gmock/gmock.h>

#include <ctime>

#include "copytrade/records/server_records.h"
#include "foundation/request_paths.h"
#include "foundation/tests/sqlite_test_support.h"
#include "refdata/instrument_info.h"
#include "tools/standin/testing/standin.h"

namespace {

// n fields "f0|f1|...", with the given fields replaced.
std::string Fields(std::size_t n, std::initializer_list<std::pair<std::size_t, std::string>> set = {}) {
    // Builds a text whose field i reads "f" and i unless it is replaced: Fields(3, {{1, "x"}})
    // gives "f0|x|f2". An index in set must be below n, as it is not checked.
    std::vector<std::string> f(n);
    for (std::size_t i = 0; i < n; ++i)
        f[i] = "f" + std::to_string(i);
    for (const auto& [i, text] : set)
        f[i] = text;
    std::string joined;
    // The bar goes before every field but the first, so n fields have n - 1 bars and split back
    // into exactly n.
    for (std::size_t i = 0; i < n; ++i)
        joined += (i ? "|" : "") + f[i];
    return joined;
}

// Wraps the texts in the server's JSON shape: Reply({"a", "b"}) gives {"data":["a","b"]}, and no
// texts give an empty array. Nothing is escaped, so a text must not hold double quotes or
// backslashes.
std::string Reply(std::initializer_list<std::string> texts) {
    std::string body = "{\"data\":[";
    bool first = true;
    for (const std::string& t : texts) {
        body += (first ? "\"" : ",\"") + t + "\"";
        first = false;
    }
    return body + "]}";
}

// Formats in the machine's own time zone, so the expected text agrees with the reader's in
// whatever zone the test runs. The format needs 19 characters and the closing zero.
std::string LocalTime(std::time_t t) {
    std::tm tm{};
    localtime_r(&t, &tm);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &tm);
    return text;
}

class ServerRecordsTest : public InstallTreeTest {
protected:
    void SetUp() override {
        InstallTreeTest::SetUp();
        // The server address is set first and the request paths are made from it afterwards.
        UseServersAt(server_.Port());
        Data_InitRequestPaths();
        CFuturesInstrumentInfo::ResetForTesting();
        CFuturesInstrumentInfo::SetUserId("u1", "", "1.88", 0, "");
    }
    // The instrument data is static, so it is reset here as well as in SetUp and does not reach
    // the next test.
    void TearDown() override { CFuturesInstrumentInfo::ResetForTesting(); }
    void Answer(const std::string& path, const std::string& body) {
        // Drops the earlier rules and the recorded requests too, so RequestsTo(path).at(0) is the
        // first request after this answer.
        server_.Reset();
        server_.Script({standin::Rule::For(path).Body(body)});
    }
    standin::StandinServer server_;
};

TEST_F(ServerRecordsTest, TradesTakeSixteenFieldsAndTheDirectionTable) {
    // The numbers are field positions. The three times are easy to mix up: 6 is the trade time, 12
    // the placing time and 13 the order time.
    const std::string trade = Fields(16, {{2, "rb2505"}, {3, "2"}, {4, "3500"}, {5, "3"}, {6, "20250102 09:01:02"},
                                          {7, "O7"}, {9, "T9"}, {11, "cond"}, {12, "t12"}, {13, "t13"},
                                          {14, "螺纹钢"}, {15, "1.5"}});
    // The count must be exactly 16. The neighbours with 15 and 17 fields carry a valid direction,
    // so their length alone can keep them out, and one row remains.
    Answer("/trade/getorder.ashx", Reply({Fields(15, {{3, "3"}}), trade, Fields(17, {{3, "3"}})}));
    std::vector<ServerTradeRow> rows;
    Trade_GetServerTrades(rows, "");
    ASSERT_EQ(rows.size(), 1u);
    const ServerTradeRow& r = rows[0];
    EXPECT_EQ(std::vector<std::string>({r.strCode, r.strName, r.strBuySell, r.strOpenClose, r.strPrice, r.strVolume,
                                        r.strCommission, r.strPlaceTime, r.strOrderTime, r.strTradeTime, r.strOrderNo,
                                        r.strTradeNo, r.strCondition, r.strState}),
              std::vector<std::string>({"rb2505", "螺纹钢", "买", "平昨", "3500", "3", "1.5", "t12", "t13",
                                        "20250102 09:01:02", "O7", "T9", "cond", "已成交"}));
    // An empty key asks for the platform user: kind 2 and the count of 50.
    const auto requests = server_.RequestsTo("/trade/getorder.ashx");
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].query, "appKey=u1|2|50");

    struct Case {
        const char* code;
        const char* buySell;
        const char* openClose;
    };
    // Field 3 gives both texts at once: 3 is buy and open, 4 is sell and close. 5 gives the
    // warning text in both, while 0 and text that is no number leave both empty.
    const Case cases[] = {{"1", "卖", "开仓"}, {"2", "买", "平昨"}, {"3", "买", "开仓"}, {"4", "卖", "平昨"},
                          {"5", "警告", "警告"}, {"0", "", ""},       {"x", "", ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        Answer("/trade/getorder.ashx", Reply({Fields(16, {{3, c.code}})}));
        rows.clear();
        Trade_GetServerTrades(rows, "P100");
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0].strBuySell, c.buySell);
        EXPECT_EQ(rows[0].strOpenClose, c.openClose);
        // A key that is given replaces the platform user in the query; kind and count stay the
        // same.
        EXPECT_EQ(server_.RequestsTo("/trade/getorder.ashx").at(0).query, "appKey=P100|2|50");
    }
}

TEST_F(ServerRecordsTest, ConditionalOrdersLoseTheirQuotesBeforeTheSplit) {
    const std::time_t at = 1735780000;
    // A quote inside field 6 and around field 14; the fields after them keep their places.
    const std::string order = Fields(24, {{5, "rb2505"}, {6, "螺'纹'钢"}, {7, "3"}, {8, "2"}, {9, "3456"},
                                          {14, "'价格>=3400'"}, {23, std::to_string(at)}});
    // The text with 23 fields is dropped, although its direction is valid, because field 23 needs
    // a 24th.
    Answer("/trade/GetOrderMa.ashx", Reply({Fields(23, {{7, "1"}}), order}));
    std::vector<ServerConditionRow> rows;
    Trade_GetServerConditionOrders(rows, "");
    ASSERT_EQ(rows.size(), 1u);
    const ServerConditionRow& r = rows[0];
    EXPECT_EQ(std::vector<std::string>({r.strCode, r.strName, r.strBuySell, r.strOpenClose, r.strPrice, r.strVolume,
                                        r.strValidity, r.strCondition, r.strState, r.strOrderTime, r.strReserved}),
              std::vector<std::string>({"rb2505", "螺纹钢", "买", "开仓", "3456", "2", "即日", "价格>=3400", "工作中",
                                        LocalTime(at), ""}));
    EXPECT_EQ(server_.RequestsTo("/trade/GetOrderMa.ashx").at(0).query, "appkey=u1|3");
}

TEST_F(ServerRecordsTest, StrategyRunsTakeFortyThreeFieldsOrMore) {
    std::initializer_list<std::pair<std::size_t, std::string>> set = {
        {5, "rb2505"}, {6, "螺纹钢"}, {7, "双均线"}, {8, "5"},   {9, "a9"},  {10, "60"}, {11, "2"},
        {13, "-3"},    {19, "1735780000"}, {24, "32400"}, {25, "0"}, {36, "53100"}, {42, "a42"}};
    // 42 fields are too few, while 43 and 44 are both accepted, so two runs remain. The last one
    // has "x" as its cycle for the check on numbers that do not parse.
    Answer("/trade/GetOrderMa.ashx", Reply({Fields(42), Fields(43, set), Fields(44, {{8, "x"}})}));
    std::vector<ServerRunRecord> runs;
    Trade_GetServerModelRuns(runs, "k");
    ASSERT_EQ(runs.size(), 2u);
    const ServerRunRecord& r = runs[0];
    EXPECT_EQ(r.strCode, "rb2505");
    EXPECT_EQ(r.strName, "螺纹钢");
    EXPECT_EQ(r.strModelName, "双均线");
    EXPECT_EQ(r.strModelNo, "");
    EXPECT_EQ(r.nCycle, 5);
    EXPECT_EQ(r.nCycleUnit, 60);
    EXPECT_EQ(r.nRunMode, 2);
    EXPECT_EQ(r.nPosition, -3);
    EXPECT_EQ(r.startTime, 1735780000);
    EXPECT_EQ(r.periodStart, 32400);
    EXPECT_EQ(r.periodEnd, 0) << "a period end of 0: not set";
    EXPECT_EQ(r.flattenTime, 53100);
    // Fields 5 to 42 are 38 in number. Eleven of them have members of their own (5 to 8, 10, 11,
    // 13, 19, 24, 25 and 36), which leaves 27, from field 9 to field 42.
    ASSERT_EQ(r.further.size(), 27u);
    EXPECT_EQ(r.further.front(), "a9");
    EXPECT_EQ(r.further.back(), "a42");
    EXPECT_EQ(runs[1].nCycle, 0) << "a number that does not parse reads as 0";
    EXPECT_EQ(server_.RequestsTo("/trade/GetOrderMa.ashx").at(0).query, "appkey=k|1");
}

TEST_F(ServerRecordsTest, TheMoneyCurveIsReadFromTheLastTextToTheFirst) {
    Answer("/trade/GetOrderMa.ashx",
           Reply({Fields(6, {{3, "100"}, {5, "1.5"}}), Fields(5, {{3, "150"}}), Fields(6, {{3, "200"}, {5, "2.5"}}),
                  Fields(7, {{3, "300"}, {5, "-3"}})}));
    std::vector<MoneyCurvePoint> points;
    Trade_GetServerMoneyCurve(points, "");
    // Field 5 holds the value, so the text with five fields is dropped, while those with six and
    // seven count. Three points remain, with the times 300, 200 and 100.
    ASSERT_EQ(points.size(), 3u);
    EXPECT_EQ(points[0].time, 300);
    EXPECT_EQ(points[0].value, -3);
    EXPECT_EQ(points[1].time, 200);
    EXPECT_EQ(points[1].value, 2.5);
    EXPECT_EQ(points[2].time, 100);
    EXPECT_EQ(points[2].value, 1.5);
    EXPECT_EQ(server_.RequestsTo("/trade/GetOrderMa.ashx").at(0).query, "appkey=u1|4");
}

TEST_F(ServerRecordsTest, RepliesOfTheWrongShapeGiveEmptyLists) {
    // A trade the reader would accept. If one of the wrong shapes let it through, a row would
    // appear and the test would fail.
    const std::string trade = Fields(16, {{3, "1"}});
    // Each case is a complete reply with its status. The 500 reply has a well-formed body, so its
    // status alone must reject it, and the nested arrays, 5000 deep, must end as an empty result.
    const struct {
        const char* name;
        std::string body;
        int status;
        std::size_t texts; // Data_GetServerRecords's texts
    } cases[] = {
        {"not JSON", "<html>busy</html>", 200, 0},
        {"refusal with 200", "{\"code\":-1,\"msg\":\"no\"}", 200, 0},
        {"data a text", "{\"data\":\"" + trade + "\"}", 200, 0},
        {"an array at the top", "[\"" + trade + "\"]", 200, 0},
        {"elements of other types", "{\"data\":[1,{\"a\":\"" + trade + "\"},[\"" + trade + "\"],null]}", 200, 4},
        {"server error", Reply({trade}), 500, 0},
        {"deep nesting", std::string(5000, '[') + std::string(5000, ']'), 200, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        server_.Reset();
        server_.Script({standin::Rule::For("/trade/getorder.ashx").Status(c.status).Body(c.body)});
        std::vector<std::string> texts;
        // The call succeeds when it delivers at least one text. The array of other types delivers
        // four, one for each element, yet none of them becomes a trade row below.
        EXPECT_EQ(Data_GetServerRecords(texts, 50, kServerTrades, ""), c.texts > 0);
        EXPECT_EQ(texts.size(), c.texts);
        std::vector<ServerTradeRow> rows;
        Trade_GetServerTrades(rows, "");
        EXPECT_TRUE(rows.empty());
    }
}

} // namespace
