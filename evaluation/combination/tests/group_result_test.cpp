// One group's combined result, the analysis over all groups of k and its threads, without windows.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>

#include "evaluation/combination/combination_analysis.h"
#include "evaluation/combination/tests/group_fixture.h"
#include "tools/testing/test_deadline.h"

namespace {

using namespace group_fixture;
using namespace std::chrono_literals;

// Gives the desk's combining function the same capital and period as the group code, so that
// differences in the texts can come only from the combining itself.
BacktestRun RunOf(const CombinationInput& input) {
    BacktestRun run;
    run.capital = input.capital;
    run.startTime = input.startTime;
    run.endTime = input.endTime;
    return run;
}

// A run over the analysis's threads, to its end.
bool RunToEnd(CombinationAnalysis& analysis, int k) {
    // False when the start is refused or when 30 seconds pass. Finish is polled until it reports
    // the end of the run, and the callers read the shown rows after that.
    if (!analysis.Start(k)) return false;
    return suite_testing::WaitUntil([&] { return analysis.Finish(); }, 30s);
}

// Keeps the order of the rows, so callers who care only about which groups are present sort the
// names first.
std::vector<std::string> Names(const std::vector<GroupRow>& rows) {
    std::vector<std::string> names;
    for (const GroupRow& row : rows)
        names.push_back(row.texts[kGroupName]);
    return names;
}

TEST(GroupResult, AllStrategiesTogetherAreTheDesksCombinedResultButForTheName) {
    const CombinationInput input = Input({Traded({100, -40}, {1704160800, 1704247200}),
                                          Traded({250}, {1704333600}), Traded({-30, 80}, {1704160800, 1704420000})});
    std::vector<CombinationMember> all;
    for (const BacktestResult& result : input.results)
        all.push_back(Evaluation_MemberOf(result));
    // With every strategy in the group, the desk's combined result over all three must give the
    // same statistics.
    const CombinedResult desk = Evaluation_CombineResults(all, 3, RunOf(input));
    const GroupDetail detail = Group_Detail(input, Group_Timeline(input), {1, 2, 3}, 1);
    ASSERT_EQ(detail.texts.size(), desk.texts.size());
    EXPECT_EQ(detail.texts[0], "组合1");
    // Starts at 1 because text 0 is the name, which differs on purpose: the group is called by its
    // number.
    for (std::size_t i = 1; i < desk.texts.size(); ++i)
        EXPECT_EQ(detail.texts[i], desk.texts[i]) << i;
    // Closes at the same second are one point of their sum: 100 - 30, then 70 - 40, + 250, + 80.
    EXPECT_EQ(detail.curve, (std::vector<EvaluationCurvePoint>{
                                {70, 1704160800}, {30, 1704247200}, {280, 1704333600}, {360, 1704420000}}));
    // Each strategy trades on its own capital, so a group's capital is the sum over its members.
    EXPECT_EQ(detail.capital, 3.0 * kCapital);
    // Closes in the same second share a curve point but stay separate trades: five trades against
    // four points. The last is strategy 3's later close of 80.
    ASSERT_EQ(detail.trades.size(), 5u);
    EXPECT_EQ(detail.trades[4].strategy, 3);
    EXPECT_DOUBLE_EQ(detail.trades[4].net, 80);
}

TEST(GroupResult, AMemberWithoutTradesAddsOnlyItsCapital) {
    const CombinationInput input =
        Input({Traded({500}, {1704160800}), BacktestResult{}, Traded({1500}, {1704247200}), Traded({9}, {1704247200})});
    // Strategy 2 has no trades. Number 4 is the place of {2, 3} among the pairs of four
    // strategies, as 5 is that of {1, 3} below.
    const GroupDetail withIdle = Group_Detail(input, Group_Timeline(input), {2, 3}, 4);
    EXPECT_EQ(withIdle.texts[5], "2000000.00 RMB"); // 初始资金: both members' capital
    EXPECT_EQ(withIdle.texts[6], "2001500.00 RMB"); // 最终净值: the idle capital and strategy 3
    // The curve holds the summed results without the capital, and the idle member adds no point to
    // it.
    EXPECT_EQ(withIdle.curve, (std::vector<EvaluationCurvePoint>{{1500, 1704247200}}));
    // The idle strategy is still listed as a member, in the group's order.
    ASSERT_EQ(withIdle.members.size(), 2u);
    EXPECT_EQ(withIdle.members[0][3], "S2");

    const GroupDetail traders = Group_Detail(input, Group_Timeline(input), {1, 3}, 5);
    const CombinedResult expected =
        Evaluation_CombineResults({Evaluation_MemberOf(input.results[0]), Evaluation_MemberOf(input.results[2])}, 2,
                                  RunOf(input), "组合5");
    // Both members traded, and the desk's function is given the group's name, so here the texts
    // must agree from the first one on.
    EXPECT_EQ(traders.texts, expected.texts);
}

TEST(GroupResult, ALosingGroupShowsItsReturnsAsTheyAreAndItsRowTakesTheTexts) {
    const CombinationInput input = Input({Traded({-3}, {1704160800}), Traded({-2}, {1704247200})});
    GroupRow row;
    // The last argument is optional; when given, the list row is filled from the same texts as the
    // detail.
    const GroupDetail detail = Group_Detail(input, Group_Timeline(input), {1, 2}, 1, &row);
    // -5 / 2,000,000 is -0.00025 %, which rounds to zero at two decimals but keeps its minus sign.
    EXPECT_EQ(detail.texts[22], "-0.00 %"); // 年收益率: -5 of 2 000 000
    EXPECT_EQ(detail.texts[23], "-0.00 %"); // 总收益率
    EXPECT_EQ(row.texts[kGroupPosition], "1");
    EXPECT_EQ(row.texts[kGroupName], "组合1");
    EXPECT_EQ(row.texts[2], detail.texts[5]);
    EXPECT_EQ(row.texts[kGroupAnnualReturn], "-0.00 %");
    EXPECT_EQ(row.texts[6], "-0.00 %");
    EXPECT_EQ(row.texts[kGroupDrawdown], detail.texts[27]);
    EXPECT_EQ(row.texts[kGroupScore], detail.texts[24]);
    EXPECT_EQ(row.texts[12], detail.texts[28] + " 至 " + detail.texts[29]);
    // The score is read back from the rounded text, so groups that show the same score are true
    // ties and rank by number.
    EXPECT_DOUBLE_EQ(row.score, Group_LeadingNumber(detail.texts[24]));
}

TEST(CombinationAnalysis, FourStrategiesInPairsGiveSixRankedGroupsAndEachRowsDetail) {
    CombinationAnalysis analysis(Input({Drawn(1, 30), Drawn(2, 30), Drawn(3, 30), Drawn(4, 30)}), 2, {});
    ASSERT_TRUE(RunToEnd(analysis, 2));
    ASSERT_EQ(analysis.Shown().size(), 6u);
    // Checks the order by the ranking's own comparison, since the scores of drawn strategies are
    // not known beforehand.
    EXPECT_TRUE(std::is_sorted(analysis.Shown().begin(), analysis.Shown().end(), Group_RanksBefore));
    std::vector<std::string> names = Names(analysis.Shown());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"组合1", "组合2", "组合3", "组合4", "组合5", "组合6"}));
    // Group n is the n-th of {3,4}, {2,4}, {1,4}, {2,3}, {1,3}, {1,2}, whatever its place.
    const std::vector<Combination> order = {{3, 4}, {2, 4}, {1, 4}, {2, 3}, {1, 3}, {1, 2}};
    for (int row = 0; row < 6; ++row) {
        const GroupRow& shown = analysis.Shown()[static_cast<std::size_t>(row)];
        ASSERT_TRUE(analysis.ShowDetail(row));
        // Rows count from 0 and group numbers from 1. The row's number, not its place in the list,
        // finds the group.
        const Combination& group = order[static_cast<std::size_t>(shown.number - 1)];
        ASSERT_EQ(analysis.Detail().members.size(), 2u);
        EXPECT_EQ(analysis.Detail().members[0][3], "S" + std::to_string(group[0]));
        EXPECT_EQ(analysis.Detail().members[1][3], "S" + std::to_string(group[1]));
        // The detail is worked out separately from the run, so its score text must agree with the
        // one in the list.
        EXPECT_EQ(analysis.Detail().texts[24], shown.texts[kGroupScore]);
    }
    EXPECT_FALSE(analysis.ShowDetail(6)); // the rows shown bound the detail
    // Key 3 sorts by drawdown. Sorting moves the rows, so the chosen detail is dropped and the
    // positions are written afresh.
    EXPECT_TRUE(analysis.Sort(3));
    EXPECT_FALSE(analysis.HasDetail());
    EXPECT_EQ(analysis.Shown()[0].texts[kGroupPosition], "1");
}

