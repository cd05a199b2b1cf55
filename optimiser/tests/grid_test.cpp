// The grid: value lists of the ranges, the count and its limit, the enumeration order, the
// worker count and the blocks.

#include <gtest/gtest.h>

#include "optimiser/optimise_grid.h"

namespace {

using namespace Tunesmith;
using Values = std::vector<std::int32_t>;

TEST(OptimiseGrid, RangesExpandIntoTheirValueLists) {
    const struct {
        ValueRange range;
        std::int32_t current;
        Values expected;
    } cases[] = {
        {{5, 20, 10}, 0, {5, 15, 20}}, // the end is added when the steps miss it
        {{5, 25, 10}, 0, {5, 15, 25}}, // and not twice when they hit it
        {{7, 7, 3}, 0, {7}},
        {{1, 10, 4}, 0, {1, 5, 9, 10}},
        {{3, 0, 2}, 12, {12}}, // end 0: not varied
        {{3, 9, 0}, 12, {12}}, // step 0: not varied
        {{-4, 2, 3}, 0, {-4, -1, 2}},
        {{2147483640, 2147483647, 5}, 0, {2147483640, 2147483645, 2147483647}}, // no wrap-around
    };
    for (const auto& c : cases)
        EXPECT_EQ(Optimise_RowValues(c.range, c.current), c.expected)
            << c.range.start << ".." << c.range.end << " step " << c.range.step;
}

TEST(OptimiseGrid, RowsWithoutARangeKeepTheirCurrentValue) {
    const auto lists = Optimise_RowLists({4, 9, 30}, {{1, {5, 20, 10}}});
    EXPECT_EQ(lists, (std::vector<Values>{{4}, {5, 15, 20}, {30}}));
}

TEST(OptimiseGrid, TheCountIsTheProductAndSaturatesPast32Bits) {
    const std::vector<Values> two(2, Values(65536, 1));
    EXPECT_EQ(Optimise_CountCombinations(two), 4294967295u);
    EXPECT_EQ(Optimise_CountCombinations({}), 1u);
    EXPECT_EQ(Optimise_CountCombinations({Values(400), Values(500)}), 200000u);
    EXPECT_EQ(Optimise_CountCombinations({Values(3), Values(66667)}), 200001u);
}

TEST(OptimiseGrid, TheFirstRowIsOutermostAndTheLastVariesFastest) {
    const auto combinations = Optimise_EnumerateCombinations({{5, 15, 20}, {1, 2}});
    EXPECT_EQ(combinations, (std::vector<Combination>{{5, 1}, {5, 2}, {15, 1}, {15, 2}, {20, 1}, {20, 2}}));
    EXPECT_EQ(Optimise_EnumerateCombinations({}), std::vector<Combination>{Combination{}});
}

TEST(OptimiseGrid, WorkerCounts) {
    EXPECT_EQ(Optimise_WorkerCount(8, true, false), 8);
    EXPECT_EQ(Optimise_WorkerCount(8, false, false), 4); // ticks: half the processors
    EXPECT_EQ(Optimise_WorkerCount(1, false, false), 1); // never 0
    EXPECT_EQ(Optimise_WorkerCount(8, true, true), 1);   // multi-period: one
}

TEST(OptimiseGrid, BlocksAreContiguousAndTheLastTakesTheRemainder) {
    const auto blocks = [](std::int32_t n, std::int32_t workers) {
        std::vector<std::pair<std::int32_t, std::int32_t>> out;
        for (const WorkerSlice& s : Optimise_CutBlocks(n, workers)) {
            EXPECT_EQ(s.next, s.first);
            out.emplace_back(s.first, s.last);
        }
        return out;
    };
    using Blocks = std::vector<std::pair<std::int32_t, std::int32_t>>;
    EXPECT_EQ(blocks(7, 4), (Blocks{{0, 0}, {1, 1}, {2, 2}, {3, 6}}));
    EXPECT_EQ(blocks(3, 8), (Blocks{{0, 0}, {1, 1}, {2, 2}})); // three workers, one each
    EXPECT_EQ(blocks(10, 3), (Blocks{{0, 2}, {3, 5}, {6, 9}}));
    EXPECT_EQ(blocks(8, 8), (Blocks{{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}, {6, 6}, {7, 7}}));
}

} // namespace
