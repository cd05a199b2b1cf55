// The message centre's threads at rest: a store of 1000 rows, no new row, the shipped periods,
// for a minute. Beside them a bare poll of the same store on a thread of its own: the highest
// id every 100 ms through a plain SQLite connection.

#include <benchmark/benchmark.h>
#include <pthread.h>
#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "foundation/network_check.h"
#include "foundation/server_table.h"
#include "messagecentre/message_store.h"
#include "messagecentre/notehub_settings.h"
#include "messagecentre/notehub_workers.h"
#include "platform/program_dir.h"
#include "tools/testing/thread_cpu.h"

namespace {

namespace fs = std::filesystem;
// Long enough for threads that wake rarely to show up in the CPU times.
constexpr auto kWall = std::chrono::seconds(60);

// Builds a throwaway program folder, named by process id so that parallel runs stay apart, and
// returns it for the caller to delete. The folder is set as the program directory before the store
// is opened, so the rows land in the tree that the bare poll reads.
fs::path MakeTree() {
    const fs::path dir = fs::temp_directory_path() / ("notehub-idle-" + std::to_string(getpid()));
    fs::create_directories(dir / "system/error");
    fs::create_directories(dir / "config");
    std::ofstream(dir / "config/config.ini") << "[BusinessServer]\r\nIP=127.0.0.1\r\nPort=80\r\n";
    platform::SetProgramDirForTesting(dir.string());
    File_Init();
    Msg_OpenStore("acct01");
    for (int i = 0; i < 1000; ++i)
        Msg_Add("交易事件", i % 4, "row " + std::to_string(i), "");
    return dir;
}

// Sums the threads whose name starts with the prefix, as a share of one core: 0.6 CPU seconds over
// 60 seconds is 1.0. Several busy threads together can pass 100.
double Percent(const std::map<std::string, testsupport::ThreadUse>& use, const char* prefix, double wall) {
    double cpu = 0;
    for (const auto& [name, value] : use)
        if (name.starts_with(prefix)) cpu += value.cpuSeconds;
    return 100.0 * cpu / wall;
}

void BM_NotehubIdleMinute(benchmark::State& state) {
    const fs::path dir = MakeTree();
    SysPing_SetEchoForTesting([](const std::string&) {
        platform::IcmpEchoReply reply;
        reply.status = platform::IcmpEchoStatus::kAnswered;
        return reply;
    });
    // Threads that exist by now are left out of the measurement; only those started later are
    // counted.
    const std::set<pid_t> own = testsupport::CurrentThreadIds();
    for (auto _ : state) {
        NotehubShared shared;
        Msg_LastId();
        NotehubWorkers workers(shared, NotehubSettings{}, 0, g_nCurrentRecord);
        std::atomic<bool> stop{false};
        std::thread bare([&] {
            // Percent finds this thread by the "bare-" prefix. Linux allows thread names of at
            // most 15 characters.
            pthread_setname_np(pthread_self(), "bare-poll");
            sqlite3* db = nullptr;
            sqlite3_open((dir / "system/error/notehub.db").c_str(), &db);
            sqlite3_stmt* statement = nullptr;
            // Prepared once outside the loop, so a poll costs only the step and the reset.
            sqlite3_prepare_v2(db, "select id from message order by id desc limit 1", -1, &statement, nullptr);
            while (!stop) {
                sqlite3_step(statement);
                benchmark::DoNotOptimize(sqlite3_column_int64(statement, 0));
                // Ends the read and rewinds the statement, so the next step runs the query afresh.
                sqlite3_reset(statement);
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            }
            sqlite3_finalize(statement);
            sqlite3_close(db);
        });
        const auto use0 = testsupport::UseByThreadNameExcept(own);
        const auto started = std::chrono::steady_clock::now();
        workers.Start();
        std::this_thread::sleep_for(kWall);
        // Sampled before anything is stopped, so shutdown work stays out of the figures.
        const auto use = testsupport::UseBetween(use0, testsupport::UseByThreadNameExcept(own));
        // The real span is measured, since a sleep can last longer than asked.
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        stop = true;
        // The thread uses `stop` and `dir` by reference and must end before they go; destroying a
        // joinable std::thread would also end the program.
        bare.join();
        workers.Stop();
        state.counters["notehub_cpu_percent"] = Percent(use, "nh-", wall);
        state.counters["bare_cpu_percent"] = Percent(use, "bare-", wall);
        for (const auto& [name, value] : testsupport::ThreadUseCounters(use, wall))
            state.counters[name] = value;
    }
    SysPing_SetEchoForTesting({});
    Msg_CloseStore();
    std::error_code ec;
    fs::remove_all(dir, ec);
}

// One iteration already takes a minute. Real time is reported because the benchmark's own thread
// mostly sleeps.
BENCHMARK(BM_NotehubIdleMinute)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

} // namespace
