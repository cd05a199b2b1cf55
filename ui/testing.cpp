/*
 * Drives windows from a test by building Qt events and sending them straight to a widget, so each
 * handler has finished when the helper returns. Mouse input for a window goes to the mouse grabber
 * or the innermost child, popup input to the active popup, and keys to the focus widget. Work that
 * handlers post or defer runs only when the test calls ProcessEvents or WaitUntil. Apart from
 * EnsureApplication, which must come first, the input helpers do nothing when their window or
 * popup does not exist.
 */
#include "ui/testing.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QThread>
#include <QTimer>
#include <QWidget>
#include <memory>

#include "ui/application.h"
#include "ui/win_constants.h"
#include "ui/wnd.h"

namespace ui::test {

// Kept to the end of the process: at static destruction Qt's own globals are gone already.
Application* g_testApplication = nullptr;

void EnsureApplication() {
    // The arguments are static because QApplication keeps referring to argc and argv for as long
    // as it lives.
    static int argc = 1;
    static char name[] = "ui_test";
    static char* argv[] = {name, nullptr};
    if (QApplication::instance() != nullptr) return;
    // Must be set before the application object is made, which is when Qt loads its platform
    // plugin. A platform chosen in the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    g_testApplication = std::make_unique<Application>(argc, argv).release();
}

namespace {

// `local` receives the point in the coordinates of the returned widget, which is the window itself
// when no child lies there.
QWidget* TargetAt(Wnd& wnd, const QPoint& point, QPoint& local) {
    QWidget* root = wnd.GetWidget();
    QWidget* child = root->childAt(point);
    QWidget* target = child != nullptr ? child : root;
    local = target->mapFrom(root, point);
    return target;
}

Qt::KeyboardModifiers Modifiers(unsigned keys) {
    Qt::KeyboardModifiers modifiers;
    if ((keys & MK_SHIFT) != 0) modifiers |= Qt::ShiftModifier;
    if ((keys & MK_CONTROL) != 0) modifiers |= Qt::ControlModifier;
    return modifiers;
}

// `held` is the set of buttons still down after the event, as Qt defines it. A press therefore
// lists its own button and a release lists none.
void MouseKind(Mouse action, QEvent::Type& type, Qt::MouseButton& button, Qt::MouseButtons& held) {
    type = QEvent::MouseMove;
    button = Qt::NoButton;
    held = Qt::NoButton;
    switch (action) {
    case Mouse::Move:
        break;
    case Mouse::LeftDown:
        type = QEvent::MouseButtonPress, button = Qt::LeftButton, held = Qt::LeftButton;
        break;
    case Mouse::LeftUp:
        type = QEvent::MouseButtonRelease, button = Qt::LeftButton;
        break;
    case Mouse::LeftDblClk:
        type = QEvent::MouseButtonDblClick, button = Qt::LeftButton, held = Qt::LeftButton;
        break;
    case Mouse::RightDown:
        type = QEvent::MouseButtonPress, button = Qt::RightButton, held = Qt::RightButton;
        break;
    case Mouse::RightUp:
        type = QEvent::MouseButtonRelease, button = Qt::RightButton;
        break;
    }
}

} // namespace

void SendMouse(Wnd& wnd, Mouse action, const QPoint& point, unsigned keys) {
    if (wnd.GetWidget() == nullptr) return;
    QPoint local;
    QWidget* target =
        QWidget::mouseGrabber() != nullptr ? QWidget::mouseGrabber() : TargetAt(wnd, point, local);
    // The grabber need not be a child of `wnd`, so the point travels through their common
    // top-level window. With `wnd` at (30,40) and the grabber at (10,10) in that window, point
    // (5,6) becomes (35,46) and then (25,36).
    if (target == QWidget::mouseGrabber())
        local = target->mapFrom(wnd.GetWidget()->window(),
                                wnd.GetWidget()->mapTo(wnd.GetWidget()->window(), point));
    const QPoint global = wnd.GetWidget()->mapToGlobal(point);
    QEvent::Type type;
    Qt::MouseButton button;
    Qt::MouseButtons held;
    MouseKind(action, type, button, held);
    QMouseEvent event(type, QPointF(local), QPointF(global), button, held, Modifiers(keys));
    QApplication::sendEvent(target, &event);
}

void Click(Wnd& wnd, const QPoint& point) {
    SendMouse(wnd, Mouse::LeftDown, point);
    SendMouse(wnd, Mouse::LeftUp, point);
}

void DoubleClick(Wnd& wnd, const QPoint& point) {
    Click(wnd, point);
    SendMouse(wnd, Mouse::LeftDblClk, point);
    SendMouse(wnd, Mouse::LeftUp, point);
}

void RightClick(Wnd& wnd, const QPoint& point) {
    SendMouse(wnd, Mouse::RightDown, point);
    SendMouse(wnd, Mouse::RightUp, point);
}

// Call it before the call that opens the menu, because that one does not return until the menu
// closes. The timer is then served by the menu's own loop.
void WhenPopupOpens(std::function<void()> steps) {
    auto* poll = new QTimer(QApplication::instance());
    QObject::connect(poll, &QTimer::timeout, poll, [poll, steps = std::move(steps)] {
        if (QApplication::activePopupWidget() == nullptr) return;
        // Stopped before `steps` runs, as event processing inside the steps would otherwise fire
        // it again. Deletion is deferred because the running closure, which holds `steps`, belongs
        // to the timer's connection.
        poll->stop();
        poll->deleteLater();
        steps();
    });
    poll->start(5);
}

QWidget* ActivePopup() {
    return QApplication::activePopupWidget();
}

int OpenPopupCount() {
    int count = 0;
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (top->isVisible() && (top->windowType() == Qt::Popup)) ++count;
    }
    return count;
}

