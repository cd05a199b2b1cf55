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

// state.range(0) runners, all started at once; the time is from the start until all are idle.
void DeskRuns(benchmark::State& state, Source source) {
    if (const std::string problem = UseSource(source); !problem.empty()) {
        state.SkipWithError(problem.c_str());
        return;
    }
    const int runners = static_cast<int>(state.range(0));
    std::size_t trades = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // A fresh store each time: the day files are read again, not found in memory.
        if (source == Source::kDayFiles) UseSource(source);
        for (int i = 0; i < runners; ++i)
            if (Evaluation_CreatModal(evaluation_test::MinuteSettings(Contract(i), kStrategy)) < 0) {
                state.SkipWithError("the strategy did not load");
                return;
            }
        state.ResumeTiming();
        Evaluation_StartAll("20230101", "20231231", 1000000, true);
        while (!Evaluation_IsAllIdle())
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        state.PauseTiming();
        trades = 0;
        for (int i = 0; i < runners; ++i) {
            ModalInfo info;
            Evaluation_GetModalInfo(info, static_cast<unsigned>(i));
            trades += info.trades ? info.trades->size() : 0;
        }
        Evaluation_Release();
        state.ResumeTiming();
    }
    state.counters["bars_per_second"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * static_cast<double>(kBars) * runners, benchmark::Counter::kIsRate);
    // Both sources hold the same minutes, so a strategy trades alike on both.
    state.counters["trades"] = static_cast<double>(trades);
}

void BM_DeskRuns(benchmark::State& state) {
    DeskRuns(state, Source::kMemory);
}
BENCHMARK(BM_DeskRuns)->Arg(1)->Arg(20)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_DeskRunsFromDayFiles(benchmark::State& state) {
    DeskRuns(state, Source::kDayFiles);
}
BENCHMARK(BM_DeskRunsFromDayFiles)->Arg(1)->Arg(20)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

} // namespace
