/*
 * Evaluates groups of strategies on the run's threads and keeps the rows and the detail to show.
 * Start empties the old rows, the workers read the fixed input and timeline, and Finish, polled
 * until it returns true, takes over the best rows for sorting and details.
 */
#include "evaluation/combination/combination_analysis.h"

namespace {

// One result entry per row, whatever the desk handed over (a missing one: no trades).
CombinationInput KeyedToRows(CombinationInput input) {
    input.results.resize(input.rows.size());
    return input;
}

} // namespace

// The timeline is computed from input_, so input_ must stay declared before it. The worker lambda
// holds this, so the object must keep its address.
CombinationAnalysis::CombinationAnalysis(CombinationInput input, int maxWorkers, CombinationRun::Events events)
    : input_(KeyedToRows(std::move(input))), timeline_(Group_Timeline(input_)) {
    // The workers read the input and the timeline only; both stay where they are while they live.
    run_ = std::make_unique<CombinationRun>(
        maxWorkers,
        [this](const Combination& group, int number, BestGroups& best) {
            Group_Evaluate(input_, timeline_, group, number, best);
        },
        std::move(events));
}

bool CombinationAnalysis::Start(int k) {
    if (run_->Running()) return false;
    shown_.clear();
    detail_ = {};
    runGroupSize_ = k;
    return run_->Start(StrategyCount(), k);
}

bool CombinationAnalysis::Finish() {
    if (!run_->Finished()) return false;
    shown_ = run_->Collect();
    return true;
}

void CombinationAnalysis::EvaluateOnlyPair() {
    GroupRow row;
    detail_ = Group_Detail(input_, timeline_, {1, 2}, 1, &row);
    shown_ = {row};
    runGroupSize_ = 2;
}

bool CombinationAnalysis::ShowDetail(int row) {
    if (run_->Running() || row < 0 || static_cast<std::size_t>(row) >= shown_.size()) return false;
    const int number = shown_[static_cast<std::size_t>(row)].number;
    // A group's number is its place in the run's list counted from 1: number 5 is entry 4,
    // whatever row sorting gave it. The only pair may have been evaluated without a run, so it
    // needs no list.
    const Combination group = runGroupSize_ == 2 && StrategyCount() == 2
                                  ? Combination{1, 2}
                                  : run_->Combinations()[static_cast<std::size_t>(number - 1)];
    detail_ = Group_Detail(input_, timeline_, group, number);
    return true;
}

bool CombinationAnalysis::Sort(int key) {
    if (!Group_SortResults(shown_, key)) return false;
    detail_ = {};
    return true;
}
