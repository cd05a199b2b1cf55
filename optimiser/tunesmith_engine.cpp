#include "optimiser/tunesmith_engine.h"

#include <cstdio>

#include "foundation/log_writer.h"
#include "foundation/text_helpers.h"
#include "platform/clock.h"

namespace Tunesmith {
namespace {

constexpr const char* kSetCombination = "Tunesmith::TunesmithClass::SetCombination";
constexpr const char* kRunOptimize = "Tunesmith::TunesmithClass::RunOptimize";
constexpr const char* kStartOptimize = "Tunesmith::TunesmithClass::StartOptimize";
constexpr const char* kStop = "Tunesmith::TunesmithClass::Stop";
constexpr const char* kGetTradeData = "Tunesmith::TunesmithClass::GetTradeDataLocal";

std::string ParamText(const Combination& values) {
    std::string text;
    for (const std::int32_t v : values)
        text += (text.empty() ? "" : ",") + std::to_string(v);
    return text;
}

} // namespace

std::string Tunesmith_CreateFailureText(int status) {
    if (status == -1) return "指标不存在,请确认!";
    if (status == -2) return "策略指标的版本不一致,请重新编译指标!";
    return {};
}

std::string Tunesmith_ProgressText(std::int32_t total, std::int32_t done, std::int64_t elapsed) {
    char text[512];
    if (total == 0) return "没有优化的数据";
    if (done < total) {
        const double average = done == 0 ? static_cast<double>(elapsed) : static_cast<double>(elapsed) / done;
        const double estimate = total * average - static_cast<double>(elapsed);
        std::snprintf(text, sizeof text,
                      "当前共有%d组数据需要计算优化.\r\n目前已经完成%d组数据\r\n平均每组完成时间%.2f秒\r\n"
                      "预计还需要%d秒(%.2f小时)完成",
                      total, done, average, static_cast<int>(estimate), estimate / 3600);
    } else {
        std::snprintf(text, sizeof text,
                      "优化已完成,共优化%d组数据.\r\n平均每组完成时间%.2f秒\r\n共耗时%d秒(%.2f小时)完成优化",
                      total, static_cast<double>(elapsed) / done, static_cast<int>(elapsed),
                      static_cast<double>(elapsed) / 3600);
    }
    return text;
}

TunesmithClass::TunesmithClass(PoolMaker makePool, std::uint32_t processors)
    : m_makePool(makePool ? std::move(makePool) : PoolMaker(&optimiser::Optimise_RunnerPool)),
      m_processors(processors != 0 ? processors : std::max(1u, std::thread::hardware_concurrency())),
      m_startTick(NowMs()), m_lastTick(m_startTick.load()) {}

TunesmithClass::~TunesmithClass() {
    Stop();
    if (m_pool) m_pool->Release();
}

std::int64_t TunesmithClass::NowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(platform::Now().time_since_epoch()).count();
}

std::uint32_t TunesmithClass::SetCombination(const std::vector<std::int32_t>& current,
                                             const std::map<std::int32_t, ValueRange>& ranges,
                                             bool allProcessors, bool multiPeriod) {
    if (multiPeriod) File_Log(kSetCombination, "多周期策略使用一条线程来优化");
    std::int32_t workers = Optimise_WorkerCount(m_processors, allProcessors, multiPeriod);
    File_Log(kSetCombination, "优化线程数=%d", workers);
    // A running dispatcher reads the grid: a new one waits for the run's end.
    if (m_running) return 0;
    JoinDispatcher();
    m_combinations.clear();
    m_slices.clear();
    const auto lists = Optimise_RowLists(current, ranges);
    const std::uint32_t count = Optimise_CountCombinations(lists);
    if (count > kMaxCombinations) return count;
    m_combinations = Optimise_EnumerateCombinations(lists);
    m_slices = Optimise_CutBlocks(static_cast<std::int32_t>(m_combinations.size()), workers);
    m_workerCount = static_cast<std::int32_t>(m_slices.size());
    m_total = static_cast<std::int32_t>(m_combinations.size());
    return count;
}

