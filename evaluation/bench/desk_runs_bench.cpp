// The desk's run of 20 strategies on all cores: the shipped moving-average crossover (MaCross) on
// 20 contracts, each over a year of one-minute bars (85,000), from the start of all runners until
// every one is idle, beside one runner alone over the same bars in the same process. Once from a
// K-line store that holds the bars already (the runners' calculation side by side), once from
// day files in the sample market's his/ layout through the terminal's K-line store (the day walk,
// the reading and the calculation), with the days' index from a stand-in business server.

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include <fstream>
#include <memory>

#include "editor/evaluation/bench/bench_history_store.h"
#include "editor/evaluation/evaluation.h"
#include "editor/evaluation/tests/run_records.h"
#include "foundation/file_helpers.h"
#include "foundation/identity.h"
#include "foundation/request_paths.h"
#include "foundation/server_table.h"
#include "foundation/time_helpers.h"
#include "marketstore/kline_store.h"
#include "platform/program_dir.h"
#include "platform/tests/temp_dir.h"
#include "refdata/history_files.h"
#include "strategy/bench/bare_crossover_threads.h"
#include "strategy/bench/synthetic_market.h"
#include "strategy/policy_engine.h"
#include "tools/standin/testing/standin.h"

namespace {

constexpr std::int64_t kBars = 85'000;
constexpr char kStrategy[] = "MaCross";
constexpr int kContracts = 20;
// A year of 250 trading days of 340 one-minute bars: 85,000 a contract.
constexpr int kDays = 250;
constexpr int kBarsPerDay = 340;

const std::vector<BarRecord>& MarketBars() {
    static const std::vector<BarRecord> bars = [] {
        std::vector<BarRecord> out(kBars);
        for (std::int64_t i = 0; i < kBars; ++i)
            out[static_cast<std::size_t>(i)] = SyntheticMarket_Bar("rb2405", i);
        return out;
    }();
    return bars;
}

// The program folder with the library's catalogue and the shipped plug-in; empty when ready.
std::string Prepare() {
    static platform::TempDir tree("desk-bench-");
    static const std::string problem = []() -> std::string {
        namespace fs = std::filesystem;
        const std::string out = SUITE_OUT_DIR;
        std::error_code ec;
        for (const char* folder :
             {"system/formula/standard", "system/formula/lib", "system/user/bench", "system/error", "config", "update"})
            fs::create_directories(tree.File(folder), ec);
        fs::copy_file(out + "/system/formula/lib/formula.db", tree.File("system/formula/lib/formula.db"), ec);
        fs::copy_file(out + "/resource/Template/userformula.db", tree.File("system/user/bench/userformula.db"), ec);
        fs::copy_file(out + "/system/formula/standard/MaCross.so", tree.File("system/formula/standard/MaCross.so"), ec);
        if (ec) return "the install tree lacks the catalogue or MaCross.so: " + ec.message();
        platform::SetProgramDirForTesting(tree.Path());
        UserIdentity::SetUserId("bench", "", "1.88", 0, "");
        Evaluation_Init();
        Pm_Init("eval");
        return "";
    }();
    return problem;
}

std::string Contract(int contract) {
    return "rb" + std::to_string(2401 + contract);
}

// The trading days of 2023 from 3 January, weekdays only.
const std::vector<std::string>& TradingDays() {
    static const std::vector<std::string> days = [] {
        std::vector<std::string> out;
        for (std::int64_t t = Fun_ParseDateCompact("20230103"); static_cast<int>(out.size()) < kDays; t += 86400) {
            const std::string day = Fun_TimeToString(t, kTimeCompactDate);
            const int weekday = static_cast<int>((t / 86400 + 4) % 7); // 0 Sunday, in UTC days
            if (weekday != 0 && weekday != 6) out.push_back(day);
        }
        return out;
    }();
    return days;
}

// The day files of the 20 contracts below his/, the stand-in answering each contract's day index,
// and config.ini naming it; nullptr with the reason when the files cannot be laid out.
std::unique_ptr<standin::StandinServer> LayOutDayFiles(std::string& problem) {
    std::vector<standin::Rule> rules;
    std::vector<BarRecord> bars(kBarsPerDay);
    for (int c = 0; c < kContracts; ++c) {
        const std::string code = Contract(c);
        std::string index = "{\"dataTime\":[", codes = "\"dataCode\":[";
        std::int64_t i = 0;
        for (const std::string& day : TradingDays()) {
            const std::int64_t open = Fun_ParseDateTimeCompact(day + "090100");
            for (int k = 0; k < kBarsPerDay; ++k, ++i) {
                bars[static_cast<std::size_t>(k)] = SyntheticMarket_Bar(code.c_str(), i);
                bars[static_cast<std::size_t>(k)].time = static_cast<double>(open + 60 * k);
            }
            const std::string path = File_GetFullPath(Data_HisFolder('f') + Data_MakeDayFileName('f', code, day, ""));
            std::filesystem::create_directories(std::filesystem::path(path).parent_path());
            std::ofstream out(path, std::ios::binary);
            if (!out.write(reinterpret_cast<const char*>(bars.data()), static_cast<std::streamsize>(bars.size() * sizeof(BarRecord)))) {
                problem = "the day file " + path + " cannot be written";
                return nullptr;
            }
            index += (day == TradingDays().front() ? "\"" : ",\"") + day + "\"";
            codes += (day == TradingDays().front() ? "\"" : ",\"") + code + "\"";
        }
        rules.push_back(standin::Rule::For("/webjson/" + code + "-f.json").Body(index + "]," + codes + "]}"));
    }
    auto server = std::make_unique<standin::StandinServer>("", rules);
    const std::string port = std::to_string(server->Port());
    std::ofstream(File_GetFullPath("config/config.ini"))
        << "[BusinessServer]\r\nIP=127.0.0.1\r\nPort=" << port << "\r\n[MqttServer]\r\nIP=127.0.0.1\r\nPort="
        << port << "\r\n[DataServer]\r\nIP=127.0.0.1\r\nPort=" << port << "\r\n";
    File_Init();
    Data_SetMarketEdition(0);
    Data_InitRequestPaths();
    return server;
}

// The runners' K-line store: the bars in memory, or the terminal's store fed from the day files.
enum class Source { kMemory, kDayFiles };

std::string UseSource(Source source) {
    if (const std::string problem = Prepare(); !problem.empty()) return problem;
    static std::string filesProblem;
    static const std::unique_ptr<standin::StandinServer> server = [] {
        std::unique_ptr<standin::StandinServer> made = LayOutDayFiles(filesProblem);
        return made;
    }();
    if (source == Source::kMemory) {
        Kline_Release();
        Pm_SetKlineStore(std::make_shared<BenchHistoryStore>(MarketBars()));
        return "";
    }
    if (!server) return filesProblem;
    Pm_SetKlineStore(nullptr);
    Kline_Release();
    Kline_InitStore();
    return "";
}

// `runners` runners, all started at once: the seconds from the start until all are idle, with the
// trades of all and the seconds the start itself took (the runners are started one after the
// other); negative when the strategy did not load.
double TimeDeskRun(int runners, std::size_t& trades, double* startSeconds = nullptr) {
    for (int i = 0; i < runners; ++i)
        if (Evaluation_CreatModal(evaluation_test::MinuteSettings(Contract(i), kStrategy)) < 0) return -1;
    const auto start = std::chrono::steady_clock::now();
    Evaluation_StartAll("20230101", "20231231", 1000000, true);
    if (startSeconds)
        *startSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    while (!Evaluation_IsAllIdle())
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    trades = 0;
    for (int i = 0; i < runners; ++i) {
        ModalInfo info;
        Evaluation_GetModalInfo(info, static_cast<unsigned>(i));
        trades += info.trades ? info.trades->size() : 0;
    }
    Evaluation_Release();
    return seconds;
}

// state.range(0) runners, all started at once; the time is from the start until all are idle.
void DeskRuns(benchmark::State& state, Source source) {
    if (const std::string problem = UseSource(source); !problem.empty()) {
        state.SkipWithError(problem.c_str());
        return;
    }
    const int runners = static_cast<int>(state.range(0));
    std::size_t trades = 0;
    double startSeconds = 0;
    for (auto _ : state) {
        // A fresh store each time: the day files are read again, not found in memory.
        if (source == Source::kDayFiles) UseSource(source);
        const double seconds = TimeDeskRun(runners, trades, &startSeconds);
        if (seconds < 0) {
            state.SkipWithError("the strategy did not load");
            return;
        }
        state.SetIterationTime(seconds);
    }
    state.counters["bars_per_second"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * static_cast<double>(kBars) * runners, benchmark::Counter::kIsRate);
    state.counters["start_all_ms"] = 1000 * startSeconds / static_cast<double>(state.iterations());
    // Both sources hold the same minutes, so a strategy trades alike on both.
    state.counters["trades"] = static_cast<double>(trades);
}

void BM_DeskRuns(benchmark::State& state) {
    DeskRuns(state, Source::kMemory);
}
BENCHMARK(BM_DeskRuns)->Arg(1)->Arg(20)->Unit(benchmark::kMillisecond)->Iterations(3)->UseManualTime();

void BM_DeskRunsFromDayFiles(benchmark::State& state) {
    DeskRuns(state, Source::kDayFiles);
}
BENCHMARK(BM_DeskRunsFromDayFiles)
    ->Arg(1)
    ->Arg(20)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseManualTime();

// 20 runners against one beside the same for the bare loop (20 threads at once against one), in
// memory, each iteration all four, so load swings touch them alike: bare_20_to_1 is what the
// machine gives 20 runs at once, ours_of_bare the share of it that ours keeps.
void BM_DeskAgainstBare(benchmark::State& state) {
    if (const std::string problem = UseSource(Source::kMemory); !problem.empty()) {
        state.SkipWithError(problem.c_str());
        return;
    }
    const int runners = static_cast<int>(state.range(0));
    // The bare runs are short: repeated so their time is not the clock's grain.
    constexpr int kBareRepeats = 5;
    const auto bare = [](int threads) {
        const auto start = std::chrono::steady_clock::now();
        std::size_t orders = 0;
        for (int r = 0; r < kBareRepeats; ++r)
            orders = BareCrossover_RunOnThreads(
                static_cast<unsigned>(threads), static_cast<std::size_t>(threads), true,
                [](std::size_t) {
                    return std::pair{5, 20};
                },
                [](std::size_t) -> const std::vector<BarRecord>& { return MarketBars(); });
        return std::pair{std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(),
                         orders};
    };
    double ours1 = 0, oursN = 0, bare1 = 0, bareN = 0;
    std::size_t trades = 0, bareTrades = 0, one = 0;
    for (auto _ : state) {
        const double alone = TimeDeskRun(1, one), together = TimeDeskRun(runners, trades);
        if (alone < 0 || together < 0) {
            state.SkipWithError("the strategy did not load");
            return;
        }
        ours1 += alone;
        oursN += together;
        bare1 += bare(1).first;
        const auto [seconds, orders] = bare(runners);
        bareN += seconds;
        bareTrades = orders;
        state.SetIterationTime(together);
    }
    if (trades != bareTrades) state.SkipWithError("ours and the bare loop traded differently");
    const double oursRatio = runners * ours1 / oursN, bareRatio = runners * bare1 / bareN;
    state.counters["ours_bars_per_second"] =
        static_cast<double>(state.iterations()) * kBars * runners / oursN;
    state.counters["bare_bars_per_second"] =
        static_cast<double>(state.iterations()) * kBareRepeats * kBars * runners / bareN;
    state.counters["ours_20_to_1"] = oursRatio;
    state.counters["bare_20_to_1"] = bareRatio;
    state.counters["ours_of_bare"] = oursRatio / bareRatio;
    state.counters["trades"] = static_cast<double>(trades);
}
BENCHMARK(BM_DeskAgainstBare)->Arg(20)->Unit(benchmark::kMillisecond)->MinTime(2)->UseManualTime();

} // namespace
