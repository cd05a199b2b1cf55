#pragma once

// The optimisation engine: a grid of integer strategy parameters expanded into every
// combination, cut into one block per worker and back-tested on the workers by a dispatcher
// thread; every finished combination waits in the result queue until the collector takes it,
// and taking the last one ends the run. Results carry their run's number, so a new run never
// counts what a stopped one delivers late.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "optimiser/optimise_grid.h"
#include "optimiser/optimize_result.h"
#include "optimiser/slurm_cluster.h"
#include "optimiser/worker_pool.h"
#include "refdata/playback_history.h"

namespace Tunesmith {

// The messages of a start the workers refused (-1, -2) or the cluster did not take (-5); empty
// for others.
std::string Tunesmith_CreateFailureText(int status);

// The progress text (GBK) of a run of `total` combinations with `done` taken after `elapsedMs`
// milliseconds (counted in whole seconds, the average in milliseconds where it would show as
// 0.00 seconds), or once the run is complete the summary over `elapsedMs`.
std::string Tunesmith_ProgressText(std::int32_t total, std::int32_t done, std::int64_t elapsedMs);
// The status of a run stopped after `done` of `total` combinations.
std::string Tunesmith_StoppedText(std::int32_t total, std::int32_t done);

class TunesmithClass {
public:
    using PoolMaker = std::function<std::unique_ptr<optimiser::WorkerPool>()>;
    // The workers come from `makePool`, by default the process's evaluation runners; the worker
    // count from `processors`, by default the processors the system reports.
    explicit TunesmithClass(PoolMaker makePool = {}, std::uint32_t processors = 0);
    ~TunesmithClass();
    TunesmithClass(const TunesmithClass&) = delete;
    TunesmithClass& operator=(const TunesmithClass&) = delete;

    // The number of combinations; above 200000 nothing is built.
    std::uint32_t SetCombination(const std::vector<std::int32_t>& current,
                                 const std::map<std::int32_t, ValueRange>& ranges, bool allProcessors,
                                 bool multiPeriod);
    // Runs the next grids on the Slurm cluster (none: on local threads, the default); the
    // argument is the suite's, which every task starts with.
    void SetCluster(std::optional<optimiser::ClusterSettings> cluster, std::string argument);

    // 0 when the run started; the load result (-1, -2) of a worker that could not be made, -3
    // for a capital of 0 or less, -4 without combinations, -5 when the cluster did not take the
    // job.
    int StartOptimize(const trading::AutoTradeModel& settings, const std::string& startDate,
                      const std::string& endDate, std::int32_t capital, bool kline);
    // Ends dispatching and every run; the runs going on still deliver their results.
    void Stop();
    // The oldest result of this run; false when none is queued.
    bool GetTradeDataLocal(OptimizeResult& out);
    void GetProgressText(std::wstring& out);

    const std::vector<Combination>& Combinations() const { return m_combinations; }
    std::int32_t WorkerCount() const { return m_workerCount; }
    std::int32_t Total() const { return m_total; }
    std::int32_t DoneCount() const { return m_doneCount; }
    bool Finished() const { return m_finished != 0; }
    bool Running() const { return m_running; }

private:
    void OnEvaluationDone(std::int32_t worker, OptimizeResult result);
    void OptimizeThread();
    // One pass over the workers: each idle one takes the next combination.
    void RunOptimize();
    // The next combination for the worker: its own block's next, else the last of the block
    // with most left; -1 when none is left.
    std::int32_t TakeNext(std::int32_t worker);
    void JoinDispatcher();
    // Marks the run as going and starts its thread (the dispatcher or the cluster's reader).
    void BeginRun(void (TunesmithClass::*body)());
    int StartOnCluster(const trading::AutoTradeModel& settings);
    // The cluster run's reader: the tasks' results into the queue, and those of a job that left
    // the queue without them as failed.
    void ClusterThread();
    void PushClusterResult(OptimizeResult result);
    void ReleaseCluster();
    static std::int64_t NowMs();

    const PoolMaker m_makePool;
    const std::uint32_t m_processors;
    std::vector<Combination> m_combinations;
    std::int32_t m_workerCount = 0;
    std::vector<WorkerSlice> m_slices;
    optimiser::RunDates m_dates;
    std::atomic<std::int32_t> m_doneCount{0};
    std::atomic<std::int32_t> m_remaining{0};
    std::atomic<std::int32_t> m_total{0};
    std::atomic<std::int32_t> m_finished{1};
    std::atomic<bool> m_running{false};
    std::atomic<std::uint32_t> m_run{0};
    std::atomic<std::int64_t> m_startTick{0};
    std::atomic<std::int64_t> m_lastTick{0};
    std::thread m_dispatcher;
    std::unique_ptr<optimiser::WorkerPool> m_pool;
    // A local run's combinations ask the server for a refused day-file index once, not each.
    std::optional<Data_IndexRunSet> m_indexRunSet;
    OptimizeResultQueue m_queue;

    // The dispatcher sleeps until a worker ends or the run is stopped.
    std::mutex m_wakeLock;
    std::condition_variable m_wake;
    std::uint64_t m_ends = 0;

    std::mutex m_runningLock;
    std::set<std::string> m_runningSet;

    std::optional<optimiser::ClusterSettings> m_cluster;
    std::string m_argument;
    std::string m_clusterFolder;
    std::int32_t m_clusterTasks = 0;
    std::unique_ptr<optimiser::SlurmJob> m_job;
};

} // namespace Tunesmith
