#include "trading/books/strategy_seam.h"

#include "foundation/locked_value.h"

namespace {

foundation::LockedValue<trading::StrategyHooks>& Hooks() {
    static foundation::LockedValue<trading::StrategyHooks> hooks;
    return hooks;
}

} // namespace

trading::StrategyHooks Trade_GetStrategyHooks() {
    return Hooks().Get();
}

void Trade_SetStrategyHooks(const trading::StrategyHooks& hooks) {
    Hooks().Set(hooks);
}
