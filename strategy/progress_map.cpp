#include "strategy/progress_map.h"

#include <algorithm>
#include <map>
#include <mutex>

namespace {
// Download threads add while the engine's window reads: the map is locked.
std::mutex g_progressLock;
std::map<std::int32_t, ProgressEntry> g_progress;
} // namespace

void Pm_AddProgress(std::int32_t key) {
    std::lock_guard guard(g_progressLock);
    ProgressEntry& entry = g_progress[key];
    if (entry.maximum != 0) entry.current = std::min(entry.current + 1, entry.maximum);
}

void Pm_SetProgressMax(std::int32_t key, std::int32_t maximum) {
    std::lock_guard guard(g_progressLock);
    g_progress[key].maximum = maximum;
}

ProgressEntry Pm_GetProgress(std::int32_t key) {
    std::lock_guard guard(g_progressLock);
    auto it = g_progress.find(key);
    return it == g_progress.end() ? ProgressEntry{} : it->second;
}
