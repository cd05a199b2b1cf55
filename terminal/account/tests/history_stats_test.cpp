// The statistics of the history trade window, the model run window's rows and the CSV export,
// against values worked out by hand.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "account_fixture.h"
#include "terminal/account/history_stats.h"
#include "terminal/account/model_run_rows.h"
#include "terminal/account/trade_matching.h"
#include "ui/text.h"

namespace {

using account_test::Fill;

// The tests run against a fake trading core and pass in their own margin function, so the margin
// figures can be checked by hand. The exchange clock is set once for the suite, the core before
// each test. TearDown puts g_tradeEnv back because the global outlives the fixture object and
// would carry over into the next test.
class HistoryStatsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { account_test::UseExchangeClock(); }
    void SetUp() override { account_test::InstallFakeCore(); }
    void TearDown() override { g_tradeEnv = ENV_NONE; }

    // Margin of an opening: a tenth of its value at the trade unit 10.
    static double Margin(const TradeRecord& r) { return r.vol * r.price * 10 * 0.1; }
};

TEST_F(HistoryStatsTest, ClosesAreMatchedWithTheirOwnContractAndSide) {
    const std::vector<ClosingResult> closes = TradeMatch_ClosingResults(account_test::TwoDayFills());
    // The loop below indexes two arrays of four by position in `closes`, so a different count has
    // to stop the test here.
    ASSERT_EQ(closes.size(), 4u);
    const double points[] = {20, -30, 10, 15};
    // A record is the index in the whole list of fills, not a running number of closes: fills 0, 1
    // and 5 are openings and leave gaps.
    const std::size_t records[] = {2, 3, 4, 6};
    for (std::size_t i = 0; i < closes.size(); ++i) {
        EXPECT_EQ(closes[i].record, records[i]);
        EXPECT_DOUBLE_EQ(closes[i].points, points[i]);
        EXPECT_DOUBLE_EQ(closes[i].money, points[i] * 10);
    }
}

TEST_F(HistoryStatsTest, SheetOfTwoDaysOfFills) {
    std::vector<records::CurvePoint> byTrade;
    const std::vector<TradeRecord> fills = account_test::TwoDayFills();
    const HistoryPeriod all{true, 0, 0};
    // Both bounds are zero here, yet the sheet is expected to show 2024-03-04 and 2024-03-05, so
    // those two dates have to come from the fills.
    const HistoryTradeStats s = HistoryStats_Compute(fills, 1000000, all, byTrade, Margin);
    // The by-trade curve: 200, 200 - 300, -100 + 100, 0 + 150 at the closes' times.
    const std::vector<records::CurvePoint> expectedCurve = {{200, fills[2].tradeTime},
                                                            {-100, fills[3].tradeTime},
                                                            {0, fills[4].tradeTime},
                                                            {150, fills[6].tradeTime}};
    EXPECT_EQ(byTrade, expectedCurve);
    // Each day's last value at its first close's time.
    const std::vector<records::CurvePoint> expectedDays = {{-100, fills[2].tradeTime},
                                                           {150, fills[4].tradeTime}};
    // The value and the time of a day's point come from different closes: -100 is reached at fill
    // 3 but stamped with fill 2, and 150 is reached at fill 6 but stamped with fill 4.
    EXPECT_EQ(HistoryStats_DayCurve(byTrade), expectedDays);

    const auto texts = HistoryStats_Texts(s, fills, all, QStringLiteral("Z1"), QStringLiteral("Lee"));
    // The four closes made 200, -300, 100 and 150. Three of four won, hence 75.00 %; the wins add
    // up to 450, and 450 / 300 gives the ratio 1.50. The last two rows are the highest and lowest
    // points of the running total, not the best and worst single close, which is why the final one
    // reads -100 and not -300.
    const char16_t* expected[kHistoryStatRows] = {
        u"Z1",
        u"Lee",
        u"2024-03-04",
        u"2024-03-05",
        u"1000000.00 RMB",
        u"1000130.00 RMB", // 150 profit + capital - 20 commission of all seven fills
        u"150.00 RMB",
        u"20.00 RMB",
        u"2 天",
        u"3 次",
        u"6 手",          // three openings of 2 + 1 + 3 lots
        u"182005.00 RMB", // sum of lots x price
        u"3 笔",
        u"1 笔",
        u"75.00 %",
        u"450.00 RMB",
        u"-300.00 RMB",
        u"1.50 : 1",
        u"65.00 /天", // 130 over 2 days
        u"21.67 /笔", // 130 over 6 lots
        u"0.01 %",
        u"0.01 %", // 130 of a million, a period under a year counting as one
        u"0.03 %", // from the peak 200 down to -100: 300 of 1000200
        u"0.03 %", // the run 100 + 150 from -100: 250 of 999900
        u"3 手",
        u"1.05 %", // 3 x 3490 x 10 x 0.1 = 10470 of a million
        u"200.00 RMB",
        u"-100.00 RMB"};
    for (int row = 0; row < kHistoryStatRows; ++row)
        EXPECT_EQ(texts[row], QString::fromUtf16(expected[row])) << "row " << row + 1;
}

