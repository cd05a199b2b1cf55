/*
 * Back-tests every combination of a parameter grid, on a pool of local runners or as a Slurm job,
 * and hands the results back one at a time. SetCombination must build the grid before
 * StartOptimize, which ends the previous run and starts one dispatcher thread. That thread feeds
 * idle workers or reads the job's result files, and both ways end in m_queue. GetTradeDataLocal
 * counts what the caller takes, and taking the last result is what clears m_running, so a run that
 * is not stopped ends only if the caller keeps taking results.
 */
#include "optimiser/tunesmith_engine.h"

#include <cstdio>
#include <filesystem>

#include "foundation/log_writer.h"
#include "foundation/text_helpers.h"
#include "optimiser/cluster_job.h"
#include "platform/clock.h"
#include "platform/process.h"
#include "platform/program_dir.h"

namespace Tunesmith {
namespace {

constexpr const char* kSetCombination = "Tunesmith::TunesmithClass::SetCombination";
constexpr const char* kRunOptimize = "Tunesmith::TunesmithClass::RunOptimize";
constexpr const char* kStartOptimize = "Tunesmith::TunesmithClass::StartOptimize";
constexpr const char* kStop = "Tunesmith::TunesmithClass::Stop";
constexpr const char* kGetTradeData = "Tunesmith::TunesmithClass::GetTradeDataLocal";
constexpr const char* kCluster = "Tunesmith::TunesmithClass::ClusterThread";
// How often a cluster run asks whether its job is still queued, and how long a stop waits for
// the cancelled job to leave the queue.
constexpr auto kQueueCheck = std::chrono::seconds(2);
constexpr auto kCancelWait = std::chrono::seconds(30);

// The text is also a key: {3, 9} gives "3,9", which m_runningSet and the cluster's list of open
// combinations compare exactly with a result's paramText.
std::string ParamText(const Combination& values) {
    std::string text;
    for (const std::int32_t v : values)
        text += (text.empty() ? "" : ",") + std::to_string(v);
    return text;
}

} // namespace

// Other values give an empty text, among them StartOptimize's -3 (capital not above zero) and -4
// (no grid).
std::string Tunesmith_CreateFailureText(int status) {
    if (status == -1) return "指标不存在,请确认!";
    if (status == -2) return "策略指标的版本不一致,请重新编译指标!";
    if (status == -5) return "集群没有接受优化作业,请查看optimize.txt日志!";
    return {};
}

namespace {

// "%.2f秒", or "%.2f毫秒" for an average that would show as 0.00 seconds.
std::string AverageText(double averageMs) {
    char text[64];
    if (averageMs < 5)
        std::snprintf(text, sizeof text, "%.2f毫秒", averageMs);
    else
        std::snprintf(text, sizeof text, "%.2f秒", averageMs / 1000);
    return text;
}

} // namespace

std::string Tunesmith_ProgressText(std::int32_t total, std::int32_t done, std::int64_t elapsedMs) {
    char text[512];
    // Also keeps the finished branch from dividing by zero: past this point done is below total or
    // at least 1.
    if (total == 0) return "没有优化的数据";
    const std::int64_t elapsed = elapsedMs / 1000;
    if (done < total) {
        // Before the first result the elapsed time stands for the average.
        const double average = done == 0 ? static_cast<double>(elapsed) : static_cast<double>(elapsed) / done;
        // The estimate works in whole seconds, the shown average in milliseconds. With 3 of 12
        // done after 30500 ms, elapsed is 30, the average 10 and the estimate 12 x 10 - 30 = 90
        // seconds, while the text shows 30500 / 3 as 10.17 seconds.
        const double estimate = total * average - static_cast<double>(elapsed);
        const std::string averageText =
            done == 0 ? AverageText(static_cast<double>(elapsed) * 1000) : AverageText(static_cast<double>(elapsedMs) / done);
        // Zero elapsed seconds are written out here because AverageText would show them as 0.00
        // milliseconds.
        std::snprintf(text, sizeof text,
                      "当前共有%d组数据需要计算优化.\r\n目前已经完成%d组数据\r\n平均每组完成时间%s\r\n"
                      "预计还需要%d秒(%.2f小时)完成",
                      total, done, done == 0 && elapsed == 0 ? "0.00秒" : averageText.c_str(),
                      static_cast<int>(estimate), estimate / 3600);
    } else {
        std::snprintf(text, sizeof text,
                      "优化已完成,共优化%d组数据.\r\n平均每组完成时间%s\r\n共耗时%d秒(%.2f小时)完成优化", total,
                      AverageText(static_cast<double>(elapsedMs) / done).c_str(), static_cast<int>(elapsed),
                      static_cast<double>(elapsed) / 3600);
    }
    return text;
}

std::string Tunesmith_StoppedText(std::int32_t total, std::int32_t done) {
    char text[256];
    std::snprintf(text, sizeof text, "优化已停止,共%d组数据,已经完成%d组数据", total, done);
    return text;
}

// hardware_concurrency may return 0 when the count is unknown, hence the floor of 1. m_lastTick
// copies m_startTick, so the class must declare m_startTick first.
TunesmithClass::TunesmithClass(PoolMaker makePool, std::uint32_t processors)
    : m_makePool(makePool ? std::move(makePool) : PoolMaker(&optimiser::Optimise_RunnerPool)),
      m_processors(processors != 0 ? processors : std::max(1u, std::thread::hardware_concurrency())),
      m_startTick(NowMs()), m_lastTick(m_startTick.load()) {}

// Stop comes first because the dispatcher uses the pool, the job and the cluster folder until it
// is joined.
TunesmithClass::~TunesmithClass() {
    Stop();
    if (m_pool) m_pool->Release();
    ReleaseCluster();
}

// StartOptimize reads these settings, so a change applies from the next start; an empty optional
// selects the local runners.
void TunesmithClass::SetCluster(std::optional<optimiser::ClusterSettings> cluster, std::string argument) {
    m_cluster = std::move(cluster);
    m_argument = std::move(argument);
}

std::int64_t TunesmithClass::NowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(platform::Now().time_since_epoch()).count();
}

