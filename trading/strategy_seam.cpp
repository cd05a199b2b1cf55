/*
 * Keeps one process-wide hook table behind a mutex; readers get a copy, so they call hooks without
 * holding the lock.
 */
#include "trading/strategy_seam.h"

#include <mutex>

namespace {

std::mutex& HooksLock() {
    // Built on first use, so static initialisers elsewhere can call in.
    static std::mutex lock;
    return lock;
}

StrategyHooks& Hooks() {
    static StrategyHooks hooks;
    return hooks;
}

} // namespace

StrategyHooks Trade_GetStrategyHooks() {
    std::lock_guard<std::mutex> lock(HooksLock());
    return Hooks();
}

void Trade_SetStrategyHooks(const StrategyHooks& hooks) {
    std::lock_guard<std::mutex> lock(HooksLock());
    Hooks() = hooks;
}
