// Back-test statistics over fixed trades, every expected text worked out by hand from the trades
// and the flat costs below.

#include "editor/backtest/backtest_stats.h"

#include <gtest/gtest.h>

#include <map>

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
    run.cycleCount = 5;
    run.cycleSeconds = 60;
    run.startTime = static_cast<std::int64_t>(At(start));
    run.endTime = static_cast<std::int64_t>(At(end));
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
                       {14, "400.00 RMB"},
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
    EXPECT_EQ(r.equity, (std::vector<std::pair<double, double>>{{At("2024-04-08 14:00:00"), 97},
                                                                {At("2024-04-09 10:15:00"), -10}}));
    using Row = std::array<std::string, kBacktestTradeColumns>;
    ASSERT_EQ(r.tradeRows.size(), 3u);
    EXPECT_EQ(r.tradeRows[0],
              (Row{"1", "rb2405", "买", "开", "100", "2", "4.00", "0", "0", "2024-04-08 09:30:00"}));
    EXPECT_EQ(r.tradeRows[1],
              (Row{"2", "rb2405", "卖", "平", "110", "1", "3.00", "10", "100", "2024-04-08 14:00:00"}));
    EXPECT_EQ(r.tradeRows[2],
              (Row{"3", "rb2405", "卖", "平", "90", "1", "3.00", "0", "0", "2024-04-09 10:15:00"}));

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

// Short 1 at 50 closed at 40 earns 10 points; a long close with no long open earns nothing but
// pays its fee; opens of the other side are skipped, and a later short close still finds its open.
TEST(BacktestStatistics, ShortClosesChangeSignAndUnmatchedClosesOnlyPayFees) {
    {
        const BacktestResult r =
            Backtest_Compute({Trade(1, 50, 1, "2024-04-08 09:30:00"), Trade(2, 40, 1, "2024-04-08 09:45:00")},
                             RunOf(1000), FreeCosts());
        EXPECT_EQ(r.record.texts[9], "100.00 RMB");
        EXPECT_EQ(r.tradeRows[0][2], "卖");
        EXPECT_EQ(r.tradeRows[1][2], "买");
        EXPECT_EQ(r.tradeRows[1][7], "10");
        EXPECT_EQ(r.record.texts[11], "1 天"); // two trades on one day
    }
    const BacktestResult r =
        Backtest_Compute({Trade(1, 50, 1, "2024-04-08 09:30:00"), Trade(4, 60, 1, "2024-04-08 10:00:00"),
                          Trade(2, 45, 1, "2024-04-08 10:30:00")},
                         RunOf(1000), FlatCosts());
    ASSERT_EQ(r.equity.size(), 2u);
    EXPECT_DOUBLE_EQ(r.equity[0].second, -3);          // its own close fee only
    EXPECT_DOUBLE_EQ(r.equity[1].second, -3 + 50 - 5); // +5 points, close fee 3 + open fee 2
    EXPECT_EQ(r.record.texts[15], "1 笔");
    EXPECT_EQ(r.record.texts[16], "0 笔"); // the unmatched close counts as neither
    EXPECT_EQ(r.record.texts[9], "50.00 RMB");
    EXPECT_EQ(r.tradeRows[1][7], "0");
    EXPECT_EQ(r.tradeRows[2][7], "5");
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
        std::vector<std::pair<double, double>> series;
        for (std::size_t i = 0; i < c.equity.size(); ++i)
            series.emplace_back(1000.0 + static_cast<double>(i), c.equity[i]);
        const BacktestDrawdown d = Backtest_MaxDrawdown(series);
        EXPECT_DOUBLE_EQ(d.money, c.money) << ::testing::PrintToString(c.equity);
        EXPECT_DOUBLE_EQ(d.peak, c.peak) << ::testing::PrintToString(c.equity);
        if (c.money > 0) {
            EXPECT_EQ(d.startTime, 1000 + c.start);
            EXPECT_EQ(d.endTime, 1000 + c.end);
        }
    }
}

// The clamps: winning trades only (no drawdown, no loss), losing trades only, small returns.
TEST(BacktestStatistics, SmallRatiosAreClampedToOneHundredth) {
    const BacktestResult wins =
        Backtest_Compute({Trade(3, 100, 1, "2024-04-08 09:30:00"), Trade(4, 101, 1, "2024-04-08 09:31:00"),
                          Trade(3, 100, 1, "2024-04-08 09:32:00"), Trade(4, 102, 1, "2024-04-08 09:33:00")},
                         RunOf(100000), FreeCosts());
    ExpectTexts(wins, {{17, "100.00 %"},
                       {28, "1.00 %"}, // no drawdown
                       {29, "0.00 RMB"},
                       {20, "1500.00 : 1"}, // (30 / 2) / (0.01 / 1)
                       {25, "1.00 %"},      // +30 / 100000 = 0.03 %
                       {32, "1.00 %"},      // run 30 / 100000
                       {34, "1.00 %"}});    // margin 50 / 100000
    const BacktestResult losses =
        Backtest_Compute({Trade(3, 100, 1, "2024-04-08 09:30:00"), Trade(4, 95, 1, "2024-04-08 09:31:00")},
                         RunOf(10000), FreeCosts());
    ExpectTexts(losses, {{17, "1.00 %"},   // win rate 0
                         {25, "-1.00 %"},  // -50 / 10000 = -0.5 %
                         {20, "0.01 : 1"}, // (0.01 / 1) / (50 / 1) raised to 0.01
                         {27, "-50.00 RMB"},
                         {36, "9950.00 RMB"}});
}

// A break-even close that pays its fees lowers the equity: the period's lowest equity counts it.
TEST(BacktestStatistics, EveryCloseCountsForTheHighestAndLowestEquity) {
    const BacktestResult r =
        Backtest_Compute({Trade(3, 100, 1, "2024-04-08 09:30:00"), Trade(4, 110, 1, "2024-04-08 09:31:00"),
                          Trade(3, 100, 1, "2024-04-08 09:32:00"), Trade(4, 100, 1, "2024-04-08 09:33:00")},
                         RunOf(1000), FlatCosts());
    ASSERT_EQ(r.equity.size(), 2u);
    EXPECT_DOUBLE_EQ(r.equity[1].second, 90); // +100 - 5, then 0 - 5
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
    EXPECT_TRUE(r.tradeRows.empty());
    EXPECT_TRUE(r.equity.empty());
}

TEST(BacktestStatistics, CycleTexts) {
    EXPECT_EQ(Backtest_CycleText(15, 1), "15秒");
    EXPECT_EQ(Backtest_CycleText(1, 60), "1分钟");
    EXPECT_EQ(Backtest_CycleText(2, 3600), "2小时");
    EXPECT_EQ(Backtest_CycleText(1, 86400), "1日");
}

} // namespace
