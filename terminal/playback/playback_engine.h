#pragma once

#include <chrono>
#include <cstdint>
#include <string>

#include "strategy/playback.h"
#include "trading/orders/auto_trade_model.h"

// What the playback control asks of the strategy engine: its playback thread and the view's
// recalculation. The engine's own functions serve the terminal; tests give a fake.
class PlaybackEngine {
public:
    virtual ~PlaybackEngine() = default;
    virtual bool Start(const strategy::PlaybackStartSetting& setting, ViewKey view, std::int32_t speed) = 0;
    // Returns when the view's playback thread has ended.
    virtual void Stop(ViewKey view) = 0;
    virtual void Pause() = 0;
    virtual void Resume() = 0;
    virtual void SetSpeed(std::int32_t speed) = 0;
    virtual bool IsStopped() = 0;
    // Paused with the thread still alive.
    virtual bool IsPaused() = 0;
    // True once the paused thread waits; false when `timeout` passed first.
    virtual bool WaitParked(std::chrono::milliseconds timeout) = 0;
    // 0 done, -1 the view or its data is missing, -2 no bar is left.
    virtual int DelLastBar() = 0;
    virtual void Back(ViewKey view, std::int64_t time) = 0;
    virtual void ClearData(ViewKey view) = 0;
    // The view's formulas recalculated over `bars` history bars before `time`.
    virtual void RecalcBefore(ViewKey view, std::int64_t time, std::int32_t bars) = 0;
    virtual void SetPlaybackModel(const trading::AutoTradeModel& settings, const std::string& code,
                                  std::int32_t period) = 0;
    // The contract of the current playback.
    virtual std::string CurrentCode() = 0;
};

// The strategy engine's playback (Pm_StartHistoryPlayback and its neighbours).
PlaybackEngine& Playback_EngineOfStrategy();
