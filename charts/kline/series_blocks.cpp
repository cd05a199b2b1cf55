#include "charts/kline/series_blocks.h"

#include <algorithm>
#include <bit>

void SeriesBlocks::Sync(const SeriesField& field, int size, int unchanged, int levels) {
    size = std::max(size, 0);
    unchanged = std::clamp(unchanged, 0, std::min(size, Size()));
    values_.resize(static_cast<std::size_t>(size));
    auto stale = [unchanged](const Noted& n) { return n.hi >= unchanged; };
    std::erase_if(previous_, stale);
    std::erase_if(current_, stale);
    next_ = std::min(next_, previous_.size());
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
    auto addValues = [&](int from, int to) {
        for (int i = from; i <= to; ++i) {
            // Comparisons with a value that is not a number fail: no branch for it.
            const double v = values_[static_cast<std::size_t>(i)];
            e.min = v < e.min ? v : e.min;
            e.max = v > e.max ? v : e.max;
            e.nans += v != v;
        }
    };
    constexpr int kFanout = 1 << kFanoutBits;
    // The whole blocks of level 0 inside the range; the values outside them one by one.
    int a = (lo + kFanout - 1) >> kFanoutBits;
    int b = ((hi + 1) >> kFanoutBits) - 1;
    if (levels_.empty() || a > b) {
        addValues(lo, hi);
        return e;
    }
    addValues(lo, (a << kFanoutBits) - 1);
    addValues((b + 1) << kFanoutBits, hi);
    // Up the levels: the blocks of level k outside the whole blocks of level k + 1 one by one.
    for (std::size_t k = 0;; ++k) {
        const std::vector<SeriesExtremes>& level = levels_[k];
        const int up = (a + kFanout - 1) >> kFanoutBits;
        const int upLast = ((b + 1) >> kFanoutBits) - 1;
        if (k + 1 == levels_.size() || up > upLast) {
            for (int i = a; i <= b; ++i)
                e.Add(level[static_cast<std::size_t>(i)]);
            return e;
        }
        for (int i = a; i < up << kFanoutBits; ++i)
            e.Add(level[static_cast<std::size_t>(i)]);
        for (int i = (upLast + 1) << kFanoutBits; i <= b; ++i)
            e.Add(level[static_cast<std::size_t>(i)]);
        a = up;
        b = upLast;
    }
}

SeriesExtremes SeriesBlocks::ColumnRange(int lo, int hi) const {
    // A short range reads fewer values than a note costs.
    if (hi - lo < (1 << kFanoutBits)) return Range(lo, hi);
    while (next_ < previous_.size() && previous_[next_].lo < lo)
        ++next_;
    const bool noted = next_ < previous_.size() && previous_[next_].lo == lo && previous_[next_].hi == hi;
    const SeriesExtremes e = noted ? previous_[next_].extremes : Range(lo, hi);
    if (current_.empty() || current_.back().lo < lo) current_.push_back({lo, hi, e});
    return e;
}

void SeriesBlocks::BeginFrame() {
    previous_.swap(current_);
    current_.clear();
    next_ = 0;
}
