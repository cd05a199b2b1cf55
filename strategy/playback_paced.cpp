// The paced playback thread: the contract's tick files stored in the replay table, then played
// record by record into the K-line store, the host's callback, the import view and the view.

#include <vector>

#include "foundation/debug_print.h"
#include "foundation/file_helpers.h"
#include "marketstore/kline_store.h"
#include "refdata/history_download.h"
#include "refdata/replay_db.h"
#include "strategy/playback.h"
#include "strategy/playback_internal.h"
#include "strategy/policy_engine.h"
#include "strategy/progress_map.h"
#include "strategy/view_manager.h"
#include "trading/books/trading_core.h"

namespace {

std::atomic<PlayBackInfo*> g_runningPaced{nullptr};
std::function<void(std::int32_t)> g_pauseForTesting; // set by tests before a start only

// The current record as the trading core reads it from other threads.
std::mutex g_barLock;
BarRecord g_currentBar{};
bool g_barValid = false;

void PublishBar(const BarRecord& record) {
    g_PlaybackBar = record; // what the K-line store's playback feeds read
    std::lock_guard guard(g_barLock);
    g_currentBar = record;
    g_barValid = true;
}

void WithdrawBar() {
    std::lock_guard guard(g_barLock);
    g_barValid = false;
}

// The replay store names day files relative to the program folder.
std::string RelativeToProgramFolder(const std::string& path) {
    const std::string folder = File_GetAppPath();
    return path.rfind(folder, 0) == 0 ? path.substr(folder.size()) : path;
}

void PauseBySpeed(PlayBackInfo& info) {
    const std::int32_t ms = Pm_PlaybackPauseMs(info.speed);
    if (ms == 0) return;
    if (g_pauseForTesting)
        g_pauseForTesting(ms);
    else
        info.PauseFor(ms);
}

// Plays the replay table's records from where reading stands until it runs out or a stop.
void PlayStoredRecords(PlayBackInfo& info) {
    while (info.runFlag) {
        info.WaitWhilePaused();
        if (!info.runFlag || !Data_NextPlaybackRecord()) return;
        BarRecord record = g_playbackBar;
        Pm_PutPlaybackCode(record, info.code);
        PublishBar(record);
        Kline_AddHisDataPlayback();
        Kline_PlaybackOnTick();
        if (info.callback) info.callback(kPlaybackRecordKind, &record, info.viewKey);
        Pm_UpdatePolicyByEnv(record);
        Pm_PlayBackCalPolicy(info.viewKey, record);
        PauseBySpeed(info);
        ++info.progress;
    }
}

} // namespace

std::string Pm_PlaybackDay(const std::string& text) {
    return text.substr(0, 8);
}

int Pm_HistoryPlayback(PlayBackInfo& info) {
    g_runningPaced = &info;
    const std::string startDay = Pm_PlaybackDay(info.startTime);
    const std::string endDay = Pm_PlaybackDay(info.endTime);
    Pm_SetPlaybackSwitches(info.speed);
    Kline_CreatePlaybackSeries(info.code);
    if (Pm_HasView(info.viewKey) && info.runFlag) {
        std::vector<std::string> files; // newest day first
        Data_GetDataFromServer(1, 't', files, true, info.code, startDay, endDay);
        Pm_SetPolicyRunMode(info.viewKey, info.liveMode ? REAL_DATA : HIS_DATA);
        if (!files.empty() && Data_HisDbInit("") && Data_SaveTvToHisDbInit(info.code, startDay, endDay)) {
            for (auto file = files.rbegin(); file != files.rend() && info.runFlag; ++file) {
                // A day the server does not have is passed over.
                if (!Data_SaveOneFileToDb(RelativeToProgramFolder(*file))) continue;
                if (info.maxProgress == -1) info.maxProgress = Pm_CalMaxProgress(files);
                PlayStoredRecords(info);
            }
        }
    }
    info.progress = info.maxProgress.load();
    // Played out or stopped, the run's fills are all booked: their rows go to the file now.
    Trade_EndHistoryRun();
    WithdrawBar();
    Pm_MarkPlaybackEnded(info);
    Kline_ResetAll();
    Sys_DebugPrint("Pm_HistoryPlayback 退出了\r\n");
    if (info.callback) info.callback(kPlaybackEndKind, nullptr, info.viewKey);
    Pm_SetPolicyRunMode(info.viewKey, REAL_DATA);
    info.MarkThreadDone();
    return 1;
}

bool Pm_GetPlaybackBar(BarRecord& out) {
    std::lock_guard guard(g_barLock);
    if (g_barValid) out = g_currentBar;
    return g_barValid;
}

bool Pm_ReadPlaybackLogicPosition(std::int32_t& longCount, double& longPrice, std::int32_t& shortCount,
                                  double& shortPrice) {
    longCount = 0;
    shortCount = 0;
    const PlayBackInfo* info = g_runningPaced.load();
    if (!info) return false;
    const ViewKey key = info->viewKey;
    PmLockGuard lock(L"Pm_ReadPlaybackLogicPosition");
    for (int position : Pm_LivePositions(key)) {
        Pm_ReadPolicyLogicPosition(key, position, longCount, longPrice, shortCount, shortPrice);
        if (longCount != 0 || shortCount != 0) break;
    }
    return true;
}

void Pm_SetPlaybackPauseForTesting(std::function<void(std::int32_t ms)> pause) {
    g_pauseForTesting = std::move(pause);
}
