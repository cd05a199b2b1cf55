#pragma once

#include <QPoint>
#include <QString>
#include <functional>

// Helpers for window tests (headless with QT_QPA_PLATFORM=offscreen): the application object,
// and mouse and key input delivered as a person gives it.

class QWidget;

namespace ui {
class Wnd;
}

namespace ui::test {

// The application object of a test program, made on first use with the layer's set-up.
void EnsureApplication();

enum class Mouse { Move, LeftDown, LeftUp, LeftDblClk, RightDown, RightUp };

// A mouse event at a point of the window's client area, delivered to the innermost widget there
// (a grid's viewport, a button inside a panel). `keys`: MK_SHIFT, MK_CONTROL.
void SendMouse(Wnd& wnd, Mouse action, const QPoint& point, unsigned keys = 0);
void Click(Wnd& wnd, const QPoint& point);
void DoubleClick(Wnd& wnd, const QPoint& point); // down, up, double click, up
void RightClick(Wnd& wnd, const QPoint& point);
void Leave(Wnd& wnd); // the pointer leaves the window

// Popup menus wait in their own loop. WhenPopupOpens runs `steps` from inside that wait once a
// popup is on the screen; SendScreenMouse and SendPopupKey give it input as the system does while
// it holds the pointer (every event goes to the innermost popup, at a screen point).
void WhenPopupOpens(std::function<void()> steps);
QWidget* ActivePopup(); // the innermost popup on the screen, nullptr when none
int OpenPopupCount();   // popups on the screen (a menu with an open sub-menu counts two)
void SendScreenMouse(Mouse action, const QPoint& screenPoint);
void SendPopupKey(int qtKey);

// A key press and release to the focus widget of the window (or the window itself).
void SendKey(Wnd& wnd, int qtKey, const QString& text = {});
void TypeText(Wnd& wnd, const QString& text);

// Runs the UI thread's events for `ms` milliseconds (at least once).
void ProcessEvents(int ms = 0);
// Runs events until `done` holds or `timeoutMs` passes; whether it held.
bool WaitUntil(const std::function<bool()>& done, int timeoutMs = 5000);

} // namespace ui::test