int TunesmithClass::StartOptimize(const trading::AutoTradeModel& settings, const std::string& startDate,
                                  const std::string& endDate, std::int32_t capital, bool kline) {
    if (m_combinations.empty()) return -4;
    // Every ratio of a result divides by the capital.
    if (capital <= 0) return -3;
    Stop();
    File_Log(kStartOptimize, "开始优化");
    // The previous run's workers end first, so nothing of theirs arrives after the count is reset.
    if (m_pool) m_pool->Release();
    m_pool = m_makePool();
    ++m_run;
    m_queue.Clear();
    {
        std::lock_guard guard(m_runningLock);
        m_runningSet.clear();
    }
    m_slices = Optimise_CutBlocks(m_total, m_workerCount);
    m_remaining = m_total.load();
    m_doneCount = 0;
    const int status =
        m_pool->Create(settings, m_workerCount, [this](std::int32_t worker, OptimizeResult result) {
            OnEvaluationDone(worker, std::move(result));
        });
    if (status < 0) {
        File_Log(kStartOptimize, "创建评测实例失败 %d", status);
        return status;
    }
    m_dates = {startDate, endDate, capital, kline};
    m_ending = std::make_unique<std::atomic<bool>[]>(static_cast<std::size_t>(m_workerCount));
    m_startTick = m_lastTick = NowMs();
    m_finished = 0;
    m_running = true;
    m_dispatcher = std::thread([this] { OptimizeThread(); });
    return 0;
}

void TunesmithClass::OptimizeThread() {
    while (m_running) {
        std::uint64_t seen = 0;
        {
            std::lock_guard guard(m_wakeLock);
            seen = m_ends;
        }
        // A worker whose result is queued is idle a moment later: look again soon.
        if (RunOptimize()) {
            std::this_thread::sleep_for(std::chrono::microseconds(50));
            continue;
        }
        // Every worker busy or nothing left: sleep until a worker ends, the run is stopped or
        // the last result is taken.
        std::unique_lock guard(m_wakeLock);
        m_wake.wait_for(guard, std::chrono::milliseconds(200), [&] { return m_ends != seen || !m_running; });
    }
    m_finished = 1;
}

bool TunesmithClass::RunOptimize() {
    bool ending = false;
    for (std::int32_t k = 0; k < m_workerCount && m_running; ++k) {
        if (m_pool->IsBusy(k)) {
            ending = ending || m_ending[static_cast<std::size_t>(k)];
            continue;
        }
        const std::int32_t index = TakeNext(k);
        if (index < 0) continue;
        m_ending[static_cast<std::size_t>(k)] = false;
        const Combination& values = m_combinations[static_cast<std::size_t>(index)];
        File_Log(kRunOptimize, "i=%d oneVarData.size()=%d", k, static_cast<int>(values.size()));
        const std::string text = ParamText(values);
        File_Log(kRunOptimize, "评测 i=%d 设置参数组合=%s", k, text.c_str());
        {
            std::lock_guard guard(m_runningLock);
            m_runningSet.insert(text);
        }
        if (m_pool->Start(k, values, m_dates)) continue;
        // A run that cannot start still comes back once, without trades, so the run can end.
        OptimizeResult failed;
        failed.paramText = text;
        failed.failed = true;
        OnEvaluationDone(k, std::move(failed));
    }
    return ending;
}

std::int32_t TunesmithClass::TakeNext(std::int32_t worker) {
    WorkerSlice& own = m_slices[static_cast<std::size_t>(worker)];
    if (own.next <= own.last) return own.next++;
    // An idle worker takes from the end of the block with most left, whose owner goes on from
    // its front: every combination still runs once.
    WorkerSlice* richest = nullptr;
    for (WorkerSlice& slice : m_slices)
        if (slice.next <= slice.last && (!richest || slice.last - slice.next > richest->last - richest->next))
            richest = &slice;
    return richest ? richest->last-- : -1;
}

void TunesmithClass::OnEvaluationDone(std::int32_t worker, OptimizeResult result) {
    m_ending[static_cast<std::size_t>(worker)] = true;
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

bool TunesmithClass::GetTradeDataLocal(OptimizeResult& out) {
    OptimizeResult result;
    while (m_queue.Pop(result)) {
        if (result.run != m_run) continue; // delivered by a run that was stopped
        File_Log(kGetTradeData, "获取参数%s的成交数据,交易次数=%d", result.paramText.c_str(),
                 static_cast<int>(result.trades.size()));
        const std::int32_t done = ++m_doneCount;
        m_remaining = m_total - done;
        if (m_remaining == 0) {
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
    if (total != 0 && done < total) m_lastTick = NowMs();
    // The summary's duration ends at the last refresh before the run was complete.
    const std::int64_t elapsed = (m_lastTick - m_startTick) / 1000;
    out = Fun_GbkToUnicode(Tunesmith_ProgressText(total, done, elapsed));
}

void TunesmithClass::Stop() {
    if (m_running) File_Log(kStop, "停止优化");
    {
        std::lock_guard guard(m_wakeLock);
        m_running = false;
        m_wake.notify_all();
    }
    JoinDispatcher();
    if (m_pool) m_pool->StopAll();
}

void TunesmithClass::JoinDispatcher() {
    if (m_dispatcher.joinable()) m_dispatcher.join();
}

} // namespace Tunesmith
