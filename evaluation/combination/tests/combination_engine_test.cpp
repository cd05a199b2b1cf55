/*
 * Checks the engine that lists groups of k strategies, shares them among threads and keeps the
 * best rows, with made-up scores in place of real evaluations. A group's number is its place in
 * the enumeration, from 1, and among equal scores the lower number wins, so the rows shown must
 * not depend on the number of workers. Expected rows come from a plain stable sort of the full
 * list, which the workers' bounded lists and their merge must match. A threaded test starts a run,
 * waits until it is finished and then collects its rows.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <mutex>
#include <set>

#include "evaluation/combination/combination_list.h"
#include "evaluation/combination/combination_run.h"
#include "evaluation/combination/group_rows.h"
#include "tools/testing/test_deadline.h"

namespace {

using namespace std::chrono_literals;

// Fills just the name text, since the ranking compares the numeric score and the number and does
// not read the score back from a text.
GroupRow Row(int number, double score) {
    GroupRow row;
    row.number = number;
    row.score = score;
    row.texts[kGroupName] = "组合" + std::to_string(number);
    return row;
}

// The reference ranking: every row, a stable sort by score, the first 1000.
std::vector<GroupRow> ReferenceRanking(std::vector<GroupRow> rows) {
    // Stability is the tie rule here: equal scores keep their input order, so callers must pass
    // the rows by ascending number.
    std::stable_sort(rows.begin(), rows.end(), [](const GroupRow& a, const GroupRow& b) { return a.score > b.score; });
    if (rows.size() > kKeptGroups) rows.resize(kKeptGroups);
    return rows;
}

// Scores repeat but numbers do not, so comparing numbers pins down both which rows were kept and
// their order among ties.
std::vector<int> Numbers(const std::vector<GroupRow>& rows) {
    std::vector<int> numbers;
    for (const GroupRow& row : rows)
        numbers.push_back(row.number);
    return numbers;
}

// A score with many ties, so the ranking's tie rule shows.
double TiedScore(int number) {
    // 7919 leaves 62 modulo 97, so 97 numbers in a row give 97 different scores from 0 to 24 in
    // steps of 0.25, and then they repeat: numbers 1 and 98 both score 15.5. A thousand rows thus
    // hold each score ten or eleven times.
    return static_cast<double>((number * 7919) % 97) / 4;
}

TEST(CombinationList, GroupsInTheRunsOrder) {
    const std::vector<Combination> four = EnumerateCombinations(4, 2);
    // The groups run by descending highest member, then by descending next member, and each lists
    // its members in ascending order. A group's number depends on this order, so changing it would
    // rename the groups.
    EXPECT_EQ(four, (std::vector<Combination>{{3, 4}, {2, 4}, {1, 4}, {2, 3}, {1, 3}, {1, 2}}));
    EXPECT_EQ(EnumerateCombinations(5, 5), (std::vector<Combination>{{1, 2, 3, 4, 5}}));
    // A size of 0 or one above the number of strategies gives no groups at all.
    EXPECT_TRUE(EnumerateCombinations(4, 0).empty());
    EXPECT_TRUE(EnumerateCombinations(4, 5).empty());
}

TEST(CombinationList, EveryGroupOnceFirstTheHighestLastTheLowest) {
    struct Case {
        int n, k;
        std::size_t count;
    };
    for (const Case c : {Case{6, 1, 6}, Case{7, 3, 35}, Case{20, 10, 184756}, Case{20, 19, 20}}) {
        const std::vector<Combination> groups = EnumerateCombinations(c.n, c.k);
        ASSERT_EQ(groups.size(), c.count) << c.n << " " << c.k;
        // Each group becomes a bit mask with bit i for strategy i; 20 strategies fit easily in 32
        // bits. Different groups give different masks, so the set's size counts the distinct
        // groups.
        std::set<unsigned> masks;
        for (const Combination& group : groups) {
            ASSERT_EQ(group.size(), static_cast<std::size_t>(c.k));
            ASSERT_TRUE(std::is_sorted(group.begin(), group.end()));
            unsigned mask = 0;
            for (int index : group) {
                ASSERT_GE(index, 1);
                ASSERT_LE(index, c.n);
                mask |= 1u << index;
            }
            // Fewer than k bits would mean that a strategy occurs twice in the group.
            ASSERT_EQ(std::popcount(mask), c.k);
            masks.insert(mask);
        }
        // With valid members and no repeats, reaching the binomial count, such as 35 for 3 of 7,
        // proves that no group is missing.
        EXPECT_EQ(masks.size(), c.count);
        Combination highest, lowest;
        for (int i = 1; i <= c.k; ++i) {
            // For 3 of 7 this builds {5, 6, 7} as the highest group and {1, 2, 3} as the lowest.
            highest.push_back(c.n - c.k + i);
            lowest.push_back(i);
        }
        EXPECT_EQ(groups.front(), highest);
        EXPECT_EQ(groups.back(), lowest);
    }
}

TEST(CombinationList, SplitFromAThousandAndStaysSplit) {
    // Turns shares into their sizes and checks on the way that each begins where the one before it
    // ended, so that no group is skipped or dealt twice.
    auto sizes = [](const std::vector<WorkShare>& shares) {
        std::vector<std::size_t> out;
        std::size_t next = 0;
        for (const WorkShare& share : shares) {
            EXPECT_EQ(share.begin, next); // contiguous, in order
            next = share.end;
            out.push_back(share.end - share.begin);
        }
        return out;
    };
    WorkPlan plan;
    EXPECT_EQ(sizes(plan.Distribute(10)), (std::vector<std::size_t>{10}));
    EXPECT_EQ(sizes(plan.Distribute(999)), (std::vector<std::size_t>{999}));
    EXPECT_EQ(sizes(plan.Distribute(1000)), (std::vector<std::size_t>{500, 500}));
    // The division rounds down and the last share takes the rest: 1001 / 2 gives 500 and 501.
    EXPECT_EQ(sizes(plan.Distribute(1001)), (std::vector<std::size_t>{500, 501}));
    // The plan remembers that it has split, so 10 groups are now dealt 5 and 5, where the same
    // call on the fresh plan gave one share.
    EXPECT_EQ(sizes(plan.Distribute(10)), (std::vector<std::size_t>{5, 5}));
    WorkPlan cores(8);
    // 1003 / 8 is 125, seven shares make 875, and the last one gets the remaining 128.
    EXPECT_EQ(sizes(cores.Distribute(1003)), (std::vector<std::size_t>{125, 125, 125, 125, 125, 125, 125, 128}));
}

TEST(GroupRows, RankingKeepsTheBestThousandOfEqualScoresTheFirstMade) {
    // At 1000 nothing is dropped and just the order counts; at 1500 the cut falls after 1000 rows,
    // where the tie rule also decides which rows stay.
    for (const int count : {1000, 1500}) {
        std::vector<GroupRow> all;
        for (int n = 1; n <= count; ++n)
            all.push_back(Row(n, TiedScore(n)));
        // Two workers' lists: the first half and the rest, as the run deals them.
        std::vector<std::vector<GroupRow>> lists(2);
        for (const GroupRow& row : all)
            lists[row.number <= count / 2 ? 0 : 1].push_back(row);
        const std::vector<GroupRow> shown = Group_RankResults(lists);
        ASSERT_EQ(shown.size(), 1000u) << count;
        EXPECT_EQ(Numbers(shown), Numbers(ReferenceRanking(all)));
        // The merge writes the positions afresh from 1, whatever the rows carried before.
        for (std::size_t i = 0; i < shown.size(); ++i)
            ASSERT_EQ(shown[i].texts[kGroupPosition], std::to_string(i + 1));
    }
}

TEST(GroupRows, BestRowsOfAWorkerAreTheReferencesBest) {
    BestGroups best;
    std::vector<GroupRow> all;
    int refused = 0;
    for (int n = 1; n <= 5000; ++n) {
        all.push_back(Row(n, TiedScore(n)));
        // Admits needs no more than the score and the number, so a worker can ask it before it
        // builds a row's texts.
        if (!best.Admits(all.back().score, n)) ++refused;
        // The row is added even when it was refused, so Add must itself keep out rows that do not
        // belong.
        best.Add(all.back());
    }
    EXPECT_GT(refused, 2000); // most groups need no texts
    EXPECT_EQ(Numbers(Group_RankResults({best.Take()})), Numbers(ReferenceRanking(all)));
}

TEST(GroupRows, AWorkerDoesNotTakeRowsThatAnotherWorkersFullRowsOutrank) {
    // The bar is what the two lists share: once one list is full, its lowest kept score lets the
    // other refuse rows early. It is declared first so that it outlives the lists that were given
    // its address.
    KeptBar bar;
    BestGroups first(kKeptGroups, &bar), second(kKeptGroups, &bar);
    std::vector<GroupRow> all;
    for (int n = 1; n <= 1000; ++n) {
        // The scores are 10, 11 and 12 in turn, so the first list is exactly full with 10 as its
        // lowest.
        all.push_back(Row(n, 10 + n % 3));
        first.Add(all.back());
    }
    // The second worker's rows score 9.5 to 12; those below 10 cannot be shown.
    int refused = 0;
    for (int n = 1001; n <= 1500; ++n) {
        all.push_back(Row(n, 9.5 + (n % 6) / 2.0));
        if (!second.Admits(all.back().score, n)) ++refused;
        second.Add(all.back());
    }
    // The multiples of 6 from 1002 to 1500 are 84, leaving 416 of the 500. A score equal to the
    // bar, such as 10 for number 1003, is still taken, and the final ranking settles the tie.
    EXPECT_EQ(refused, 84); // the 9.5s: n % 6 == 0
    EXPECT_EQ(second.Size(), 416u);
    EXPECT_EQ(Numbers(Group_RankResults({first.Take(), second.Take()})), Numbers(ReferenceRanking(all)));
}

TEST(GroupRows, SortsCompareTheNumbersOfTheTexts) {
    std::vector<GroupRow> rows(3);
    const char* annual[] = {"-3.00 %", "12.50 %", "9.80 %"};
    const char* drawdown[] = {"7.10 %", "12.00 %", "1.00 %"};
    const char* net[] = {"1.2", "0.9", "10.5"};
    for (int i = 0; i < 3; ++i) {
        rows[i].number = i + 1;
        rows[i].texts[kGroupAnnualReturn] = annual[i];
        rows[i].texts[kGroupDrawdown] = drawdown[i];
        rows[i].texts[kGroupNetRatio] = net[i];
        rows[i].texts[kGroupScore] = std::to_string(10 * i);
    }
    struct Case {
        int key;
        std::vector<int> numbers;
    };
    // Returns, net ratio and score sort downwards, the drawdown upwards. Compared as text, "9.80
    // %" would come before "12.50 %" and "1.2" before "10.5". The rows are sorted in place, so
    // each case starts from the order the last one left.
    for (const Case& c : {Case{2, {2, 3, 1}}, Case{3, {3, 1, 2}}, Case{1, {3, 1, 2}}, Case{4, {3, 2, 1}}}) {
        ASSERT_TRUE(Group_SortResults(rows, c.key));
        EXPECT_EQ(Numbers(rows), c.numbers) << c.key;
        EXPECT_EQ(rows[0].texts[kGroupPosition], "1");
        EXPECT_EQ(rows[2].texts[kGroupPosition], "3");
    }
    EXPECT_FALSE(Group_SortResults(rows, 5));
    EXPECT_DOUBLE_EQ(Group_LeadingNumber("-1.00 %"), -1.0);
    EXPECT_DOUBLE_EQ(Group_LeadingNumber(""), 0.0);
}

// A run whose workers score groups by their number and record the group each number stood for.
class RunFixture {
public:
    explicit RunFixture(int workers)
        : run_(workers,
               [this](const Combination& group, int number, BestGroups& best) {
                   {
                       // Workers append at the same time, so the list needs the lock; the inner
                       // block releases it before the group is scored.
                       std::lock_guard lock(mutex_);
                       seen_.emplace_back(number, group);
                   }
                   evaluated_.fetch_add(1);
                   if (best.Admits(TiedScore(number), number)) best.Add(Row(number, TiedScore(number)));
               },
               {[this](std::size_t total) { startedTotal_ = total; }, [this] { doneEvents_.fetch_add(1); }}) {}

    CombinationRun& Run() { return run_; }
    bool WaitFinished() {
        return suite_testing::WaitUntil([this] { return run_.Finished(); }, 10s);
    }
    std::vector<std::pair<int, Combination>> Seen() {
        std::lock_guard lock(mutex_);
        std::vector<std::pair<int, Combination>> seen = seen_;
        // Workers record in whatever order they get to run, so the copy is sorted by number before
        // it is compared.
        std::sort(seen.begin(), seen.end());
        return seen;
    }
    std::atomic<int> evaluated_{0};
    std::atomic<std::size_t> startedTotal_{0};
    std::atomic<int> doneEvents_{0};

private:
    std::mutex mutex_;
    std::vector<std::pair<int, Combination>> seen_;
    // Declared last so that it is destroyed first: its threads have ended before the mutex, list
    // and counters their callbacks use go away.
    CombinationRun run_;
};

TEST(CombinationRun, EveryCoreGivesThePartsNumbersAndRows) {
    const std::vector<Combination> groups = EnumerateCombinations(15, 5); // 3003 groups
    std::vector<GroupRow> all;
    for (std::size_t i = 0; i < groups.size(); ++i)
        all.push_back(Row(static_cast<int>(i) + 1, TiedScore(static_cast<int>(i) + 1)));
    const std::vector<int> expected = Numbers(ReferenceRanking(all));
    for (const int workers : {1, 2, 8}) {
        RunFixture fixture(workers);
        // 3003 groups are above the splitting threshold of 1000, so each worker count in the list
        // is really used.
        ASSERT_TRUE(fixture.Run().Start(15, 5));
        EXPECT_FALSE(fixture.Run().Start(15, 5)); // one run at a time
        ASSERT_TRUE(fixture.WaitFinished()) << workers;
        EXPECT_EQ(fixture.startedTotal_.load(), groups.size());
        EXPECT_EQ(fixture.Run().WorkersUsed(), workers);
        const std::vector<std::pair<int, Combination>> seen = fixture.Seen();
        // The matching size, together with the numbers 1, 2, 3 and so on below, shows that each
        // group was evaluated exactly once.
        ASSERT_EQ(seen.size(), groups.size());
        for (std::size_t i = 0; i < seen.size(); ++i) {
            ASSERT_EQ(seen[i].first, static_cast<int>(i) + 1);
            ASSERT_EQ(seen[i].second, groups[i]);
        }
        EXPECT_EQ(Numbers(fixture.Run().Collect()), expected) << workers;
        EXPECT_EQ(fixture.Run().Combinations(), groups);
    }
}

TEST(CombinationRun, WorkersThatEachFillTheirRowsKeepTheReferenceRows) {
    RunFixture fixture(8);
    // 12870 / 8 is 1608, and the last worker gets 1614. Each sees more than the 1000 rows a list
    // keeps, so rows are dropped on several threads and the merge must still find the overall
    // best.
    ASSERT_TRUE(fixture.Run().Start(16, 8)); // 12870 groups: 1608 or more a worker
    ASSERT_TRUE(fixture.WaitFinished());
    std::vector<GroupRow> all;
    for (int n = 1; n <= 12870; ++n)
        all.push_back(Row(n, TiedScore(n)));
    EXPECT_EQ(Numbers(fixture.Run().Collect()), Numbers(ReferenceRanking(all)));
}

TEST(CombinationRun, ALaterRunStartsAfreshAndKeepsTheSplit) {
    RunFixture fixture(2);
    ASSERT_TRUE(fixture.Run().Start(14, 7)); // 3432 groups: two workers
    ASSERT_TRUE(fixture.WaitFinished());
    EXPECT_EQ(fixture.Run().WorkersUsed(), 2);
    fixture.Run().Collect();
    ASSERT_TRUE(fixture.Run().Start(5, 2)); // 10 groups: still two
    ASSERT_TRUE(fixture.WaitFinished());
    EXPECT_EQ(fixture.Run().WorkersUsed(), 2);
    EXPECT_EQ(fixture.Run().Total(), 10u);
    const std::vector<GroupRow> shown = fixture.Run().Collect();
    ASSERT_EQ(shown.size(), 10u);
    // A number above 10 could only be a row left over from the first run, whose numbers went up to
    // 3432.
    for (const GroupRow& row : shown)
        EXPECT_LE(row.number, 10);
}

TEST(CombinationRun, EndingDuringARunStopsAndJoinsEveryThread) {
    // Both flags live outside the block because the workers use them by reference until the run's
    // destructor has joined them.
    std::atomic<int> evaluated{0};
    std::atomic<bool> closing{false};
    {
        // Each worker holds in its first group until the run is ended.
        CombinationRun run(
            4,
            [&](const Combination&, int, BestGroups&) {
                evaluated.fetch_add(1);
                while (!closing.load())
                    std::this_thread::yield();
            },
            {});
        ASSERT_TRUE(run.Start(20, 10));
        ASSERT_TRUE(suite_testing::WaitUntil([&] { return evaluated.load() == 4; }, 10s));
        // Must come before the end of the block: the destructor waits for workers that would
        // otherwise spin in their first group for good.
        closing = true;
    } // the destructor joins: nothing evaluates after it
    const int atEnd = evaluated.load();
    // Workers may get through some more groups before they notice the stop, so the count is only
    // required to stay below the total.
    EXPECT_LT(atEnd, 184756);
    EXPECT_EQ(evaluated.load(), atEnd);
}

} // namespace