TEST(CombinationAnalysis, EveryCoreKeepsTheRowsOfTheTwoWorkerSplitAndTheirTexts) {
    // A capital of 1 000 000 leaves every drawdown ratio at its floor, so the net value alone
    // ranks; over 20 000 the drawdowns differ and rank too.
    for (const std::int32_t capital : {kCapital, 20000}) {
        std::vector<BacktestResult> results;
        for (unsigned s = 0; s < 14; ++s) {
            // One of the fourteen strategies stays idle, so groups with and without a member that
            // never traded are compared.
            results.push_back(s == 5 ? BacktestResult{} : Drawn(s + 7, 12));
            // The fixture worked out the final equity from its own capital, so it is replaced to
            // fit the capital of this pass.
            results.back().statistics.finalEquity = capital + results.back().statistics.goodsPL;
        }
        CombinationInput input = Input(results);
        input.capital = capital;
        // The reference: every one of the 3432 groups on this thread, each merged by the combined
        // result itself, ranked by score, the first made first among equals, the best 1000.
        const std::vector<Combination> groups = EnumerateCombinations(14, 7);
        std::vector<GroupRow> reference;
        for (std::size_t i = 0; i < groups.size(); ++i) {
            std::vector<CombinationMember> members;
            // Idle strategies are left out of the merge, yet the size passed below stays 7, so
            // their capital still counts.
            for (const int index : groups[i])
                if (!input.results[static_cast<std::size_t>(index - 1)].trades.empty())
                    members.push_back(Evaluation_MemberOf(input.results[static_cast<std::size_t>(index - 1)]));
            const int number = static_cast<int>(i) + 1;
            reference.push_back(Group_ResultRow(
                Evaluation_CombineResults(members, 7, RunOf(input), "组合" + std::to_string(number)), number));
        }
        std::stable_sort(reference.begin(), reference.end(),
                         [](const GroupRow& a, const GroupRow& b) { return a.score > b.score; });
        reference.resize(1000);

        for (const int workers : {2, 8}) {
            CombinationAnalysis analysis(input, workers, {});
            ASSERT_TRUE(RunToEnd(analysis, 7)) << workers;
            ASSERT_EQ(analysis.Shown().size(), 1000u) << workers;
            for (std::size_t r = 0; r < reference.size(); ++r) {
                // The expected rows were built one by one and never ranked, so their position text
                // is set here; the other columns must match exactly.
                std::array<std::string, kGroupColumns> expected = reference[r].texts;
                expected[kGroupPosition] = std::to_string(r + 1);
                ASSERT_EQ(analysis.Shown()[r].texts, expected) << capital << " " << workers << " row " << r;
            }
        }
    }
}

