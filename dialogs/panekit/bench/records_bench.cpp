// The records browser on a user's evaluationdb.db of 10,000 saved evaluations, the first of them
// with 100,000 trades and 50,000 curve points, beside bare sqlite3 reads of the same rows:
//   BM_BrowserOpens: the dialog made and shown (its filters read every record, its query reads
//     them again, the list paints its first page).
//   BM_BareRecordsRead: one plain read of every record's 38 columns into texts.
//   BM_ReportOpens: a double click's work on the first record (its trades and curve read, the
//     summary and the per-day curve made, the report refreshed and painted).
//   BM_BareTradesRead: one plain read of that record's trades and curve.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <array>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "dialogs/panekit/evaluation_recode_dlg.h"
#include "platform/program_dir.h"
#include "platform/tests/temp_dir.h"
#include "ui/testing.h"

namespace {

// Start times count down in seconds from this number, so it has to stay below 86400 for the hour
// to remain under 24.
constexpr int kRecords = 10000;
// With this count the trade times fill months 01 to 05 exactly: 20,000 trades a month, 800 on each
// of 25 days.
constexpr int kTrades = 100000;

// The members are initialised in this order, and path and the connection depend on tree. The
// destructor body closes the connection while the directory object still exists.
struct Store {
    platform::TempDir tree{"records-bench-"};
    std::string path = tree.File("system/user/u1/evaluationdb.db");
    sqlite3* db = nullptr;

    Store() {
        // copy_file does not make missing parent directories, so they have to exist first.
        std::filesystem::create_directories(tree.File("system/user/u1"));
        std::filesystem::copy_file(std::string(SUITE_OUT_DIR) + "/resource/Template/evaluationdb.db", path);
        // The browser is given only the user id "u1". It finds this database because the program
        // directory points at the tree, so the store must be built before a browser is
        // constructed.
        platform::SetProgramDirForTesting(tree.Path());
        sqlite3_open(path.c_str(), &db);
        // One transaction covers all 160,000 inserts. Without it SQLite would commit each row by
        // itself, which is far slower.
        sqlite3_exec(db, "begin", nullptr, nullptr, nullptr);
        Insert("insert into HisDataList values(?1, ?2, ?3, ?4, '2024-01-02 至 2024-06-28', '12.50 %', ?5, ?6, "
               "'1000000', '1125000.00 RMB', '130000.00 RMB', '5000.00 RMB', '120 天', '480 次', '960 手', "
               "'38000000.00 RMB', '250 笔', '230 笔', '52.08 %', '900000.00 RMB', '770000.00 RMB', '1.17', "
               "'1.13', '1041.67 RMB', '260.42 RMB', '26.04 %', '12.50 %', '12000.00 RMB', '-9000.00 RMB', "
               "'8.20 %', '6.10 %', '20 手', '35.00 %', '1180000.00 RMB', '960000.00 RMB', "
               "'2024-03-01 10:00:00', '2024-03-20 14:00:00', '66.40')",
               kRecords, [](sqlite3_stmt* s, int i) {
                   const std::string n = std::to_string(i);
                   // Ids start at 1, so the record of i = 0 is the one whose trades and curve are
                   // inserted below with the literal id 1.
                   sqlite3_bind_int(s, 1, i + 1);
                   // The remainders give the filter boxes 40 strategy names, 12 contracts (rb2401
                   // to rb2412) and two cycles. The built strings are temporaries that end before
                   // the step, hence SQLITE_TRANSIENT; the literals can be bound as static.
                   sqlite3_bind_text(s, 2, ("策略" + std::to_string(i % 40)).c_str(), -1, SQLITE_TRANSIENT);
                   sqlite3_bind_text(s, 3, ("rb" + std::to_string(2401 + i % 12)).c_str(), -1, SQLITE_TRANSIENT);
                   sqlite3_bind_text(s, 4, i % 3 ? "1分钟" : "5分钟", -1, SQLITE_STATIC);
                   sqlite3_bind_text(s, 5, i % 2 ? "K线" : "Tick", -1, SQLITE_STATIC);
                   // The first record is the newest.
                   char start[32];
                   // For i = 0 the 10,000 seconds become 02:46:40, and the last record gets
                   // 00:00:01. Every start time is distinct, so ordering by it is unambiguous.
                   std::snprintf(start, sizeof start, "2024-07-01 %02d:%02d:%02d", (kRecords - i) / 3600,
                                 (kRecords - i) / 60 % 60, (kRecords - i) % 60);
                   sqlite3_bind_text(s, 6, start, -1, SQLITE_TRANSIENT);
               });
        Insert("insert into HisTradeList values(1, ?1, ?2, ?3, '1', ?4, ?5, ?6, '1.500')", kTrades,
               [](sqlite3_stmt* s, int i) {
                   sqlite3_bind_text(s, 1, i % 2 ? "卖" : "买", -1, SQLITE_STATIC);
                   sqlite3_bind_text(s, 2, i % 2 ? "平昨" : "开仓", -1, SQLITE_STATIC);
                   sqlite3_bind_text(s, 3, std::to_string(3500 + i % 50).append(".000").c_str(), -1, SQLITE_TRANSIENT);
                   char time[32];
                   // Trade 12345 gets 2024-01-16 10:45:00. A day has 800 trades but only 360
                   // different minutes, so times repeat and insertion order is not time order:
                   // trade 360 is back at 09:00 like trade 0. The reads that order by time
                   // therefore have real sorting to do.
                   std::snprintf(time, sizeof time, "2024-%02d-%02d %02d:%02d:00", 1 + i / 20000, 1 + i / 800 % 25,
                                 9 + i / 60 % 6, i % 60);
                   sqlite3_bind_text(s, 4, time, -1, SQLITE_TRANSIENT);
                   // Points run from -40 to 56 and the money is ten times that, so both signs
                   // occur.
                   sqlite3_bind_text(s, 5, std::to_string(i % 97 - 40).append(".000").c_str(), -1, SQLITE_TRANSIENT);
                   sqlite3_bind_text(s, 6, std::to_string(i % 97 * 10 - 400).append(".000").c_str(), -1,
                                     SQLITE_TRANSIENT);
               });
        Insert("insert into HisProfitAndLossCurve values(1, ?1, ?2)", kTrades / 2, [](sqlite3_stmt* s, int i) {
            // The curve points are 300 apart, and the values climb from -1000 to 3975 before
            // starting again every 200 points.
            sqlite3_bind_double(s, 1, 1704157200.0 + i * 300.0);
            sqlite3_bind_double(s, 2, (i % 200) * 25.0 - 1000.0);
        });
        // Other connections, such as the browser's own, see the rows only after this commit.
        sqlite3_exec(db, "commit", nullptr, nullptr, nullptr);
    }
    ~Store() { sqlite3_close(db); }

