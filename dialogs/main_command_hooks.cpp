/*
 * Connects the main window's and the charts' hook tables to the dialogs of this layer. Installing
 * fills in the callbacks, which create their dialogs when a command arrives, and releasing clears
 * them and destroys the choice panels. Choice panels live in a function-local static and are
 * reused, while the playback host belongs to whoever holds the pointer its hook returns. The two
 * lookup functions only read that state and create no window.
 */
#include "dialogs/main_command_hooks.h"

#include <cstdint>
#include <memory>
#include <vector>

#include "charts/container/chart_hooks.h"
#include "dialogs/input_text_dlg.h"
#include "dialogs/interface_dlg.h"
#include "dialogs/playback_panel_host.h"
#include "dialogs/settings_dlg.h"
#include "terminal/app/main_hooks.h"

namespace {

// The two floating choice panels, each made once by its command, and the one shown last.
struct ChoicePanels {
    std::unique_ptr<CInterfaceDlg> layouts;  // 3003
    std::unique_ptr<CInterfaceDlg> seconds;  // 3011
    CInterfaceDlg* shown = nullptr;
};

// The static is built on first use and lasts until the program ends, unless
// Dialogs_ReleaseMainCommandHooks empties it earlier.
ChoicePanels& Panels() {
    static ChoicePanels panels;
    return panels;
}

void ShowChoicePanel(ui::Wnd& owner, int command) {
    ChoicePanels& panels = Panels();
    std::unique_ptr<CInterfaceDlg>* panel = nullptr;
    std::vector<std::int32_t> entries;
    if (command == 3003) {
        panel = &panels.layouts;
        entries = {4001, 4002, 4003, 4004};
    } else if (command == 3011) {
        panel = &panels.seconds;
        entries = {4005, 4006, 4007, 4008};
    } else {
        return;
    }
    // Entries and owner matter only when the panel is made. Later commands reuse the existing
    // panel and drop the new list.
    if (*panel == nullptr) {
        auto made = std::make_unique<CInterfaceDlg>(std::move(entries), &owner);
        // A failed creation leaves the slot null, so the next command tries again.
        if (!made->CreateModeless()) return;
        *panel = std::move(made);
    }
    // At most one choice panel is visible: showing 3011 hides the panel of 3003, and the other way
    // round.
    if (panels.shown != nullptr && panels.shown != panel->get()) panels.shown->ShowWindow(ui::SW_HIDE);
    panels.shown = panel->get();
    (*panel)->ShowAtCursor();
    (*panel)->ShowWindow(ui::SW_SHOWNOACTIVATE);
}

// The main window owns its playback panel; this only finds it.
std::weak_ptr<CPlaybackPanelHost>& PlaybackPanels() {
    // A weak pointer does not prolong the host's life, so a lookup after the owner has dropped it
    // yields null.
    static std::weak_ptr<CPlaybackPanelHost> panels;
    return panels;
}

} // namespace

void Dialogs_InstallMainCommandHooks() {
    // The current table is read, changed and written back, so hooks set by others are kept.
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
    ChartDialogHooks charts = Chart_GetDialogHooks();
    charts.askText = []() -> std::optional<TextDialogAnswer> {
        CInputTextDlg dialog;
        // Cancelling gives no answer at all, so a font or colour already picked in the dialog is
        // dropped with it.
        if (dialog.DoModal() != ui::IDOK) return std::nullopt;
        return TextDialogAnswer{dialog.GetText(), dialog.GetFont(), static_cast<int>(dialog.GetColor()),
                                dialog.HasFrame()};
    };
    Chart_SetDialogHooks(charts);
}

CInterfaceDlg* Dialogs_ChoicePanel() {
    return Panels().shown;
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
    ChartDialogHooks charts = Chart_GetDialogHooks();
    charts.askText = nullptr;
    Chart_SetDialogHooks(charts);
    // Assigning an empty value destroys both panels and clears shown, so Dialogs_ChoicePanel
    // returns null afterwards.
    Panels() = {};
}
