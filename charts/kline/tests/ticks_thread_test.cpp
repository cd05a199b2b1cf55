#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "charts/kline/quotation.h"

namespace {

// The feed adds ticks on its own thread while the UI thread takes the copies it paints from.
TEST(ChartTicks, FeedAndPaintCopiesRunTogether) {
    RecentTicks ticks;
    std::atomic<bool> stop{false};
    std::atomic<int> fed{0};
    std::thread feeder([&] {
        TickRecord t{};
        while (!stop) {
            t.volume += 1;
            t.last = fed % 7;
            ticks.Add(t);
            ++fed;
        }
    });
    std::size_t copies = 0;
    double lastVolume = 0;
    while (copies < 200 || fed < 5000) {
        const std::vector<TickRecord> copy = ticks.Snapshot();
        ASSERT_LE(copy.size(), RecentTicks::kMaxTicks);
        // Every copy is a whole list: volumes rise by one from tick to tick.
        for (std::size_t k = 1; k < copy.size(); ++k)
            ASSERT_EQ(double(copy[k].volume), copy[k - 1].volume + 1);
        if (!copy.empty()) {
            ASSERT_GE(double(copy.back().volume), lastVolume);
            lastVolume = copy.back().volume;
        }
        ++copies;
    }
    stop = true;
    feeder.join();
    EXPECT_EQ(ticks.Snapshot().size(), RecentTicks::kMaxTicks);
}

} // namespace
