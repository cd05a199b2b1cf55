/*
 * Holds one process-wide set of dialog hooks, built on first use; callers install a whole set and
 * read back a copy.
 */
#include "charts/container/chart_hooks.h"

#include "foundation/locked_value.h"

namespace {

foundation::LockedValue<ChartDialogHooks>& Hooks() {
    static foundation::LockedValue<ChartDialogHooks> hooks;
    return hooks;
}

} // namespace

void Chart_SetDialogHooks(const ChartDialogHooks& hooks) {
    Hooks().Set(hooks);
}

ChartDialogHooks Chart_GetDialogHooks() {
    return Hooks().Get();
}
