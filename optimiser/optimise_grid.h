#pragma once

// The parameter grid of an optimisation: value ranges expanded into lists, the combinations
// enumerated depth first, and the combinations cut into one contiguous block per worker.

#include <cstdint>
#include <map>
#include <vector>

namespace Tunesmith {

// One optimised parameter's range; the caller guarantees start <= end and step > 0.
struct ValueRange {
    std::int32_t start = 0;
    std::int32_t end = 0;
    std::int32_t step = 0;
};

// A worker's block of combination indexes, first..last inclusive; `next` is handed out next.
struct WorkerSlice {
    std::int32_t first = 0;
    std::int32_t last = -1;
    std::int32_t next = 0;
};

using Combination = std::vector<std::int32_t>;

inline constexpr std::uint32_t kMaxCombinations = 200000;

// Workers of a run: 1 for a multi-period strategy, else the processors (halved without the
// all-processors flag), never 0.
std::int32_t Optimise_WorkerCount(std::uint32_t processors, bool allProcessors, bool multiPeriod);

// start, start + step, ... up to end, then end when the last value missed it; the current
// value alone when end or step is 0.
std::vector<std::int32_t> Optimise_RowValues(const ValueRange& range, std::int32_t current);

// The value list of every row: its range in the map or, without one, its current value.
std::vector<std::vector<std::int32_t>> Optimise_RowLists(const std::vector<std::int32_t>& current,
                                                         const std::map<std::int32_t, ValueRange>& ranges);

// The product of the list lengths (1 for no rows); UINT32_MAX when it does not fit 32 bits.
std::uint32_t Optimise_CountCombinations(const std::vector<std::vector<std::int32_t>>& lists);

// Every combination, the first row outermost and the last varying fastest.
std::vector<Combination> Optimise_EnumerateCombinations(const std::vector<std::vector<std::int32_t>>& lists);

// Contiguous blocks of `count` combinations for `workers` workers (fewer when there are fewer
// combinations than workers); the last block takes the remainder.
std::vector<WorkerSlice> Optimise_CutBlocks(std::int32_t count, std::int32_t workers);

} // namespace Tunesmith
