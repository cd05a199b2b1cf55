/*
 * Turns the closes of a group's strategies into one combined result, and that result into a list
 * row or the detail of a single group. Group_Timeline puts the closes of every traded strategy
 * into one time-ordered list with ownership bits, and a group then walks that list through its
 * members' bits. Group_Evaluate is the workers' path and gives up on a group as early as its score
 * allows, while Group_Combine always computes the whole result. Input and timeline are only read
 * here, so threads can share them.
 */
#include "evaluation/combination/group_result.h"

#include <algorithm>
#include <bit>

namespace {

// Indexes of the statistics table's values a list row shows.
enum Value : std::size_t {
    kCapital = 5,
    kFinalEquity = 6,
    kFee = 8,
    kWinRate = 15,
    kProfitLossRatio = 18,
    kNetValue = 19,
    kAnnualReturn = 22,
    kTotalReturn = 23,
    kScore = 24,
    kDrawdownRatio = 27,
    kDrawdownStart = 28,
    kDrawdownEnd = 29,
};

bool Traded(const BacktestResult& result) {
    return !result.trades.empty();
}

// A group's members that traded and its run, which every step of its result reads.
struct GroupParts {
    std::vector<CombinationMember> members;
    BacktestRun run;
};

// Fills `parts`, whose buffer a worker keeps for its next group.
void FillParts(const CombinationInput& input, const Combination& group, GroupParts& parts) {
    parts.members.clear();
    // Indexes in a group start at 1 and are not checked here: each must lie in 1 to
    // results.size().
    for (const int index : group) {
        const BacktestResult& result = input.results[static_cast<std::size_t>(index - 1)];
        if (Traded(result)) parts.members.push_back(Evaluation_MemberOf(result));
    }
    parts.run.capital = input.capital;
    parts.run.startTime = input.startTime;
    parts.run.endTime = input.endTime;
}

// Hands the group's closes to `close` (net, time) in the merged order, a block of 64 at a time.
template <class Close> void ForEachClose(const CloseTimeline& timeline, const Combination& group, Close close) {
    // `words` points at the current block's row of ownBits, `first` at the block's first close.
    // With 3 strategies and the group {1,3}, block 0 reads ownBits[0] and [2], block 1 reads [3]
    // and [5].
    const std::uint64_t* words = timeline.ownBits.data();
    const EvaluationCurvePoint* first = timeline.closes.data();
    for (std::size_t block = 0; block < timeline.blocks;
         ++block, words += timeline.strategies, first += CloseTimeline::kBlock) {
        std::uint64_t own = 0;
        for (const int index : group)
            own |= words[index - 1];
        // own &= own - 1 clears the lowest set bit, so 0b1010 gives closes 1 and 3 of the block,
        // in time order. The loop ends at 0, so countr_zero never gets an empty word.
        for (; own != 0; own &= own - 1) {
            const EvaluationCurvePoint& c = first[std::countr_zero(own)];
            close(c.first, c.second);
        }
    }
}

std::string NameOf(int number) {
    return "组合" + std::to_string(number);
}

} // namespace

CloseTimeline Group_Timeline(const CombinationInput& input) {
    struct Close {
        EvaluationCurvePoint point;
        std::size_t strategy;
    };
    std::vector<Close> all;
    for (std::size_t s = 0; s < input.results.size(); ++s)
        if (Traded(input.results[s]))
            for (const EvaluationCurvePoint& close : input.results[s].tradeResults)
                all.push_back({close, s});
    // Stable: of equal times the lower strategy first, as the merge of a group's members has them.
    std::stable_sort(all.begin(), all.end(), [](const Close& a, const Close& b) { return a.point.second < b.point.second; });
    CloseTimeline timeline;
    // Rounded up so that a part-filled last block counts: 130 closes give 193 / 64 = 3 blocks, no
    // closes give 0.
    timeline.blocks = (all.size() + CloseTimeline::kBlock - 1) / CloseTimeline::kBlock;
    timeline.strategies = input.results.size();
    timeline.ownBits.assign(timeline.blocks * timeline.strategies, 0);
    timeline.closes.reserve(all.size());
    for (std::size_t i = 0; i < all.size(); ++i) {
        timeline.closes.push_back(all[i].point);
        // With 5 strategies, close 70 of strategy 2 (from 0) sets bit 6 of word 1 * 5 + 2 = 7. The
        // 1 must be 64 bits wide, as the shift goes up to 63.
        timeline.ownBits[i / CloseTimeline::kBlock * timeline.strategies + all[i].strategy] |=
            std::uint64_t{1} << (i % CloseTimeline::kBlock);
    }
    return timeline;
}

