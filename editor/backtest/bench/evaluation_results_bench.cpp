// The desk's results of 20 strategies x 10,000 trades (each strategy's figures, record texts and
// table values, then their combined result) beside a bare first-in first-out sum of the same
// trades; and saving the 20 records with their trades and curves into a real evaluationdb.db
// made from the shipped template, beside bare prepared inserts of the same rows.

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <deque>
#include <filesystem>

#include "editor/backtest/bench/bench_costs.h"
#include "editor/backtest/combined_result.h"
#include "editor/backtest/evaluation_store.h"
#include "platform/program_dir.h"
#include "platform/tests/temp_dir.h"

namespace {

// BM_DeskResults and BM_DeskSave each have a bare counterpart over the same trades, so these two
// sizes set the work of all four and their item counts: 20 x 10,000 = 200,000 trades an iteration.
constexpr int kStrategies = 20;
// Keep it even: Trades() adds an open and a close per round and runs kTrades / 2 rounds.
constexpr int kTrades = 10000;

// Long rounds of 1 to 3 lots, a close every other minute, over about two weeks of sessions.
std::vector<ModalTradeInfo> Trades(int strategy) {
    std::vector<ModalTradeInfo> trades;
    trades.reserve(kTrades);
    const double start = 1712538000; // 2024-04-08 09:00 in Shanghai
    for (int i = 0; i < kTrades / 2; ++i) {
        // Open and close of a round carry the same lots, so a round ends flat. The strategy number
        // shifts the cycle: strategy 0 starts with 1, 2, 3 lots, strategy 1 with 2, 3, 1.
        const int lots = 1 + (i + strategy) % 3;
        // Each block of 240 rounds fills 8 hours (240 x 120 s), then a day is skipped. The last
        // round, i = 4999, opens 599,880 + 20 x 86,400 = 2,327,880 s after the start, inside the
        // 30 days that Run() gives.
        const double time = start + i * 120.0 + (i / 240) * 86400.0;
        // Type 3 opens and 4 closes, as BM_BareFifoSum reads them. Strategy 0, i = 1: 2 lots open
        // at 3507 and close at 3513, so 12 points make 120 money, less 8 of fees.
        trades.push_back({"rb2405", 3, 3500.0 + (i * 7 + strategy) % 31, lots, time, 0});
        trades.push_back({"rb2405", 4, 3500.0 + (i * 13 + strategy) % 29, lots, time + 60, 0});
    }
    return trades;
}

const std::vector<std::vector<ModalTradeInfo>>& AllTrades() {
    // Built once, on the first call; later calls hand out the same vectors, so the benchmarks read
    // identical trades.
    static const std::vector<std::vector<ModalTradeInfo>> all = [] {
        std::vector<std::vector<ModalTradeInfo>> v;
        for (int s = 0; s < kStrategies; ++s)
            v.push_back(Trades(s));
        return v;
    }();
    return all;
}

BacktestRun Run() {
    BacktestRun run;
    run.strategyName = "Bench";
    run.code = "rb2405";
    run.cycleText = "1 分钟";
    run.rangeText = "2024-04-08 至 2024-05-08";
    run.startTime = 1712538000;
    run.endTime = run.startTime + 30 * 86400;
    run.kindText = "K线";
    run.evaluationTime = "2024-05-09 10:00:00";
    run.capital = 1000000;
    run.form = StatisticsForm::Desk;
    return run;
}

std::vector<BacktestResult> DeskResults() {
    const BacktestCosts costs = BenchFlatCosts();
    std::vector<BacktestResult> results;
    results.reserve(kStrategies);
    for (int s = 0; s < kStrategies; ++s) {
        BacktestRun run = Run();
        // Run() returns the same values each time, so this suffix is what tells the 20 runs apart.
        run.evaluationTime += " #" + std::to_string(s);
        results.push_back(Backtest_Compute(AllTrades()[static_cast<std::size_t>(s)], run, costs));
    }
    return results;
}

void BM_DeskResults(benchmark::State& state) {
    for (auto _ : state) {
        std::vector<BacktestResult> results = DeskResults();
        std::vector<CombinationMember> members;
        // The members only point into `results`, which therefore has to stay alive and unmoved
        // until the combination is done.
        for (const BacktestResult& r : results)
            members.push_back(Evaluation_MemberOf(r));
        // As many strategies as members, so no idle capital is added. DoNotOptimize keeps the
        // compiler from dropping the unused result.
        benchmark::DoNotOptimize(Evaluation_CombineResults(members, kStrategies, Run()));
    }
    state.SetItemsProcessed(state.iterations() * kStrategies * kTrades);
}
BENCHMARK(BM_DeskResults)->Unit(benchmark::kMillisecond);

// The least the results need: fees, FIFO points and the net sum, nothing kept.
void BM_BareFifoSum(benchmark::State& state) {
    const BacktestCosts costs = BenchFlatCosts();
    for (auto _ : state) {
        double total = 0;
        for (const std::vector<ModalTradeInfo>& trades : AllTrades()) {
            std::deque<std::pair<double, int>> opens;
            for (const ModalTradeInfo& t : trades) {
                if (t.type == 3) {
                    total -= costs.openFee(t.code, t.quantity, t.price);
                    opens.emplace_back(t.price, t.quantity);
                    continue;
                }
                total -= costs.closeFee(t.code, t.quantity, t.price);
                // A close may use up several opens or part of one: closing 3 lots against opens of
                // 2 and 2 pops the first and leaves 1 lot in the second. An empty queue ends the
                // loop, whatever is left.
                for (int left = t.quantity; left > 0 && !opens.empty();) {
                    auto& [price, lots] = opens.front();
                    const int used = std::min(left, lots);
                    total += costs.pointsToMoney(t.code, (t.price - price) * used);
                    left -= used;
                    // The pop comes last because `price` and `lots` refer into the front element.
                    if ((lots -= used) == 0) opens.pop_front();
                }
            }
        }
        benchmark::DoNotOptimize(total);
    }
    state.SetItemsProcessed(state.iterations() * kStrategies * kTrades);
}
BENCHMARK(BM_BareFifoSum)->Unit(benchmark::kMillisecond);

// A program folder holding a fresh copy of the shipped template for each iteration.
class TemplateCopy {
public:
    TemplateCopy() : dir_("evaluation-bench-") {
        platform::SetProgramDirForTesting(dir_.Path());
        templateFile_ = std::string(SUITE_OUT_DIR) + "/resource/Template/evaluationdb.db";
    }
    void Fresh() {
        // From the second iteration on the previous copy is still there; without
        // overwrite_existing copy_file would throw. Starting from the template again keeps rows
        // from piling up across iterations.
        std::filesystem::copy_file(templateFile_, dir_.Path() + "/evaluationdb.db",
                                   std::filesystem::copy_options::overwrite_existing);
    }
    std::string File() const { return dir_.Path() + "/evaluationdb.db"; }

private:
    platform::TempDir dir_;
    std::string templateFile_;
};

void BM_DeskSave(benchmark::State& state) {
    const std::vector<BacktestResult> results = DeskResults();
    TemplateCopy folder;
    for (auto _ : state) {
        // Copying the template and opening the database stay outside the measured time.
        state.PauseTiming();
        folder.Fresh();
        // Declared inside the loop, so the database object is gone before the next Fresh()
        // replaces its file.
        SQLite db;
        if (!db.Open(L"evaluationdb.db")) state.SkipWithError("no template copy");
        EvaluationStore store(db, [](const std::string&) { return 1.0; });
        state.ResumeTiming();
        for (const BacktestResult& r : results)
            if (store.SaveEvaluation(r.record, r.trades, r.cumulativePoints, r.cumulativeMoney, r.equity) !=
                EvaluationSaveOutcome::Saved)
                state.SkipWithError("a record was not saved");
    }
    state.SetItemsProcessed(state.iterations() * kStrategies * kTrades);
}
BENCHMARK(BM_DeskSave)->Unit(benchmark::kMillisecond);

// The same rows by bare prepared inserts, one transaction per record.
void BM_BareInserts(benchmark::State& state) {
    const std::vector<BacktestResult> results = DeskResults();
    TemplateCopy folder;
    for (auto _ : state) {
        state.PauseTiming();
        folder.Fresh();
        sqlite3* db = nullptr;
        sqlite3_open(folder.File().c_str(), &db);
        state.ResumeTiming();
        // Statements belong to one connection, so they are prepared again for each iteration's
        // database, within the measured time.
        sqlite3_stmt* trade = nullptr;
        sqlite3_stmt* point = nullptr;
        sqlite3_prepare_v2(db, "insert into HisTradeList values(?,?,?,?,?,?,?,?,?)", -1, &trade, nullptr);
        sqlite3_prepare_v2(db, "insert into HisProfitAndLossCurve values(?,?,?)", -1, &point, nullptr);
        for (std::size_t s = 0; s < results.size(); ++s) {
            // Without the explicit transaction SQLite would commit each insert by itself, and the
            // commits would swamp the cost of the rows.
            sqlite3_exec(db, "begin", nullptr, nullptr, nullptr);
            sqlite3_exec(db, "insert into HisDataList(strFormulaName) values('Bench')", nullptr, nullptr,
                         nullptr);
            // Read before the trade inserts, which change the connection's last rowid.
            const sqlite3_int64 id = sqlite3_last_insert_rowid(db);
            for (const ModalTradeInfo& t : results[s].trades) {
                // A stepped statement must be reset before it can be bound again; on the first
                // round the reset does nothing.
                sqlite3_reset(trade);
                sqlite3_bind_int64(trade, 1, id);
                // The price fills the eight remaining columns: the row needs its width here, not
                // its real values.
                for (int c = 2; c <= 9; ++c)
                    sqlite3_bind_double(trade, c, t.price);
                sqlite3_step(trade);
            }
            // The curve holds (value, time) while the row is bound as id, time, value, hence the
            // swapped order below.
            for (const auto& [value, time] : results[s].equity) {
                sqlite3_reset(point);
                sqlite3_bind_int64(point, 1, id);
                sqlite3_bind_double(point, 2, time);
                sqlite3_bind_double(point, 3, value);
                sqlite3_step(point);
            }
            sqlite3_exec(db, "commit", nullptr, nullptr, nullptr);
        }
        // Both statements go before the connection: sqlite3_close refuses to close while one is
        // still alive.
        sqlite3_finalize(trade);
        sqlite3_finalize(point);
        sqlite3_close(db);
    }
    state.SetItemsProcessed(state.iterations() * kStrategies * kTrades);
}
BENCHMARK(BM_BareInserts)->Unit(benchmark::kMillisecond);

} // namespace
