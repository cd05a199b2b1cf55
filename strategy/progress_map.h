#pragma once

#include <cstdint>

// Progress of the engine's runs: run key -> current count and maximum.
struct ProgressEntry {
    std::int32_t current = 0;
    std::int32_t maximum = 0;
};

// Adds one to the run's count (an unknown key gets an entry at 0 / 0) when its maximum is
// set, capped at the maximum.
void Pm_AddProgress(std::int32_t key);
void Pm_SetProgressMax(std::int32_t key, std::int32_t maximum);
ProgressEntry Pm_GetProgress(std::int32_t key);
