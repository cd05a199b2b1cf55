#include "trading/broker/trade_base.h"

#include <atomic>
#include <map>
#include <mutex>

#include "foundation/request_paths.h"

namespace {

// The factories and the adapter's making and release. The lock is held only here and around the
// factory, never while the adapter is used or destroyed: an adapter's constructor takes its own
// locks, and its callbacks, which hold them, find a made adapter without taking this one.
struct AdapterSlot {
    std::mutex lock;
    std::map<int, TradeObjFactory> factories;
    std::unique_ptr<TradeBaseClass> owned;
    std::atomic<TradeBaseClass*> made{nullptr};
    bool releasing = false; // no new adapter while the old one is destroyed
};

AdapterSlot& Slot() {
    static AdapterSlot slot;
    return slot;
}

} // namespace

void Trade_SetTradeObjFactory(int brokerKind, TradeObjFactory factory) {
    AdapterSlot& slot = Slot();
    const std::lock_guard guard(slot.lock);
    slot.factories[brokerKind == 0 ? 0 : 1] = std::move(factory);
}

TradeBaseClass* Trade_GetTradeObj() {
    AdapterSlot& slot = Slot();
    if (TradeBaseClass* adapter = slot.made.load(std::memory_order_acquire)) return adapter;
    const std::lock_guard guard(slot.lock);
    if (!slot.owned && !slot.releasing) {
        // Kind 0 is CTP; any other kind is the Devir Izedo adapter.
        auto it = slot.factories.find(Data_GetMarketEdition() == 0 ? 0 : 1);
        if (it != slot.factories.end() && it->second) slot.owned = it->second();
        slot.made.store(slot.owned.get(), std::memory_order_release);
    }
    return slot.owned.get();
}

void Trade_ReleaseTradeObj() {
    AdapterSlot& slot = Slot();
    std::unique_ptr<TradeBaseClass> adapter;
    {
        const std::lock_guard guard(slot.lock);
        slot.made.store(nullptr, std::memory_order_release);
        adapter = std::move(slot.owned);
        slot.releasing = true;
    }
    adapter.reset();
    const std::lock_guard guard(slot.lock);
    slot.releasing = false;
}
