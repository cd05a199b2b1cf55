#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "editor/backtest/combined_result.h"
#include "evaluation/combination/combination_list.h"
#include "evaluation/combination/group_rows.h"
#include "evaluation/desk/strategy_rows.h"

// One group's combined result over what the desk's run left, the row of the combination list
// made from it and the detail the dialog shows of one group.

// The run handed over by the desk, read-only once the analysis has it.
struct CombinationInput {
    std::vector<StrategyRow> rows;       // the strategy list's rows
    std::vector<BacktestResult> results; // by row; a strategy without trades has an empty one
    std::int32_t capital = 0;            // of each strategy
    std::int64_t startTime = 0;          // the run's range
    std::int64_t endTime = 0;
};

// The closes of every strategy that traded, by time and of equal times by strategy: a group's
// closes in the merged curve's order are those of its members here, so no group sorts its own.
struct CloseTimeline {
    static constexpr std::size_t kBlock = 64;
    std::vector<EvaluationCurvePoint> closes; // (net, time)
    // Per block of 64 closes and strategy (from 0), which of the block's closes are its own:
    // bit j of ownBits[block * strategies + strategy] for close block * 64 + j. A block's words
    // lie together, as a group reads them.
    std::size_t blocks = 0;
    std::size_t strategies = 0;
    std::vector<std::uint64_t> ownBits;
};
CloseTimeline Group_Timeline(const CombinationInput& input);

struct GroupTradeRow {
    std::int32_t strategy = 0; // the strategy's index, from 1
    double net = 0;
    double time = 0;
};

struct GroupDetail {
    std::vector<StrategyRow> members;
    std::vector<GroupTradeRow> trades;       // in time order
    std::vector<EvaluationCurvePoint> curve; // (summed net result, time)
    std::vector<std::string> texts;          // the statistics table's 35 values
    double capital = 0;                      // the capital of the whole group
};

// The combined result of group `number` (from 1): every member's capital counts, the results
// are those of the members that traded.
CombinedResult Group_Combine(const CombinationInput& input, const CloseTimeline& timeline, const Combination& group,
                             int number);

// The list's row of a combined result.
GroupRow Group_ResultRow(const CombinedResult& result, int number);

// A worker's step: the group's row joins the best rows when its score can.
void Group_Evaluate(const CombinationInput& input, const CloseTimeline& timeline, const Combination& group, int number,
                    BestGroups& best);

// The detail of a group; its row too when `row` is given.
GroupDetail Group_Detail(const CombinationInput& input, const CloseTimeline& timeline, const Combination& group,
                         int number, GroupRow* row = nullptr);
