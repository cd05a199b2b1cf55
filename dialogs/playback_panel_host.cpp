#include "dialogs/playback_panel_host.h"

void CPlaybackPanelHost::UseIn(PlaybackHost& host) {
    host.showPanel = [this] { Show(); };
    host.panelCreated = [this] { return panel_ != nullptr; };
    host.enableSettingControls = [this](bool enabled) {
        if (panel_ != nullptr) panel_->EnableSettingControls(enabled);
    };
}

void CPlaybackPanelHost::Show() {
    if (panel_ == nullptr) {
        panel_ = std::make_unique<CMarketPlaybackDlg>(&main_);
        panel_->SetOnClosed([this] { shown_ = false; });
        panel_->CreateModeless();
    }
    panel_->CenterWindow();
    panel_->ShowWindow(ui::SW_SHOWNOACTIVATE);
    shown_ = true;
}