// Returns the size of the grid, or 0 while a run is on. A count above kMaxCombinations comes back
// with the grid left empty, so the caller must compare it; a start would then return -4. Values 2
// to 5 by 1 and 6 to 12 by 3 give 4 x 3 = 12.
std::uint32_t TunesmithClass::SetCombination(const std::vector<std::int32_t>& current,
                                             const std::map<std::int32_t, ValueRange>& ranges,
                                             bool allProcessors, bool multiPeriod) {
    if (multiPeriod) File_Log(kSetCombination, "多周期策略使用一条线程来优化");
    std::int32_t workers = Optimise_WorkerCount(m_processors, allProcessors, multiPeriod);
    File_Log(kSetCombination, "优化线程数=%d", workers);
    // A running dispatcher reads the grid: a new one waits for the run's end.
    if (m_running) return 0;
    // m_running turns false before the thread has left its loop, so the join is still needed
    // before the grid it reads is changed.
    JoinDispatcher();
    m_combinations.clear();
    m_slices.clear();
    const auto lists = Optimise_RowLists(current, ranges);
    const std::uint32_t count = Optimise_CountCombinations(lists);
    if (count > kMaxCombinations) return count;
    m_combinations = Optimise_EnumerateCombinations(lists);
    m_slices = Optimise_CutBlocks(static_cast<std::int32_t>(m_combinations.size()), workers);
    // One worker per block, so TakeNext can use the worker's number as an index into m_slices.
    m_workerCount = static_cast<std::int32_t>(m_slices.size());
    m_total = static_cast<std::int32_t>(m_combinations.size());
    return count;
}

