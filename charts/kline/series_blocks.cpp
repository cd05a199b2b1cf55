#include "charts/kline/series_blocks.h"

#include <algorithm>
#include <bit>

void SeriesBlocks::Sync(const SeriesField& field, int size, int unchanged, int levels) {
    size = std::max(size, 0);
    unchanged = std::clamp(unchanged, 0, std::min(size, Size()));
    values_.resize(static_cast<std::size_t>(size));
    for (int i = unchanged; i < size; ++i)
        values_[static_cast<std::size_t>(i)] = field.At(i);
    int count = 0;
    while (count < std::min(levels, kMaxLevels) && Span(count) <= size)
        ++count;
    levels_.resize(count);
    for (int k = 0; k < count; ++k) {
        std::vector<SeriesExtremes>& level = levels_[k];
        const int blocks = size >> (kFanoutBits * (k + 1));
        // Blocks that hold a changed value, or are new, are summed again from the level below.
        const int from = std::min(static_cast<int>(level.size()), unchanged >> (kFanoutBits * (k + 1)));
        level.resize(blocks);
        for (int b = from; b < blocks; ++b) {
            SeriesExtremes e;
            const int first = b << kFanoutBits;
            for (int i = first; i < first + (1 << kFanoutBits); ++i) {
                if (k == 0)
                    e.Add(At(i));
                else
                    e.Add(levels_[k - 1][i]);
            }
            level[b] = e;
        }
    }
}

namespace {

// Levels whose blocks fit in `length` values.
int LevelsWithin(int length) {
    return (std::bit_width(static_cast<unsigned>(length)) - 1) / SeriesBlocks::kFanoutBits;
}

// Levels whose blocks may start at p.
int LevelsAlignedAt(int p) {
    return p == 0 ? SeriesBlocks::kMaxLevels
                  : std::countr_zero(static_cast<unsigned>(p)) / SeriesBlocks::kFanoutBits;
}

} // namespace

int SeriesBlocks::LevelFrom(int p, int hi, int cap) const {
    return std::min({cap, static_cast<int>(levels_.size()), LevelsAlignedAt(p), LevelsWithin(hi - p + 1)}) -
           1;
}

int SeriesBlocks::LevelTo(int q, int lo, int cap) const {
    return std::min(
               {cap, static_cast<int>(levels_.size()), LevelsAlignedAt(q + 1), LevelsWithin(q - lo + 1)}) -
           1;
}

SeriesExtremes SeriesBlocks::Range(int lo, int hi) const {
    SeriesExtremes e;
    for (int p = lo; p <= hi;) {
        const int k = LevelFrom(p, hi, kMaxLevels);
        if (k < 0) {
            e.Add(At(p));
            ++p;
        } else {
            e.Add(levels_[k][p >> (kFanoutBits * (k + 1))]);
            p += Span(k);
        }
    }
    return e;
}
