#pragma once

#include <QPixmap>
#include <QString>
#include <functional>
#include <memory>

#include "ui/wnd.h"

class QSystemTrayIcon;
class QTimer;

namespace ui {

// The icon in the notification area (Shell_NotifyIcon). Its mouse events reach the owner as a
// posted `callbackMessage` with wParam the icon's id and a payload of the mouse message number
// (WM_LBUTTONUP 514, WM_LBUTTONDBLCLK 515, WM_RBUTTONDOWN 516), as Windows reports them.
// Without a tray on the desktop (and headless) the icon keeps its state and shows nothing.
class TrayIcon {
public:
    template <unsigned Number>
    TrayIcon(Wnd& owner, Message<Number, unsigned> callbackMessage, int id = 1)
        : TrayIcon(owner, id, [this, callbackMessage](unsigned mouseMessage) {
              PostMessage(owner_.GetSafeHwnd(), callbackMessage, id_, mouseMessage);
          }) {}
    ~TrayIcon();
    TrayIcon(const TrayIcon&) = delete;
    TrayIcon& operator=(const TrayIcon&) = delete;

    bool Add(const QPixmap& icon, const QString& tip);    // NIM_ADD
    bool Modify(const QPixmap& icon, const QString& tip); // NIM_MODIFY
    void Delete();                                        // NIM_DELETE
    bool IsShown() const;
    QString GetTip() const;
    // Flashing alternates the icon with an empty one every `periodMs`.
    void SetFlashing(bool flashing, int periodMs = 500);
    bool IsFlashing() const;
    bool IsShowingIcon() const; // false during the empty half of a flash
    // A mouse event on the icon, as the desktop reports it.
    void Activate(unsigned mouseMessage);

    static bool IsAvailable();

private:
    TrayIcon(Wnd& owner, int id, std::function<void(unsigned)> report);
    Wnd& owner_;
    std::function<void(unsigned)> report_;
    int id_;
    QPixmap icon_;
    bool shown_ = false;
    bool iconShowing_ = true;
    std::unique_ptr<QSystemTrayIcon> tray_;
    std::unique_ptr<QTimer> flash_;
};

} // namespace ui
