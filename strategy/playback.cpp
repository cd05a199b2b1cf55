/*
 * Controls history playbacks, one record and at most one running thread for each view. Starting
 * fills the record, resets its wait flags and launches the thread with a reference to it. Pause,
 * resume and stop then change the state under the record's lock and signal through one condition
 * variable. Calls without a view key act on the current view, which a start sets and a stop
 * clears. A thread that ended by itself stays joinable until the next start, a stop or the
 * record's destructor joins it.
 */
#include "strategy/playback.h"

#include <algorithm>
#include <map>
#include <system_error>

#include "foundation/debug_print.h"
#include "foundation/locked_value.h"
#include "foundation/log_writer.h"
#include "strategy/model_positions.h"
#include "strategy/playback_internal.h"
#include "strategy/view_manager.h"
#include "trading/books/strategy_seam.h"
#include "trading/orders/trade_env.h"

namespace {

constexpr std::int32_t kMaxSpeed = 200;
// How long JoinThread waits between two runs of the pump.
constexpr auto kStopStep = std::chrono::milliseconds(500);

std::mutex g_mapLock; // guards the map's shape only; records are never erased
// Map nodes do not move when others are inserted, so a reference to a record stays valid after the
// map lock is released, also for the playback thread.
std::map<ViewKey, PlayBackInfo> g_PlayBackInfoMap;
std::atomic<ViewKey> g_currentViewPtr{0};
std::atomic<bool> g_stepBackMark{false};
foundation::LockedValue<PlaybackPump> g_stopPump;

std::int32_t ClampSpeed(std::int32_t speed) {
    return std::clamp(speed, 0, kMaxSpeed);
}

} // namespace

// Destroying a joinable std::thread terminates the program, so the thread is stopped and joined
// first.
PlayBackInfo::~PlayBackInfo() {
    RequestStop();
    JoinThread();
}

// Works only from the playing state. Clearing runEvent_ is what makes the next WaitWhilePaused
// block.
bool PlayBackInfo::Pause() {
    std::lock_guard guard(lock_);
    if (state != kPlaybackPlaying) return false;
    state = kPlaybackPaused;
    runEvent_ = false;
    return true;
}

bool PlayBackInfo::Resume() {
    std::lock_guard guard(lock_);
    if (state != kPlaybackPaused) return false;
    state = kPlaybackPlaying;
    runEvent_ = true;
    changed_.notify_all();
    return true;
}

// Ends with the state at playing and runFlag at 0; kPlaybackStopped is set separately by
// Pm_MarkPlaybackEnded. A playback already stopped is left unchanged.
void PlayBackInfo::RequestStop() {
    std::lock_guard guard(lock_);
    // A paused thread is let go first, so that it sees the cleared run flag.
    if (state == kPlaybackPaused) {
        state = kPlaybackPlaying;
        runEvent_ = true;
    }
    if (state == kPlaybackPlaying) runFlag = 0;
    changed_.notify_all();
}

// Returns at once unless paused. parked_ is announced before the wait so that WaitParked can tell
// a thread that really stands still from one that has merely been asked to pause.
void PlayBackInfo::WaitWhilePaused() {
    std::unique_lock guard(lock_);
    parked_ = true;
    changed_.notify_all();
    changed_.wait(guard, [this] { return state != kPlaybackPaused || runEvent_; });
    parked_ = false;
}

// Sleeps for the given time but returns early once runFlag is 0, so a stop need not sit out a long
// pause.
void PlayBackInfo::PauseFor(std::int32_t ms) {
    std::unique_lock guard(lock_);
    changed_.wait_for(guard, std::chrono::milliseconds(ms), [this] { return runFlag == 0; });
}

// parked_ stays true for a moment after a resume, until the thread wakes, hence the second check
// on the state. False means the timeout passed first.
bool PlayBackInfo::WaitParked(std::chrono::milliseconds timeout) {
    std::unique_lock guard(lock_);
    return changed_.wait_for(guard, timeout, [this] { return parked_ && state == kPlaybackPaused; });
}

