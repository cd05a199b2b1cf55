#include <atomic>
#include <thread>

#include "refdata_fixture.h"

namespace refdata_test {
namespace {

// The data thread copies ticks while trading threads ask for records, fees of no server and
// trading days, and the login thread reads the catalogue again: no torn tables, no crash.
TEST_F(RefdataTest, ReadersAndARebuildRunTogether) {
    LoadReferenceData();
    std::atomic<bool> stop{false};
    std::atomic<int> copies{0};
    std::thread data([&] {
        TickRecord tick{};
        TickRecord_SetText(tick.code, "rb2405");
        TickRecord_SetText(tick.exchange, "SHFE");
        std::vector<TickRecord> out;
        while (!stop)
            if (CFuturesInstrumentInfo::MakeAliasTicks(tick, out) && TickRecord_Text(out[0].code) == "rbZL")
                ++copies;
    });
    std::vector<std::thread> readers;
    for (const char* code : {"rb2405", "m2409", "IF2404"})
        readers.emplace_back([&, code] {
            while (!stop) {
                InstrumentRecord record;
                CFuturesInstrumentInfo::GetInstrumentInfo(code, record);
                EXPECT_EQ(record.code, code);
                std::vector<std::string> days;
                CFuturesInstrumentInfo::GetLastTradeDays("rbZL", "20240410", 5, days);
                EXPECT_EQ(days.size(), 5u);
                EXPECT_FALSE(CFuturesInstrumentInfo::GetRealCode("rbZL").empty());
            }
        });
    for (int i = 0; i < 5; ++i)
        CFuturesInstrumentInfo::GetAndResolveGoods();
    while (copies < 100)
        std::this_thread::yield();
    stop = true;
    data.join();
    for (std::thread& reader : readers)
        reader.join();
    EXPECT_GE(copies.load(), 100);
}

} // namespace
} // namespace refdata_test
