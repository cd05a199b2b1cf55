#pragma once

#include <memory>
#include <vector>

#include "evaluation/combination/combination_run.h"
#include "evaluation/combination/group_result.h"

// The combination analysis of one finished desk run, without its window: the runs over groups of
// k, the shown rows, their sorts and the detail of one row. Everything but the run's threads
// belongs to the window's thread.
class CombinationAnalysis {
public:
    // `maxWorkers` threads evaluate the groups of a run; `events` come from the run's threads.
    CombinationAnalysis(CombinationInput input, int maxWorkers, CombinationRun::Events events);

    const CombinationInput& Input() const { return input_; }
    int StrategyCount() const { return static_cast<int>(input_.rows.size()); }
    // The k of the current or last run, 0 before the first.
    int RunGroupSize() const { return runGroupSize_; }

    // Empties the rows and the detail and starts a run over every group of k; false while one
    // is going on.
    bool Start(int k);
    bool Running() const { return run_->Running(); }
    std::size_t Progress() const { return run_->Progress(); }
    std::size_t Total() const { return run_->Total(); }
    // Once every group is done: the best rows become the shown list; true then.
    bool Finish();
    // The only group of two strategies, at once: its row and its detail.
    void EvaluateOnlyPair();

    const std::vector<GroupRow>& Shown() const { return shown_; }
    // The detail of shown row `row` (from 0); false for a row not shown.
    bool ShowDetail(int row);
    const GroupDetail& Detail() const { return detail_; }
    bool HasDetail() const { return !detail_.texts.empty(); }
    void ClearDetail() { detail_ = {}; }
    // One of the four sorts (1-4); the detail is cleared.
    bool Sort(int key);

private:
    CombinationInput input_;
    CloseTimeline timeline_;
    std::unique_ptr<CombinationRun> run_;
    int runGroupSize_ = 0;
    std::vector<GroupRow> shown_;
    GroupDetail detail_;
};
