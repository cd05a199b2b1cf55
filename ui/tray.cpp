/*
 * Wraps Qt's tray icon and turns its activations into Windows mouse message numbers, handed to the
 * report callback given at construction. A timer makes the icon flash by swapping it with a
 * transparent picture, and iconShowing_ records which half is on display. Changing the icon,
 * flashing and deleting all go through that flag, so they can be mixed in any order.
 */
#include "ui/tray.h"

#include <QSystemTrayIcon>
#include <QTimer>

#include "ui/message.h"
#include "ui/wnd.h"

namespace ui {

namespace {

// An empty picture of the icon's size: an empty QIcon would remove the icon on some desktops.
QPixmap BlankLike(const QPixmap& icon) {
    // A null icon has no size to copy, so 16 by 16 stands in.
    QPixmap blank(icon.isNull() ? QSize(16, 16) : icon.size());
    blank.fill(Qt::transparent);
    return blank;
}

} // namespace

TrayIcon::TrayIcon(Wnd& owner, int id, std::function<void(unsigned)> report)
    : owner_(owner), report_(std::move(report)), id_(id), tray_(std::make_unique<QSystemTrayIcon>()),
      flash_(std::make_unique<QTimer>()) {
    QObject::connect(tray_.get(), &QSystemTrayIcon::activated, tray_.get(),
                     [this](QSystemTrayIcon::ActivationReason reason) {
                         switch (reason) {
                         case QSystemTrayIcon::DoubleClick:
                             Activate(WM_LBUTTONDBLCLK);
                             break;
                         case QSystemTrayIcon::Context:
                             Activate(WM_RBUTTONDOWN);
                             break;
                         case QSystemTrayIcon::MiddleClick:
                             Activate(WM_MBUTTONUP);
                             break;
                         // A plain click, and any other reason, counts as a left button release.
                         default:
                             Activate(WM_LBUTTONUP);
                             break;
                         }
                     });
    QObject::connect(flash_.get(), &QTimer::timeout, flash_.get(), [this] {
        iconShowing_ = !iconShowing_;
        tray_->setIcon(QIcon(iconShowing_ ? icon_ : BlankLike(icon_)));
    });
}

// Members go in reverse order of declaration, so the timer and the tray icon, and with them their
// connections, are gone before report_ and icon_, which the handlers use. Defined here because the
// header only forward-declares the Qt types.
TrayIcon::~TrayIcon() = default;

bool TrayIcon::Add(const QPixmap& icon, const QString& tip) {
    Modify(icon, tip);
    tray_->show();
    shown_ = true;
    return true;
}

bool TrayIcon::Modify(const QPixmap& icon, const QString& tip) {
    icon_ = icon;
    // While flashing, the current half is kept, so a new icon does not disturb the rhythm;
    // otherwise the real icon is shown.
    if (!flash_->isActive()) iconShowing_ = true;
    tray_->setIcon(QIcon(iconShowing_ ? icon_ : BlankLike(icon_)));
    tray_->setToolTip(tip);
    return true;
}

void TrayIcon::Delete() {
    // Stopping first also puts the real icon back, so a later Add does not start from the blank
    // half.
    SetFlashing(false);
    tray_->hide();
    shown_ = false;
}

bool TrayIcon::IsShown() const {
    return shown_;
}

QString TrayIcon::GetTip() const {
    return tray_->toolTip();
}

void TrayIcon::SetFlashing(bool flashing, int periodMs) {
    if (flashing) {
        // Starting a timer that is already running restarts it with the new period.
        flash_->start(periodMs);
        return;
    }
    flash_->stop();
    iconShowing_ = true;
    tray_->setIcon(QIcon(icon_));
}

bool TrayIcon::IsFlashing() const {
    return flash_->isActive();
}

bool TrayIcon::IsShowingIcon() const {
    return iconShowing_;
}

void TrayIcon::Activate(unsigned mouseMessage) {
    report_(mouseMessage);
}

bool TrayIcon::IsAvailable() {
    return QSystemTrayIcon::isSystemTrayAvailable();
}

} // namespace ui
