/*
 * Connects the playback control to the strategy engine: StrategyPlayback passes the calls of the
 * PlaybackEngine interface on to the engine's free functions and keeps no state of its own. The
 * paused state, the wait for the thread and the contract are read from the engine's record of the
 * current playback, while starting, stopping, clearing and recalculating go by the view key the
 * caller gives.
 */
#include "terminal/playback/playback_engine.h"

#include "strategy/history_calc.h"
#include "strategy/models.h"
#include "strategy/view_manager.h"

namespace {

// Kind of the playback entries of a view (kind 1 follows the replay).
constexpr std::int32_t kPlaybackKind = 1;

class StrategyPlayback final : public PlaybackEngine {
public:
    bool Start(const strategy::PlaybackStartSetting& setting, ViewKey view, std::int32_t speed) override {
        return Pm_StartHistoryPlayback(setting, view, speed);
    }
    void Stop(ViewKey view) override { Pm_StopPlayback(view); }
    void Pause() override { Pm_PausePlayback(); }
    void Resume() override { Pm_ResumePlayback(); }
    void SetSpeed(std::int32_t speed) override { Pm_SetPlaybackSpeed(speed); }
    bool IsStopped() override { return Pm_IsPlaybackStopped(); }
    bool IsPaused() override {
        const PlayBackInfo& info = Pm_GetPlayBackInfo(Pm_CurrentPlaybackKey());
        // The state alone does not do: an entry still marked paused whose thread has gone is not
        // reported as paused.
        return info.state == kPlaybackPaused && info.hasThread;
    }
    bool WaitParked(std::chrono::milliseconds timeout) override {
        return Pm_GetPlayBackInfo(Pm_CurrentPlaybackKey()).WaitParked(timeout);
    }
    int DelLastBar() override { return Pm_PlayBackDelLastBar(); }
    void Back(ViewKey view, std::int64_t time) override { Pm_PlayBackBack(view, time); }
    void ClearData(ViewKey view) override { Pm_ClearData(view, kPlaybackKind); }
    void RecalcBefore(ViewKey view, std::int64_t time, std::int32_t bars) override {
        Pm_UseHisCalPolicyFromKbarNum(time, bars, kPlaybackKind, view);
    }
    void SetPlaybackModel(const trading::AutoTradeModel& settings, const std::string& code,
                          std::int32_t period) override {
        Modal_SetPlaybackModal(settings, code, period);
    }
    std::string CurrentCode() override { return Pm_GetPlayBackInfo(Pm_CurrentPlaybackKey()).code; }
};

} // namespace

PlaybackEngine& Playback_EngineOfStrategy() {
    // Made on the first call and shared by all callers, so the control can keep the reference.
    static StrategyPlayback engine;
    return engine;
}
