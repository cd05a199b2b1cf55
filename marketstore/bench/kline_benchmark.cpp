// Ticks per second through the K-line store into eight open cycles of one contract; bars per
// second merging history into a data source against a plain copy of the same bars; and the
// memory a day of live bars costs for eight cycles of 1,000 contracts.

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "foundation/time_helpers.h"
#include "marketstore/kline_store.h"
#include "marketstore/tick_store.h"
#include "platform/program_dir.h"
#include "records/tick_record.h"

namespace {

constexpr std::int32_t kCycles[8] = {60, 180, 300, 900, 1800, 3600, 7200, 86400};

// A program folder holding the fixture trading-time rules.
struct RuleTree {
    RuleTree() {
        folder = std::filesystem::temp_directory_path() / ("kline-bench-" + std::to_string(getpid()));
        std::filesystem::create_directories(folder / "update");
        for (const char* name : {"tradingtimerule.json", "tradingtimerule2015.json"})
            std::filesystem::copy_file(
                std::filesystem::path(SUITE_SOURCE_DIR) / "tools/fixtures/update" / name,
                folder / "update" / name, std::filesystem::copy_options::overwrite_existing);
        platform::SetProgramDirForTesting(folder.string());
        Kline_InitStore();
    }
    ~RuleTree() {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
    std::filesystem::path folder;
};

void EnsureRules() {
    static RuleTree tree;
}

// One tick a second through the sessions of rb's trading days from Tuesday 2024-04-09 on.
std::vector<std::int64_t> SessionSeconds(int days) {
    std::vector<std::int64_t> times;
    for (std::int64_t day = Fun_ParseDateTimeCompact("20240409000000"); days > 0; day += 86400) {
        const int weekday = Kline_LocalTime(day).tm_wday;
        if (weekday == 0 || weekday == 6) continue;
        std::vector<marketstore::SessionInterval> sessions;
        Kline_GetDaySessions(sessions, "SHFE", "rb2405", Fun_TimeToString(day, kTimeCompactDate));
        for (const marketstore::SessionInterval& s : sessions)
            for (std::int64_t t = s.start; t < s.end; ++t)
                times.push_back(t);
        --days;
    }
    return times;
}

TickRecord MakeTick(const char* code) {
    TickRecord tick{};
    TickRecord_SetText(tick.code, code);
    tick.last = 3500;
    return tick;
}

void BM_TicksIntoEightCycles(benchmark::State& state) {
    EnsureRules();
    std::vector<std::string> keys;
    for (std::int32_t period : kCycles)
        keys.push_back(Kline_AddKLine("rb2405", period, kPriceLast, kKlineLiveSeries, 0, 1));
    const std::vector<std::int64_t> times = SessionSeconds(5);
    TickRecord tick = MakeTick("rb2405");
    std::size_t i = 0;
    for (auto _ : state) {
        if (i == times.size()) {
            state.PauseTiming();
            for (const std::string& key : keys)
                Kline_ClearData(key);
            i = 0;
            state.ResumeTiming();
        }
        tick.time = static_cast<double>(times[i]);
        tick.volume = static_cast<double>(++i);
        tick.last = 3500 + static_cast<double>(i % 17);
        Kline_AddData(tick);
    }
    state.SetItemsProcessed(state.iterations());
    for (const std::string& key : keys)
        Kline_DeleteKLine(key);
}
BENCHMARK(BM_TicksIntoEightCycles);

// 40,000 history bars and a session of live bars, as a chart opens them.
struct MergeFixture {
    MergeFixture() {
        EnsureRules();
        holder.series = std::make_unique<KLine>("rb2405", 60, kPriceLast, 0);
        std::vector<BarRecord> history(40000);
        const double start = static_cast<double>(Fun_ParseDateTimeCompact("20240101090000"));
        for (std::size_t i = 0; i < history.size(); ++i) {
            BarRecord_SetCode(history[i], "rb2405");
            history[i].time = start + static_cast<double>(i) * 60;
            history[i].close = 3500;
        }
        holder.series->AddHisData(history.data(), static_cast<std::int32_t>(history.size()));
        for (std::int64_t t : SessionSeconds(1))
            if (t % 60 == 0) {
                BarRecord bar = history.back();
                bar.time = static_cast<double>(t);
                holder.series->LiveBarsForUpdate().push_back(bar);
            }
        all.assign(history.begin(), history.end());
        all.insert(all.end(), holder.series->LiveBars().begin(), holder.series->LiveBars().end());
    }
    KLineHolder holder;
    std::vector<BarRecord> all;
};

MergeFixture& Merge() {
    static MergeFixture fixture;
    return fixture;
}

void BM_MergeHistoryIntoDataSource(benchmark::State& state) {
    MergeFixture& fixture = Merge();
    for (auto _ : state) {
        marketstore::KlineDataSource record;
        fixture.holder.MergeToDataSource(record);
        benchmark::DoNotOptimize(record.bars.data());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(fixture.all.size()));
}
BENCHMARK(BM_MergeHistoryIntoDataSource);

void BM_PlainCopyOfTheSameBars(benchmark::State& state) {
    MergeFixture& fixture = Merge();
    for (auto _ : state) {
        std::vector<BarRecord> bars;
        bars.reserve(fixture.all.size());
        bars.insert(bars.end(), fixture.all.begin(), fixture.all.end());
        benchmark::DoNotOptimize(bars.data());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(fixture.all.size()));
}
BENCHMARK(BM_PlainCopyOfTheSameBars);

// Heap bytes the store holds per live bar after a day of ticks (one a second) for eight
// cycles of each of 1,000 contracts.
void BM_MemoryOfADayForEightCyclesOf1000Contracts(benchmark::State& state) {
    EnsureRules();
    const std::vector<std::int64_t> times = SessionSeconds(1);
    for (auto _ : state) {
        malloc_trim(0);
        const std::size_t before = mallinfo2().uordblks;
        std::vector<std::string> keys;
        for (int c = 0; c < 1000; ++c) {
            const std::string code = "rb" + std::to_string(1000 + c);
            for (std::int32_t period : kCycles)
                keys.push_back(Kline_AddKLine(code, period, kPriceLast, kKlineLiveSeries, 0, 1));
            TickRecord tick = MakeTick(code.c_str());
            double volume = 0;
            for (std::int64_t t : times) {
                tick.time = static_cast<double>(t);
                tick.volume = ++volume;
                Kline_AddData(tick);
            }
        }
        const std::size_t after = mallinfo2().uordblks;
        std::size_t bars = 0;
        for (const std::string& key : keys) {
            marketstore::KlineSeriesInfo info;
            Kline_CopySeriesInfo(key, info);
            bars += info.liveBars.size();
        }
        state.counters["bars"] = static_cast<double>(bars);
        state.counters["heap_bytes"] = static_cast<double>(after - before);
        state.counters["bytes_per_bar"] = static_cast<double>(after - before) / static_cast<double>(bars);
        for (const std::string& key : keys)
            Kline_DeleteKLine(key);
    }
}
BENCHMARK(BM_MemoryOfADayForEightCyclesOf1000Contracts)->Iterations(1)->Unit(benchmark::kMillisecond);

// The adapter's data callback for a whole market as it comes: bursts of 200 ticks of 1,000
// interleaved rb contracts, each watched by a chart and a quotes list and with a one-minute
// series, the caches and the TLB cold before each burst as after the 10 ms between the bursts
// of a live feed (other threads and processes run meanwhile). ns_per_tick is the tick store's
// and the K-line store's intake per tick, which the adapter's data thread pays.
void BM_DataCallbackColdBursts(benchmark::State& state) {
    EnsureRules();
    constexpr int kContracts = 1000;
    constexpr int kBurst = 200;
    TickStore& store = Tv_TickStore();
    std::vector<std::string> codes;
    std::vector<std::string> tickKeys;
    std::vector<std::string> klineKeys;
    for (int c = 0; c < kContracts; ++c) {
        codes.push_back("rb" + std::to_string(1000 + c));
        tickKeys.push_back(store.SubHqData(1, codes.back(), kLiveSeriesType));
        tickKeys.push_back(store.SubHqListData(codes.back(), 1));
        klineKeys.push_back(Kline_AddKLine(codes.back(), 60, kPriceLast, kKlineLiveSeries, 0, 0));
    }
    Tv_SetTickIntake(true, Kline_AddData);
    const double start = static_cast<double>(Fun_ParseDateTimeCompact("20240410100000"));
    std::vector<TickRecord> ticks;
    for (const std::string& code : codes)
        ticks.push_back(MakeTick(code.c_str()));
    std::vector<char> evict(64u << 20);
    std::vector<TickRecord> drained;
    std::size_t n = 0;
    const auto deliver = [&](int count) {
        for (int k = 0; k < count; ++k, ++n) {
            TickRecord& tick = ticks[n % kContracts];
            tick.time = start + static_cast<double>(n % 3600000) / 1000.0;
            tick.volume = static_cast<double>(n);
            Tv_Hq_DataCallBack(&tick);
        }
    };
    deliver(kContracts); // a session under way: every contract has its day laid out
    for (auto _ : state) {
        state.PauseTiming();
        drained.clear();
        store.TakeTicks(drained);
        for (std::size_t i = 0; i < evict.size(); i += 64)
            evict[i] = static_cast<char>(evict[i] + 1);
        benchmark::DoNotOptimize(evict.data());
        state.ResumeTiming();
        deliver(kBurst);
    }
    state.counters["ns_per_tick"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * kBurst,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    Tv_SetTickIntake(false, nullptr);
    for (const std::string& key : klineKeys)
        Kline_DeleteKLine(key);
    for (std::size_t i = 0; i < tickKeys.size(); i += 2) {
        store.UnSubHqData(1, tickKeys[i]);
        store.UnSubHqListData(1, tickKeys[i + 1]);
    }
    drained.clear();
    store.TakeTicks(drained);
}
BENCHMARK(BM_DataCallbackColdBursts)->Iterations(2000);

} // namespace
