#include <gmock/gmock.h>

#include <atomic>
#include <thread>

#include "fake_adapter.h"
#include "kline_fixture.h"
#include "marketstore/kline_create.h"
#include "marketstore/kline_store.h"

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

} // namespace
} // namespace kline_test
