#pragma once

// The main window's commands 3001-3043 (toolbar and menus) and its keyboard shortcuts, which
// lead to one small set of actions: the focused chart's period, type and contract, the
// terminal's dialogs and panels, the side programs and the real-account login.

#include <QString>
#include <functional>
#include <string>

#include "terminal/app/main_hooks.h"

class CSelectContractDlg;
#include "ui/wnd.h"

class CZEPWnd;
class MainLayout;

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
    // The contract picker a key opened, while it runs: the keys typed after the first go into
    // its search until it has the keyboard.
    CSelectContractDlg* picker_ = nullptr;
};
