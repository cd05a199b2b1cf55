/*
 * Keeps one set of block summaries per series and field, and decides at each request how much of
 * it still holds. Bars and Values reduce their records to a base, a stride and an offset, then
 * both end in Sync, which finds or adds the entry and updates it. Sync stamps the entry with the
 * current frame number, by which BeginFrame tells what is still in use.
 */
#include "charts/kline/series_cache.h"

#include <cstddef>

#include "strategy/policy_engine.h"

namespace {

std::size_t OffsetOf(BarField field) {
    switch (field) {
    case BarField::Time:
        return offsetof(BarRecord, time);
    case BarField::High:
        return offsetof(BarRecord, high);
    case BarField::Low:
        return offsetof(BarRecord, low);
    case BarField::Close:
        break;
    }
    return offsetof(BarRecord, close);
}

// Part of the map key: the bar fields take 0 to 3, so a line's key cannot equal a bar field's.
constexpr int kValueField = 4; // after the bar fields

} // namespace

const SeriesBlocks& SeriesCache::Bars(const std::vector<BarRecord>& bars, BarField field) {
    const SeriesField values{reinterpret_cast<const std::byte*>(bars.data()), sizeof(BarRecord),
                             OffsetOf(field)};
    const double firstTime = bars.empty() ? 0 : double(bars.front().time);
    return Sync(&bars, static_cast<int>(field), values, static_cast<int>(bars.size()), firstTime);
}

const SeriesBlocks& SeriesCache::Values(const std::vector<PlotPoint>& points) {
    const SeriesField values{reinterpret_cast<const std::byte*>(points.data()), sizeof(PlotPoint),
                             offsetof(PlotPoint, value)};
    const double firstTime = points.empty() ? 0 : points.front().time;
    return Sync(&points, kValueField, values, static_cast<int>(points.size()), firstTime);
}

const SeriesBlocks& SeriesCache::Sync(const void* series, int field, const SeriesField& values, int size,
                                      double firstTime) {
    const std::uint64_t generation = Pm_SeriesGeneration();
    auto [it, added] = entries_.try_emplace({series, field});
    Entry& e = it->second;
    // The newest value seen last time may have changed since; so may every value of a series
    // that was rebuilt or now starts elsewhere (older history put in front).
    int unchanged = std::min(e.blocks.Size(), size) - 1;
    // With 100 values seen and 101 now, min(100, 101) - 1 = 99, so indices 99 and 100 are read
    // again.
    if (added || e.generation != generation || e.firstTime != firstTime) unchanged = 0;
    e.blocks.Sync(values, size, unchanged, levels_);
    e.generation = generation;
    e.firstTime = firstTime;
    e.frame = frame_;
    return e.blocks;
}

void SeriesCache::BeginFrame() {
    // Must run before ++frame_: with frame_ at 5, an entry stamped 5 stays and one stamped 4 goes.
    std::erase_if(entries_, [this](const auto& entry) { return entry.second.frame < frame_; });
    for (auto& [key, entry] : entries_)
        entry.blocks.BeginFrame();
    ++frame_;
}
