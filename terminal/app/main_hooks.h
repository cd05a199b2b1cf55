#pragma once

// The hooks of the main window's commands, apart from the commands themselves so that a layer
// above can install its windows without linking them.

#include <QString>
#include <functional>
#include <memory>
#include <string>

namespace ui {
class Wnd;
}
class ChartMainWindow;
struct PlaybackHost;

// What other parts of the terminal give the commands: the order boxes and the main window's
// chart side (its messages), and the windows of the layers above (the floating choice panels,
// the settings, the playback dialog and its commands, the history trades). A hook not installed
// leaves its command without effect.
struct MainCommandHooks {
    std::function<void(const std::string& code)> openManualOrderBox;
    std::function<ChartMainWindow*()> chartMainWindow;
    std::function<void(ui::Wnd& owner, int command)> showChoicePanel; // 3003 layouts, 3011 seconds cycles
    std::function<void(ui::Wnd& owner)> showSettings;
    std::function<void(ui::Wnd& owner)> openPlayback;
    std::function<void(const QString& command)> playbackCommand; // message 2025
    // Fills the playback panel's calls of `host` (show, created, settings enabled); the panel
    // lives as long as the handle returned, which the owner lets go before itself.
    std::function<std::shared_ptr<void>(ui::Wnd& owner, PlaybackHost& host)> playbackPanel;
    std::function<void()> showHistoryTrades;
};
void MainCommands_SetHooks(const MainCommandHooks& hooks);
MainCommandHooks MainCommands_GetHooks();
