#pragma once

#include <cstdint>

// The starting capital of market playback; read at the main window's set-up.
extern std::int32_t g_playbackInitCapital;

// The capital a stored value stands for: 100000000 unless it lies within 100000 and 1000000000.
std::int32_t Playback_ValidCapital(std::int32_t stored);