CombinedResult Group_Combine(const CombinationInput& input, const CloseTimeline& timeline, const Combination& group,
                             int number) {
    GroupParts parts;
    FillParts(input, group, parts);
    std::vector<EvaluationCurvePoint> closes;
    ForEachClose(timeline, group, [&](double net, double time) { closes.emplace_back(net, time); });
    CombinedResult result = Evaluation_CombineFigures(parts.members, Evaluation_SumCloses(closes),
                                                      static_cast<std::int32_t>(group.size()), parts.run);
    Evaluation_CombinedTexts(parts.members, parts.run, NameOf(number), result);
    return result;
}

GroupRow Group_ResultRow(const CombinedResult& result, int number) {
    const std::vector<std::string>& t = result.texts;
    GroupRow row;
    row.number = number;
    // Read back from the text, so groups whose score texts show the same number tie and are ranked
    // by their number.
    row.score = Group_LeadingNumber(t[kScore]);
    // The order must match the titles of Group_ResultColumns and the GroupColumn indexes the sorts
    // use. The first text stands only until ranking writes the row's position over it.
    row.texts = {std::to_string(number), t[0], t[kCapital], t[kFinalEquity], t[kNetValue], t[kAnnualReturn],
                 t[kTotalReturn], t[kWinRate], t[kProfitLossRatio], t[kDrawdownRatio], t[kScore], t[kFee],
                 t[kDrawdownStart] + " 至 " + t[kDrawdownEnd]};
    return row;
}

void Group_Evaluate(const CombinationInput& input, const CloseTimeline& timeline, const Combination& group, int number,
                    BestGroups& best) {
    thread_local GroupParts parts;
    FillParts(input, group, parts);
    const auto strategies = static_cast<std::int32_t>(group.size());
    CombinedResult result = Evaluation_CombineTotals(parts.members, strategies, parts.run);
    // A group whose best possible score cannot enter the kept rows is not summed.
    if (!best.Admits(Group_LeadingNumber(Evaluation_CombinedScoreBoundText(result)), number)) return;
    DrawdownTracker drawdown;
    // The running sums go straight into the tracker, so no list of closes is stored for a group
    // that may still be refused.
    CloseSummer summer([&](double sum, double time) { drawdown.Add(sum, time); });
    ForEachClose(timeline, group, [&](double net, double time) { summer.Add(net, time); });
    summer.Finish();
    Evaluation_CombinedDrawdown(drawdown, strategies, parts.run, result);
    // Only a row that can be kept gets its texts.
    if (!best.Admits(Group_LeadingNumber(Evaluation_CombinedScoreText(result)), number)) return;
    Evaluation_CombinedTexts(parts.members, parts.run, NameOf(number), result);
    // Add asks Admits once more, since another worker may have raised the shared bar after the
    // test above.
    best.Add(Group_ResultRow(result, number));
}

GroupDetail Group_Detail(const CombinationInput& input, const CloseTimeline& timeline, const Combination& group,
                         int number, GroupRow* row) {
    const CombinedResult result = Group_Combine(input, timeline, group, number);
    GroupDetail detail;
    for (const int index : group) {
        detail.members.push_back(input.rows[static_cast<std::size_t>(index - 1)]);
        for (const EvaluationCurvePoint& close : input.results[static_cast<std::size_t>(index - 1)].tradeResults)
            detail.trades.push_back({index, close.first, close.second});
    }
    std::sort(detail.trades.begin(), detail.trades.end(),
              [](const GroupTradeRow& a, const GroupTradeRow& b) { return a.time < b.time; });
    detail.curve = result.curve;
    detail.texts = result.texts;
    detail.capital = static_cast<double>(result.capital);
    if (row != nullptr) *row = Group_ResultRow(result, number);
    return detail;
}
