/*
 * Keeps one process-wide set of engine callbacks behind a lock and hands out shared snapshots that
 * cannot be changed, so a caller goes on with the set it fetched while another is being installed.
 */
#include "trading/books/strategy_seam.h"

#include "foundation/locked_value.h"

namespace {

// Replaced whole by each set: a reader keeps the snapshot it took.
foundation::LockedValue<std::shared_ptr<const trading::StrategyHooks>>& Hooks() {
    static foundation::LockedValue<std::shared_ptr<const trading::StrategyHooks>> hooks;
    return hooks;
}

} // namespace

trading::StrategyHooks Trade_GetStrategyHooks() {
    return *Trade_StrategyHooks();
}

std::shared_ptr<const trading::StrategyHooks> Trade_StrategyHooks() {
    // An empty set is returned before the first install, so callers can dereference the result
    // without a null check.
    static const auto kNone = std::make_shared<const trading::StrategyHooks>();
    std::shared_ptr<const trading::StrategyHooks> hooks = Hooks().Get();
    return hooks ? hooks : kNone;
}

void Trade_SetStrategyHooks(const trading::StrategyHooks& hooks) {
    Hooks().Set(std::make_shared<const trading::StrategyHooks>(hooks));
}

void Trade_EndStrategyOrder(std::int32_t modelId, std::int32_t direction, std::int32_t volume) {
    const auto hooks = Trade_StrategyHooks();
    if (hooks->endOrder && modelId != 0)
        hooks->endOrder(modelId, direction, volume);
}
