// The quotes list under load: 1,000 contracts on one page, ticks at 2,000 per second.
//   BM_QuotesListSecond: one second of the market (2,000 ticks through the tick intake, the five
//     200 ms refreshes of the visible rows and their repaint); its CPU time is the share of one
//     core the list costs ("cpu_share_pct").
//   BM_FullPageRepaint: every visible row changed, rewritten and the whole page painted.
//   BM_TickIntake: ticks per second through the intake into 20 lists of 300 rows.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "foundation/json_text.h"
#include "foundation/program_files.h"
#include "platform/program_dir.h"
#include "platform/tests/temp_dir.h"
#include "refdata/instrument_info.h"
#include "terminal/quotes/quotation_list_ctrl.h"
#include "ui/testing.h"

namespace {

// Measures what tick intake, row refresh and painting cost against a synthetic catalogue.
// LoadCatalogue writes and resolves the catalogue, Page puts a list over its codes and keeps one
// changeable tick per contract, and ThePage shares that single page among the benchmarks. Ticks
// enter through Quote_DispatchTick, and the benchmarks call the refresh themselves after a batch
// of ticks. The page is not reset between benchmarks, so prices, volumes and times carry over from
// one to the next.
constexpr int kContracts = 1000;
constexpr int kTicksPerSecond = 2000;
constexpr int kRefreshesPerSecond = 1000 / CZEPQuotationListCtrl::kRefreshMs;

// 50 products of 20 contracts each, two decimals, as the business server sends them.
std::vector<std::string> LoadCatalogue() {
    // Static, so the folder object outlives this function and stays for the rest of the process.
    static platform::TempDir folder("quotes-bench-");
    std::filesystem::create_directories(folder.File("update"));
    platform::SetProgramDirForTesting(folder.Path());
    File_AttachProgramFiles();
    Json::Value goods(Json::objectValue);
    std::vector<std::string> codes;
    // Page::pick draws indexes up to kContracts - 1, so the codes made here must number exactly
    // kContracts: 1000 / 20 = 50 products of 20 codes. A kContracts that is not a multiple of 20
    // would leave fewer ticks than indexes.
    for (int p = 0; p < kContracts / 20; ++p) {
        const std::string product = std::string("p").append(std::to_string(100 + p));
        // Even p goes to DCE and odd p to SHFE, 25 products each; the non-const operator[] creates
        // the missing levels on the way.
        Json::Value& entry = goods[p % 2 ? "SHFE" : "DCE"]["instrument"][product];
        entry["name"] = "品种" + std::to_string(p);
        entry["othername"] = std::string("P").append(std::to_string(100 + p));
        entry["minchange"] = "0.01";
        entry["priceunit"] = "元/吨";
        for (int c = 0; c < 20; ++c) {
            // A running number rather than a calendar month: product p100 gets p1002401 to
            // p1002420.
            codes.push_back(product + std::to_string(2401 + c));
            entry["valid_instrument"].append(codes.back());
        }
        entry["ZL"] = codes.back();
    }
    goods["SHFE"]["name"] = "上海商品";
    goods["DCE"]["name"] = "大连商品";
    platform::WriteFile(folder.File("update/Instrument.json"), Json_WriteCompact(goods));
    CFuturesInstrumentInfo::GetAndResolveGoods();
    return codes;
}

struct Page {
    Page() {
        // The last argument 0 keeps a platform the caller has already set. Qt reads the variable
        // when the application object is constructed, so this has to come before
        // EnsureApplication.
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        ui::test::EnsureApplication();
        codes = LoadCatalogue();
        container.Create({}, ui::WS_VISIBLE, QRect(0, 0, 1600, 900), nullptr);
        list.Create(QRect(3, 3, 1594, 894), &container, 1);
        list.KillTimer(CZEPQuotationListCtrl::kRefreshTimer); // the benchmark drives the refreshes
        Json::Value page(Json::objectValue);
        for (const std::string& code : codes) {
            Json::Value entry(Json::objectValue);
            entry["EnCode"] = code;
            page["arryContract"].append(entry);
        }
        list.LoadContracts(page);
        ui::test::ProcessEvents();
        // One tick per code in the same order, so an index into ticks is also an index into codes.
        for (const std::string& code : codes) {
            TickRecord tick{};
            TickRecord_SetText(tick.code, code);
            TickRecord_SetText(tick.exchange, "SHFE");
            tick.last = tick.preSettlement = tick.open = tick.high = tick.low = 3500;
            tick.volume = 100000;
            tick.openInterest = 250000;
            ticks.push_back(tick);
        }
    }
    // A tick of a random contract: a new last price, volume and time.
    const TickRecord& Next() {
        TickRecord& tick = ticks[pick(random)];
        // The step is -3 to 3, so the price moves by at most 0.03 and sometimes not at all; volume
        // and time still advance. The change is stored in the shared tick, so the next draw of
        // this contract continues from it.
        tick.last = tick.last + step(random) * 0.01;
        tick.volume = tick.volume + 1;
        tick.time = tick.time + 0.5;
        return tick;
    }
    // Declared before the list so that it is destroyed after it: the list is created as its child.
    ui::Wnd container;
    CZEPQuotationListCtrl list;
    std::vector<std::string> codes;
    std::vector<TickRecord> ticks;
    // The fixed seed makes every run with the same standard library draw the same contracts and
    // steps.
    std::mt19937 random{7};
    std::uniform_int_distribution<int> pick{0, kContracts - 1};
    std::uniform_int_distribution<int> step{-3, 3};
};

// Built on the first call, so the catalogue and the window are set up once, before the caller's
// timed loop begins.
Page& ThePage() {
    static Page page;
    return page;
}

// One iteration stands for one second of market: with a 200 ms refresh that is 5 passes of 2000 /
// 5 = 400 ticks, each followed by one refresh. It runs as fast as it can, without waiting for real
// time to pass.
void BM_QuotesListSecond(benchmark::State& state) {
    const bool paint = state.range(0) != 0;
    Page& page = ThePage();
    double cpu = 0;
    long seconds = 0;
    for (auto _ : state) {
        // std::clock counts the processor time of the process, not elapsed time, so time spent
        // waiting does not raise the share.
        const std::clock_t start = std::clock();
        for (int pass = 0; pass < kRefreshesPerSecond; ++pass) {
            for (int i = 0; i < kTicksPerSecond / kRefreshesPerSecond; ++i)
                Quote_DispatchTick(page.Next());
            page.list.RefreshVisibleRows();
            if (paint) ui::test::ProcessEvents();
        }
        cpu += static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC;
        ++seconds;
    }
    // Processor seconds per simulated second, as a percentage: 30 iterations that use 0.6 s give
    // 100 * 0.6 / 30 = 2.
    state.counters["cpu_share_pct"] = 100.0 * cpu / static_cast<double>(seconds);
    state.counters["cells_written"] = static_cast<double>(page.list.CellsWritten());
}
// Argument 1 pumps events after each refresh and 0 leaves that out; the gap between the two
// results is the cost of painting and other event handling.
BENCHMARK(BM_QuotesListSecond)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

void BM_FullPageRepaint(benchmark::State& state) {
    Page& page = ThePage();
    for (auto _ : state) {
        // By reference, so the raised price stays in the page and each pass sends a value
        // different from the one before.
        for (TickRecord& tick : page.ticks) {
            tick.last = tick.last + 1;
            Quote_DispatchTick(tick);
        }
        page.list.RefreshVisibleRows();
        page.list.RedrawWindow();
    }
}
BENCHMARK(BM_FullPageRepaint)->Unit(benchmark::kMillisecond);

void BM_TickIntake(benchmark::State& state) {
    Page& page = ThePage();
    std::vector<std::unique_ptr<QuoteRowTable>> tables;
    for (int t = 0; t < 20; ++t) {
        tables.push_back(std::make_unique<QuoteRowTable>(static_cast<std::uintptr_t>(1000 + t)));
        // Each list starts 37 codes after the previous one, and the modulo wraps the end: list 19
        // starts at 703 and finishes with codes 0, 1 and 2. The 6,000 rows cover all 1,000
        // contracts, so a tick concerns six of these rows on average.
        for (int r = 0; r < 300; ++r)
            tables.back()->AddRow(page.codes[static_cast<std::size_t>((t * 37 + r) % kContracts)]);
        Quote_RegisterTable(tables.back().get());
    }
    for (auto _ : state)
        Quote_DispatchTick(page.Next());
    // Registration was given raw pointers while the vector owns the tables, so they are taken out
    // before the vector destroys them.
    for (auto& table : tables)
        Quote_UnregisterTable(table.get());
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TickIntake);

} // namespace
