#include "terminal/app/tick_road.h"

#include <cstdint>
#include <vector>

#include "marketstore/tick_conversion.h"
#include "marketstore/tick_store.h"
#include "records/bar_record.h"
#include "strategy/models.h"
#include "strategy/view_manager.h"
#include "trading/books/trading_core.h"
#include "trading/orders/trade_env.h"

void TickQueue::Queue(Slice slice, bool own) {
    bool wake = false;
    {
        std::lock_guard lock(m_mutex);
        wake = WakesTakerLocked(count_ == 0);
        count_ += slice.size();
        slices_.push_back(std::move(slice));
        backOwn_ = own;
    }
    Arrived(wake);
}

void TickQueue::Push(const TickRecord& tick) {
    {
        std::unique_lock lock(m_mutex);
        if (backOwn_) {
            slices_.back().batch->push_back(tick);
            ++count_;
            const bool wake = WakesTakerLocked(false); // the queue was not empty
            lock.unlock();
            Arrived(wake);
            return;
        }
    }
    Queue({std::make_shared<std::vector<TickRecord>>(1, tick), 0}, true);
}

void TickQueue::PushBatch(const Batch& batch) {
    if (batch && !batch->empty()) Queue({batch, 0}, false);
}

bool TickQueue::TryPop(TickRecord& out) {
    std::lock_guard lock(m_mutex);
    if (count_ == 0) return false;
    Slice& front = slices_.front();
    out = (*front.batch)[front.first++];
    --count_;
    if (front.size() == 0) {
        slices_.pop_front();
        if (slices_.empty()) backOwn_ = false;
    }
    return true;
}

std::size_t TickQueue::Size() const {
    std::lock_guard lock(m_mutex);
    return count_;
}

std::size_t TickQueue::MoveAllLocked(std::vector<Slice>& out) {
    const std::size_t taken = count_;
    NoteTakeAllLocked();
    for (Slice& slice : slices_)
        out.push_back(std::move(slice));
    slices_.clear();
    backOwn_ = false; // handed out: read by the taker from now on, never grown again
    count_ = 0;
    return taken;
}

std::size_t TickQueue::TakeAll(std::vector<Slice>& out) {
    std::lock_guard lock(m_mutex);
    return MoveAllLocked(out);
}

std::size_t TickQueue::WaitTakeAll(std::vector<Slice>& out, std::chrono::milliseconds timeout) {
    std::unique_lock lock(m_mutex);
    WaitLocked(lock, timeout, [&] { return count_ != 0; });
    return MoveAllLocked(out);
}

void TickQueue::Clear() {
    std::lock_guard lock(m_mutex);
    slices_.clear();
    backOwn_ = false;
    count_ = 0;
}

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
// each queue takes its batch under one taking of its lock and wakes its worker once. The top
// bar and the quotes lists share one batch, made when the pass has a tick for them. The
// matching's ticks are noted by their place in the pass and copied only when the environment
// has work for them (most passes it has none).
struct PassQueues {
    std::vector<std::uint32_t>& simMatch;
    TickQueue::Batch displays;
};

void Add(TickQueue::Batch& batch, const TickRecord& tick, std::size_t passSize) {
    if (!batch) {
        batch = std::make_shared<std::vector<TickRecord>>();
        batch->reserve(passSize);
    }
    batch->push_back(tick);
}

void Distribute(const TickRecord& tick, std::uint32_t place, PassQueues& queues, std::size_t passSize) {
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
        if (env != ENV_HIS_SIM) queues.simMatch.push_back(place);
    }
    if (type == kHqFilterList || type == kHqFilterBoth) Add(queues.displays, tick, passSize);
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
    thread_local std::vector<std::uint32_t> simMatch;
    simMatch.clear();
    PassQueues queues{simMatch, nullptr};
    for (std::size_t i = 0; i < ticks.size(); ++i)
        Distribute(ticks[i], static_cast<std::uint32_t>(i), queues, ticks.size());
    // Asked after the pass: an order a strategy sent on one of its ticks is matched from that
    // tick on. Without orders or positions the matching thread is not woken at all.
    if (!simMatch.empty() && Trade_HasTickWork()) {
        auto batch = std::make_shared<std::vector<TickRecord>>();
        batch->reserve(simMatch.size());
        for (const std::uint32_t place : simMatch)
            batch->push_back(ticks[place]);
        g_simMatchTickQueue.PushBatch(batch);
    }
    g_topBarTickQueue.PushBatch(queues.displays);
    g_hqListTickQueue.PushBatch(queues.displays);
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

void TickRoad_ListTicks(const std::vector<TickQueue::Slice>& ticks) {
    for (const TickQueue::Slice& slice : ticks)
        for (const TickRecord& tick : slice)
            HandToLists(tick);
}

void TickRoad_ClearQueues() {
    for (TickQueue* queue : {&g_topBarTickQueue, &g_hqListTickQueue, &g_simMatchTickQueue})
        queue->Clear();
}
