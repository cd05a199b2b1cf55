/*
 * Keeps a step count and a maximum for each run key in one map shared by the whole process. One
 * mutex covers every access, and the getter returns a copy, so no caller holds a reference into
 * the map after the lock is gone. A count moves only once its maximum is set, so set the maximum
 * first.
 */
#include "strategy/progress_map.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <mutex>

#include "foundation/log_writer.h"
#include "records/bar_record.h"

namespace {
// Download threads add while the engine's window reads: the map is locked.
std::mutex g_progressLock;
std::map<std::int32_t, strategy::ProgressEntry> g_progress;
} // namespace

void Pm_AddProgress(std::int32_t key) {
    std::lock_guard guard(g_progressLock);
    strategy::ProgressEntry& entry = g_progress[key];
    if (entry.maximum != 0) entry.current = std::min(entry.current + 1, entry.maximum);
}

void Pm_SetProgressMax(std::int32_t key, std::int32_t maximum) {
    std::lock_guard guard(g_progressLock);
    g_progress[key].maximum = maximum;
}

strategy::ProgressEntry Pm_GetProgress(std::int32_t key) {
    std::lock_guard guard(g_progressLock);
    // Looks up with find, since operator[] would add an entry for each unknown key that is read.
    auto it = g_progress.find(key);
    return it == g_progress.end() ? strategy::ProgressEntry{} : it->second;
}

void Pm_ScaleMapCount(std::int32_t key, double ratio) {
    std::lock_guard guard(g_progressLock);
    strategy::ProgressEntry& entry = g_progress[key];
    if (entry.maximum == 0) return;
    const int percent = static_cast<int>(ratio * 100);
    entry.current = percent <= 100 ? static_cast<std::int32_t>(entry.maximum * ratio) : entry.maximum;
}

std::int32_t Pm_CalMaxProgress(const std::vector<std::string>& files) {
    if (files.empty()) return -1;
    std::error_code ec;
    const auto size = std::filesystem::file_size(files.back(), ec);
    if (ec) {
        File_Log("Pm_CalMaxProgress", "文件%s出错\r\n", files.back().c_str());
        return 0;
    }
    // The division drops a partial record: three files whose last holds 10 records give 30.
    return static_cast<std::int32_t>(size / sizeof(BarRecord) * files.size());
}
