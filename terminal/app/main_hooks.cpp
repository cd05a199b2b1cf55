/*
 * Keeps one process-wide set of command hooks in a LockedValue; setting replaces the whole set,
 * getting returns a copy.
 */
#include "terminal/app/main_hooks.h"

#include "foundation/locked_value.h"

namespace {

foundation::LockedValue<MainCommandHooks>& Hooks() {
    static foundation::LockedValue<MainCommandHooks> hooks;
    return hooks;
}

} // namespace

void MainCommands_SetHooks(const MainCommandHooks& hooks) {
    Hooks().Set(hooks);
}

MainCommandHooks MainCommands_GetHooks() {
    return Hooks().Get();
}
