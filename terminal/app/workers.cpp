#include "terminal/app/workers.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <ctime>
#include <future>
#include <mutex>
#include <string>

#include "foundation/locked_value.h"
#include "foundation/log_writer.h"
#include "foundation/time_sync.h"
#include "marketstore/tick_store.h"
#include "platform/clock.h"
#include "platform/thread_priority.h"
#include "refdata/user_requests.h"
#include "terminal/app/background_duties.h"
#include "terminal/app/error_upload.h"
#include "terminal/app/run_flag.h"
#include "terminal/app/tick_road.h"
#include "trading/books/trading_core.h"
#include "trading/orders/broker_queues.h"
#include "trading/orders/trade_env.h"
#include "trading/realaccount/real_account_relogin.h"
#include "trading/uploads/cloud_upload.h"
#include "trading/uploads/server_sync.h"

namespace {

// Every worker fed by a queue sleeps on it while it is empty and wakes when something arrives,
// or when the workers are stopped; no timer wakes it to find nothing. After handling what it
// took, a worker pauses, so that what arrives meanwhile comes as one batch with one wake-up: the
// strategy data thread and the draw-line orders one queue pause (the adapter delivers ticks as
// they arrive), the displays (quotes lists, top bar) one display pause, short beside the lists'
// 200 ms repaint so that a price shows within one repaint of its arrival. A push in the pause's
// last stretch ends it (the pusher is awake anyway; a timer wake costs the taker about twice a
// woken wait), so no tick waits longer than the pause. The simulated matching is fed once per
// pass of the strategy data thread and so needs no pause of its own. The network thread's duties
// have their own clocks, and so have the top bar's.
struct Pace {
    std::chrono::milliseconds pause;
    std::chrono::milliseconds endedByPush; // the pause's last stretch
};
constexpr Pace kQueuePace{std::chrono::milliseconds(10), std::chrono::milliseconds(1)};
// The displays' queues are fed by the strategy data thread's passes, one every queue pause.
constexpr Pace kDisplayPace{std::chrono::milliseconds(50), std::chrono::milliseconds(10)};
constexpr Pace kNoPause{};
// The data handling's wait for codes to load.
constexpr auto kQueueWait = std::chrono::milliseconds(1000);
constexpr int kNetPauseMs = 100;
// A quiet network thread: no fill to upload. Its other duties keep clocks of seconds.
constexpr auto kNetQuietWait = std::chrono::milliseconds(1000);
// The top bar's duties: the time synchronisation and the error-report poll.
constexpr std::int64_t kSyncPeriodMs = 3600000;
constexpr std::int64_t kErrorPollPeriodMs = 300001;

foundation::LockedValue<DrawLineHandler> g_drawLineHandler;

// The day (yyyymmdd) whose 06:00 clear is done; 0 before the first pass.
std::atomic<int> g_clearedDay{0};

bool SleepPolicy(int ms) {
    return g_policyFunQuit.Sleep(ms);
}

// One pass of a worker fed by a queue (see above): what is queued, or else what arrives within
// `idleWait`, goes to `handle` as one batch; then the pause, when something came.
// `take(batch, timeout)` appends what is queued, waiting up to `timeout` when that is not 0;
// `pause(length, stretch)` is the queue's PauseAfterPass.
template <class Item, class Take, class PauseFn, class Handle>
void ReactPass(Take take, std::chrono::milliseconds idleWait, PauseFn pause, Pace pace, Handle handle) {
    thread_local std::vector<Item> batch;
    batch.clear();
    if (take(batch, std::chrono::milliseconds(0)) == 0 && take(batch, idleWait) == 0) return;
    handle(batch);
    batch.clear(); // what it shares with other queues is not held through the pause
    if (pace.pause.count() != 0) pause(pace.pause, pace.endedByPush);
}

template <class Queue> auto TakerOf(Queue& queue) {
    return [&queue](auto& batch, std::chrono::milliseconds timeout) {
        return timeout.count() == 0 ? queue.TakeAll(batch) : queue.WaitTakeAll(batch, timeout);
    };
}

template <class Queue> auto PauseOf(Queue& queue) {
    return [&queue](QueueWaits::Clock::duration length, QueueWaits::Clock::duration stretch) {
        queue.PauseAfterPass(length, stretch);
    };
}

using TickSlices = std::vector<TickQueue::Slice>;

void LogExit(const char* writer) {
    File_Log(writer, " g_policyFunQuit=%d", g_policyFunQuit.Get());
}

std::int64_t SteadyMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

int LocalDay(std::time_t t, int& secondsOfDay) {
    std::tm local{};
    localtime_r(&t, &local);
    secondsOfDay = local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec;
    return (local.tm_year + 1900) * 10000 + (local.tm_mon + 1) * 100 + local.tm_mday;
}

// The top bar's daily clear of the tick series, in seconds of the local day.
constexpr int kClearTime = 6 * 3600;

// Milliseconds from now to the next daily clear.
std::int64_t MsUntilDailyClear() {
    int seconds = 0;
    LocalDay(platform::NowSeconds(), seconds);
    const int left = (kClearTime - seconds + 86400) % 86400;
    return static_cast<std::int64_t>(left == 0 ? 86400 : left) * 1000;
}

void HqListRefreshThread(std::int32_t quoteOwner) {
    // The server's orders are taken in without sounds and without writing them again.
    g_bTradeNotify = 0;
    g_bSaveTradeRecords = 0;
    Trade_Core().books.SetStartMoney(50000000.0);
    Trade_SynOrderFromServer(quoteOwner);
    g_bTradeNotify = 1;
    g_bSaveTradeRecords = 1;
    while (g_policyFunQuit)
        ReactPass<TickQueue::Slice>(TakerOf(g_hqListTickQueue), QueueWaits::kUntilArrival,
                                    PauseOf(g_hqListTickQueue), kDisplayPace, TickRoad_ListTicks);
    LogExit("HqListRefreshThread");
}

void DataHandleThread() {
    while (g_policyFunQuit) {
        if (!DataHandle_Pass()) DataHandle_WaitForCodes(kQueueWait);
    }
    LogExit("DataHandleThread");
}

void Policy_DataFun(std::shared_future<void> gate) {
    gate.wait();
    platform::SetCurrentThreadPriority(platform::ThreadPriority::kHighest);
    TickStore& store = Tv_TickStore();
    while (g_policyFunQuit)
        ReactPass<TickRecord>(
            [&store](std::vector<TickRecord>& ticks, std::chrono::milliseconds timeout) {
                return store.TakeTicks(ticks, timeout);
            },
            QueueWaits::kUntilArrival,
            [&store](QueueWaits::Clock::duration length, QueueWaits::Clock::duration stretch) {
                store.PauseTaker(length, stretch);
            },
            kQueuePace, TickRoad_DistributeTicks);
    LogExit("Policy_DataFun");
}

void TopRefreshThread() {
    const std::int64_t start = SteadyMs();
    std::int64_t lastSync = start;
    std::int64_t lastErrorPoll = start;
    while (g_policyFunQuit) {
        // Asleep until a tick comes or the next duty is due.
        const std::int64_t before = SteadyMs();
        const std::int64_t nextDuty = std::min({lastSync + kSyncPeriodMs + 1 - before,
                                                lastErrorPoll + kErrorPollPeriodMs - before,
                                                MsUntilDailyClear()});
        ReactPass<TickQueue::Slice>(TakerOf(g_topBarTickQueue),
                                    std::chrono::milliseconds(std::max<std::int64_t>(nextDuty, 1)),
                                    PauseOf(g_topBarTickQueue), kDisplayPace, [](const TickSlices& slices) {
                                        if (TickConsumers* consumers = TickRoad_Consumers())
                                            for (const TickQueue::Slice& slice : slices)
                                                for (const TickRecord& tick : slice)
                                                    consumers->OnTopBarTick(tick);
                                    });
        const std::int64_t now = SteadyMs();
        if (now - lastSync > kSyncPeriodMs) {
            lastSync = now;
            NTP_StartSyncThread();
        }
        TopRefresh_DailyClearPass();
        if (now - lastErrorPoll >= kErrorPollPeriodMs) {
            lastErrorPoll = now;
            std::string reply;
            Data_GetUserRequestText(reply, "user/UserFag.ashx?AppKey=%s", "");
            if (reply == "1") UI_SendErrorInfo();
        }
    }
    LogExit("TopRefreshThread");
}

void NetThread() {
    while (g_policyFunQuit) {
        Trade_ReLogin();
        Trade_UpdateTradeDataToCloud();
        // A fill queued for the upload wakes the thread at once; else it looks again within a
        // second, where it used to wake ten times.
        if (!SleepPolicy(kNetPauseMs)) break;
        Trade_CloudTradeQueue().WaitNotEmpty(kNetQuietWait);
    }
    LogExit("NetThread");
}

void DrawLineOrderThread() {
    while (g_policyFunQuit)
        ReactPass<TradeVar>(TakerOf(Trade_DrawLineQueue()), QueueWaits::kUntilArrival,
                            PauseOf(Trade_DrawLineQueue()), kQueuePace, [](const std::vector<TradeVar>& records) {
                                const DrawLineHandler handler = g_drawLineHandler.Get();
                                if (!handler) return;
                                for (const TradeVar& record : records) {
                                    std::lock_guard lock(g_hqListLock);
                                    handler(record);
                                }
                            });
    LogExit("DrawLineOrderThread");
}

void Thread_SimulationMatching() {
    while (g_simTradeQuit)
        ReactPass<TickQueue::Slice>(TakerOf(g_simMatchTickQueue), QueueWaits::kUntilArrival,
                                    PauseOf(g_simMatchTickQueue), kNoPause, [](const TickSlices& slices) {
                                        for (const TickQueue::Slice& slice : slices)
                                            for (const TickRecord& tick : slice)
                                                Trade_OnTick(tick);
                                    });
    File_Log("Thread_SimulationMatching", " g_simTradeQuit=%d", g_simTradeQuit.Get());
}

void AutoOpenAndCancelTradeThread() {
    while (g_policyFunQuit)
        AutoOpenAndCancel_Pass(SleepPolicy);
    LogExit("AutoOpenAndCancelTradeThread");
}

} // namespace

