#include "trading/broker/trade_base.h"

#include <map>
#include <mutex>

#include "foundation/request_paths.h"

namespace {

std::map<int, TradeObjFactory>& Factories() {
    static std::map<int, TradeObjFactory> factories;
    return factories;
}

std::unique_ptr<TradeBaseClass>& Adapter() {
    static std::unique_ptr<TradeBaseClass> adapter;
    return adapter;
}

// The login and the broker threads may ask for the adapter at once: one of them makes it.
std::mutex& AdapterLock() {
    static std::mutex lock;
    return lock;
}

} // namespace

void Trade_SetTradeObjFactory(int brokerKind, TradeObjFactory factory) {
    std::lock_guard guard(AdapterLock());
    Factories()[brokerKind == 0 ? 0 : 1] = std::move(factory);
}

TradeBaseClass* Trade_GetTradeObj() {
    std::lock_guard guard(AdapterLock());
    auto& adapter = Adapter();
    if (!adapter) {
        // Kind 0 is CTP; any other kind is the Devir Izedo adapter.
        auto it = Factories().find(Data_GetMarketEdition() == 0 ? 0 : 1);
        if (it != Factories().end() && it->second) adapter = it->second();
    }
    return adapter.get();
}

void Trade_ReleaseTradeObj() {
    std::lock_guard guard(AdapterLock());
    Adapter().reset();
}
