/*
 * Back-tests one task's block of combinations in order on a single runner and appends a line per
 * combination to the task's results file. Worker_RunTask reads the job and its block, then accepts
 * the argument and opens the results file before the framework and the runner start. The runner's
 * callback hands each result over through one slot guarded by a mutex, and the loop waits for it
 * before starting the next combination.
 */
#include "optimiser/worker/worker_task.h"

#include <charconv>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <optional>

#include "editor/app/side_program.h"
#include "editor/evaluation/evaluation.h"
#include "foundation/log_writer.h"
#include "marketstore/kline_store.h"
#include "optimiser/cluster_job.h"
#include "optimiser/worker_pool.h"
#include "platform/fd_io.h"
#include "platform/program_dir.h"
#include "refdata/instrument_info.h"
#include "strategy/policy_engine.h"

namespace {

constexpr const char* kTag = "TunesmithWorker";
constexpr const char* kLogFile = "system/error/optimize_worker.txt";
constexpr const char* kVersion = "1.88";

// The whole text must be a number of 0 or more: "7" gives 7, while "7a", " 7" and "-1" are
// refused. A refused text may still have changed `task` ("7a" leaves 7), so callers go by the
// return value.
bool ParseTask(std::string_view text, std::int32_t& task) {
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), task);
    return !text.empty() && error == std::errc() && end == text.data() + text.size() && task >= 0;
}

// The whole line at the file's end: a short write goes on with the rest.
bool WriteLine(int fd, const std::string& line) {
    std::size_t written = 0;
    while (written < line.size()) {
        const std::ptrdiff_t n = platform::FdWrite(fd, line.data() + written, line.size() - written);
        // Zero counts as a failure too, else a write that makes no progress would loop forever.
        if (n <= 0) return false;
        written += static_cast<std::size_t>(n);
    }
    return true;
}

// The optimiser's framework for the task's life.
class Framework {
public:
    Framework() {
        Kline_InitStore();
        Pm_Init("Optimize");
        CFuturesInstrumentInfo::Goods_Data_Init();
        Evaluation_Init();
    }
    // Releases in the reverse order of the start.
    ~Framework() {
        Evaluation_Release();
        Pm_Release();
        Kline_Release();
    }
    Framework(const Framework&) = delete;
    Framework& operator=(const Framework&) = delete;
};

} // namespace

std::int32_t Worker_TaskIndex(int argc, char** argv) {
    std::int32_t task = -1;
    // A second argument that does not parse gives -1; the environment is not tried in its place.
    if (argc > 2) return ParseTask(argv[2], task) ? task : -1;
    const char* fromSlurm = std::getenv("SLURM_ARRAY_TASK_ID");
    return fromSlurm && ParseTask(fromSlurm, task) ? task : -1;
}

int Worker_RunTask(const std::string& folder, std::int32_t task) {
    optimiser::ClusterJob job;
    std::string error;
    if (!optimiser::ClusterJob_Read(folder, job, error)) {
        std::fprintf(stderr, "TunesmithWorker: %s\n", error.c_str());
        return 2;
    }
    const Tunesmith::WorkerSlice block = optimiser::ClusterJob_TaskBlock(job, task);
    // Both bounds are inclusive, so 4 to 4 is one combination; an empty block ends before a
    // results file is opened.
    if (block.last < block.first) return 0; // more tasks than combinations
    platform::SetProgramDir(job.programDir);
    SideProgram_PrepareLog(kLogFile);
    SideProgramArgs args;
    if (!SideProgram_AcceptArgument(job.argument, kVersion, args)) {
        std::fprintf(stderr, "TunesmithWorker: the job's argument is refused\n");
        return 2;
    }
    const platform::UniqueFd out = platform::OpenForAppend(optimiser::ClusterJob_ResultsFile(folder, task).c_str());
    if (!out.Valid()) {
        std::fprintf(stderr, "TunesmithWorker: the results file cannot be written in %s\n", folder.c_str());
        return 3;
    }
    File_Log(kTag, "任务%d 组合%d-%d", task, block.first, block.last);
    // Declared before the pool, so the pool is destroyed first, while the framework is still up.
    const Framework framework;
    std::mutex lock;
    std::condition_variable ended;
    std::optional<OptimizeResult> done;
    const std::unique_ptr<optimiser::WorkerPool> pool = optimiser::Optimise_RunnerPool();
    // Runs on the worker's thread and captures the locals above by reference; they are declared
    // before the pool and so outlive it.
    const int status = pool->Create(job.settings, 1, [&](std::int32_t, OptimizeResult result) {
        const std::lock_guard guard(lock);
        done = std::move(result);
        ended.notify_all();
    });
    if (status < 0) {
        std::fprintf(stderr, "TunesmithWorker: the strategy %s does not load (%d)\n",
                     job.settings.strPolicyModel.c_str(), status);
        return 3;
    }
    for (std::int32_t i = block.first; i <= block.last; ++i) {
        const Tunesmith::Combination& values = job.combinations[static_cast<std::size_t>(i)];
        {
            // Emptied before Start, as the callback may come before Start returns; clearing
            // afterwards could drop that result and leave the wait below without end.
            const std::lock_guard guard(lock);
            done.reset();
        }
        OptimizeResult result;
        if (pool->Start(0, values, job.dates)) {
            std::unique_lock guard(lock);
            ended.wait(guard, [&] { return done.has_value(); });
            result = std::move(*done);
        } else {
            // No callback follows a refused start, so the result is made here: values 3 and 10
            // give "3,10", marked failed, and the combination still gets its line.
            for (std::size_t v = 0; v < values.size(); ++v)
                result.paramText += (v ? "," : "") + std::to_string(values[v]);
            result.failed = true;
        }
        if (!WriteLine(out.Get(), optimiser::ClusterResult_Line(result))) {
            std::fprintf(stderr, "TunesmithWorker: a result could not be written\n");
            return 3;
        }
    }
    File_Log(kTag, "任务%d 完成", task);
    return 0;
}
