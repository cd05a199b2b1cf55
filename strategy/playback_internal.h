#pragma once

// What the playback's sources share among themselves.

#include <cstdint>
#include <string>

#include "records/bar_record.h"
#include "strategy/playback.h"

// The trading core's fast-order and order-sound switches for a speed.
void Pm_SetPlaybackSwitches(std::int32_t speed);
// The end both threads share: run flag cleared, state stopped, the record without a thread.
void Pm_MarkPlaybackEnded(PlayBackInfo& info);
// The contract into the record's code field, emptied first and cut to fit.
void Pm_PutPlaybackCode(BarRecord& record, const std::string& code);
// The day (YYYYMMDD) of a playback's date-time text.
std::string Pm_PlaybackDay(const std::string& text);
// The step-back mark: set by a step back, taken by the recalculation, cleared by start and stop.
void Pm_SetStepBackMark(bool set);
bool Pm_TakeStepBackMark();
// The trading core's view of the playback (the latest quote, the run mode), installed once.
void Pm_InstallPlaybackHooks();