// The sheet's edge cases, as true values: no floor makes a zero read as 1.00 %.
TEST_F(HistoryStatsTest, EdgeCasesShowTheirTrueValues) {
    // Each case checks a single row of a complete sheet, so one set of fills can serve several
    // cases.
    struct Case {
        const char* name;
        std::vector<TradeRecord> fills;
        HistoryPeriod period;
        int row; // 1-based row of the sheet
        const char16_t* text;
    };
    const auto day = [](const char* text) { return Fun_ParseDateTimeFull(text); };
    // One long and one short opening without a close: the count of openings must take in both
    // sides, while the rows built on closes fall back to their values for no data.
    const std::vector<TradeRecord> openingsOnly = {Fill("rb2501", 3, 2, 3500, "2024-03-04 09:00:00", "4"),
                                                   Fill("rb2501", 1, 1, 3510, "2024-03-04 09:10:00", "2")};
    // 1000 profit in 5 lots of 3500 -> 3520 on the long side.
    const std::vector<TradeRecord> gain = {Fill("rb2501", 3, 5, 3500, "2023-11-10 09:00:00", "0"),
                                           Fill("rb2501", 4, 5, 3520, "2023-11-10 10:00:00", "0")};
    // Only a loss of 50: 5 points of 1 lot on the short side.
    const std::vector<TradeRecord> loss = {Fill("rb2501", 1, 1, 3500, "2024-03-04 09:00:00", "0"),
                                           Fill("rb2501", 2, 1, 3505, "2024-03-04 09:30:00", "0")};
    // Row 21 divides the return by whole years. The first period lasts a year and three months and
    // counts as one, although its end month is smaller than its start month: 0.10 % / 1. The
    // second lasts two and a half years and counts as two: 0.10 % / 2 = 0.05 %. The ratio reads "1
    // : 1" when there is neither win nor loss, but "0.00 : 1" when there is a loss and no win.
    const Case cases[] = {
        {"no closes: no wins", openingsOnly, {true}, 15, u"0.00 %"},
        {"no closes: ratio", openingsOnly, {true}, 18, u"1 : 1"},
        {"no closes: drawdown", openingsOnly, {true}, 23, u"0.00 %"},
        {"no closes: openings of both sides", openingsOnly, {true}, 10, u"2 次"},
        {"no closes: profit", openingsOnly, {true}, 7, u"0.00 RMB"},
        {"November to February is one year",
         gain,
         {false, day("2023-11-10 00:00:00"), day("2025-02-10 00:00:00")},
         21,
         u"0.10 %"},
        {"two and a half years count two",
         gain,
         {false, day("2023-01-01 00:00:00"), day("2025-07-01 00:00:00")},
         21,
         u"0.05 %"},
        {"total return", gain, {true}, 22, u"0.10 %"},
        {"only a loss", loss, {true}, 18, u"0.00 : 1"},
        {"only a loss: win rate", loss, {true}, 15, u"0.00 %"},
        {"only a loss: short side sign", loss, {true}, 7, u"-50.00 RMB"},
    };
    for (const Case& c : cases) {
        std::vector<records::CurvePoint> byTrade;
        const HistoryTradeStats s = HistoryStats_Compute(c.fills, 1000000, c.period, byTrade, Margin);
        const auto texts = HistoryStats_Texts(s, c.fills, c.period, {}, {});
        EXPECT_EQ(texts[c.row - 1], QString::fromUtf16(c.text)) << c.name;
    }
}

TEST_F(HistoryStatsTest, NoFillsGiveAnEmptySheetAndNoCurve) {
    // The curve starts with a leftover point, so the test also proves that the computation clears
    // what the caller passes in.
    std::vector<records::CurvePoint> byTrade{{1, 1}};
    const HistoryTradeStats s = HistoryStats_Compute({}, 1000000, {true}, byTrade, Margin);
    EXPECT_TRUE(byTrade.empty());
    // An account number is passed on purpose: without fills even the row that would show it has to
    // stay empty.
    for (const QString& text : HistoryStats_Texts(s, {}, {true}, QStringLiteral("Z1"), {}))
        EXPECT_TRUE(text.isEmpty());
}