int TunesmithClass::StartOptimize(const trading::AutoTradeModel& settings, const std::string& startDate,
                                  const std::string& endDate, std::int32_t capital, bool kline) {
    // Both refusals come before Stop, so a rejected call leaves a current run untouched.
    if (m_combinations.empty()) return -4;
    // Every ratio of a result divides by the capital.
    if (capital <= 0) return -3;
    Stop();
    File_Log(kStartOptimize, "开始优化");
    // The previous run's workers end first, so nothing of theirs arrives after the count is reset.
    if (m_pool) m_pool->Release();
    m_pool.reset();
    ReleaseCluster();
    // Results are stamped with m_run on arrival, not when their back-test starts. The number may
    // therefore change only after the old workers have ended, or a late result would pass as one
    // of the new run.
    ++m_run;
    m_queue.Clear();
    {
        std::lock_guard guard(m_runningLock);
        m_runningSet.clear();
    }
    // TakeNext uses the blocks up, so they are cut afresh; otherwise a second start on the same
    // grid would find nothing to do.
    m_slices = Optimise_CutBlocks(m_total, m_workerCount);
    m_remaining = m_total.load();
    m_doneCount = 0;
    m_dates = {startDate, endDate, capital, kline};
    if (m_cluster) return StartOnCluster(settings);
    m_indexRunSet.emplace();
    m_pool = m_makePool();
    const int status =
        m_pool->Create(settings, m_workerCount, [this](std::int32_t worker, OptimizeResult result) {
            OnEvaluationDone(worker, std::move(result));
        });
    // No dispatcher has been started yet, so a failure leaves m_running false and the status goes
    // to the caller as it is.
    if (status < 0) {
        File_Log(kStartOptimize, "创建评测实例失败 %d", status);
        return status;
    }
    BeginRun(&TunesmithClass::OptimizeThread);
    return 0;
}

// The flags are set before the thread exists, since its body tests m_running first and sets
// m_finished last. The previous dispatcher must be joined by now: assigning to a joinable
// std::thread terminates the process.
void TunesmithClass::BeginRun(void (TunesmithClass::*body)()) {
    m_startTick = m_lastTick = NowMs();
    m_finished = 0;
    m_running = true;
    m_dispatcher = std::thread(body, this);
}

void TunesmithClass::OptimizeThread() {
    while (m_running) {
        std::uint64_t seen = 0;
        {
            std::lock_guard guard(m_wakeLock);
            // The count is noted before the workers are scanned, so one that ends during the scan
            // makes the wait below return at once.
            seen = m_ends;
        }
        RunOptimize();
        // Every worker busy or nothing left: sleep until a worker ends, the run is stopped or
        // the last result is taken.
        std::unique_lock guard(m_wakeLock);
        m_wake.wait_for(guard, std::chrono::milliseconds(200), [&] { return m_ends != seen || !m_running; });
    }
    m_finished = 1;
}

// One pass over the workers, giving each idle one its next combination. It runs on the dispatcher
// thread alone, which is why TakeNext changes the blocks without a lock.
void TunesmithClass::RunOptimize() {
    for (std::int32_t k = 0; k < m_workerCount && m_running; ++k) {
        if (m_pool->IsBusy(k)) continue;
        const std::int32_t index = TakeNext(k);
        if (index < 0) continue;
        const Combination& values = m_combinations[static_cast<std::size_t>(index)];
        File_Log(kRunOptimize, "i=%d oneVarData.size()=%d", k, static_cast<int>(values.size()));
        const std::string text = ParamText(values);
        File_Log(kRunOptimize, "评测 i=%d 设置参数组合=%s", k, text.c_str());
        {
            // Entered before Start, because the worker may finish and erase the text before Start
            // even returns.
            std::lock_guard guard(m_runningLock);
            m_runningSet.insert(text);
        }
        if (m_pool->Start(k, values, m_dates)) continue;
        // A run that cannot start still comes back once, without trades, so the run can end.
        OptimizeResult failed;
        failed.paramText = text;
        failed.failed = true;
        // This also raises m_ends, so the dispatcher scans again without waiting and the worker
        // gets another combination.
        OnEvaluationDone(k, std::move(failed));
    }
}

