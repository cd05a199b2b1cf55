#include <gmock/gmock.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "fake_adapter.h"
#include "kline_fixture.h"
#include "marketstore/kline_create.h"
#include "marketstore/kline_store.h"
#include "synthetic_bars.h"
#include "tools/testing/test_deadline.h"

namespace kline_test {
namespace {

// The market-data thread feeds ticks while other threads add, read, convert and release
// series and the rule caches are freed and loaded again: the series held throughout still
// get every minute's bar once, in order.
TEST_F(KlineTest, StoreServesTheTickThreadAndItsReadersAtOnce) {
    Kline_InitStore();
    const std::string held = Kline_AddKLine("rb2405", 60, kPriceLast, kKlineLiveSeries, 0, 1);
    const int kTicks = 30 * 60;
    std::atomic<bool> done{false};

    std::thread feeder([&] {
        for (int i = 0; i < kTicks; ++i) {
            TickRecord tick =
                marketstore_test::MakeTick("rb2405", static_cast<double>(At("20240409090000") + i), i + 1);
            Kline_AddData(tick);
        }
        done = true;
    });
    std::thread subscriber([&] {
        while (!done) {
            const std::string key = Kline_AddKLine("rb2405", 300, kPriceLast, kKlineLiveSeries, 0, 2);
            marketstore::KlineDataSource record;
            record.key = held;
            record.code = "rb2405";
            record.period = 60;
            Kline_CopyKLine(record);
            std::vector<BarRecord> out;
            Kline_UpdateKLine(record, out);
            Kline_DeleteKLine(key);
        }
    });
    std::thread converter([&] {
        std::vector<BarRecord> bars;
        for (int i = 0; i < 20; ++i)
            bars.push_back(TickBar("", Text(At("20240409090000") + i * 60), 100, 1));
        const std::string source = File("threads-source.dat");
        platform::WriteFile(
            source, std::string(reinterpret_cast<const char*>(bars.data()), bars.size() * sizeof(BarRecord)));
        while (!done) {
            EXPECT_TRUE(Kline_CreatKbarData("rb2405", 300, source, File("threads-target.dat")));
            Kline_ReleaseTradeTimeRules();
        }
    });
    feeder.join();
    subscriber.join();
    converter.join();

    marketstore::KlineSeriesInfo info;
    ASSERT_TRUE(Kline_CopySeriesInfo(held, info));
    ASSERT_EQ(info.liveBars.size(), 30u);
    double volume = 0;
    for (std::size_t i = 0; i < info.liveBars.size(); ++i) {
        const double time = info.liveBars[i].time;
        EXPECT_EQ(time, static_cast<double>(At("20240409090000") + static_cast<std::int64_t>(i) * 60));
        volume += info.liveBars[i].volume;
    }
    EXPECT_EQ(volume, kTicks - 1);
    Kline_Release();
}

// The runners of a back-test load the history of their own series side by side: while one series
// is busy (its own lock held, as a long history batch holds it), a batch into another series
// lands at once, and the batches and block copies of one series taken from several threads leave
// it whole.
TEST_F(KlineTest, HistoryOfOneSeriesLoadsWhileAnotherIsBusy) {
    Kline_InitStore();
    const std::string busy = Kline_AddKLine("rb2405", 60, kPriceLast, 0, 0, 1);
    const std::string other = Kline_AddKLine("rb2410", 60, kPriceLast, 0, 0, 2);
    const std::vector<BarRecord> market = SyntheticMinuteBars(4000, "rb2410");

    std::mutex lock;
    std::condition_variable wake;
    bool entered = false, release = false;
    KLine* busySeries = nullptr;
    ASSERT_TRUE(Kline_WithSeries(busy, [&](KLine& series) { busySeries = &series; }));
    std::thread holder([&] {
        const std::lock_guard load(busySeries->Lock());
        std::unique_lock guard(lock);
        entered = true;
        wake.notify_all();
        wake.wait(guard, [&] { return release; });
    });
    {
        std::unique_lock guard(lock);
        wake.wait(guard, [&] { return entered; });
    }
    std::atomic<bool> loaded{false};
    std::thread loader([&] {
        // Oldest batch last, as the history walk hands the day files over.
        EXPECT_TRUE(Kline_AddHistory(other, market.data() + 2000, 2000, false));
        EXPECT_TRUE(Kline_AddHistory(other, market.data(), 2000, false));
        loaded = true;
    });
    EXPECT_TRUE(suite_testing::WaitUntil([&] { return loaded.load(); }, std::chrono::seconds(5)))
        << "the load waited for the busy series";
    {
        std::lock_guard guard(lock);
        release = true;
        wake.notify_all();
    }
    holder.join();
    loader.join();

    // Two readers copy the series block by block while a third thread adds an older batch that
    // the series refuses (it overlaps): each copy is the whole series in order.
    std::vector<std::thread> readers;
    for (int r = 0; r < 2; ++r)
        readers.emplace_back([&] {
            for (int pass = 0; pass < 20; ++pass) {
                std::vector<BarRecord> block(512), all;
                std::int32_t history = 0;
                std::size_t total = 0;
                for (std::size_t from = 0, n = 0;; from += n) {
                    n = Kline_CopyKLineBlock(other, from, block.data(), block.size(), history, total);
                    if (n == 0) break;
                    all.insert(all.end(), block.begin(), block.begin() + static_cast<std::ptrdiff_t>(n));
                }
                ASSERT_EQ(all.size(), market.size());
                for (std::size_t i = 0; i < all.size(); i += 997) {
                    // Copied out: the packed record's fields cannot bind to a reference.
                    const double got = all[i].time, want = market[i].time;
                    EXPECT_EQ(got, want) << i;
                }
            }
        });
    std::thread refused([&] {
        for (int i = 0; i < 50; ++i)
            Kline_AddHistory(other, market.data() + 100, 10, false);
    });
    for (std::thread& reader : readers)
        reader.join();
    refused.join();
    Kline_Release();
}

} // namespace
} // namespace kline_test