void SendScreenMouse(Mouse action, const QPoint& screenPoint) {
    QWidget* popup = QApplication::activePopupWidget();
    if (popup == nullptr) return;
    QEvent::Type type;
    Qt::MouseButton button;
    Qt::MouseButtons held;
    MouseKind(action, type, button, held);
    // The point may lie outside the popup, giving negative or too large local coordinates; that is
    // how a popup sees a click elsewhere.
    QMouseEvent event(type, QPointF(popup->mapFromGlobal(screenPoint)), QPointF(screenPoint), button, held,
                      Qt::NoModifier);
    QApplication::sendEvent(popup, &event);
}

void SendPopupKey(int qtKey) {
    QWidget* popup = QApplication::activePopupWidget();
    if (popup == nullptr) return;
    QKeyEvent press(QEvent::KeyPress, qtKey, Qt::NoModifier);
    QApplication::sendEvent(popup, &press);
}

void Leave(Wnd& wnd) {
    if (wnd.GetWidget() == nullptr) return;
    QEvent event(QEvent::Leave);
    QApplication::sendEvent(wnd.GetWidget(), &event);
}

void SendKey(Wnd& wnd, int qtKey, const QString& text) {
    if (wnd.GetWidget() == nullptr) return;
    QWidget* focus = wnd.GetWidget()->window()->focusWidget();
    // Chosen once, so the release goes to the widget that got the press even if the press moved
    // the focus.
    QWidget* target = focus != nullptr ? focus : wnd.GetWidget();
    QKeyEvent press(QEvent::KeyPress, qtKey, Qt::NoModifier, text);
    QApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, qtKey, Qt::NoModifier, text);
    QApplication::sendEvent(target, &release);
}

void TypeText(Wnd& wnd, const QString& text) {
    // Qt's codes for Latin letters and digits equal the upper-case character: 'a' is sent as key
    // 0x41 with the text "a", '5' as 0x35 with "5".
    for (const QChar c : text)
        SendKey(wnd, c.isLetter() ? c.toUpper().unicode() : c.unicode(), QString(c));
}

namespace {

// Outside a running loop processEvents leaves deferred deletions alone; a test wants them done.
void RunEventsOnce() {
    QApplication::processEvents(QEventLoop::AllEvents, 10);
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace

void ProcessEvents(int ms) {
    QElapsedTimer timer;
    timer.start();
    // The body runs before the clock is read, so 0 ms still gives exactly one round, without the
    // sleep.
    do {
        RunEventsOnce();
        if (ms > 0) QThread::msleep(1);
    } while (timer.elapsed() < ms);
}

bool WaitUntil(const std::function<bool()>& done, int timeoutMs) {
    QElapsedTimer timer;
    timer.start();
    // The condition is tested ahead of the deadline: one that already holds needs no events, and
    // one met in the last round still counts.
    while (!done()) {
        if (timer.elapsed() > timeoutMs) return false;
        RunEventsOnce();
        QThread::msleep(1);
    }
    return true;
}

} // namespace ui::test