std::int32_t TunesmithClass::TakeNext(std::int32_t worker) {
    WorkerSlice& own = m_slices[static_cast<std::size_t>(worker)];
    // Both ends are inclusive: a block 0 to 2 yields 0, 1, 2 and is spent once next is 3.
    if (own.next <= own.last) return own.next++;
    // An idle worker takes from the end of the block with most left, whose owner goes on from
    // its front: every combination still runs once.
    WorkerSlice* richest = nullptr;
    for (WorkerSlice& slice : m_slices)
        if (slice.next <= slice.last && (!richest || slice.last - slice.next > richest->last - richest->next))
            richest = &slice;
    // With blocks 4 to 5 and 7 to 11 left, the second is longer, so 11 is handed out and 7 to 10
    // remain. On a tie the earlier block is taken; -1 means the grid is used up.
    return richest ? richest->last-- : -1;
}

void TunesmithClass::OnEvaluationDone(std::int32_t, OptimizeResult result) {
    // Copied because the result is moved into the queue before its text is erased from the running
    // set.
    const std::string text = result.paramText;
    result.run = m_run;
    m_queue.Push(std::move(result));
    {
        std::lock_guard guard(m_runningLock);
        m_runningSet.erase(text);
    }
    std::lock_guard guard(m_wakeLock);
    ++m_ends;
    m_wake.notify_all();
}

// Progress counts results taken, not results produced. Those queued before a Stop keep the current
// run number and can still be taken until the next start clears the queue.
bool TunesmithClass::GetTradeDataLocal(OptimizeResult& out) {
    OptimizeResult result;
    while (m_queue.Pop(result)) {
        if (result.run != m_run) continue; // delivered by a run that was stopped
        File_Log(kGetTradeData, "获取参数%s的成交数据,交易次数=%d", result.paramText.c_str(),
                 static_cast<int>(result.trades.size()));
        const std::int32_t done = ++m_doneCount;
        m_remaining = m_total - done;
        if (m_remaining == 0) {
            // The summary's duration ends with the last result, however short the run was.
            m_lastTick = NowMs();
            std::size_t running = 0;
            {
                std::lock_guard guard(m_runningLock);
                running = m_runningSet.size();
            }
            {
                std::lock_guard guard(m_wakeLock);
                m_running = false;
                m_wake.notify_all();
            }
            m_indexRunSet.reset();
            File_Log(kGetTradeData, "完毕 %s 交易次数=%d 正在运行个数=%d  剩余个数=%d",
                     result.paramText.c_str(), static_cast<int>(result.trades.size()),
                     static_cast<int>(running), m_remaining.load());
        }
        out = std::move(result);
        return true;
    }
    return false;
}

void TunesmithClass::GetProgressText(std::wstring& out) {
    const std::int32_t total = m_total, done = m_doneCount;
    // The clock moves on only while results are outstanding; afterwards the time set by
    // GetTradeDataLocal stands.
    if (total != 0 && done < total) m_lastTick = NowMs();
    // The summary's duration ends when the last result was taken.
    out = Fun_GbkToUnicode(Tunesmith_ProgressText(total, done, m_lastTick - m_startTick));
}

// The dispatcher is joined before the pool is stopped, so it cannot start another combination
// behind StopAll. It must not be called on the dispatcher thread, which would join itself.
void TunesmithClass::Stop() {
    if (m_running) File_Log(kStop, "停止优化");
    {
        std::lock_guard guard(m_wakeLock);
        m_running = false;
        m_wake.notify_all();
    }
    JoinDispatcher();
    if (m_pool) m_pool->StopAll();
    m_indexRunSet.reset();
    if (m_job) m_job->Cancel(kCancelWait);
}

