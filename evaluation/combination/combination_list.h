#pragma once

#include <cstddef>
#include <vector>

// The groups of a combination run: every choice of k of the N evaluated strategies, each an
// ascending list of 1-based strategy indexes, numbered from 1 in the order they are made.

using Combination = std::vector<int>;

// Every group of k of n in the run's order: slot k takes n down to k, the slots below it are
// chosen the same way from what is left. For n = 4, k = 2: {3,4}, {2,4}, {1,4}, {2,3}, {1,3},
// {1,2}. Empty unless 1 <= k <= n.
std::vector<Combination> EnumerateCombinations(int n, int k);

// One worker's share of the combination list: the groups [begin, end), numbered begin + 1 on.
struct WorkShare {
    std::size_t begin = 0;
    std::size_t end = 0;
};

// How a run's groups are dealt to workers. Below 1000 groups one worker does all; from 1000 on
// every worker (two by default) takes a contiguous share of total / workers, the last one the
// rest; once more than one worker was used, later runs keep that number.
class WorkPlan {
public:
    static constexpr std::size_t kSplitFrom = 1000;
    explicit WorkPlan(int maxWorkers = 2);

    std::vector<WorkShare> Distribute(std::size_t total);
    int WorkerCount() const { return workers_; }
    int MaxWorkers() const { return maxWorkers_; }

private:
    int maxWorkers_;
    int workers_ = 1;
};
