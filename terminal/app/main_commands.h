#pragma once

// The main window's commands 3001-3043 (toolbar and menus) and its keyboard shortcuts, which
// lead to one small set of actions: the focused chart's period, type and contract, the
// terminal's dialogs and panels, the side programs and the real-account login.

#include <QString>
#include <functional>
#include <string>

#include "ui/wnd.h"

class CZEPWnd;
class MainLayout;
class ChartMainWindow;

// What other parts of the terminal give the commands: the order boxes and the main window's
// chart side (its messages), and the windows of the layers above (the floating choice panels,
// the settings, the playback dialog and its commands, the history trades). A hook not installed
// leaves its command without effect.
struct MainCommandHooks {
    std::function<void(const std::string& code)> openManualOrderBox;
    // Every open order box takes the contract {name, code}.
    std::function<void(const std::string& name, const std::string& code)> changeBoxesContract;
    std::function<ChartMainWindow*()> chartMainWindow;
    std::function<void(int command)> showChoicePanel; // 3003 layouts, 3011 seconds cycles
    std::function<void()> showSettings;
    std::function<void()> openPlayback;
    std::function<void(const QString& command)> playbackCommand; // message 2025
    std::function<void()> showHistoryTrades;
};
void MainCommands_SetHooks(const MainCommandHooks& hooks);
MainCommandHooks MainCommands_GetHooks();

class MainCommands {
public:
    static constexpr int kFirstCommand = 3001;
    static constexpr int kLastCommand = 3043;

    // `brokerAccount` is the firm login's account text of the user (empty: no real account).
    MainCommands(ui::Wnd& window, CZEPWnd& container, MainLayout& layout, std::string brokerAccount);

    // Maps the command range on the window.
    void Install();
    void OnCommandRange(int id);
    // Every key-down is consumed (true), whether it has an action or not.
    bool PreTranslateKey(const ui::KeyEvent& e);
    void OnFunctionKey(int key);
    void RealAccountLogin();

    // The current page is the market playback's.
    bool InPlayback() const;
    bool SignalsShown() const { return signalsShown_; }
    bool SoundOn() const;

private:
    void SaveCurrentPage();
    void PickContract(int key);
    void StartSideProgram(const std::wstring& program, const char16_t* failure);
    void ShowEvaluationRecords();
    void Tell(const QString& text, unsigned icon = 0);

    ui::Wnd& window_;
    CZEPWnd& container_;
    MainLayout& layout_;
    std::string brokerAccount_;
    bool signalsShown_ = true;
};
