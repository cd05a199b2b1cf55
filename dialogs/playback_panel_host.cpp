/*
 * Answers the playback host's requests through callbacks that lead to one market playback dialog,
 * built at the first show and reused afterwards. The callbacks capture this, so the object has to
 * outlive every use the host makes of them.
 */
#include "dialogs/playback_panel_host.h"

#include "terminal/account/playback_capital.h"
#include "terminal/trading/auto_trade_dlg.h"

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
        // Closing just clears the flag; panel_ keeps the object, so a later Show skips the
        // construction.
        panel_->SetOnClosed([this] { shown_ = false; });
        // 设置: the playback run's parameters and the starting capital.
        panel_->SetSettingsDialog([this](ui::Wnd* owner) -> std::optional<AutoTradeParam> {
            CMpIntellSetDlg settings(g_playbackInitCapital, panel_->GetContract().code, owner);
            if (settings.DoModal() != ui::IDOK) return std::nullopt;
            return static_cast<AutoTradeParam>(settings.GetAutoTradeParam());
        });
        panel_->CreateModeless();
    }
    panel_->CenterWindow();
    panel_->ShowWindow(ui::SW_SHOWNOACTIVATE);
    shown_ = true;
}
