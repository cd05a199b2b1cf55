#pragma once

// The terminal's main window: its logic start (adapter, workers, message centre), the window's
// set-up, the close and destroy handlers, and the logic release when it goes.
//
// Messages: the other windows talk to the main window only through its private messages. Each
// part that handles some registers them on the window with MapMessage (ui::Wnd) from its own
// install function, called at the end of OnInitDialog; the window's own handlers are the life
// cycle below. Ticks reach the panes through the consumers of tick_road.h, which the pane
// owners install with TickRoad_SetConsumers.

#include <QRect>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "terminal/account/playback_capital.h"
#include "terminal/app/terminal_logic.h"
#include "ui/dialog.h"

class CHistoryTradeRecordDlg;
class CMainMessages;
class CPlaybackControl;
class CWndNoteList;
class CZEPWnd;
class MainCommands;
struct MainCommandHooks;
class MainLayout;
class MainTickConsumers;

class CZephdeskDlg : public ui::Dialog {
public:
    static constexpr int kTemplateId = 102;
    static constexpr int kReloadTimer = 1; // once, 3000 ms after the set-up

    CZephdeskDlg();
    ~CZephdeskDlg() override; // the logic release

    const TerminalLogic& Logic() const { return logic_; }
    bool UiReady() const;
    // The sub-window container in the client area: the user's workspace pages.
    CZEPWnd* Container() const { return container_.get(); }
    QRect RestoreRect() const { return restoreRect_; }
    // The panes round the container (top bar, toolbar, panels, tabs) and the commands and keys.
    MainLayout* Layout() const { return layout_.get(); }
    MainCommands* Commands() const { return commands_.get(); }
    // The private messages and the order boxes (made at the set-up).
    CMainMessages* Messages() const { return messages_.get(); }
    // Market playback: command 3036, message 2025 and the page "历史回放" (made at the set-up).
    CPlaybackControl* Playback() const { return playback_.get(); }

    // What timer 1 runs once: the reload of the last run unless another is installed.
    void SetReloadLastRun(std::function<void()> reload) { reloadLastRun_ = std::move(reload); }
    // The list panel of the window, made by its layout; the reload appends to it.
    void SetNoteList(CWndNoteList* panel) { noteList_ = panel; }

protected:
    bool OnInitDialog() override;
    void OnCancel() override; // the close box: OnClose, then the end of the modal run
    void OnDestroy() override;
    void OnTimer(int id) override;
    void OnPaint(QPainter& dc) override;
    void OnSize(int type, int cx, int cy) override;
    void OnMove(const QPoint& topLeft) override;
    bool PreTranslateKey(const ui::KeyEvent& e) override;
    // The logout report, the workers stopped, the playback capital saved; the window then closes.
    bool OnClose() override;

private:
    void CreatePanes();
    void CreatePlayback(MainCommandHooks& hooks);

    TerminalLogic logic_;
    std::unique_ptr<CZEPWnd> container_;
    std::unique_ptr<CMainMessages> messages_;
    std::unique_ptr<MainLayout> layout_;
    std::unique_ptr<MainCommands> commands_;
    std::unique_ptr<MainTickConsumers> tickConsumers_;
    std::unique_ptr<CHistoryTradeRecordDlg> historyTrades_; // made at the first command 3041
    // Its thread feeds the container and the trading core: it goes first.
    std::unique_ptr<CPlaybackControl> playback_;
    std::shared_ptr<void> playbackPanel_; // the playback panel of the dialogs layer
    QRect restoreRect_;
    std::string firmFirst_; // the firm texts the business server gives the account
    std::string firmSecond_;
    std::function<void()> reloadLastRun_;
    CWndNoteList* noteList_ = nullptr;
    bool closing_ = false;
};
