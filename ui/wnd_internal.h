#pragma once

// Inside the layer only.

class QWidget;

namespace ui {

class Wnd;

// The window that wraps `widget`, or nullptr.
Wnd* Wnd_FromWidget(QWidget* widget);

} // namespace ui

#include <functional>

namespace ui::detail {

// Runs `call` on the UI thread: now when the caller is the UI thread, else queued, and with
// `wait` the caller waits until it has run.
void RunOnUiThread(std::function<void()> call, bool wait);

} // namespace ui::detail

#include <QObject>
#include <functional>

class QEvent;

namespace ui::detail {

// An event filter made of a function, for the inner widgets of a control; it lives as long as
// its owner (a window's signal context).
class EventWatcher : public QObject {
public:
    EventWatcher(QObject* watched, QObject* owner, std::function<bool(QObject*, QEvent*)> onEvent)
        : QObject(owner), onEvent_(std::move(onEvent)) {
        watched->installEventFilter(this);
    }
    bool eventFilter(QObject* watched, QEvent* event) override { return onEvent_(watched, event); }

private:
    std::function<bool(QObject*, QEvent*)> onEvent_;
};

} // namespace ui::detail