TEST_F(HistoryStatsTest, ExportMatchesTheGoldenFile) {
    std::vector<TradeRecord> fills = account_test::TwoDayFills();
    // Closes begin at index 2, so the two fills kept are both openings.
    fills.resize(2);
    fills[0].strOrderTime = "2024-03-04 08:59:58";
    fills[0].strEntrustTime = "2024-03-04 08:59:59";
    fills[0].strReportNo = "R1";
    fills[0].strTradeNo = "T1";
    // The memo is held in GBK, and its comma and quotation marks are characters with a meaning of
    // their own in CSV, so this field exercises both the conversion and the quoting.
    fills[0].strMemo = ui::Text_ToGbk(QString::fromUtf16(u"突破,\"追涨\""));
    // A spreadsheet would read this text as a formula. The price set below also starts with a sign
    // but is a plain number, so the golden file pins down how each of the two is written.
    fills[1].strCodeName = "=HYPERLINK(\"x\")";
    fills[1].strPrice = "-5";
    // Binary mode keeps the line ends and the encoding as stored, which makes the comparison one
    // of bytes.
    std::ifstream golden(std::string(SUITE_SOURCE_DIR) +
                             "/terminal/account/tests/fixtures/history_trades.csv",
                         std::ios::binary);
    // Without this check an unreadable fixture would show up as a confusing difference against an
    // empty text.
    ASSERT_TRUE(golden.is_open());
    std::stringstream expected;
    expected << golden.rdbuf();
    EXPECT_EQ(HistoryTrades_CsvText(fills), expected.str());
}

// Model rows, newest first in the list: buy-open, sell-open, buy-close, sell-close.
TEST_F(HistoryStatsTest, ModelRowsCarryTheCumulativeResultOfEachFill) {
    const std::vector<TradeRecord> oldest = {Fill("rb2501", 3, 1, 100, "2024-03-04 09:00:00", ""),
                                             Fill("rb2501", 1, 2, 104, "2024-03-04 09:01:00", ""),
                                             Fill("rb2501", 2, 2, 101, "2024-03-04 09:02:00", ""),
                                             Fill("rb2501", 4, 1, 105, "2024-03-04 09:03:00", "")};
    // The fills are written down in time order for reading; the model run functions take them the
    // other way round, as the window lists them.
    const std::vector<TradeRecord> newest(oldest.rbegin(), oldest.rend());
    // Different fees for openings and closes show that the fee column holds the fill's own fee and
    // is not summed up like the profit columns.
    const auto fee = [](const TradeRecord& r) { return TradeMatch_IsOpening(r.direction) ? 1.0 : 2.0; };

    // With an empty profit the two result columns read a bare "0", unlike the "0.0" of a computed
    // result that happens to be zero.
    const auto before = ModelRun_Rows(newest, {}, fee, 1);
    ASSERT_EQ(before.size(), 4u);
    for (const auto& row : before) {
        EXPECT_EQ(row[8], u"0");
        EXPECT_EQ(row[9], u"0");
    }

    const ModelRunProfit profit = ModelRun_Profit(newest);
    // Short 2 x (104 - 101) = 6 points at the third fill, long 1 x (105 - 100) = 5 at the fourth.
    const std::vector<records::CurvePoint> curve = {{60, oldest[2].tradeTime}, {110, oldest[3].tradeTime}};
    EXPECT_EQ(profit.curve, curve);
    const auto rows = ModelRun_Rows(newest, profit, fee, 1);
    struct Row {
        const char16_t *number, *fee, *points, *money;
    };
    // Points run up from the oldest fill at the bottom: 0, 0, 6, then 6 + 5 = 11, and the money is
    // ten times that. The row number counts in time order too, so the newest fill on top has
    // number 4.
    const Row expected[] = {{u"4", u"2.0", u"11.0", u"110.0"},
                            {u"3", u"2.0", u"6.0", u"60.0"},
                            {u"2", u"1.0", u"0.0", u"0.0"},
                            {u"1", u"1.0", u"0.0", u"0.0"}};
    for (std::size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i][0], QString::fromUtf16(expected[i].number));
        EXPECT_EQ(rows[i][7], QString::fromUtf16(expected[i].fee));
        EXPECT_EQ(rows[i][8], QString::fromUtf16(expected[i].points));
        EXPECT_EQ(rows[i][9], QString::fromUtf16(expected[i].money));
    }
}

} // namespace
