#include "terminal/app/workers.h"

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
#include "trading/orders/trade_env.h"
#include "trading/realaccount/real_account_relogin.h"
#include "trading/uploads/cloud_upload.h"
#include "trading/uploads/server_sync.h"

namespace {

// The consumers that react to their queue (the strategy data thread, the simulated matching,
// the draw-line orders) take whatever is queued, pause one queue pause while ticks keep coming
// (the adapter delivers them in passes, each taken in one go) and, once a pass found nothing,
// sleep on the queue until the next element arrives; that wait ends at least every queue wait,
// so the run flag is seen. The displays (quotes lists, top bar) take what has queued once per
// display pause: they repaint far less often. The network thread's duties have their own clocks.
constexpr int kQueuePauseMs = 10;
constexpr auto kQueueWait = std::chrono::milliseconds(100);
constexpr int kDisplayPauseMs = 50;
constexpr int kNetPauseMs = 100;

foundation::LockedValue<DrawLineHandler> g_drawLineHandler;

// The day (yyyymmdd) whose 06:00 clear is done; 0 before the first pass.
std::atomic<int> g_clearedDay{0};

bool SleepPolicy(int ms) {
    return g_policyFunQuit.Sleep(ms);
}

// One pass of a reacting consumer (see above): `take` appends what is queued without waiting,
// `wait` the same once something is there; each element goes to `handle`.
template <class Item, class Take, class Wait, class Handle>
void ReactPass(RunFlag& flag, Take take, Wait wait, Handle handle) {
    thread_local std::vector<Item> batch;
    batch.clear();
    if (take(batch) == 0 && wait(batch) == 0) return;
    for (const Item& item : batch)
        handle(item);
    flag.Sleep(kQueuePauseMs);
}

void LogExit(const char* writer) {
    File_Log(writer, " g_policyFunQuit=%d", g_policyFunQuit.Get());
}

std::int64_t SteadyMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void HqListRefreshThread(std::int32_t quoteOwner) {
    // The server's orders are taken in without sounds and without writing them again.
    g_bTradeNotify = 0;
    g_bSaveTradeRecords = 0;
    Trade_Core().books.SetStartMoney(50000000.0);
    Trade_SynOrderFromServer(quoteOwner);
    g_bTradeNotify = 1;
    g_bSaveTradeRecords = 1;
    while (g_policyFunQuit) {
        while (TickRoad_ListPass()) {
        }
        SleepPolicy(kDisplayPauseMs);
    }
    LogExit("HqListRefreshThread");
}

void DataHandleThread() {
    while (g_policyFunQuit) {
        if (!DataHandle_Pass()) SleepPolicy(100);
    }
    LogExit("DataHandleThread");
}

void Policy_DataFun(std::shared_future<void> gate) {
    gate.wait();
    platform::SetCurrentThreadPriority(platform::ThreadPriority::kHighest);
    TickStore& store = Tv_TickStore();
    while (g_policyFunQuit)
        ReactPass<TickRecord>(
            g_policyFunQuit, [&](std::vector<TickRecord>& ticks) { return store.TakeTicks(ticks); },
            [&](std::vector<TickRecord>& ticks) { return store.TakeTicks(ticks, kQueueWait); },
            TickRoad_DistributeTick);
    LogExit("Policy_DataFun");
}

void TopRefreshThread() {
    const std::int64_t start = SteadyMs();
    std::int64_t lastSync = start;
    std::int64_t lastErrorPoll = start;
    TickRecord tick;
    while (g_policyFunQuit) {
        while (g_topBarTickQueue.TryPop(tick))
            if (TickConsumers* consumers = TickRoad_Consumers()) consumers->OnTopBarTick(tick);
        const std::int64_t now = SteadyMs();
        if (now - lastSync > 3600000) {
            lastSync = now;
            NTP_StartSyncThread();
        }
        TopRefresh_DailyClearPass();
        if (now - lastErrorPoll >= 300001) {
            lastErrorPoll = now;
            std::string reply;
            Data_GetUserRequestText(reply, "user/UserFag.ashx?AppKey=%s", "");
            if (reply == "1") UI_SendErrorInfo();
        }
        SleepPolicy(kDisplayPauseMs);
    }
    LogExit("TopRefreshThread");
}

void NetThread() {
    while (g_policyFunQuit) {
        Trade_ReLogin();
        Trade_UpdateTradeDataToCloud();
        SleepPolicy(kNetPauseMs);
    }
    LogExit("NetThread");
}

void DrawLineOrderThread() {
    auto& queue = Trade_DrawLineQueue();
    while (g_policyFunQuit)
        ReactPass<TradeVar>(
            g_policyFunQuit, [&](std::vector<TradeVar>& records) { return queue.TakeAll(records); },
            [&](std::vector<TradeVar>& records) { return queue.WaitTakeAll(records, kQueueWait); },
            [](const TradeVar& record) {
                if (const DrawLineHandler handler = g_drawLineHandler.Get()) {
                    std::lock_guard lock(g_hqListLock);
                    handler(record);
                }
            });
    LogExit("DrawLineOrderThread");
}

void Thread_SimulationMatching() {
    while (g_simTradeQuit)
        ReactPass<TickRecord>(
            g_simTradeQuit, [](std::vector<TickRecord>& ticks) { return g_simMatchTickQueue.TakeAll(ticks); },
            [](std::vector<TickRecord>& ticks) { return g_simMatchTickQueue.WaitTakeAll(ticks, kQueueWait); },
            [](const TickRecord& tick) { Trade_OnTick(tick); });
    File_Log("Thread_SimulationMatching", " g_simTradeQuit=%d", g_simTradeQuit.Get());
}

void AutoOpenAndCancelTradeThread() {
    while (g_policyFunQuit)
        AutoOpenAndCancel_Pass(SleepPolicy);
    LogExit("AutoOpenAndCancelTradeThread");
}

int LocalDay(std::time_t t, int& secondsOfDay) {
    std::tm local{};
    localtime_r(&t, &local);
    secondsOfDay = local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec;
    return (local.tm_year + 1900) * 10000 + (local.tm_mon + 1) * 100 + local.tm_mday;
}

} // namespace

void DrawLine_SetHandler(DrawLineHandler handler) {
    g_drawLineHandler.Set(handler);
}

bool TopRefresh_DailyClearPass() {
    int seconds = 0;
    const int day = LocalDay(platform::NowSeconds(), seconds);
    constexpr int kClearTime = 6 * 3600;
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

void MainWindowWorkers::Start(std::int32_t quoteOwner) {
    g_policyFunQuit.Set(1);
    threads_.emplace_back(HqListRefreshThread, quoteOwner);
    threads_.emplace_back(DataHandleThread);
    std::promise<void> open;
    threads_.emplace_back(Policy_DataFun, open.get_future().share());
    open.set_value();
    threads_.emplace_back(TopRefreshThread);
    threads_.emplace_back(NetThread);
    threads_.emplace_back(DrawLineOrderThread);
    g_simTradeQuit.Set(1);
    threads_.emplace_back(Thread_SimulationMatching);
    threads_.emplace_back(AutoOpenAndCancelTradeThread);
}

void MainWindowWorkers::Join() {
    // Consumers waiting on their queues see their fallen run flag at once.
    Tv_TickStore().WakeTakers();
    g_simMatchTickQueue.Wake();
    Trade_DrawLineQueue().Wake();
    for (std::thread& thread : threads_)
        if (thread.joinable()) thread.join();
    threads_.clear();
}
