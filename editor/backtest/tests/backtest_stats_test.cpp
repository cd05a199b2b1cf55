// Back-test statistics over fixed trades, every expected text worked out by hand from the trades
// and the flat costs below.

#include "editor/backtest/backtest_stats.h"
#include "editor/backtest/combined_result.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

#include "foundation/time_helpers.h"

namespace {

// Fees 2 per lot to open and 3 per lot to close, margin half the price per lot, 10 money per
// price point.
BacktestCosts FlatCosts() {
    BacktestCosts c;
    c.openFee = [](const std::string&, std::int32_t lots, double) { return 2.0 * lots; };
    c.closeFee = [](const std::string&, std::int32_t lots, double) { return 3.0 * lots; };
    c.margin = [](const std::string&, std::int32_t lots, double price) { return 0.5 * price * lots; };
    c.pointsToMoney = [](const std::string&, double points) { return 10 * points; };
    return c;
}
BacktestCosts FreeCosts() {
    BacktestCosts c = FlatCosts();
    c.openFee = c.closeFee = [](const std::string&, std::int32_t, double) { return 0.0; };
    return c;
}

double At(const char* text) {
    return static_cast<double>(Fun_ParseTimeByKind(text, kTimeDateTime));
}

ModalTradeInfo Trade(int type, double price, int volume, const char* time) {
    return {"rb2405", type, price, volume, At(time), 0};
}

BacktestRun RunOf(int capital, const char* start = "2024-04-01 00:00:00",
                  const char* end = "2024-06-13 00:00:00") {
    BacktestRun run;
    run.strategyName = "Cross";
    run.code = "rb2405";
    run.startTime = static_cast<std::int64_t>(At(start));
    run.endTime = static_cast<std::int64_t>(At(end));
    run.cycleText = Backtest_CycleText(5, 60);
    run.rangeText = Backtest_RangeText(run.startTime, run.endTime);
    run.kindText = "K线";
    run.evaluationTime = "2024-06-14 10:00:00";
    run.capital = capital;
    return run;
}

using Texts = std::map<int, std::string>;

void ExpectTexts(const BacktestResult& r, const Texts& expected) {
    for (const auto& [index, text] : expected)
        EXPECT_EQ(r.record.texts[static_cast<std::size_t>(index)], text) << "t" << index;
}

// Long 2 at 100, closed 1 at 110 and 1 at 90 (capital 1000, 73 days = 0.2 years):
// close 1: +10 points, +100 money, fee 3, the open only partly used: equity 97;
// close 2: -10 points, -100 money, its fee 3 and the open's 4: equity -10.
TEST(BacktestStatistics, PartialClosesChargeTheOpenFeeWithTheLastClose) {
    const std::vector<ModalTradeInfo> trades{Trade(3, 100, 2, "2024-04-08 09:30:00"),
                                             Trade(4, 110, 1, "2024-04-08 14:00:00"),
                                             Trade(4, 90, 1, "2024-04-09 10:15:00")};
    const BacktestResult r = Backtest_Compute(trades, RunOf(1000), FlatCosts());
    ExpectTexts(r, {
                       {0, "Cross"},
                       {1, "rb2405"},
                       {2, "5分钟"},
                       {3, "20240401 至20240613"},
                       {4, "9.70 %"}, // highest equity 97 / 1000
                       {5, "K线"},
                       {7, "1000"},
                       {8, "990.00 RMB"},
                       {9, "0.00 RMB"},
                       {10, "10.00 RMB"},
                       {11, "2 天"},
                       {12, "1 次"},
                       {13, "2 手"},
                       {14, "4000.00 RMB"}, // (200 + 110 + 90) points x 10
                       {15, "1 笔"},
                       {16, "1 笔"},
                       {17, "50.00 %"},
                       {18, "100.00 RMB"},
                       {19, "-100.00 RMB"},
                       {20, "1.00 : 1"},
                       {21, "0.99"},
                       {22, "-5.00 /天"},
                       {23, "-10.00 /笔"},
                       {24, "-5.00 %"}, // -10 / (1000 * 0.2)
                       {25, "-1.00 %"}, // -10 / 1000
                       {26, "100.00 RMB"},
                       {27, "-100.00 RMB"},
                       {28, "9.75 %"}, // 107 / (1000 + 97)
                       {29, "107.00 RMB"},
                       {30, "2024-04-08 14:00:00"},
                       {31, "2024-04-09 10:15:00"},
                       {32, "10.03 %"}, // run 100 / (1000 + 97 - 100)
                       {33, "2 手"},
                       {34, "10.00 %"}, // margin 100 / 1000
                       {35, "1097.00 RMB"},
                       {36, "990.00 RMB"},
                       {37, "10.15"}, // 0.99 / (107 / 1097)
                   });
    ASSERT_EQ(r.trades.size(), 3u);
    EXPECT_DOUBLE_EQ(r.trades[0].reserved, 4);
    EXPECT_DOUBLE_EQ(r.trades[2].reserved, 3);
    EXPECT_EQ(r.equity, (std::vector<EvaluationCurvePoint>{{97, At("2024-04-08 14:00:00")},
                                                           {-10, At("2024-04-09 10:15:00")}}));
    // Each close's own result: 100 - 3, then -100 - 3 - 4.
    EXPECT_EQ(r.tradeResults, (std::vector<EvaluationCurvePoint>{{97, At("2024-04-08 14:00:00")},
                                                                 {-107, At("2024-04-09 10:15:00")}}));
    using Row = std::array<std::string, kBacktestTradeColumns>;
    // Each close shows its own result; the open has none.
    EXPECT_EQ(Backtest_TradeRow(r, 0, 0),
              (Row{"1", "rb2405", "买", "开", "100", "2", "4.00", "", "", "2024-04-08 09:30:00"}));
    EXPECT_EQ(Backtest_TradeRow(r, 1, 0),
              (Row{"2", "rb2405", "卖", "平", "110", "1", "3.00", "10", "100.00", "2024-04-08 14:00:00"}));
    EXPECT_EQ(Backtest_TradeRow(r, 2, 1),
              (Row{"3", "rb2405", "卖", "平", "90.0", "1", "3.00", "-10.0", "-100.00", "2024-04-09 10:15:00"}));

    ASSERT_EQ(r.displayTexts.size(), kBacktestStatisticRows);
    EXPECT_EQ(r.displayTexts[3], "2024-04-01");
    EXPECT_EQ(r.displayTexts[4], "2024-06-13");
    EXPECT_EQ(r.displayTexts[5], "1000");
    EXPECT_EQ(r.displayTexts[24], "10.15");               // 综合评分
    EXPECT_EQ(r.displayTexts[28], "2024-04-08 14:00:00"); // 最大回撤时起
    EXPECT_EQ(r.displayTexts[30], "107.00 RMB");          // 最大回撤资金
    EXPECT_EQ(r.displayTexts[34], "990.00 RMB");
    EXPECT_EQ(std::string(Backtest_StatisticNames()[24]), " 综合评分");
}

// Two round trips of EC (125000 per price point, 2.5 a lot each way) on 10 000 000, worked out
// by hand: long 1.14700 -> 1.14565 loses 0.00135 = 168.75; short 1.14600 -> 1.14815 loses
// 0.00215 = 268.75. Each close row shows its own trade, the money to the cent.
TEST(BacktestStatistics, EachTradeRowShowsItsOwnRoundTrip) {
    BacktestCosts ec = FlatCosts();
    ec.openFee = ec.closeFee = [](const std::string&, std::int32_t lots, double) { return 2.5 * lots; };
    ec.pointsToMoney = [](const std::string&, double points) { return 125000 * points; };
    const auto trade = [](int type, double price, const char* time) {
        return ModalTradeInfo{"ECH7", type, price, 1, At(time), 0};
    };
    const BacktestResult r = Backtest_Compute({trade(3, 1.14700, "2026-12-28 00:10:00"),
                                               trade(4, 1.14565, "2026-12-28 00:25:00"),
                                               trade(1, 1.14600, "2026-12-28 00:40:00"),
                                               trade(2, 1.14815, "2026-12-28 01:05:00")},
                                              RunOf(10000000), ec);
    using Row = std::array<std::string, kBacktestTradeColumns>;
    const Row rows[] = {
        {"1", "ECH7", "买", "开", "1.14700", "1", "2.50", "", "", "2026-12-28 00:10:00"},
        {"2", "ECH7", "卖", "平", "1.14565", "1", "2.50", "-0.00135", "-168.75", "2026-12-28 00:25:00"},
        {"3", "ECH7", "卖", "开", "1.14600", "1", "2.50", "", "", "2026-12-28 00:40:00"},
        {"4", "ECH7", "买", "平", "1.14815", "1", "2.50", "-0.00215", "-268.75", "2026-12-28 01:05:00"},
    };
    for (std::size_t i = 0; i < std::size(rows); ++i)
        EXPECT_EQ(Backtest_TradeRow(r, i, 5), rows[i]) << i;
    // -437.50 before fees, 10.00 fees: -447.50 is -0.0045 % of the capital.
    ExpectTexts(r, {{9, "-437.50 RMB"},
                    {10, "10.00 RMB"},
                    {14, "573350.00 RMB"}, // (1.147 + 1.14565 + 1.146 + 1.14815) x 125000
                    {25, "-0.00 %"}});
}

// Short 1 at 50 closed at 40 earns 10 points; a long close with no long open earns nothing but
// pays its fee; opens of the other side are skipped, and a later short close still finds its open.
TEST(BacktestStatistics, ShortClosesChangeSignAndUnmatchedClosesOnlyPayFees) {
    {
        const BacktestResult r =
            Backtest_Compute({Trade(1, 50, 1, "2024-04-08 09:30:00"), Trade(2, 40, 1, "2024-04-08 09:45:00")},
                             RunOf(1000), FreeCosts());
        EXPECT_EQ(r.record.texts[9], "100.00 RMB");
        EXPECT_EQ(Backtest_TradeRow(r, 0, 0)[2], "卖");
        EXPECT_EQ(Backtest_TradeRow(r, 1, 0)[2], "买");
        EXPECT_EQ(Backtest_TradeRow(r, 1, 0)[7], "10");
        EXPECT_EQ(r.record.texts[11], "1 天"); // two trades on one day
    }
    const BacktestResult r =
        Backtest_Compute({Trade(1, 50, 1, "2024-04-08 09:30:00"), Trade(4, 60, 1, "2024-04-08 10:00:00"),
                          Trade(2, 45, 1, "2024-04-08 10:30:00")},
                         RunOf(1000), FlatCosts());
    ASSERT_EQ(r.equity.size(), 2u);
    EXPECT_DOUBLE_EQ(r.equity[0].first, -3);          // its own close fee only
    EXPECT_DOUBLE_EQ(r.equity[1].first, -3 + 50 - 5); // +5 points, close fee 3 + open fee 2
    EXPECT_EQ(r.record.texts[15], "1 笔");
    EXPECT_EQ(r.record.texts[16], "0 笔"); // the unmatched close counts as neither
    EXPECT_EQ(r.record.texts[9], "50.00 RMB");
    EXPECT_EQ(Backtest_TradeRow(r, 1, 0)[7], "0");
    EXPECT_EQ(Backtest_TradeRow(r, 2, 0)[7], "5");
}

TEST(BacktestStatistics, DrawdownIsTheDeepestFallFromAPeak) {
    struct Case {
        std::vector<double> equity;
        double money, peak;
        int start, end; // indices of the peak and the trough
    };
    const Case cases[] = {
        {{0, 100, 40, 120, 30}, 90, 120, 3, 4}, // still open at the end
        {{0, 100, 40, 120, 90, 130}, 60, 100, 1, 2},
        {{0, 100, 100, 50}, 50, 100, 1, 3}, // an equal value opens nothing
        {{10, 20, 30}, 0, 0, 0, 0},
        {{}, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        std::vector<EvaluationCurvePoint> series;
        for (std::size_t i = 0; i < c.equity.size(); ++i)
            series.emplace_back(c.equity[i], 1000.0 + static_cast<double>(i));
        const EvaluationDrawdown d = CalcMaxDrawdown(series, 1000);
        EXPECT_DOUBLE_EQ(d.money, c.money) << ::testing::PrintToString(c.equity);
        EXPECT_DOUBLE_EQ(d.peak, c.peak) << ::testing::PrintToString(c.equity);
        if (c.money > 0) {
            EXPECT_EQ(d.startTime, 1000 + c.start);
            EXPECT_EQ(d.endTime, 1000 + c.end);
        }
    }
}

// Against every pair of points: the deepest fall v[i] - v[j] (i <= j), of equal falls the first
// trough, its peak the first point of the highest value before it. Small integer steps give many
// equal values and equal falls.
TEST(BacktestStatistics, DrawdownIsThatOfEveryPairOfPoints) {
    unsigned seed = 5;
    for (int walk = 0; walk < 200; ++walk) {
        std::vector<EvaluationCurvePoint> curve;
        double value = 0;
        for (int i = 0; i < 1 + walk % 40; ++i) {
            seed = seed * 1103515245u + 12345u;
            value += static_cast<double>((seed >> 16) % 5) - 2;
            curve.emplace_back(value, 1000.0 + i);
        }
        double money = 0;
        std::size_t start = 0, end = 0;
        for (std::size_t j = 0; j < curve.size(); ++j)
            for (std::size_t i = 0; i <= j; ++i)
                if (curve[i].first - curve[j].first > money) {
                    money = curve[i].first - curve[j].first;
                    start = i;
                    end = j;
                }
        const EvaluationDrawdown d = CalcMaxDrawdown(curve, 100);
        SCOPED_TRACE(::testing::PrintToString(curve));
        EXPECT_EQ(d.money, money);
        if (money == 0) continue;
        EXPECT_EQ(d.peak, curve[start].first);
        EXPECT_EQ(d.startTime, 1000 + static_cast<std::int64_t>(start));
        EXPECT_EQ(d.endTime, 1000 + static_cast<std::int64_t>(end));
        EXPECT_EQ(d.ratio, std::max(0.01, money / (100 + curve[start].first)));
    }
}

// The clamps: winning trades only (no drawdown, no loss), losing trades only, small returns.
// The ratios kept at their floor of 0.01 say so; the returns show as they are.
TEST(BacktestStatistics, RatiosBelowTheirFloorSaySoAndReturnsShowAsTheyAre) {
    const BacktestResult wins =
        Backtest_Compute({Trade(3, 100, 1, "2024-04-08 09:30:00"), Trade(4, 101, 1, "2024-04-08 09:31:00"),
                          Trade(3, 100, 1, "2024-04-08 09:32:00"), Trade(4, 102, 1, "2024-04-08 09:33:00")},
                         RunOf(100000), FreeCosts());
    ExpectTexts(wins, {{17, "100.00 %"},
                       {28, "≤1.00 %"}, // no drawdown
                       {29, "0.00 RMB"},
                       {20, "1500.00 : 1"}, // (30 / 2) / (0.01 / 1)
                       {25, "0.03 %"},      // +30 / 100000
                       {32, "1.00 %"},      // run 30 / 100000, not shown
                       {34, "≤1.00 %"}});   // margin 50 / 100000
    const BacktestResult losses =
        Backtest_Compute({Trade(3, 100, 1, "2024-04-08 09:30:00"), Trade(4, 95, 1, "2024-04-08 09:31:00")},
                         RunOf(10000), FreeCosts());
    ExpectTexts(losses, {{17, "≤1.00 %"},  // win rate 0
                         {25, "-0.50 %"},  // -50 / 10000
                         {20, "0.01 : 1"}, // (0.01 / 1) / (50 / 1) raised to 0.01
                         {27, "-50.00 RMB"},
                         {36, "9950.00 RMB"}});
    // The score still divides by the floored drawdown ratio.
    EXPECT_DOUBLE_EQ(wins.statistics.maxDrawdownRatio, 0.01);
}

// A break-even close that pays its fees lowers the equity: the period's lowest equity counts it.
TEST(BacktestStatistics, EveryCloseCountsForTheHighestAndLowestEquity) {
    const BacktestResult r =
        Backtest_Compute({Trade(3, 100, 1, "2024-04-08 09:30:00"), Trade(4, 110, 1, "2024-04-08 09:31:00"),
                          Trade(3, 100, 1, "2024-04-08 09:32:00"), Trade(4, 100, 1, "2024-04-08 09:33:00")},
                         RunOf(1000), FlatCosts());
    ASSERT_EQ(r.equity.size(), 2u);
    EXPECT_DOUBLE_EQ(r.equity[1].first, 90); // +100 - 5, then 0 - 5
    ExpectTexts(r, {{35, "1095.00 RMB"}, {36, "1090.00 RMB"}, {15, "1 笔"}, {16, "0 笔"}});
}

// Long 1 at 100 closed at 200: 1000 money over 7 days on 100000, so 1000 * 365 / (100000 * 7);
// formed in single precision it came out 0.521428602 instead of 0.521428571.
TEST(BacktestStatistics, TheAnnualReturnIsFormedInDoublePrecision) {
    const BacktestResult r =
        Backtest_Compute({Trade(3, 100, 1, "2024-04-02 09:30:00"), Trade(4, 200, 1, "2024-04-02 09:31:00")},
                         RunOf(100000, "2024-04-01 00:00:00", "2024-04-08 00:00:00"), FreeCosts());
    EXPECT_DOUBLE_EQ(r.statistics.annualReturn, 365000.0 / 700000.0);
    ExpectTexts(r, {{24, "52.14 %"}, {23, "1000.00 /笔"}});
}

TEST(BacktestStatistics, NoTradesShowNothing) {
    const BacktestResult r = Backtest_Compute({}, RunOf(1000), FlatCosts());
    EXPECT_TRUE(r.displayTexts.empty());
    EXPECT_TRUE(r.trades.empty());
    EXPECT_TRUE(r.equity.empty());
}

TEST(BacktestStatistics, CycleTexts) {
    EXPECT_EQ(Backtest_CycleText(15, 1), "15秒");
    EXPECT_EQ(Backtest_CycleText(1, 60), "1分钟");
    EXPECT_EQ(Backtest_CycleText(2, 3600), "2小时");
    EXPECT_EQ(Backtest_CycleText(1, 86400), "1日");
}

BacktestRun DeskRun(int capital) {
    BacktestRun run = RunOf(capital);
    run.form = StatisticsForm::Desk;
    run.cycleText = "5 分钟";
    run.rangeText = "2024-04-01 至 2024-06-13";
    return run;
}

// The figures of the desk's edge cases, each worked out by hand from flat costs (open 2 and close
// 3 a lot, 10 money a point) over a capital of 1000.
TEST(EvaluationStatistics, MatchingCases) {
    const struct Case {
        const char* name;
        std::vector<ModalTradeInfo> trades;
        std::vector<double> results; // money - fees of each close
        Texts texts;
    } cases[] = {
        // 3 long at 100 closed at 110: 30 points, 300 money, fees 6 + 9.
        {"whole close",
         {Trade(3, 100, 3, "2024-04-08 09:30:00"), Trade(4, 110, 3, "2024-04-08 14:00:00")},
         {285},
         {{7, "1000.00 RMB"}, {9, "300.00 RMB"}, {10, "15.00 RMB"}, {8, "1285.00 RMB"}, {17, "100.00 %"}}},
        // A close of 2 uses up both single opens: 10 + 6 points, its fee 6 and both open fees.
        // The next close finds nothing: money 0, only its fee.
        {"two opens",
         {Trade(3, 100, 1, "2024-04-08 09:30:00"), Trade(3, 104, 1, "2024-04-08 09:31:00"),
          Trade(4, 110, 2, "2024-04-08 14:00:00"), Trade(4, 120, 1, "2024-04-08 14:01:00")},
         {150, -3},
         {{9, "160.00 RMB"}, {15, "1 笔"}, {16, "0 笔"}, {12, "2 次"}, {13, "2 手"}}},
        // A close of 1 against 3 lots leaves 2 with their fee 6, charged to the later close.
        {"partial close",
         {Trade(3, 100, 3, "2024-04-08 09:30:00"), Trade(4, 110, 1, "2024-04-08 14:00:00"),
          Trade(4, 90, 2, "2024-04-09 14:00:00")},
         {97, -212},
         {{9, "-100.00 RMB"}, {10, "15.00 RMB"}, {35, "1097.00 RMB"}, {36, "885.00 RMB"}}},
        // Sold at 100, bought back at 90.
        {"short close",
         {Trade(1, 100, 1, "2024-04-08 09:30:00"), Trade(2, 90, 1, "2024-04-08 14:00:00")},
         {95},
         {{9, "100.00 RMB"}, {15, "1 笔"}}},
        // Opens only: nothing matched, no drawdown.
        {"no close",
         {Trade(3, 100, 1, "2024-04-08 09:30:00")},
         {},
         {{9, "0.00 RMB"},
          {17, "≤1.00 %"},
          {28, "≤1.00 %"},
          {30, "1970-01-01 08:00:00"},
          {31, "1970-01-01 08:00:00"}}},
        // An open of 0 lots is still a trade: the average divides by the one trade.
        {"empty open",
         {Trade(3, 100, 0, "2024-04-08 09:30:00"), Trade(4, 110, 1, "2024-04-08 14:00:00")},
         {-3},
         {{12, "1 次"}, {13, "0 手"}, {23, "-3.00 /笔"}}},
        // A mark (direction 5) opens and closes nothing and is no position, but it is turnover
        // and its day is a trading day.
        {"mark",
         {Trade(3, 100, 1, "2024-04-08 09:30:00"), Trade(5, 100, 7, "2024-04-09 09:30:00"),
          Trade(4, 110, 1, "2024-04-10 14:00:00")},
         {95},
         {{33, "1 手"}, {11, "3 天"}, {14, "9100.00 RMB"}, {12, "1 次"}}},
    };
    for (const Case& c : cases) {
        const BacktestResult r = Backtest_Compute(c.trades, DeskRun(1000), FlatCosts());
        std::vector<double> results;
        for (const auto& [value, time] : r.tradeResults)
            results.push_back(value);
        EXPECT_EQ(results, c.results) << c.name;
        for (const auto& [index, text] : c.texts)
            EXPECT_EQ(r.record.texts[static_cast<std::size_t>(index)], text) << c.name << " t" << index;
    }
}

// Net results of 0.004, -0.004 and 0 of the capital show as they are.
TEST(EvaluationStatistics, ReturnsNearZeroShowAsTheyAre) {
    const struct {
        double exitPrice;
        const char* total;
    } cases[] = {{104, "0.40 %"}, {96, "-0.40 %"}, {100, "0.00 %"}};
    for (const auto& c : cases) {
        const BacktestResult r = Backtest_Compute(
            {Trade(3, 100, 1, "2024-04-08 09:30:00"), Trade(4, c.exitPrice, 1, "2024-04-08 14:00:00")},
            DeskRun(10000), FreeCosts());
        EXPECT_EQ(r.record.texts[25], c.total) << c.exitPrice;
    }
}

TEST(EvaluationStatistics, TheDrawdownRatioCountsTheCapitalFactorAndThePeak) {
    std::vector<EvaluationCurvePoint> curve;
    for (const double v : {0, 100, 40, 120, 20})
        curve.emplace_back(v, 1000 + curve.size());
    const EvaluationDrawdown one = CalcMaxDrawdown(curve, 1000);
    EXPECT_DOUBLE_EQ(one.money, 100);
    EXPECT_EQ(one.startTime, 1003);
    EXPECT_EQ(one.endTime, 1004);
    EXPECT_DOUBLE_EQ(one.ratio, 100.0 / 1120);
    EXPECT_DOUBLE_EQ(CalcMaxDrawdown(curve, 1000, 3).ratio, 100.0 / 3120);
    // A peak that cancels the capital divides by 1 000 000.
    EXPECT_DOUBLE_EQ(CalcMaxDrawdown({{-1000, 1}, {-31000, 2}}, 1000).ratio, 30000.0 / 1000000);
}

TEST(EvaluationStatistics, TheDeskNamesItsRangeRowsByDate) {
    const BacktestResult r =
        Backtest_Compute({Trade(3, 100, 1, "2024-04-08 09:30:00"), Trade(4, 110, 1, "2024-04-08 14:00:00")},
                         DeskRun(1000), FlatCosts());
    EXPECT_EQ(r.record.texts[2], "5 分钟");
    EXPECT_EQ(r.record.texts[3], "2024-04-01 至 2024-06-13");
    EXPECT_EQ(r.displayTexts[3], "2024-04-01");
    EXPECT_EQ(r.displayTexts[5], "1000.00 RMB");
    EXPECT_EQ(std::string(Backtest_StatisticNames(StatisticsForm::Desk)[3]), " 开始日期");
    EXPECT_EQ(std::string(Backtest_StatisticNames(StatisticsForm::Desk)[4]), " 结束日期");
}

// A contract the instrument catalogue lacks earns no money; its trades still count.
TEST(EvaluationStatistics, AContractTheCatalogueLacksEarnsNothing) {
    const BacktestResult r = Backtest_Compute({{"zz9999", 3, 100, 1, At("2024-04-08 09:30:00"), 0},
                                               {"zz9999", 4, 110, 1, At("2024-04-08 14:00:00"), 0}},
                                              DeskRun(1000), Backtest_InstrumentCosts());
    ExpectTexts(r, {{9, "0.00 RMB"}, {12, "1 次"}, {15, "0 笔"}, {16, "0 笔"}});
    EXPECT_EQ(r.cumulativePoints.back(), 10);
}

TEST(CombinedResult, ClosesInTheSameSecondMakeOnePoint) {
    const std::vector<EvaluationCurvePoint> a{{10, 100}, {5, 300}}, b{{20, 100.000001}, {-8, 200}};
    const std::vector<std::int64_t> days;
    const EvaluationStatistics s;
    const std::vector<EvaluationCurvePoint> merged =
        Evaluation_MergeCurves({{&s, &a, &days}, {&s, &b, &days}});
    EXPECT_EQ(merged, (std::vector<EvaluationCurvePoint>{{30, 100}, {22, 200}, {27, 300}}));
}

TEST(CombinedResult, TradingDaysCountEachDateOnceOverEveryMember) {
    const EvaluationStatistics s;
    const std::vector<EvaluationCurvePoint> none;
    unsigned seed = 3;
    for (int round = 0; round < 50; ++round) {
        // Up to five members, each on some of 30 dates a day apart, one of them often on none.
        std::vector<std::vector<std::int64_t>> lists(1 + round % 5);
        std::set<std::int64_t> all;
        for (std::vector<std::int64_t>& list : lists)
            for (int day = 0; day < 30; ++day) {
                seed = seed * 1103515245u + 12345u;
                if ((seed >> 16) % 3 != 0) continue;
                list.push_back(1711900800 + 86400LL * day);
                all.insert(list.back());
            }
        std::vector<CombinationMember> members;
        for (const std::vector<std::int64_t>& list : lists)
            members.push_back({&s, &none, &list});
        EXPECT_EQ(Evaluation_CountTradingDays(members), static_cast<std::int32_t>(all.size())) << round;
    }
    EXPECT_EQ(Evaluation_CountTradingDays({}), 0);
}

// Strategies A and C over a capital of 1000 each, B between them without trades:
// A long 1 at 100 closed at 110 on 8 April 14:00: +100, fees 5, net 95.
// C short 2 at 80 closed at 85 on 8 April 14:00 (-100, fees 10: -110), long 1 at 60 closed at 50
// on 9 April (-100, fees 5: -105): goods -200, fees 15, final 785.
// Merged: -15 on 8 April, -120 on 9 April: a drawdown of 105 over 3 x 1000 - 15.
TEST(CombinedResult, ThreeStrategiesOneWithoutTrades) {
    const BacktestRun run = DeskRun(1000);
    const BacktestResult a = Backtest_Compute(
        {Trade(3, 100, 1, "2024-04-08 09:30:00"), Trade(4, 110, 1, "2024-04-08 14:00:00")}, run, FlatCosts());
    const BacktestResult c =
        Backtest_Compute({Trade(1, 80, 2, "2024-04-08 10:00:00"), Trade(2, 85, 2, "2024-04-08 14:00:00"),
                          Trade(3, 60, 1, "2024-04-09 09:30:00"), Trade(4, 50, 1, "2024-04-09 10:00:00")},
                         run, FlatCosts());
    const CombinedResult r =
        Evaluation_CombineResults({Evaluation_MemberOf(a), Evaluation_MemberOf(c)}, 3, run);
    EXPECT_EQ(r.curve, (std::vector<EvaluationCurvePoint>{{-15, At("2024-04-08 14:00:00")},
                                                          {-120, At("2024-04-09 10:00:00")}}));
    const std::vector<std::string> expected{"组合结果",
                                            "",
                                            "",
                                            "2024-04-01",
                                            "2024-06-13",
                                            "3000.00 RMB",
                                            "2880.00 RMB", // 1095 + 785 + B's 1000
                                            "-100.00 RMB",
                                            "20.00 RMB",
                                            "2 天",
                                            "3 次",
                                            "4 手",
                                            "6500.00 RMB", // (210 + 160 + 170 + 60 + 50) points x 10
                                            "1 笔",
                                            "2 笔",
                                            "33.33 %",
                                            "100.00 RMB",
                                            "-200.00 RMB",
                                            "1.00 : 1", // (100 / 1) / (200 / 2)
                                            "0.96",
                                            "-60.00 /天",
                                            "-40.00 /笔",
                                            "-20.00 %", // -120 / (0.2 x 3000)
                                            "-4.00 %",
                                            "27.29", // 0.96 / (105 / 2985)
                                            "100.00 RMB",
                                            "-100.00 RMB",
                                            "3.52 %",
                                            "2024-04-08 14:00:00",
                                            "2024-04-09 10:00:00",
                                            "105.00 RMB",
                                            "2 手",
                                            "8.00 %",       // margin 80 of 1000
                                            "2985.00 RMB",  // 95 - 110 + 3000
                                            "2880.00 RMB"}; // 95 - 215 + 3000
    EXPECT_EQ(r.texts, expected);
}

} // namespace
