#include "dialogs/main_command_hooks.h"

#include <cstdint>
#include <memory>
#include <vector>

#include "dialogs/interface_dlg.h"
#include "dialogs/playback_panel_host.h"
#include "dialogs/settings_dlg.h"
#include "terminal/app/main_hooks.h"

namespace {

// The floating choice panel shown last; a new one replaces it.
std::unique_ptr<CInterfaceDlg>& ChoicePanel() {
    static std::unique_ptr<CInterfaceDlg> panel;
    return panel;
}

void ShowChoicePanel(ui::Wnd& owner, int command) {
    std::vector<std::int32_t> entries;
    if (command == 3003)
        entries = {4001, 4002, 4003, 4004};
    else if (command == 3011)
        entries = {4005, 4006, 4007, 4008};
    else
        return;
    auto& panel = ChoicePanel();
    panel = std::make_unique<CInterfaceDlg>(std::move(entries), &owner);
    if (!panel->CreateModeless()) {
        panel.reset();
        return;
    }
    panel->ShowAtCursor();
    panel->ShowWindow(ui::SW_SHOWNOACTIVATE);
}

// The main window owns its playback panel; this only finds it.
std::weak_ptr<CPlaybackPanelHost>& PlaybackPanels() {
    static std::weak_ptr<CPlaybackPanelHost> panels;
    return panels;
}

} // namespace

void Dialogs_InstallMainCommandHooks() {
    MainCommandHooks hooks = MainCommands_GetHooks();
    hooks.showSettings = [](ui::Wnd& owner) { CDlgSettingMain(&owner).DoModal(); };
    hooks.showChoicePanel = ShowChoicePanel;
    hooks.playbackPanel = [](ui::Wnd& owner, PlaybackHost& host) -> std::shared_ptr<void> {
        auto panels = std::make_shared<CPlaybackPanelHost>(owner);
        panels->UseIn(host);
        PlaybackPanels() = panels;
        return panels;
    };
    MainCommands_SetHooks(hooks);
}

CInterfaceDlg* Dialogs_ChoicePanel() {
    return ChoicePanel().get();
}

CMarketPlaybackDlg* Dialogs_PlaybackPanel() {
    const std::shared_ptr<CPlaybackPanelHost> panels = PlaybackPanels().lock();
    return panels != nullptr ? panels->Panel() : nullptr;
}

void Dialogs_ReleaseMainCommandHooks() {
    MainCommandHooks hooks = MainCommands_GetHooks();
    hooks.showSettings = nullptr;
    hooks.showChoicePanel = nullptr;
    hooks.playbackPanel = nullptr;
    MainCommands_SetHooks(hooks);
    ChoicePanel().reset();
}