void DrawLine_SetHandler(DrawLineHandler handler) {
    g_drawLineHandler.Set(handler);
}

bool TopRefresh_DailyClearPass() {
    int seconds = 0;
    const int day = LocalDay(platform::NowSeconds(), seconds);
    if (g_clearedDay.load() == 0) {
        // Started after today's 06:00: the series hold nothing of before it.
        g_clearedDay = seconds >= kClearTime ? day : day - 1;
        if (seconds >= kClearTime) return false;
    }
    if (seconds < kClearTime || g_clearedDay.load() == day) return false;
    g_clearedDay = day;
    Tv_TickStore().ClearAllData();
    return true;
}

void TopRefresh_ResetDailyClearForTesting() {
    g_clearedDay = 0;
}

MainWindowWorkers::~MainWindowWorkers() {
    Join();
}

template <class Function, class... Args>
void MainWindowWorkers::Spawn(const char* name, Function function, Args... args) {
    ++running_;
    threads_.emplace_back([this, name, function, args...] {
        platform::SetCurrentThreadName(name);
        function(args...);
        --running_;
    });
}

void MainWindowWorkers::Start(std::int32_t quoteOwner) {
    g_policyFunQuit.Set(1);
    Spawn("HqListRefresh", HqListRefreshThread, quoteOwner);
    Spawn("DataHandle", DataHandleThread);
    std::promise<void> open;
    Spawn("Policy_DataFun", Policy_DataFun, open.get_future().share());
    open.set_value();
    Spawn("TopRefresh", TopRefreshThread);
    Spawn("NetThread", NetThread);
    Spawn("DrawLineOrder", DrawLineOrderThread);
    g_simTradeQuit.Set(1);
    Spawn("SimMatching", Thread_SimulationMatching);
    Spawn("AutoCancel", AutoOpenAndCancelTradeThread);
}

void MainWindowWorkers::Join() {
    // Workers waiting on their queues see their fallen run flag at once. One that found its
    // flag still set just before it fell may begin its wait after a wake: the wake is repeated
    // until every worker has left its loop.
    while (running_.load() > 0) {
        Tv_TickStore().WakeTakers();
        for (TickQueue* queue : {&g_simMatchTickQueue, &g_hqListTickQueue, &g_topBarTickQueue})
            queue->Wake();
        Trade_DrawLineQueue().Wake();
        Trade_CloudTradeQueue().Wake();
        DataHandle_Wake();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    for (std::thread& thread : threads_)
        if (thread.joinable()) thread.join();
    threads_.clear();
}
