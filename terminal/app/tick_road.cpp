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

namespace {

// What one pass of the strategy data thread queues for the other workers, pushed at its end:
// each queue takes its ticks under one taking of its lock and wakes its worker once. The top
// bar and the quotes lists get the same ticks, from one list.
struct PassQueues {
    std::vector<TickRecord> simMatch;
    std::vector<TickRecord> displays;
};

void Distribute(const TickRecord& tick, PassQueues& queues) {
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
        if (env != ENV_HIS_SIM) queues.simMatch.push_back(tick);
    }
    if (type == kHqFilterList || type == kHqFilterBoth) queues.displays.push_back(tick);
    TickConsumers* consumers = g_consumers.load();
    if (consumers != nullptr && bUIReady.load() && (env == ENV_REAL_SIM || env == ENV_REAL)) {
        std::lock_guard lock(g_hqListLock);
        consumers->DispatchTickToCharts(tick);
    }
}

void HandToLists(const TickRecord& tick) {
    if (TickConsumers* consumers = g_consumers.load()) {
        std::lock_guard lock(g_hqListLock);
        consumers->DispatchTickToLists(tick);
    }
}

} // namespace

void TickRoad_DistributeTicks(const std::vector<TickRecord>& ticks) {
    thread_local PassQueues queues;
    for (const TickRecord& tick : ticks)
        Distribute(tick, queues);
    g_simMatchTickQueue.PushAll(queues.simMatch);
    g_topBarTickQueue.PushAll(queues.displays);
    g_hqListTickQueue.PushAll(queues.displays);
    queues.simMatch.clear();
    queues.displays.clear();
}

void TickRoad_DistributeTick(TickRecord tick) {
    thread_local std::vector<TickRecord> one(1);
    one[0] = tick;
    TickRoad_DistributeTicks(one);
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
    HandToLists(tick);
    return true;
}

void TickRoad_ListTicks(const std::vector<TickRecord>& ticks) {
    for (const TickRecord& tick : ticks)
        HandToLists(tick);
}

void TickRoad_ClearQueues() {
    TickRecord tick;
    for (TickQueue* queue : {&g_topBarTickQueue, &g_hqListTickQueue, &g_simMatchTickQueue})
        while (queue->TryPop(tick)) {
        }
}
