/*
 * Expands parameter ranges into combinations and divides those among workers. Optimise_RowLists
 * makes a value list per parameter through Optimise_RowValues, and Optimise_EnumerateCombinations
 * walks the lists to build the grid. Optimise_CutBlocks works on indexes into that grid, so the
 * enumeration order decides which combinations a worker gets.
 */
#include "optimiser/optimise_grid.h"

#include <limits>

namespace Tunesmith {

std::int32_t Optimise_WorkerCount(std::uint32_t processors, bool allProcessors, bool multiPeriod) {
    if (multiPeriod) return 1;
    // Halving rounds down: 7 processors give 3 workers, and 1 gives 0, which the next line raises
    // to 1.
    std::uint32_t workers = allProcessors ? processors : processors / 2;
    if (workers == 0) workers = 1;
    return static_cast<std::int32_t>(std::min<std::uint32_t>(workers, kMaxCombinations));
}

std::vector<std::int32_t> Optimise_RowValues(const ValueRange& range, std::int32_t current) {
    if (range.end == 0 || range.step == 0) return {current};
    std::vector<std::int32_t> values;
    // 64-bit, so a range ending near the largest value cannot wrap around.
    for (std::int64_t v = range.start; v <= range.end; v += range.step)
        values.push_back(static_cast<std::int32_t>(v));
    // A range of 1 to 10 in steps of 4 gives 1, 5, 9 and then 10.
    if (values.empty() || values.back() != range.end) values.push_back(range.end);
    return values;
}

std::vector<std::vector<std::int32_t>> Optimise_RowLists(const std::vector<std::int32_t>& current,
                                                         const std::map<std::int32_t, ValueRange>& ranges) {
    std::vector<std::vector<std::int32_t>> lists;
    for (std::size_t i = 0; i < current.size(); ++i) {
        const auto it = ranges.find(static_cast<std::int32_t>(i));
        lists.push_back(Optimise_RowValues(it == ranges.end() ? ValueRange{} : it->second, current[i]));
    }
    return lists;
}

std::uint32_t Optimise_CountCombinations(const std::vector<std::vector<std::int32_t>>& lists) {
    constexpr std::uint64_t kLargest = std::numeric_limits<std::uint32_t>::max();
    std::uint64_t count = 1;
    for (const auto& list : lists) {
        count *= list.size();
        // Tested after each factor, so the 64-bit product is cut off before further factors could
        // overflow it.
        if (count > kLargest) return static_cast<std::uint32_t>(kLargest);
    }
    return static_cast<std::uint32_t>(count);
}

std::vector<Combination> Optimise_EnumerateCombinations(const std::vector<std::vector<std::int32_t>>& lists) {
    std::vector<Combination> out;
    out.reserve(Optimise_CountCombinations(lists));
    Combination current(lists.size());
    std::vector<std::size_t> at(lists.size(), 0);
    for (const auto& list : lists)
        if (list.empty()) return out;
    // An odometer over the rows: the last row turns fastest.
    while (true) {
        for (std::size_t i = 0; i < lists.size(); ++i)
            current[i] = lists[i][at[i]];
        out.push_back(current);
        std::size_t row = lists.size();
        while (row > 0) {
            --row;
            // A row that still has values stops the carry; one that ran out returns to 0 and the
            // row before it advances. Lists {1,2} and {7,8} give (1,7), (1,8), (2,7), (2,8), and
            // the carry out of row 0 ends the walk.
            if (++at[row] < lists[row].size()) break;
            at[row] = 0;
            if (row == 0) return out;
        }
        // Without rows the loop above does not run, so the single empty combination is the whole
        // grid.
        if (lists.empty()) return out;
    }
}

std::vector<WorkerSlice> Optimise_CutBlocks(std::int32_t count, std::int32_t workers) {
    std::vector<WorkerSlice> slices;
    if (count <= 0 || workers <= 0) return slices;
    std::int32_t per = 1;
    if (count > workers)
        per = count / workers;
    else
        workers = count;
    for (std::int32_t k = 0; k < workers; ++k) {
        WorkerSlice slice;
        slice.first = slice.next = k * per;
        // With 11 combinations and 3 workers, per is 3 and the blocks are 0-2, 3-5 and 6-10.
        slice.last = k == workers - 1 ? count - 1 : k * per + per - 1;
        slices.push_back(slice);
    }
    return slices;
}

} // namespace Tunesmith
