#pragma once

// The road of a live tick through the terminal after the tick store: the strategy data thread
// takes each queued tick, hands it to the strategy models and, by the contract's filter type,
// to the live strategy views, the simulated matching, the top bar, the quotes lists and the
// charts of the sub-window container.

#include <atomic>
#include <chrono>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

#include "foundation/queue_waits.h"
#include "records/tick_record.h"

// A FIFO of ticks handed on in batches that the takers read in place. The strategy data thread
// queues what one pass has for a consumer as one batch, and the top bar's and the quotes lists'
// queues share theirs, so a tick is copied once on its way to them, not once per queue and
// hand-over. A tick pushed alone joins the last batch while that one is still the queue's own.
// The queue locks itself; its takers wait as QueueWaits says.
class TickQueue : public QueueWaits {
public:
    using Batch = std::shared_ptr<std::vector<TickRecord>>;
    // The ticks of one batch from `first` on. Nobody changes a batch once it is queued.
    struct Slice {
        Batch batch;
        std::size_t first = 0;
        const TickRecord* begin() const { return batch->data() + first; }
        const TickRecord* end() const { return batch->data() + batch->size(); }
        std::size_t size() const { return batch->size() - first; }
    };

    void Push(const TickRecord& tick);
    // Queues the batch whole (an empty one is ignored); it may be queued elsewhere as well.
    void PushBatch(const Batch& batch);
    // False when empty, leaving `out` untouched.
    bool TryPop(TickRecord& out);
    std::size_t Size() const;
    // Appends every queued slice to `out` in order, under one taking of the lock; how many ticks.
    std::size_t TakeAll(std::vector<Slice>& out);
    // The same once a tick is there; 0 when `timeout` passed or Wake was called first.
    std::size_t WaitTakeAll(std::vector<Slice>& out, std::chrono::milliseconds timeout);
    void Clear();

private:
    void Queue(Slice slice, bool own);
    std::size_t MoveAllLocked(std::vector<Slice>& out);

    std::deque<Slice> slices_;
    bool backOwn_ = false; // the last slice's batch is the queue's own: a push may grow it
    std::size_t count_ = 0;
};

extern TickQueue g_topBarTickQueue;   // strategy data thread -> top-bar thread
extern TickQueue g_hqListTickQueue;   // strategy data thread, data thread -> quotes-list thread
extern TickQueue g_simMatchTickQueue; // strategy data thread -> simulated matching

// Taken around every hand-over of a tick to the container's charts and quotes lists, and by the
// container while it creates, destroys or replaces views, so no tick reaches a view being
// replaced. It is a lock of its own, not the quotes-list queue's: a container that holds it
// while it builds a view never stops the strategy data thread from queueing ticks.
extern std::recursive_mutex g_hqListLock;

// The windows on the road, built by the parts of the terminal that own them. Charts and lists
// are called under g_hqListLock on a worker thread (the strategy data thread, the quotes-list
// thread), the top bar on the top-bar thread: an implementation must not touch its widgets
// there but hand the tick to its window thread (an inbox drained by a timer or a posted message)
// and must never wait for the window thread.
class TickConsumers {
public:
    virtual ~TickConsumers() = default;
    // Every chart of the shown page adds the tick to its details unless the type byte is 2.
    virtual void DispatchTickToCharts(const TickRecord& tick) = 0;
    // Every quotes list of the shown page updates its row unless the type byte is 1.
    virtual void DispatchTickToLists(const TickRecord& tick) = 0;
    // The top bar's price display.
    virtual void OnTopBarTick(const TickRecord& tick) = 0;
};

// The consumers in use; none (the ticks end at the queues' consumers) until the main window
// installs its own. Set before the workers start or after they stopped.
void TickRoad_SetConsumers(TickConsumers* consumers);
TickConsumers* TickRoad_Consumers();

// The main window has finished its set-up (its panes exist).
extern std::atomic<bool> bUIReady;

// One pass of the strategy data thread over the ticks taken from the tick store, each with its
// filter type in byte 0 (1 charts or strategies, 2 quotes lists, 3 both), in order. What the
// pass queues for the simulated matching, the top bar and the quotes lists goes into each queue
// at its end, as one batch.
void TickRoad_DistributeTicks(const std::vector<TickRecord>& ticks);
void TickRoad_DistributeTick(TickRecord tick);

// One pass of the strategy data thread: the oldest queued tick that somebody still watches,
// distributed; false when the tick store's FIFO was empty.
bool TickRoad_PolicyPass();

// One pass of the quotes-list thread: the oldest tick of g_hqListTickQueue to the quotes lists;
// false when the queue was empty.
bool TickRoad_ListPass();
// The quotes-list thread's batch, handed to the quotes lists in order.
void TickRoad_ListTicks(const std::vector<TickQueue::Slice>& ticks);

// Empties the three queues (their ticks are dropped at shutdown).
void TickRoad_ClearQueues();
