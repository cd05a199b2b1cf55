// Ticks per second through MakeAliasTicks over a catalogue of 1,000 contracts: 100 products of
// 10 contracts on 5 exchanges, each product's main alias pointing at one of its contracts.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

#include "foundation/json_text.h"
#include "foundation/program_files.h"
#include "foundation/request_paths.h"
#include "platform/program_dir.h"
#include "platform/tests/temp_dir.h"
#include "refdata/instrument_info.h"

namespace {

// Contract c of product p sits at index p * kContractsPerProduct + c in Ticks(), and the
// benchmarks below rely on that. ProductCode repeats from 676 products on, so the number must stay
// below that.
constexpr int kProducts = 100;
constexpr int kContractsPerProduct = 10;
// The catalogue and the ticks both pick the exchange with p % 5, so a change in the number of
// entries must be made in both places.
const char* const kExchanges[] = {"SHFE", "DCE", "CZCE", "CFFEX", "INE"};

// Two letters counting in base 26: 0 gives "aa", 1 "ab", 27 "bb" and 99 "dv". The first letter is
// built as a string so that + appends instead of adding two char values.
std::string ProductCode(int p) {
    return std::string(1, static_cast<char>('a' + p / 26 % 26)) + static_cast<char>('a' + p % 26);
}

// Contracts 0 to 9 become 2401 to 2410, so a code has six characters and fits the tick's code
// field.
std::string ContractCode(int p, int c) {
    return ProductCode(p) + std::to_string(2401 + c);
}

// The catalogue, loaded once into a private program folder; the ticks of every contract.
const std::vector<TickRecord>& Ticks() {
    // Static and declared ahead of the ticks, so the folder outlives them and stays in place for
    // the whole run.
    static platform::TempDir folder("refdata-bench-");
    static const std::vector<TickRecord> ticks = [] {
        std::filesystem::create_directories(folder.File("update"));
        // The program folder is switched first, so that the catalogue written below is the one
        // GetAndResolveGoods loads.
        platform::SetProgramDirForTesting(folder.Path());
        File_AttachProgramFiles();
        Data_SetMarketEdition(0);
        Json::Value root;
        for (int p = 0; p < kProducts; ++p) {
            Json::Value& product = root[kExchanges[p % 5]]["instrument"][ProductCode(p)];
            product["name"] = "product" + std::to_string(p);
            product["othername"] = ProductCode(p);
            // Contract 4 is the main one, for example "ab2405" for product 1. The index 4 in the
            // benchmarks below must change together with it.
            product["ZL"] = ContractCode(p, 4);
            product["minchange"] = "1";
            for (int c = 0; c < kContractsPerProduct; ++c)
                product["valid_instrument"].append(ContractCode(p, c));
        }
        for (const char* exchange : kExchanges)
            root[exchange]["name"] = exchange;
        platform::WriteFile(folder.File("update/Instrument.json"), Json_WriteCompact(root));
        CFuturesInstrumentInfo::GetAndResolveGoods();
        std::vector<TickRecord> all;
        for (int p = 0; p < kProducts; ++p)
            for (int c = 0; c < kContractsPerProduct; ++c) {
                // Value initialisation zeroes the fields that are not set here.
                TickRecord tick{};
                TickRecord_SetText(tick.code, ContractCode(p, c));
                TickRecord_SetText(tick.exchange, kExchanges[p % 5]);
                tick.last = 1000 + c;
                all.push_back(tick);
            }
        return all;
    }();
    return ticks;
}

// Every contract in turn: one in ten has a main alias.
void BM_MakeAliasTicksAllContracts(benchmark::State& state) {
    const std::vector<TickRecord>& ticks = Ticks();
    // Kept across iterations so its storage is reused and the loop does not time an allocation per
    // tick.
    std::vector<TickRecord> copies;
    std::size_t i = 0, made = 0;
    // Tick 4 is "aa2405", a main contract. Without this probe a catalogue that failed to load
    // would be timed as very fast misses.
    if (!CFuturesInstrumentInfo::MakeAliasTicks(ticks[4], copies)) state.SkipWithError("no alias copy");
    for (auto _ : state) {
        // The size counts only on true, because a false return can leave earlier copies in the
        // vector.
        made += CFuturesInstrumentInfo::MakeAliasTicks(ticks[i], copies) ? copies.size() : 0;
        benchmark::DoNotOptimize(copies.data());
        if (++i == ticks.size()) i = 0;
    }
    state.SetItemsProcessed(state.iterations());
    // Comes out near 0.1, since 100 of the 1,000 contracts yield one copy each; a clearly
    // different value means the aliases resolved differently.
    state.counters["copies_per_tick"] = benchmark::Counter(static_cast<double>(made) / state.iterations());
}
BENCHMARK(BM_MakeAliasTicksAllContracts);

// Only the main contracts: every tick makes one copy.
void BM_MakeAliasTicksMainContracts(benchmark::State& state) {
    // Picked out before timing starts, so the loop walks 100 adjacent ticks and pays nothing for
    // the selection.
    std::vector<TickRecord> mains;
    for (int p = 0; p < kProducts; ++p)
        mains.push_back(Ticks()[p * kContractsPerProduct + 4]);
    std::vector<TickRecord> copies;
    std::size_t i = 0;
    if (!CFuturesInstrumentInfo::MakeAliasTicks(mains[0], copies)) state.SkipWithError("no alias copy");
    for (auto _ : state) {
        CFuturesInstrumentInfo::MakeAliasTicks(mains[i], copies);
        benchmark::DoNotOptimize(copies.data());
        if (++i == mains.size()) i = 0;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MakeAliasTicksMainContracts);

// A cached contract record, as the trading threads ask for it.
void BM_GetInstrumentInfoCached(benchmark::State& state) {
    // Called only for its side effect of loading the catalogue; the ticks are not used.
    Ticks();
    InstrumentRecord record;
    // This untimed call takes the cost of the first lookup, so the loop sees only repeated ones.
    // "ab2405" is product 1, contract 4, and must remain a code the generators produce.
    CFuturesInstrumentInfo::GetInstrumentInfo("ab2405", record);
    for (auto _ : state) {
        CFuturesInstrumentInfo::GetInstrumentInfo("ab2405", record);
        benchmark::DoNotOptimize(record.minChange);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_GetInstrumentInfoCached);

} // namespace
