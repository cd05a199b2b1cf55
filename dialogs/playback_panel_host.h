#pragma once

#include <memory>

#include "dialogs/market_playback_dlg.h"
#include "terminal/playback/playback_control.h"

// The playback panel as the main window's playback control reaches it: one panel for the
// program, made at the first command 3036 and then only shown again (centred, without taking
// the focus); its settings are enabled again when a replay ends.
class CPlaybackPanelHost {
public:
    explicit CPlaybackPanelHost(ui::Wnd& mainWindow) : main_(mainWindow) {}

    // Fills the panel's calls of the host.
    void UseIn(PlaybackHost& host);
    CMarketPlaybackDlg* Panel() const { return panel_.get(); }
    bool IsShown() const { return shown_; }

private:
    void Show();

    ui::Wnd& main_;
    std::unique_ptr<CMarketPlaybackDlg> panel_;
    bool shown_ = false;
};
