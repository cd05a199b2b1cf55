#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace strategy {

// Progress of the engine's runs: run key -> current count and maximum.
struct ProgressEntry {
    std::int32_t current = 0;
    std::int32_t maximum = 0;
};

} // namespace strategy

// Adds one to the run's count (an unknown key gets an entry at 0 / 0) when its maximum is
// set, capped at the maximum.
void Pm_AddProgress(std::int32_t key);
void Pm_SetProgressMax(std::int32_t key, std::int32_t maximum);
// current = maximum x ratio (ratio above 1 counts as 1); a run without a maximum is left alone.
void Pm_ScaleMapCount(std::int32_t key, double ratio);
// Records in the last file times the number of files: the steps of a playback over them; -1
// for an empty list, 0 when the last file cannot be opened.
std::int32_t Pm_CalMaxProgress(const std::vector<std::string>& files);
strategy::ProgressEntry Pm_GetProgress(std::int32_t key);