    // The statement is prepared once and run for each row number from 0. A reset keeps the old
    // bindings, so bind has to set every parameter that changes from row to row.
    template <class Bind> void Insert(const char* sql, int rows, Bind bind) {
        sqlite3_stmt* stmt = nullptr;
        sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr);
        for (int i = 0; i < rows; ++i) {
            bind(stmt, i);
            sqlite3_step(stmt);
            sqlite3_reset(stmt);
        }
        sqlite3_finalize(stmt);
    }

    // Every row of the query as texts.
    std::size_t ReadAll(const char* sql) const {
        sqlite3_stmt* stmt = nullptr;
        sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr);
        std::vector<std::vector<std::string>> rows;
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            std::vector<std::string>& row = rows.emplace_back();
            for (int c = 0; c < sqlite3_column_count(stmt); ++c) {
                // SQLite converts numbers to text here and returns null for a NULL value, which
                // must not reach a std::string. The pointer is valid only until the next step, so
                // the text is copied.
                const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, c));
                row.emplace_back(text != nullptr ? text : "");
            }
        }
        sqlite3_finalize(stmt);
        return rows.size();
    }
};

// Built on the first call and shared by all benchmarks. Each of them calls it before its loop,
// which keeps the filling out of the measured time.
Store& TheStore() {
    static Store store;
    return store;
}

void BM_BrowserOpens(benchmark::State& state) {
    ui::test::EnsureApplication();
    TheStore();
    for (auto _ : state) {
        CEvaluationRecodeDlg browser("u1");
        browser.CreateModeless();
        ui::test::ProcessEvents();
        // A browser that found no database or only part of the rows would look fast, so the count
        // is checked on each pass.
        if (browser.Shown().size() != kRecords) state.SkipWithError("not every record listed");
        // Closing the window and destroying the browser lie inside the loop and are measured too.
        browser.DestroyWindow();
    }
}
BENCHMARK(BM_BrowserOpens)->Unit(benchmark::kMillisecond);

void BM_BareRecordsRead(benchmark::State& state) {
    const Store& store = TheStore();
    // DoNotOptimize keeps the row count in use so that the read cannot be dropped as dead code.
    for (auto _ : state)
        benchmark::DoNotOptimize(store.ReadAll("select * from HisDataList order by strStartTime desc"));
}
BENCHMARK(BM_BareRecordsRead)->Unit(benchmark::kMillisecond);

void BM_ReportOpens(benchmark::State& state) {
    ui::test::EnsureApplication();
    TheStore();
    // The browser is opened once, outside the measurement. Only the first pass also creates the
    // report window; later passes reuse it.
    CEvaluationRecodeDlg browser("u1");
    browser.CreateModeless();
    for (auto _ : state) {
        // Row 0 is the header, so 1 is the first record listed. Only the newest record has trades,
        // and the check below fails if another one came first.
        browser.OpenReport(1);
        ui::test::ProcessEvents();
        if (browser.Report() == nullptr || browser.Report()->Data().trades.size() != kTrades)
            state.SkipWithError("the report does not hold every trade");
    }
}
BENCHMARK(BM_ReportOpens)->Unit(benchmark::kMillisecond);

void BM_BareTradesRead(benchmark::State& state) {
    const Store& store = TheStore();
    for (auto _ : state) {
        benchmark::DoNotOptimize(store.ReadAll("select * from HisTradeList where hisDataId=1 order by strTradeTime asc"));
        benchmark::DoNotOptimize(
            store.ReadAll("select * from HisProfitAndLossCurve where hisDataId=1 order by tradeTime asc"));
    }
}
BENCHMARK(BM_BareTradesRead)->Unit(benchmark::kMillisecond);

} // namespace
