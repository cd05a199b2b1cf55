// The figures, texts and row of one result over fixed trades; every expected text is worked
// out by hand from the trades and the flat costs below.

#include <gtest/gtest.h>

#include "foundation/time_helpers.h"
#include "optimiser/result_statistics.h"

namespace {

using namespace Tunesmith;

// Fees 1 per lot to open and to close, margin a tenth of the price per lot, 10 money a point.
BacktestCosts FlatCosts() {
    BacktestCosts c;
    c.openFee = c.closeFee = [](const std::string&, std::int32_t lots, double) { return 1.0 * lots; };
    c.margin = [](const std::string&, std::int32_t lots, double price) { return 0.1 * price * lots; };
    c.pointsToMoney = [](const std::string&, double points) { return 10 * points; };
    return c;
}
BacktestCosts FreeCosts() {
    BacktestCosts c = FlatCosts();
    c.openFee = c.closeFee = [](const std::string&, std::int32_t, double) { return 0.0; };
    return c;
}

double At(const std::string& compact) {
    return static_cast<double>(Fun_ParseDateTimeCompact(compact));
}
ModalTradeInfo Trade(int type, double price, int volume, const std::string& time) {
    return {"rb2405", type, price, volume, At(time), 0};
}

ResultContext Context(std::int32_t capital, const char* start = "20240401000000",
                      const char* end = "20240411000000") {
    ResultContext c;
    c.strategyName = "MaCross";
    c.code = "rb2405";
    c.periodText = "1分钟";
    c.capital = capital;
    c.startTime = Fun_ParseDateTimeCompact(start);
    c.endTime = Fun_ParseDateTimeCompact(end);
    return c;
}

// Long rounds of one lot opened at 100, each closing with `money` (10 per point), a day apart.
std::vector<ModalTradeInfo> Rounds(const std::vector<double>& money) {
    std::vector<ModalTradeInfo> trades;
    int day = 1;
    for (const double m : money) {
        const std::string date = "202404" + std::string(day < 10 ? "0" : "") + std::to_string(day);
        trades.push_back(Trade(3, 100, 1, date + "093000"));
        trades.push_back(Trade(4, 100 + m / 10, 1, date + "143000"));
        ++day;
    }
    return trades;
}

// Two lots at 100 and one at 110 closed at once at 120: (120 - 100) x 2 + (120 - 110) x 1 = 50
// points, 500 money; fees 2 + 1 + 3 = 6; 494 net on a capital of 10000 over 10 calendar days.
TEST(ResultStatistics, ClosesMatchOpensFirstInFirstOut) {
    const std::vector<ModalTradeInfo> trades{Trade(3, 100, 2, "20240403093000"),
                                             Trade(3, 110, 1, "20240403100000"),
                                             Trade(4, 120, 3, "20240403140000")};
    const ResultDetails d = Tunesmith_ComputeResult(trades, Context(10000), FlatCosts());
    EXPECT_EQ(d.runningPoints, (std::vector<double>{0, 0, 50}));
    EXPECT_EQ(d.runningMoney, (std::vector<double>{0, 0, 500}));
    ASSERT_EQ(d.moneyCurve.size(), 1u);
    EXPECT_EQ(d.moneyCurve[0], (std::pair<double, double>{500, At("20240403140000")}));
    EXPECT_EQ(d.trades[2].reserved, 3);

    const std::array<std::string, kStatisticTexts> expected{"MaCross",
                                                            "rb2405",
                                                            "1分钟",
                                                            "2024-04-01",
                                                            "2024-04-11",
                                                            "10000.00 RMB",
                                                            "10494.00 RMB",
                                                            "500.00 RMB",
                                                            "6.00 RMB",
                                                            "1 天",
                                                            "2 次",
                                                            "3 手",
                                                            "6700.00 RMB", // (200 + 110 + 360) points x 10
                                                            "1 笔",
                                                            "0 笔",
                                                            "100.00 %",
                                                            "500.00 RMB",
                                                            "0.00 RMB",
                                                            "50000.00 : 1",
                                                            "1.05",
                                                            "494.00 /天",
                                                            "247.00 /笔",
                                                            "180.31 %", // 494 / (10000 x 10 / 365)
                                                            "4.94 %",
                                                            "104.94", // no drawdown: 1.0494 / 0.01
                                                            "500.00 RMB",
                                                            "0.00 RMB",
                                                            "≤1.00 %", // no drawdown
                                                            "1970-01-01 08:00:00",
                                                            "1970-01-01 08:00:00",
                                                            "0.00 RMB",
                                                            "3 手",
                                                            "≤1.00 %", // margin 36 of 10000 is below the floor
                                                            "10500.00 RMB",
                                                            "10500.00 RMB"};
    EXPECT_EQ(d.texts, expected);
    EXPECT_EQ(Tunesmith_ResultRow(1, "2,3", d),
              (std::array<std::string, kResultRowTexts>{
                  "1", "2,3", "104.94", "10494.00 RMB", "1.05", "180.31 %", "4.94 %", "100.00 %",
                  "50000.00 : 1", "≤1.00 %", "6.00 RMB", "1970-01-01 08:00:00-1970-01-01 08:00:00"}));
}

// Running goods P/L 100, 40, 70, 20, 150: the fall from 100 (1 April) to 20 (4 April) is the
// largest, 80 over capital 1000 + peak 100; the highest moves on wins only, the lowest on losses.
TEST(ResultStatistics, TheDrawdownRunsFromAPeakToTheLowestTroughBeforeANewPeak) {
    const ResultDetails d =
        Tunesmith_ComputeResult(Rounds({100, -60, 30, -50, 130}), Context(1000), FreeCosts());
    const EvaluationStatistics& s = d.statistics;
    EXPECT_DOUBLE_EQ(s.maxDrawdown, 80);
    EXPECT_DOUBLE_EQ(s.maxDrawdownRatio, 80.0 / 1100);
    EXPECT_EQ(d.texts[27], "7.27 %");
    EXPECT_EQ(d.texts[28], "2024-04-01 14:30:00");
    EXPECT_EQ(d.texts[29], "2024-04-04 14:30:00");
    EXPECT_EQ(d.texts[30], "80.00 RMB");
    EXPECT_EQ(d.texts[24], "15.81"); // net value 1.15 / (80 / 1100)
    EXPECT_EQ(d.texts[33], "1150.00 RMB");
    EXPECT_EQ(d.texts[34], "1020.00 RMB");
    EXPECT_EQ(d.texts[13], "3 笔");
    EXPECT_EQ(d.texts[14], "2 笔");
    EXPECT_EQ(d.texts[18], "1.58 : 1"); // (260 / 3) / (110 / 2)
}

TEST(ResultStatistics, FloorsAndEdges) {
    const struct {
        const char* name;
        std::vector<ModalTradeInfo> trades;
        ResultContext context;
        std::size_t text;
        std::string expected;
    } cases[] = {
        // Every close loses: the win rate stands at its floor.
        {"all losses", Rounds({-100, -50}), Context(10000), 15, "≤1.00 %"},
        // A loss on the first close is no drawdown: -100 then -50 only rises.
        {"first close loses", Rounds({-100, 50}), Context(10000), 27, "≤1.00 %"},
        {"first close loses", Rounds({-100, 50}), Context(10000), 30, "0.00 RMB"},
        // -100 then -150: 50 below the first close's peak, over 10000 - 100 (floored).
        {"losses", Rounds({-100, -50}), Context(10000), 30, "50.00 RMB"},
        {"losses", Rounds({-100, -50}), Context(10000), 33, "9900.00 RMB"},
        {"losses", Rounds({-100, -50}), Context(10000), 34, "9850.00 RMB"},
        {"return of 0.004", Rounds({40}), Context(10000), 23, "0.40 %"},
        {"return of -0.004", Rounds({-40}), Context(10000), 23, "-0.40 %"},
        // Pickers on one day count one calendar day: 40 / (10000 x 1 / 365).
        {"one day", Rounds({40}), Context(10000, "20240401000000", "20240401150000"), 22, "146.00 %"},
        // Without trades: no drawdown, so the score is 100 x net value 1.
        {"no trades", {}, Context(10000), 24, "100.00"},
        {"no trades", {}, Context(10000), 18, "1.00 : 1"},
        {"no trades", {}, Context(10000), 15, "≤1.00 %"},
        // A close without an open of its side earns nothing and is neither win nor loss.
        {"lone close", {Trade(4, 120, 1, "20240403140000")}, Context(10000), 7, "0.00 RMB"},
        {"lone close", {Trade(4, 120, 1, "20240403140000")}, Context(10000), 13, "0 笔"},
        {"lone close", {Trade(4, 120, 1, "20240403140000")}, Context(10000), 14, "0 笔"},
        // A short: sold at 100, bought back at 90, earns 10 points.
        {"short",
         {Trade(1, 100, 1, "20240403093000"), Trade(2, 90, 1, "20240403140000")},
         Context(10000),
         7,
         "100.00 RMB"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Tunesmith_ComputeResult(c.trades, c.context, FreeCosts()).texts[c.text], c.expected)
            << c.name << ", text " << c.text;
}

TEST(ResultStatistics, ACapitalOfZeroGivesNoInfinityNorNaN) {
    for (const auto& trades : {Rounds({40, -10}), Rounds({}), Rounds({-30})}) {
        const ResultDetails d = Tunesmith_ComputeResult(trades, Context(0), FlatCosts());
        for (const std::string& text : Tunesmith_ResultRow(1, "5,20", d)) {
            EXPECT_EQ(text.find("inf"), std::string::npos) << text;
            EXPECT_EQ(text.find("nan"), std::string::npos) << text;
        }
        for (const std::string& text : d.texts)
            EXPECT_EQ(text.find("nan"), std::string::npos) << text;
        EXPECT_TRUE(std::isfinite(d.score));
    }
}

TEST(ResultStatistics, TheSheetNumbersRowsOnlyForCollectedResults) {
    ResultSheet sheet(Context(10000), FreeCosts());
    sheet.AddResult(Rounds({40}), "5,20", true);
    sheet.AddResult(Rounds({-40}), "6,20", true);
    sheet.AddResult(Rounds({100}), "5,20", false); // a selection: details only
    const auto rows = sheet.Rows();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0][0], "1");
    EXPECT_EQ(rows[1][0], "2");
    EXPECT_EQ(rows[1][1], "6,20");
    EXPECT_EQ(sheet.Current().texts[7], "100.00 RMB");
}

} // namespace
