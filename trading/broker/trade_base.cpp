#include "trading/broker/trade_base.h"

#include <map>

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

} // namespace

void Trade_SetTradeObjFactory(int brokerKind, TradeObjFactory factory) {
    Factories()[brokerKind == 0 ? 0 : 1] = std::move(factory);
}

TradeBaseClass* Trade_GetTradeObj() {
    auto& adapter = Adapter();
    if (!adapter) {
        // Kind 0 is CTP; any other kind is the Devir Izedo adapter.
        auto it = Factories().find(Data_GetMarketEdition() == 0 ? 0 : 1);
        if (it != Factories().end() && it->second) adapter = it->second();
    }
    return adapter.get();
}

void Trade_ReleaseTradeObj() {
    Adapter().reset();
}