void PlayBackInfo::MarkThreadDone() {
    std::lock_guard guard(lock_);
    threadDone_ = true;
    changed_.notify_all();
}

// Belongs between joining the old thread and launching the new one. A threadDone_ left true would
// end JoinThread's loop at once and leave it in a plain join, without running the pump.
void PlayBackInfo::ArmForStart() {
    std::lock_guard guard(lock_);
    runEvent_ = false;
    parked_ = false;
    threadDone_ = false;
}

void PlayBackInfo::JoinThread() {
    // The playback's own callback may stop it: the thread then ends by itself, unjoined here.
    if (!hThread.joinable() || hThread.get_id() == std::this_thread::get_id()) return;
    std::unique_lock guard(lock_);
    while (!changed_.wait_for(guard, kStopStep, [this] { return threadDone_; })) {
        // The pump runs without the lock, because the thread needs it to go on and the mutex is
        // not recursive.
        guard.unlock();
        // The thread's callback may wait for this (the interface) thread: let its messages in.
        Sys_DebugPrint("Pm_StopPlayback循环判断是否退出\r\n");
        if (const PlaybackPump pump = g_stopPump.Get()) pump();
        guard.lock();
    }
    guard.unlock();
    hThread.join();
}

// An unknown key gets a new record, so a call made while no playback is current works on the
// record of key 0.
PlayBackInfo& Pm_GetPlayBackInfo(ViewKey key) {
    std::lock_guard guard(g_mapLock);
    return g_PlayBackInfoMap.try_emplace(key).first->second;
}

ViewKey Pm_CurrentPlaybackKey() {
    return g_currentViewPtr.load();
}

void Pm_SetStepBackMark(bool set) {
    g_stepBackMark = set;
}

// Reads and clears in one atomic step, so a mark is handed to one caller only.
bool Pm_TakeStepBackMark() {
    return g_stepBackMark.exchange(false);
}

// Speed 0 sets the two switches to 1 and 0, speed 5 to 1 and 1, speed 10 to 0 and 1.
void Pm_SetPlaybackSwitches(std::int32_t speed) {
    // A fast playback fills strategy orders at once; only a paced one plays order sounds.
    g_bFastPlayback = speed > 9 ? 0 : 1;
    g_bTradeNotify = speed > 0 ? 1 : 0;
}

// hasThread false does not mean joined: hThread may still be joinable, which is why a start calls
// JoinThread after checking it.
void Pm_MarkPlaybackEnded(PlayBackInfo& info) {
    info.runFlag = 0;
    info.state = kPlaybackStopped;
    info.hasThread = false;
}

// Cuts the code to one character less than the field, leaving room for the terminator.
void Pm_PutPlaybackCode(BarRecord& record, const std::string& code) {
    BarRecord_SetCode(record, std::string_view(code).substr(0, sizeof record.code - 1));
}

// The pause grows with the speed value and jumps at 100: 50 gives 50 ms, 99 gives 99, 100 gives
// 500 and 200 gives 600.
std::int32_t Pm_PlaybackPauseMs(std::int32_t speed) {
    if (speed <= 0) return 0;
    if (speed < 100) return speed;
    if (speed == 100) return 500;
    return speed + 400;
}

void Pm_InstallPlaybackHooks() {
    // Starts from the installed hooks and changes two, so the entries set by the models survive.
    trading::StrategyHooks hooks = Trade_GetStrategyHooks();
    hooks.playbackBar = Pm_GetPlaybackBar;
    hooks.setPlaybackRunMode = [](std::int32_t mode) {
        const ViewKey key = Pm_CurrentPlaybackKey();
        if (key == 0) return false;
        Pm_SetPolicyRunMode(key, mode);
        return true;
    };
    Trade_SetStrategyHooks(hooks);
    Modal_SetPlaybackLogicReader(Pm_ReadPlaybackLogicPosition);
}

