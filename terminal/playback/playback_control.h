#pragma once

#include <QString>
#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>

#include "records/bar_record.h"
#include "terminal/playback/playback_commands.h"
#include "terminal/playback/playback_engine.h"
#include "ui/message.h"

class CWndBaseInfo;
class CWndNoteList;
class CZEPCustomGraph;
class CZEPWnd;
namespace ui {
class Wnd;
}

// What the playback control asks of its neighbours that live in other parts of the terminal:
// the list panel's strategy runs and grids, the playback panel (a dialog of a higher layer) and
// the main window's page tabs. A call not given does nothing (a count not given is 0).
struct PlaybackHost {
    std::function<std::size_t()> strategyRunCount;
    std::function<void()> clearStrategyRuns;
    std::function<void(int)> refreshLists; // the list panel's refresh (101)
    std::function<void()> clearListGrids;  // both grids lose their rows
    std::function<void()> showPanel;       // made the first time, centred, shown without the focus
    std::function<bool()> panelCreated;
    std::function<void(bool)> enableSettingControls;
    std::function<void(const QString&)> addPageTab;    // message 1135 "ADDTAB"
    std::function<void(const QString&)> removePageTab; // the page went: its tab goes too
};

// The host's calls of the list panel: its strategy runs, its refresh and its two grids.
void Playback_UseListPanel(PlaybackHost& host, CWndNoteList& panel);

// The page of the replay.
inline constexpr char16_t kPlaybackPage[] = u"历史回放";
// Posted by the playback thread at the end of a replay.
inline constexpr ui::Message<ui::WM_USER + 2125> kMsgPlaybackEnded;

// Market playback as the main window drives it: command 3036 opens the playback panel, whose
// text commands (message 2025) start, pace, pause, step back, restart and stop a replay of one
// contract on the page "历史回放", in the history-playback trading environment (0) with the
// playback capital; closing the panel removes the page and goes back to simulation (1). The
// replayed bars feed the simulated matching and the page's charts.
class CPlaybackControl {
public:
    CPlaybackControl(ui::Wnd& mainWindow, CZEPWnd& container,
                     PlaybackEngine& engine = Playback_EngineOfStrategy());
    ~CPlaybackControl();
    CPlaybackControl(const CPlaybackControl&) = delete;
    CPlaybackControl& operator=(const CPlaybackControl&) = delete;

    void SetHost(PlaybackHost host) { host_ = std::move(host); }
    void SetAccountPanel(CWndBaseInfo* panel) { accountPanel_ = panel; }
    // The main window is closing: the end of a replay no longer touches the panel.
    void SetClosing(bool closing) { closing_ = closing; }
    // Maps message 2025 and the end notice on the main window.
    void Install();

    // Command 3036 (行情回放).
    void OnMarketPlayback();
    // Message 2025: 0, or -1 when PLAYBACK was refused.
    std::intptr_t OnPlayBackMsg(std::intptr_t wParam, const PlaybackCommand& command);
    // The container's ADDTIME (message 2025): a chart of the playback page changed its cycle, the
    // page's chart is recalculated from the replay's start.
    void OnAddTime();
    // The playback thread's callback: each bar, then the end (kind 1).
    void PlaybackBarCallback(std::int32_t kind, const BarRecord* bar);

    // The replay's chart while a replay exists (null otherwise); it is gone when its page went.
    CZEPCustomGraph* PlaybackView() const { return view_; }
    std::int64_t StartTime() const { return startTime_; }

private:
    struct Pending {
        std::intptr_t wParam;
        QString text;
        std::optional<PlaybackRequest> request;
        std::optional<AutoTradeParam> settings;
    };
    std::intptr_t Dispatch(std::intptr_t wParam, const PlaybackCommand& command);
    std::intptr_t StartPlayback(const PlaybackRequest& request);
    void Restart(const PlaybackRequest& request);
    void StepBack();
    void Close();
    // Stops the replay's thread; its end then is no sign of missing data.
    void StopEngine();
    bool StartThread(const PlaybackRequest& request);
    void SeedAccount(double startTime);
    void RefreshPanels();
    void ResetViewPosition();
    // A focused chart that is no K-line chart; the message shown.
    bool RefuseFocusedTimeShare();
    void Tell(const char16_t* text);
    // The replay's chart while its page is shown, else null.
    CZEPCustomGraph* LiveView() const;
    std::int32_t ViewPeriod() const;
    trading::AutoTradeModel PlaybackSettings(const AutoTradeParam& param) const;

    ui::Wnd& main_;
    CZEPWnd& container_;
    PlaybackEngine& engine_;
    PlaybackHost host_;
    CWndBaseInfo* accountPanel_ = nullptr;
    CZEPCustomGraph* view_ = nullptr; // compared, touched only through LiveView
    ViewKey viewKey_ = 0;             // the engine's key of the replay's view
    int pageSerial_ = 0;              // the container's serial of the page the replay made
    std::int64_t startTime_ = 0;
    std::atomic<bool> closing_{false};
    // Records the running replay played, and whether its stop was asked for.
    std::atomic<std::int64_t> played_{0};
    std::atomic<bool> stopAsked_{false};
    // The replay played its data to the end: its last bar can still be stepped back.
    std::atomic<bool> reachedEnd_{false};
    // Commands that come while one runs (a stop lets messages through) wait their turn.
    bool busy_ = false;
    std::deque<Pending> pending_;
};