// Closes less than 0.00001 s after a point's first close join that point, in a row as in the
// desk's curve. Capital 1000 a strategy; T + 4 us and T + 12 us are 8 us apart but the second is
// 12 us after T.
TEST(CombinationAnalysis, NearlySimultaneousClosesOfSeveralMembersMakeOnePoint) {
    // Near 1.7e9 a double moves in steps of about 0.24 us, fine enough to keep closes 4 us and 12
    // us apart distinct.
    const double t = 1704160800;
    CombinationInput input = Input({Traded({500, -400}, {t, t + 100}), Traded({-300, 200}, {t + 0.000004, t + 100}),
                                    Traded({-250, 100}, {t + 0.000012, t + 50})});
    // With so little capital the falls are large percentages that differ clearly; a very small one
    // would show only the floor text "≤1.00 %".
    input.capital = 1000;
    struct Case {
        int k;
        const char* name;
        const char* drawdown;
    };
    // A fall is measured from an earlier point of the curve, so the 550 that {2, 3} loses in its
    // first point does not count. In the group of three, the close at T + 12 us is compared with
    // T, not with T + 4 us. Joined to that point, it would give -50, 50, -150 and a drawdown of
    // 200 / 3050, or 6.56 %.
    const Case cases[] = {
        {2, "组合1", "≤1.00 %"}, // {2,3}: -550 at T + 4 us, -450, -250: no fall
        {2, "组合2", "22.00 %"}, // {1,3}: 500 at T, 250 at T + 12 us, 350, -50: 550 / (2000 + 500)
        {2, "组合3", "9.09 %"},  // {1,2}: 200 at T, 0 at T + 100: 200 / (2000 + 200)
        {3, "组合1", "10.94 %"}, // 200 at T, -50 at T + 12 us, 50, -150: 350 / (3000 + 200)
    };
    CombinationAnalysis analysis(input, 2, {});
    for (const Case& c : cases) {
        // One analysis serves the four runs, so changing the group size between them must leave
        // nothing behind from the run before.
        ASSERT_TRUE(RunToEnd(analysis, c.k));
        // Looked up by name because the row's place depends on its score.
        const auto row = std::find_if(analysis.Shown().begin(), analysis.Shown().end(),
                                      [&](const GroupRow& r) { return r.texts[kGroupName] == c.name; });
        ASSERT_NE(row, analysis.Shown().end()) << c.k << c.name;
        EXPECT_EQ(row->texts[kGroupDrawdown], c.drawdown) << c.k << c.name;
    }
    // The last case ran with k = 3, so this row is the group of all three strategies. Its fall
    // goes from 200 at T to -150 at T + 100, and the text gives both ends in whole seconds.
    const auto pair = std::find_if(analysis.Shown().begin(), analysis.Shown().end(),
                                   [](const GroupRow& r) { return r.texts[kGroupName] == "组合1"; });
    EXPECT_EQ(pair->texts[12], Fun_TimeToString(static_cast<std::int64_t>(t), kTimeDateTime) + " 至 " +
                                   Fun_TimeToString(static_cast<std::int64_t>(t) + 100, kTimeDateTime));
}

TEST(CombinationAnalysis, TwoStrategiesAreOneGroupAtOnce) {
    CombinationAnalysis analysis(Input({Drawn(5, 10), Drawn(6, 10)}), 2, {});
    // Two strategies allow a single pair, so it is evaluated without Start or any waiting, and the
    // row is there when the call returns.
    analysis.EvaluateOnlyPair();
    ASSERT_EQ(analysis.Shown().size(), 1u);
    EXPECT_EQ(analysis.Shown()[0].texts[kGroupName], "组合1");
    // The pair's detail is ready without a row being chosen.
    EXPECT_TRUE(analysis.HasDetail());
    EXPECT_EQ(analysis.RunGroupSize(), 2);
    EXPECT_EQ(analysis.Detail().capital, 2.0 * kCapital);
    // After clearing, choosing row 0 must build the detail again from the kept group.
    analysis.ClearDetail();
    ASSERT_TRUE(analysis.ShowDetail(0));
    EXPECT_EQ(analysis.Detail().members.size(), 2u);
}

} // namespace
