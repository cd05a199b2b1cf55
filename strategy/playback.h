#pragma once

// Market playback into one chart view: a paced thread replays a contract's recorded ticks
// through the replay database, or a static run feeds whole history files of the view's period
// without pacing. One record per view key; the interface thread starts, paces, pauses, resumes,
// steps back and stops the playback its last start named (the current playback key).

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "records/bar_record.h"
#include "strategy/policy_info.h"

// The host's playback callback: kind 0 with each played record, kind 1 once at the end with none.
using PlaybackCallback = std::function<void(std::int32_t kind, const BarRecord* record, ViewKey key)>;
inline constexpr std::int32_t kPlaybackRecordKind = 0;
inline constexpr std::int32_t kPlaybackEndKind = 1;

enum PlaybackState : std::int32_t {
    kPlaybackPlaying = 0,
    kPlaybackPaused = 1,
    kPlaybackStopped = 2,
};

namespace strategy {

struct PlaybackStartSetting {
    PlaybackCallback callback;
    std::int32_t period = 0; // seconds; 0: the view shows the tick series
    bool staticMode = false;
    bool liveMode = true; // the view's formulas run live (2) during the playback, else history (1)
    std::string code;
    std::string startTime; // YYYYMMDDhhmmss
    std::string endTime;
};

} // namespace strategy

// One view's playback. The numbers the two threads share are atomic; the run event and the end
// of the thread are kept under `lock_`, which nobody holds while waiting for the thread.
struct PlayBackInfo {
    std::atomic<std::int32_t> speed{0};
    PlaybackCallback callback;
    std::thread hThread;
    std::atomic<std::int32_t> runFlag{0};
    std::atomic<ViewKey> viewKey{0};
    std::string code;
    std::string startTime;
    std::string endTime;
    std::atomic<std::int32_t> state{kPlaybackPlaying};
    std::atomic<std::int32_t> maxProgress{0};
    std::atomic<std::int32_t> progress{0};
    std::int32_t period = 0;
    std::uint8_t liveMode = 0;
    std::atomic<bool> hasThread{false};

    ~PlayBackInfo();

    // Playing -> paused (the run event reset); false when not playing.
    bool Pause();
    // Paused -> playing (the run event set); false when not paused.
    bool Resume();
    // Leaves a pause and clears the run flag, waking the thread wherever it waits.
    void RequestStop();
    // The thread: while paused, waits on the run event.
    void WaitWhilePaused();
    // The thread: waits `ms`, or less when a stop is requested.
    void PauseFor(std::int32_t ms);
    // True once the thread waits on the run event; false when `timeout` passed first.
    bool WaitParked(std::chrono::milliseconds timeout);
    // The thread's last act; the thread can be joined without waiting after it.
    void MarkThreadDone();
    // Waits for a thread started by this record to end, in steps that let the interface thread's
    // messages through, and joins it.
    void JoinThread();
    // Before a new thread starts: the run event reset, the end of the thread not yet seen.
    void ArmForStart();

private:
    std::mutex lock_;
    std::condition_variable changed_;
    bool runEvent_ = false;
    bool parked_ = false;
    bool threadDone_ = true;
};

// The record of the view, created on first use with every number 0 and no thread. Records live
// for the process.
PlayBackInfo& Pm_GetPlayBackInfo(ViewKey key);
// The key of the last start, 0 after a stop.
ViewKey Pm_CurrentPlaybackKey();

// Starts the paced thread, or the static run with the static flag; false while the view's
// record still has a thread or when no thread could be made.
bool Pm_StartHistoryPlayback(const strategy::PlaybackStartSetting& setting, ViewKey key, std::int32_t speed);
// 0..200; also sets the trading core's fast-order and order-sound switches.
void Pm_SetPlaybackSpeed(std::int32_t speed);
void Pm_PausePlayback();
void Pm_ResumePlayback();
// Ends the playback of the key (0: the current one) and returns when its thread has ended.
void Pm_StopPlayback(ViewKey key);
bool Pm_IsPlaybackStopped();
// Removes the newest bar of the current playback view's series and of its entries: 0 done, -1
// the view is missing or has no entries, -2 no bar is left.
int Pm_PlayBackDelLastBar();
// After a step back: replays from the removed bar and recalculates the view up to `time`.
void Pm_PlayBackBack(ViewKey key, std::int64_t time);
// Thread routines of the paced and the static mode; both answer 1.
int Pm_HistoryPlayback(PlayBackInfo& info);
int Pm_StaticHistoryPlayback(PlayBackInfo& info);
// The static mode's feed of the history files into the view.
void Pm_SinglePeriodTest(PlayBackInfo& info);

// The pause after a record at a speed: 0 none, 1..99 that many ms, 100 500 ms, above 100 the
// speed plus 400 ms.
std::int32_t Pm_PlaybackPauseMs(std::int32_t speed);
// The logic position of the first entry of the running paced playback's view that holds one
// (all 0 when none does); true when a paced playback has run.
bool Pm_ReadPlaybackLogicPosition(std::int32_t& longCount, double& longPrice, std::int32_t& shortCount,
                                  double& shortPrice);
// A copy of the paced playback's current record; false when none runs.
bool Pm_GetPlaybackBar(BarRecord& out);

// What the stop runs between its wait steps so that the interface thread's messages flow (the
// host installs its message pump; none by default).
using PlaybackPump = std::function<void()>;
void Pm_SetPlaybackStopPump(PlaybackPump pump);
// Test seam: the paced thread's pauses go to `pause` in place of waiting.
void Pm_SetPlaybackPauseForTesting(std::function<void(std::int32_t ms)> pause);
