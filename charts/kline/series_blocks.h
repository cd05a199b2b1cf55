#pragma once

// The minimum and maximum of a series over any range of indices, and the first or last index
// past a bound, at a cost that grows with the logarithm of the range rather than its length:
// summaries of aligned blocks of 8, 64, 512, ... values, brought up to date from the first
// value that changed. Values that are not numbers are left out of the summaries. The values
// are copied side by side, so that the few a query reads do not each cost a whole record.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

// The extremes of a range; without numbers in it, min is above max.
struct SeriesExtremes {
    double min = std::numeric_limits<double>::infinity();
    double max = -std::numeric_limits<double>::infinity();
    std::uint32_t nans = 0; // values that are not numbers
    bool Empty() const { return min > max; }
    void Add(double v) {
        if (std::isnan(v)) {
            ++nans;
            return;
        }
        if (v < min) min = v;
        if (v > max) max = v;
    }
    void Add(const SeriesExtremes& e) {
        // A summary's extremes are numbers or infinite: selections without a branch.
        min = e.min < min ? e.min : min;
        max = e.max > max ? e.max : max;
        nans += e.nans;
    }
};

// Where the values of a series lie: one double at `offset` in each record of `stride` bytes
// (the packed bar record's fields may sit at odd addresses).
struct SeriesField {
    const std::byte* base = nullptr;
    std::size_t stride = 0;
    std::size_t offset = 0;
    double At(int i) const {
        double v;
        std::memcpy(&v, base + static_cast<std::size_t>(i) * stride + offset, sizeof v);
        return v;
    }
};

class SeriesBlocks {
public:
    static constexpr int kFanoutBits = 3; // blocks of 8 values, of 8 blocks, ...
    static constexpr int kMaxLevels = 8;

    // Takes the series as it is now: `size` values of which those before `unchanged` are the
    // ones the summaries were built from. `levels` caps the summary levels (0: every query
    // reads the values).
    void Sync(const SeriesField& field, int size, int unchanged, int levels = kMaxLevels);
    int Size() const { return static_cast<int>(values_.size()); }
    double At(int i) const { return values_[static_cast<std::size_t>(i)]; }

    // Queries over lo..hi (inclusive, within the series; an empty range when lo > hi).
    SeriesExtremes Range(int lo, int hi) const;
    // Range for a walk over pixel columns from left to right: a range the previous frame's walk
    // asked for is answered from its note, so that a frame at the same layout reads no values.
    // The notes are the painter's, like the summaries (not for concurrent readers).
    SeriesExtremes ColumnRange(int lo, int hi) const;
    // Makes this frame's column ranges the ones the next frame looks up.
    void BeginFrame();
    bool HasNaN(int lo, int hi) const {
        return First(
                   lo, hi, [](const SeriesExtremes& e) { return e.nans > 0; },
                   [](double v) { return std::isnan(v); }) >= 0;
    }
    // The first or last index whose value is above (or at least, below, at most) x; -1 for none.
    int FirstAbove(int lo, int hi, double x) const {
        return First(
            lo, hi, [x](const SeriesExtremes& e) { return e.max > x; }, [x](double v) { return v > x; });
    }
    int FirstAtLeast(int lo, int hi, double x) const {
        return First(
            lo, hi, [x](const SeriesExtremes& e) { return e.max >= x; }, [x](double v) { return v >= x; });
    }
    int LastAbove(int lo, int hi, double x) const {
        return Last(
            lo, hi, [x](const SeriesExtremes& e) { return e.max > x; }, [x](double v) { return v > x; });
    }
    int FirstBelow(int lo, int hi, double x) const {
        return First(
            lo, hi, [x](const SeriesExtremes& e) { return e.min < x; }, [x](double v) { return v < x; });
    }
    int FirstAtMost(int lo, int hi, double x) const {
        return First(
            lo, hi, [x](const SeriesExtremes& e) { return e.min <= x; }, [x](double v) { return v <= x; });
    }
    int LastBelow(int lo, int hi, double x) const {
        return Last(
            lo, hi, [x](const SeriesExtremes& e) { return e.min < x; }, [x](double v) { return v < x; });
    }

private:
    static int Span(int level) { return 1 << (kFanoutBits * (level + 1)); }
    // The highest level below `cap` whose block starts at p and ends by hi; -1 for none.
    int LevelFrom(int p, int hi, int cap) const;
    // The highest level below `cap` whose block ends at q and starts from lo; -1 for none.
    int LevelTo(int q, int lo, int cap) const;

    // `mayHold` tells from a block's summary whether one of its values passes `holds`, exactly.
    template <class BlockTest, class ValueTest>
    int First(int lo, int hi, BlockTest mayHold, ValueTest holds, int cap = kMaxLevels) const {
        for (int p = lo; p <= hi;) {
            const int k = LevelFrom(p, hi, cap);
            if (k < 0) {
                if (holds(At(p))) return p;
                ++p;
                continue;
            }
            if (mayHold(levels_[k][p >> (kFanoutBits * (k + 1))])) {
                const int found = First(p, p + Span(k) - 1, mayHold, holds, k);
                if (found >= 0) return found;
            }
            p += Span(k);
        }
        return -1;
    }
    template <class BlockTest, class ValueTest>
    int Last(int lo, int hi, BlockTest mayHold, ValueTest holds, int cap = kMaxLevels) const {
        for (int q = hi; q >= lo;) {
            const int k = LevelTo(q, lo, cap);
            if (k < 0) {
                if (holds(At(q))) return q;
                --q;
                continue;
            }
            if (mayHold(levels_[k][q >> (kFanoutBits * (k + 1))])) {
                const int found = Last(q - Span(k) + 1, q, mayHold, holds, k);
                if (found >= 0) return found;
            }
            q -= Span(k);
        }
        return -1;
    }

    struct Noted {
        int lo = 0;
        int hi = 0;
        SeriesExtremes extremes;
    };
    std::vector<double> values_;
    mutable std::vector<Noted> previous_; // the previous frame's column ranges, by lo
    mutable std::vector<Noted> current_;
    mutable std::size_t next_ = 0; // where in previous_ the walk has got to
    // levels_[k][b]: the values b * Span(k) .. (b + 1) * Span(k) - 1; whole blocks only.
    std::vector<std::vector<SeriesExtremes>> levels_;
};
