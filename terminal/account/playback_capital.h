#pragma once

#include <cstdint>

// The starting capital of market playback, also the initial capital of the history trade
// statistics; read at the main window's set-up and saved at its close.
extern std::int32_t g_playbackInitCapital;

// The capital a stored value stands for: 100000000 unless it lies within 100000 and 1000000000.
std::int32_t Playback_ValidCapital(std::int32_t stored);

// Writes g_playbackInitCapital to the user's CapitalManage.json (nPlaybackInitCapital).
void SavePlaybackCapital();