bool Pm_StartHistoryPlayback(const strategy::PlaybackStartSetting& setting, ViewKey key, std::int32_t speed) {
    File_Log("Pm_StartHistoryPlayback", "Pm_StartHistoryPlayback 回放的时间为startTime=%s endTime=%s",
             setting.startTime.c_str(), setting.endTime.c_str());
    g_currentViewPtr = key;
    Pm_SetStepBackMark(false);
    PlayBackInfo& info = Pm_GetPlayBackInfo(key);
    if (info.hasThread) return false;
    info.JoinThread(); // a playback that ended by itself
    Pm_InstallPlaybackHooks();
    // Everything from here to hasThread must be set before the launch, since the new thread works
    // on this same record and may end before this function goes on.
    info.runFlag = 1;
    // Static mode runs at speed 0, which gives no pause between steps; otherwise 250 becomes 200
    // and -5 becomes 0.
    info.speed = setting.staticMode ? 0 : ClampSpeed(speed);
    info.viewKey = key;
    info.code = setting.code;
    info.startTime = setting.startTime;
    info.endTime = setting.endTime;
    info.callback = setting.callback;
    info.period = setting.period;
    info.liveMode = setting.liveMode ? 1 : 0;
    info.state = kPlaybackPlaying;
    info.progress = 0;
    info.maxProgress = -1;
    info.ArmForStart();
    info.hasThread = true;
    try {
        info.hThread =
            std::thread(setting.staticMode ? Pm_StaticHistoryPlayback : Pm_HistoryPlayback, std::ref(info));
    } catch (const std::system_error&) {
        // No thread came into being, so the record goes back to stopped and a later start is not
        // refused.
        Pm_MarkPlaybackEnded(info);
        info.MarkThreadDone();
        return false;
    }
    Sys_DebugPrint("启动线程 g_PlayBackInfoMap[ptr].hThread=%d \r\n", info.hThread.joinable() ? 1 : 0);
    return true;
}

void Pm_SetPlaybackSpeed(std::int32_t speed) {
    const std::int32_t clamped = ClampSpeed(speed);
    Pm_GetPlayBackInfo(Pm_CurrentPlaybackKey()).speed = clamped;
    File_Log("Pm_SetPlaybackSpeed", "Pm_SetPlaybackSpeed speed=%d", clamped);
    Pm_SetPlaybackSwitches(clamped);
}

void Pm_PausePlayback() {
    PlayBackInfo& info = Pm_GetPlayBackInfo(Pm_CurrentPlaybackKey());
    if (!info.hasThread || info.state != kPlaybackPlaying) return;
    Sys_DebugPrint("Pm_PausePlayback\r\n");
    // Pause checks the state again under the lock, as it may have changed since the test above.
    if (info.Pause()) Sys_DebugPrint("Pm_PausePlayback1\r\n");
}

void Pm_ResumePlayback() {
    PlayBackInfo& info = Pm_GetPlayBackInfo(Pm_CurrentPlaybackKey());
    if (info.hasThread) info.Resume();
}

// Key 0 means the current playback. The join is made even without a running thread, to collect one
// that ended by itself. The current key is cleared only after the join, so a thread winding down
// can still look it up.
void Pm_StopPlayback(ViewKey key) {
    const ViewKey current = Pm_CurrentPlaybackKey();
    File_Log("Pm_StopPlayback", "Pm_StopPlayback ptr=%lx g_currentViewPtr=%lx", static_cast<long>(key),
             static_cast<long>(current));
    const ViewKey chosen = key != 0 ? key : current;
    if (chosen == 0) return;
    PlayBackInfo& info = Pm_GetPlayBackInfo(chosen);
    if (info.hasThread) {
        info.RequestStop();
        Sys_DebugPrint("评测退出开始,数据停止下载");
    }
    info.JoinThread();
    g_currentViewPtr = 0;
    Pm_SetStepBackMark(false);
    Sys_DebugPrint("Pm_StopPlayback真的退出了\r\n");
}

bool Pm_IsPlaybackStopped() {
    const PlayBackInfo& info = Pm_GetPlayBackInfo(Pm_CurrentPlaybackKey());
    return info.state == kPlaybackStopped || !info.hasThread;
}

// JoinThread calls the pump on whichever thread is waiting for the playback to end.
void Pm_SetPlaybackStopPump(PlaybackPump pump) {
    g_stopPump.Set(pump);
}
