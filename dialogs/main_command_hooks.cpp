#include "dialogs/main_command_hooks.h"

#include <memory>

#include "dialogs/market_playback_dlg.h"
#include "dialogs/settings_dlg.h"
#include "terminal/app/main_hooks.h"

namespace {

// One panel for the whole program, made on first use; closing it only hides it.
std::unique_ptr<CMarketPlaybackDlg>& PlaybackPanel() {
    static std::unique_ptr<CMarketPlaybackDlg> panel;
    return panel;
}

void OpenPlayback(ui::Wnd& owner) {
    auto& panel = PlaybackPanel();
    if (!panel || !panel->IsWindow()) {
        panel = std::make_unique<CMarketPlaybackDlg>(&owner);
        if (!panel->CreateModeless()) {
            panel.reset();
            return;
        }
    }
    panel->ShowWindow(ui::SW_SHOW);
}

} // namespace

void Dialogs_InstallMainCommandHooks() {
    MainCommandHooks hooks = MainCommands_GetHooks();
    hooks.showSettings = [](ui::Wnd& owner) { CDlgSettingMain(&owner).DoModal(); };
    hooks.openPlayback = OpenPlayback;
    MainCommands_SetHooks(hooks);
}

CMarketPlaybackDlg* Dialogs_PlaybackPanel() {
    return PlaybackPanel().get();
}

void Dialogs_ReleaseMainCommandHooks() {
    MainCommandHooks hooks = MainCommands_GetHooks();
    hooks.showSettings = nullptr;
    hooks.openPlayback = nullptr;
    MainCommands_SetHooks(hooks);
    PlaybackPanel().reset();
}
