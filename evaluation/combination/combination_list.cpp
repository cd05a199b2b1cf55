/*
 * Lists the groups of k out of n strategies in a fixed order and cuts a total into contiguous
 * shares for the workers.
 */
#include "evaluation/combination/combination_list.h"

#include <algorithm>
#include <array>

namespace {

// slots[0] is the group size, slots[1..k] the indexes being chosen.
void Choose(int n, int k, std::array<int, 100>& slots, std::vector<Combination>& out) {
    // Takes the largest index first and leaves the k - 1 smaller ones to the recursion: n = 4, k =
    // 2 gives {3,4}, {2,4}, {1,4}, {2,3}, {1,3}, {1,2}.
    for (int m = n; m >= k; --m) {
        slots[static_cast<std::size_t>(k)] = m;
        if (k == 1) {
            Combination group(slots.begin() + 1, slots.begin() + 1 + slots[0]);
            std::sort(group.begin(), group.end());
            out.push_back(std::move(group));
        } else {
            Choose(m - 1, k - 1, slots, out);
        }
    }
}

} // namespace

std::vector<Combination> EnumerateCombinations(int n, int k) {
    std::vector<Combination> out;
    // The slots have 100 entries and the first holds k, so at most 99 indexes fit.
    if (k < 1 || k > n || n >= 100) return out;
    std::array<int, 100> slots{};
    slots[0] = k;
    Choose(n, k, slots, out);
    return out;
}

WorkPlan::WorkPlan(int maxWorkers) : maxWorkers_(std::max(maxWorkers, 1)) {}

std::vector<WorkShare> WorkPlan::Distribute(std::size_t total) {
    if (total >= kSplitFrom) workers_ = maxWorkers_;
    const std::size_t count = static_cast<std::size_t>(workers_);
    const std::size_t per = total / count;
    std::vector<WorkShare> shares(count);
    for (std::size_t w = 0; w < count; ++w) {
        shares[w].begin = w * per;
        // The last share takes the remainder: 11 items for 3 workers become 0-3, 3-6 and 6-11,
        // each end excluded.
        shares[w].end = w + 1 == count ? total : (w + 1) * per;
    }
    return shares;
}
