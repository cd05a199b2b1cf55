#pragma once

// The block summaries of the series one chart draws, kept from paint to paint. The engine only
// appends to a series or changes its newest value, except when it recalculates or releases a
// formula, which it counts (Pm_SeriesGeneration): a series whose count and first time are as
// last seen is summed again from its previously newest value on, any other from the start.
// Read under the engine lock, like the series.

#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include "charts/kline/series_blocks.h"
#include "formula/runtime/formula_records.h"

enum class BarField : int { Time, High, Low, Close };

class SeriesCache {
public:
    const SeriesBlocks& Bars(const std::vector<BarRecord>& bars, BarField field);
    const SeriesBlocks& Values(const std::vector<PlotPoint>& points);

    // Forgets the series that were not asked for since the previous call; once per paint.
    void BeginFrame();
    // Caps the summary levels; 0 makes every query read the values.
    void SetLevels(int levels) { levels_ = levels; }

private:
    struct Entry {
        SeriesBlocks blocks;
        std::uint64_t generation = 0;
        double firstTime = 0;
        std::uint64_t frame = 0;
    };
    const SeriesBlocks& Sync(const void* series, int field, const SeriesField& values, int size,
                             double firstTime);

    std::map<std::pair<const void*, int>, Entry> entries_;
    std::uint64_t frame_ = 0;
    int levels_ = SeriesBlocks::kMaxLevels;
};