int TunesmithClass::StartOnCluster(const trading::AutoTradeModel& settings) {
    namespace fs = std::filesystem;
    m_clusterFolder = m_cluster->runFolder + "/run-" + std::to_string(platform::CurrentProcessId()) + "-" +
                      std::to_string(m_run.load());
    // Without a task count the worker count is used, and there are never more tasks than
    // combinations: 20 tasks for 3 combinations become 3.
    m_clusterTasks = std::min(m_cluster->tasks > 0 ? m_cluster->tasks : m_workerCount, m_total.load());
    optimiser::ClusterJob job;
    job.programDir = platform::ProgramDir();
    job.argument = m_argument;
    job.settings = settings;
    job.dates = m_dates;
    job.tasks = m_clusterTasks;
    job.combinations = m_combinations;
    std::error_code ec;
    // Process ids are reused, so a folder of this name may hold old result files that
    // ClusterThread would read as new.
    fs::remove_all(m_clusterFolder, ec);
    fs::create_directories(m_clusterFolder, ec);
    std::string error;
    m_job = std::make_unique<optimiser::SlurmJob>();
    // The job is written before it is submitted, as its tasks may start at once. After a failure
    // m_clusterFolder stays set, so the next ReleaseCluster removes the folder.
    if (ec || !optimiser::ClusterJob_Write(m_clusterFolder, job) ||
        !m_job->Submit(*m_cluster, m_clusterFolder, m_clusterTasks, error)) {
        File_Log(kStartOptimize, "集群作业未提交 %s %s", m_clusterFolder.c_str(), error.c_str());
        m_job.reset();
        return -5;
    }
    BeginRun(&TunesmithClass::ClusterThread);
    return 0;
}

void TunesmithClass::ClusterThread() {
    std::vector<optimiser::ClusterResultsReader> readers;
    for (std::int32_t task = 0; task < m_clusterTasks; ++task)
        readers.emplace_back(optimiser::ClusterJob_ResultsFile(m_clusterFolder, task));
    // Combinations still without a result; erasing the text on delivery lets each come back once.
    std::set<std::string> pending;
    for (const Combination& values : m_combinations)
        pending.insert(ParamText(values));
    auto lastCheck = std::chrono::steady_clock::now();
    bool left = false;
    while (m_running) {
        // A line of no combination still open (read twice, or of another grid) is dropped.
        for (optimiser::ClusterResultsReader& reader : readers)
            for (OptimizeResult& result : reader.ReadNew())
                if (pending.erase(result.paramText) != 0) PushClusterResult(std::move(result));
        // Reached with left set only after one more read of the files, which catches lines written
        // between the previous read and the job's end. If "2,20" arrived and "3,20" did not, only
        // "3,20" is reported as failed.
        if (left && !pending.empty()) {
            File_Log(kCluster, "作业已结束, %d 组没有结果", static_cast<int>(pending.size()));
            for (const std::string& text : pending) {
                OptimizeResult failed;
                failed.paramText = text;
                failed.failed = true;
                PushClusterResult(std::move(failed));
            }
            pending.clear();
        }
        if (!pending.empty() && std::chrono::steady_clock::now() - lastCheck >= kQueueCheck) {
            lastCheck = std::chrono::steady_clock::now();
            // Gone from the queue: the files are read once more before the rest counts as failed.
            left = !m_job->InQueue();
            if (left) continue;
        }
        std::unique_lock guard(m_wakeLock);
        m_wake.wait_for(guard, std::chrono::milliseconds(200), [&] { return !m_running; });
    }
    m_finished = 1;
}

// Unlike OnEvaluationDone it wakes nobody and leaves m_runningSet alone: the cluster thread itself
// delivers, and no local worker is involved.
void TunesmithClass::PushClusterResult(OptimizeResult result) {
    result.run = m_run;
    m_queue.Push(std::move(result));
}

// The dispatcher must be joined first, as it uses m_job. The job is cancelled before its folder is
// deleted, since its tasks work there.
void TunesmithClass::ReleaseCluster() {
    if (m_job) m_job->Cancel(kCancelWait);
    m_job.reset();
    if (m_clusterFolder.empty()) return;
    std::error_code ec;
    std::filesystem::remove_all(m_clusterFolder, ec);
    m_clusterFolder.clear();
}

// Callers make sure m_running is false first, or the join would last until the final result is
// taken. The joinable test covers a thread never started or already joined.
void TunesmithClass::JoinDispatcher() {
    if (m_dispatcher.joinable()) m_dispatcher.join();
}

} // namespace Tunesmith
