// The ranking keeps the best 1000 by score; the sort buttons order by their columns.

#include "optimiser/app/result_ranking.h"

#include <gtest/gtest.h>

using namespace Tunesmith;

namespace {

// Fills the parameter text and the columns the sort buttons read. The percent suffixes make
// sorting depend on the leading-number parse.
RankedResult Row(const std::string& params, double score, double net, double annual, double drawdown) {
    RankedResult r;
    r.texts[1] = params;
    r.texts[2] = std::to_string(score);
    r.texts[4] = std::to_string(net);
    r.texts[5] = std::to_string(annual) + " %";
    r.texts[9] = std::to_string(drawdown) + " %";
    r.trades.resize(1);
    return r;
}

TEST(ResultRanking, KeepsTheThousandBestNumbered) {
    ResultRanking ranking;
    // Scores 0..1499 in a shuffled order: the kept ones are 1499 down to 500.
    for (int k = 0; k < 1500; ++k) {
        // 7 and 1500 share no factor, so each score from 0 to 1499 turns up exactly once.
        const int score = (k * 7) % 1500;
        ranking.Add(Row(std::to_string(score), score, 0, 0, 0));
    }
    const std::vector<RankedResult> rows = ranking.TakeRanked();
    ASSERT_EQ(rows.size(), 1000u);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i].texts[0], std::to_string(i + 1));
        EXPECT_EQ(rows[i].texts[1], std::to_string(1499 - static_cast<int>(i)));
    }
    // TakeRanked moves the rows out, which leaves the ranking empty for another run.
    EXPECT_EQ(ranking.Size(), 0u);
}

TEST(ResultRanking, SortButtonsOrderByTheirColumns) {
    std::vector<RankedResult> rows = {Row("a", 3, 1.2, 12.5, 30), Row("b", 1, 1.5, 2.25, 5.5),
                                      Row("c", 2, 0.9, 40, 12)};
    const auto order = [&] {
        std::string s;
        for (const RankedResult& r : rows)
            s += r.texts[1];
        return s;
    };
    // Net values 1.5, 1.2 and 0.9 give b, a, c.
    ASSERT_TRUE(Ranking_SortBy(rows, 1));
    EXPECT_EQ(order(), "bac");
    // 40, 12.5 and 2.25 give c, a, b. Compared as text, 2.25 would wrongly come ahead of 12.5.
    ASSERT_TRUE(Ranking_SortBy(rows, 2));
    EXPECT_EQ(order(), "cab");
    ASSERT_TRUE(Ranking_SortBy(rows, 3)); // the smallest drawdown first
    EXPECT_EQ(order(), "bca");
    ASSERT_TRUE(Ranking_SortBy(rows, 4));
    EXPECT_EQ(order(), "acb");
    // The numbers follow the new order rather than staying with their rows.
    EXPECT_EQ(rows[0].texts[0], "1");
    EXPECT_EQ(rows[2].texts[0], "3");
    // An id outside 1 to 4 is refused and the last order stays.
    EXPECT_FALSE(Ranking_SortBy(rows, 5));
    EXPECT_EQ(order(), "acb");
    EXPECT_DOUBLE_EQ(Ranking_LeadingNumber("12.50 %"), 12.5);
    EXPECT_DOUBLE_EQ(Ranking_LeadingNumber("-3.5"), -3.5);
}

} // namespace
