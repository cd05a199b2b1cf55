#include "terminal/app/tick_road.h"

#include <vector>

#include "marketstore/tick_conversion.h"
#include "marketstore/tick_store.h"
#include "records/bar_record.h"
#include "strategy/models.h"
#include "strategy/view_manager.h"
#include "trading/orders/trade_env.h"

TickQueue g_topBarTickQueue;
TickQueue g_hqListTickQueue;
TickQueue g_simMatchTickQueue;
std::recursive_mutex g_hqListLock;
std::atomic<bool> bUIReady{false};

namespace {

std::atomic<TickConsumers*> g_consumers{nullptr};

} // namespace

void TickRoad_SetConsumers(TickConsumers* consumers) {
    g_consumers.store(consumers);
}

TickConsumers* TickRoad_Consumers() {
    return g_consumers.load();
}

void TickRoad_DistributeTick(TickRecord tick) {
    Modal_PushData(tick);
    const std::int32_t type = tick.filterType;
    const std::int32_t env = g_tradeEnv.load();
    if (type == kHqFilterOthers || type == kHqFilterBoth) {
        BarRecord bar;
        Data_TickToKbar(tick, bar);
        // One buffer for the thread: the views are collected for every tick.
        thread_local std::vector<ViewKey> views;
        views.clear();
        Pm_GetPolicyAddrVec(views);
        if (env != ENV_HIS_SIM) Pm_UpdatePolicyByEnv(bar);
        for (ViewKey view : views)
            Pm_UpdatePolicy(view, bar);
        if (env != ENV_HIS_SIM) g_simMatchTickQueue.Push(tick);
    }
    if (type == kHqFilterList || type == kHqFilterBoth) {
        g_topBarTickQueue.Push(tick);
        g_hqListTickQueue.Push(tick);
    }
    TickConsumers* consumers = g_consumers.load();
    if (consumers != nullptr && bUIReady.load() && (env == ENV_REAL_SIM || env == ENV_REAL)) {
        std::lock_guard lock(g_hqListLock);
        consumers->DispatchTickToCharts(tick);
    }
}

bool TickRoad_PolicyPass() {
    TickRecord tick;
    if (!Tv_TickStore().TakeTick(tick)) return false;
    TickRoad_DistributeTick(tick);
    return true;
}

bool TickRoad_ListPass() {
    TickRecord tick;
    if (!g_hqListTickQueue.TryPop(tick)) return false;
    if (TickConsumers* consumers = g_consumers.load()) {
        std::lock_guard lock(g_hqListLock);
        consumers->DispatchTickToLists(tick);
    }
    return true;
}

void TickRoad_ClearQueues() {
    TickRecord tick;
    for (TickQueue* queue : {&g_topBarTickQueue, &g_hqListTickQueue, &g_simMatchTickQueue})
        while (queue->TryPop(tick)) {
        }
}
