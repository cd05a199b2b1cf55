#include "trading/books/strategy_seam.h"

#include "foundation/locked_value.h"

namespace {

LockedValue<StrategyHooks>& Hooks() {
    static LockedValue<StrategyHooks> hooks;
    return hooks;
}

} // namespace

StrategyHooks Trade_GetStrategyHooks() {
    return Hooks().Get();
}

void Trade_SetStrategyHooks(const StrategyHooks& hooks) {
    Hooks().Set(hooks);
}
