/*
 * Gives Qt widgets the behaviour of Win32 windows: messages, command and notification maps,
 * numbered timers, hover tracking and handles. A Wnd holds a bridge object that filters the events
 * of its widget and turns them into calls of the Wnd's virtual handlers, whose result says whether
 * Qt still sees the event. A posted message takes another path: the handle registry finds the
 * bridge under a lock, Qt queues the event, and the bridge dispatches it on its own thread. Most
 * calls on a Wnd without a widget do nothing or return an empty value, so attaching comes first;
 * maps, id and style live in the bridge and outlast the widget.
 */
#include "ui/wnd.h"

#include <QApplication>
#include <QBitmap>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QEvent>
#include <QImage>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QMoveEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPalette>
#include <QPointer>
#include <QResizeEvent>
#include <QTimer>
#include <QToolTip>
#include <QVariant>
#include <QWheelEvent>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <atomic>
#include <map>
#include <mutex>
#include <stdexcept>
#include <string>
#include <tuple>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "platform/debug_output.h"
#include "ui/application.h"
#include "ui/metrics.h"
#include "ui/wnd_internal.h"

namespace ui {

namespace {

// The property holds a WndBridge pointer as void*. The readers cast it straight back to
// WndBridge*, so exactly that type must be stored, not a QObject*.
constexpr const char* kWndProperty = "_ui_wnd";

// A posted message on its way to a window's UI thread.
class PostedMessageEvent : public QEvent {
public:
    // The payload is moved into the event, which owns it until Qt has delivered or dropped the
    // event.
    PostedMessageEvent(unsigned msg, std::intptr_t wParam, Payload lParam)
        : QEvent(Type()), msg_(msg), wParam_(wParam), lParam_(std::move(lParam)) {}
    // The number is registered once, on first use. Initialisation of a function static is thread
    // safe, which matters because a worker may be the first to post.
    static QEvent::Type Type() {
        static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
        return type;
    }
    unsigned msg_;
    std::intptr_t wParam_;
    Payload lParam_;
};

// Packs the buttons still held and the modifiers into MK_ bits: a move with the left button and
// Shift down gives MK_LBUTTON | MK_SHIFT. On a release Qt has already taken the released button
// out of `buttons`, so its bit is missing.
unsigned MouseFlags(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers) {
    unsigned flags = 0;
    if (buttons & Qt::LeftButton) flags |= MK_LBUTTON;
    if (buttons & Qt::RightButton) flags |= MK_RBUTTON;
    if (buttons & Qt::MiddleButton) flags |= MK_MBUTTON;
    if (modifiers & Qt::ShiftModifier) flags |= MK_SHIFT;
    if (modifiers & Qt::ControlModifier) flags |= MK_CONTROL;
    return flags;
}

// Carries both key codes, because virtualKey is 0 for a key that Key_ToVirtualKey does not know;
// qtKey and text still tell such keys apart.
KeyEvent ToKeyEvent(const QKeyEvent& e) {
    KeyEvent key;
    key.qtKey = e.key();
    key.virtualKey = Key_ToVirtualKey(e.key());
    key.text = e.text();
    key.shift = (e.modifiers() & Qt::ShiftModifier) != 0;
    key.control = (e.modifiers() & Qt::ControlModifier) != 0;
    key.alt = (e.modifiers() & Qt::AltModifier) != 0;
    key.autoRepeat = e.isAutoRepeat();
    return key;
}

} // namespace

namespace detail {

// The handle registry: handles stay valid numbers after their window is gone, so a worker
// thread that posts to a closed window posts to nothing.
class HandleRegistry {
public:
    static HandleRegistry& Instance() {
        static HandleRegistry registry;
        return registry;
    }
    // Numbers count up from 1, so 0 can mean "no window". A bridge that attaches again gets a new
    // number, and posts to the old one fail.
    Hwnd Add(WndBridge* bridge) {
        std::lock_guard lock(mutex_);
        const Hwnd handle = next_++;
        bridges_[handle] = bridge;
        return handle;
    }
    void Remove(Hwnd handle) {
        std::lock_guard lock(mutex_);
        bridges_.erase(handle);
    }
    bool Post(Hwnd handle, unsigned msg, std::intptr_t wParam, Payload lParam);
    // Taken by the UI thread before it reads a posted message, so that what the poster wrote is
    // seen to happen before (Qt's own queue is invisible to thread checkers).
    void Sync() { std::lock_guard lock(mutex_); }
    // The pointer is used after the lock is released, so the lock alone does not keep the bridge
    // alive. Wnd_FromHandle therefore turns away other threads before it calls this.
    WndBridge* Find(Hwnd handle) {
        std::lock_guard lock(mutex_);
        const auto it = bridges_.find(handle);
        return it == bridges_.end() ? nullptr : it->second;
    }

private:
    std::mutex mutex_;
    std::unordered_map<Hwnd, WndBridge*> bridges_;
    Hwnd next_ = 1;
};

// Everything a window keeps about its widget; the widget's events come here first.
// A key press reaches the focus widget first; one it leaves unhandled travels on to the parents.
static bool PassedOnFromFocus(QObject* watched) {
    // The cast relies on the caller having checked isWidgetType(). An ancestor of the focus widget
    // can only be seeing a press on its way up; the focus widget itself gives false and is walked.
    auto* widget = static_cast<QWidget*>(watched);
    QWidget* focus = widget->window()->focusWidget();
    return focus != nullptr && focus != widget && widget->isAncestorOf(focus);
}

// The one application-wide filter of key preview, installed while some window previews keys. A
// key press walks from the widget it is meant for up to its top-level window, as
// PreTranslateMessage does: the innermost previewing window answers first and the main window's
// table only sees what the focused control left.
class KeyPreviewWalk : public QObject {
public:
    // Counts the previewing windows: the first installs the filter and the last removes it, so an
    // application without preview pays nothing per event. EnableKeyPreview calls this on a real
    // change only, which keeps the count balanced.
    static void Enable(bool enable) {
        static KeyPreviewWalk walk;
        if (qApp == nullptr) return;
        if (enable && walk.users_++ == 0) qApp->installEventFilter(&walk);
        if (!enable && walk.users_ > 0 && --walk.users_ == 0) qApp->removeEventFilter(&walk);
    }

    // Every event of the application passes here, posted messages too: the registry's lock
    // orders their poster's writes before this read (Qt's own queue is invisible to thread checkers).
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    int users_ = 0;
};

// Being a QObject, the bridge can receive posted events, filter events and serve as the context of
// connections; all three end when it is destroyed.
class WndBridge : public QObject {
public:
    // Both timers are single shot: mouse moves start them again, so they measure how long the
    // pointer has rested.
    explicit WndBridge(Wnd& wnd) : wnd_(wnd) {
        hoverTimer_.setSingleShot(true);
        QObject::connect(&hoverTimer_, &QTimer::timeout, this, [this] { HoverElapsed(); });
        tipTimer_.setSingleShot(true);
        QObject::connect(&tipTimer_, &QTimer::timeout, this, [this] { ShowTip(); });
    }
    // Takes the handle out of the registry before the QObject part dies, so no other thread can
    // post to a half-destroyed bridge.
    ~WndBridge() override { Detach(); }

    // A bridge serves one widget at a time, so the old one is let go first. That also stops timers
    // and key preview set up before this call; they have to be set again afterwards. The handle is
    // published last, when the bridge is ready to receive messages.
    void Attach(QWidget* widget, bool owned) {
        Detach();
        widget_ = widget;
        owned_ = owned;
        widget->setProperty(kWndProperty, QVariant::fromValue<void*>(this));
        widget->installEventFilter(this);
        // Without tracking Qt reports moves only while a button is down, and neither hover nor
        // tooltip would work.
        widget->setMouseTracking(true);
        // A Qt parent may delete the widget at any time; this connection is how the bridge learns
        // of it.
        destroyedConnection_ = QObject::connect(widget, &QObject::destroyed, this, [this] { WidgetGone(); });
        handle_ = HandleRegistry::Instance().Add(this);
    }

    // Lets go of the widget; deletes it when the window made it.
    void Detach() {
        // The handle goes first: from here on posts return false, and no new message can be queued
        // while the rest is taken down.
        if (handle_ != 0) HandleRegistry::Instance().Remove(handle_);
        handle_ = 0;
        StopAll();
        if (widget_ == nullptr) return;
        // Disconnected before the delete below, so that deleting the widget here does not also run
        // WidgetGone.
        QObject::disconnect(destroyedConnection_);
        QObject::disconnect(widget_, nullptr, this, nullptr);
        // With the filter gone, the events Qt sends while the widget is torn down no longer reach
        // the window's handlers. This matters in the destructor, where the derived part of the Wnd
        // no longer exists.
        widget_->removeEventFilter(this);
        for (const auto& input : inputs_) {
            // An input widget may have been destroyed on its own; its QPointer is then null.
            if (input != nullptr) input->removeEventFilter(this);
        }
        inputs_.clear();
        widget_->setProperty(kWndProperty, QVariant());
        if (owned_) delete widget_.data();
        widget_ = nullptr;
    }

    // The input must be a descendant of the window's widget, because its mouse positions are
    // converted with mapTo, which needs an ancestor as its target.
    void AddInput(QWidget* input) {
        input->installEventFilter(this);
        input->setMouseTracking(true);
        inputs_.emplace_back(input);
    }
    bool IsInput(QObject* watched) const {
        for (const auto& input : inputs_) {
            if (input == watched) return true;
        }
        return false;
    }

    // Runs from the destroyed signal, when the widget must not be used any more. So this only
    // forgets it, without removing filters or clearing the property as Detach does. OnDestroy is
    // not called on this path.
    void WidgetGone() {
        if (handle_ != 0) HandleRegistry::Instance().Remove(handle_);
        handle_ = 0;
        StopAll();
        widget_ = nullptr;
        inputs_.clear();
    }

    void StopAll() {
        // A timer may be the one whose timeout is running now.
        for (auto& [id, entry] : timers_) {
            // Stopped at once, since deleteLater leaves the timer alive until control is back in
            // the event loop.
            entry.timer->stop();
            entry.timer.release()->deleteLater();
        }
        timers_.clear();
        hoverTimer_.stop();
        tipTimer_.stop();
        tracking_ = false;
        trackingLeave_ = false;
        // Gives up this window's share of the application-wide filter; otherwise the count would
        // stay up after the window is gone.
        EnableKeyPreview(false);
    }

    // One timer per id: setting an id again replaces its callback and restarts it. SetTimer(1,
    // 500) followed by SetTimer(1, 200) leaves a single timer of 200 ms. It repeats until it is
    // killed or the widget is let go.
    void SetTimer(int id, int elapseMs, std::function<void()> callback) {
        auto& entry = timers_[id];
        if (entry.timer == nullptr) {
            entry.timer = std::make_unique<QTimer>();
            QObject::connect(entry.timer.get(), &QTimer::timeout, this, [this, id] { TimerElapsed(id); });
        }
        entry.callback = std::move(callback);
        entry.timer->start(elapseMs);
    }
    void KillTimer(int id) {
        const auto it = timers_.find(id);
        if (it == timers_.end()) return;
        it->second.timer->stop();
        // The timer may be the one whose timeout is running now.
        it->second.timer.release()->deleteLater();
        timers_.erase(it);
    }
    bool HasTimer(int id) const { return timers_.count(id) != 0; }
    // -1 stands for "no such timer", because 0 is a valid interval.
    int TimerInterval(int id) const {
        const auto it = timers_.find(id);
        return it == timers_.end() ? -1 : it->second.timer->interval();
    }

    // Looks the id up again instead of keeping a reference to the entry. Nothing of the entry is
    // touched after the callback or OnTimer, as either may kill the timer or change the map.
    void TimerElapsed(int id) {
        const auto it = timers_.find(id);
        if (it == timers_.end()) return;
        if (it->second.callback) {
            // Copied because killing or resetting the timer would otherwise destroy the function
            // while it runs.
            const auto callback = it->second.callback; // may kill its own timer
            callback();
        } else {
            wnd_.OnTimer(id);
        }
    }

    // The hover clock starts now, without waiting for a move. Calling again restarts it, with the
    // new time.
    void TrackHover(int hoverMs) {
        tracking_ = true;
        trackingLeave_ = true;
        hoverMs_ = hoverMs;
        hoverTimer_.start(hoverMs_);
    }
    // The hover ends hover tracking only; the leave is still reported, as TrackMouseEvent does.
    void HoverElapsed() {
        if (!tracking_ || widget_ == nullptr) return;
        // Cleared before the call, so OnMouseHover may ask for the next hover itself. A hover is
        // reported once per TrackHover.
        tracking_ = false;
        MouseEvent e;
        e.point = lastPoint_;
        e.screenPoint = widget_->mapToGlobal(lastPoint_);
        wnd_.OnMouseHover(e);
    }

    // Text and position are read when the delay ends, so a text cleared or changed in the meantime
    // takes effect.
    void ShowTip() {
        if (widget_ != nullptr && !tipText_.isEmpty())
            QToolTip::showText(widget_->mapToGlobal(lastPoint_), tipText_, widget_);
    }

    bool PreviewKey(const KeyEvent& key) { return keyPreview_ && wnd_.PreTranslateKey(key); }

    // The early return makes a window count at most once in KeyPreviewWalk, however often it is
    // enabled.
    void EnableKeyPreview(bool enable) {
        if (enable == keyPreview_) return;
        keyPreview_ = enable;
        KeyPreviewWalk::Enable(enable);
    }

    bool eventFilter(QObject* watched, QEvent* event) override;
    bool event(QEvent* event) override {
        HandleRegistry::Instance().Sync();
        if (event->type() != PostedMessageEvent::Type()) return QObject::event(event);
        auto* posted = static_cast<PostedMessageEvent*>(event);
        // A message queued before Detach can arrive after it. With no widget attached it is
        // dropped, yet still reported as processed.
        if (widget_ != nullptr) wnd_.DispatchMessage(posted->msg_, posted->wParam_, posted->lParam_);
        return true;
    }

    // The Wnd owns this bridge, so the reference lives as long as it is needed.
    Wnd& wnd_;
    QPointer<QWidget> widget_;
    std::vector<QPointer<QWidget>> inputs_; // further widgets whose input is the window's
    // Tells Detach whether to delete the widget or merely let go of it.
    bool owned_ = false;
    bool consumesMouse_ = false; // a plain window keeps its clicks from its parent
    // 0 while no widget is attached.
    Hwnd handle_ = 0;
    int id_ = 0;
    unsigned style_ = 0;
    QString className_;
    bool ownerPaint_ = false;
    // Filled during OnPaint and empty at other times; PaintRegion() then falls back to the whole
    // client area.
    QRegion paintRegion_;
    QMetaObject::Connection destroyedConnection_;

    struct TimerEntry {
        std::unique_ptr<QTimer> timer;
        std::function<void()> callback;
    };
    std::map<int, TimerEntry> timers_;

    QTimer hoverTimer_;
    int hoverMs_ = 400;
    // Hover and leave are tracked apart: the hover clears this flag but not trackingLeave_, so the
    // leave is still reported later.
    bool tracking_ = false;
    bool trackingLeave_ = false;
    // Last reported mouse position, in coordinates of widget_ even when the move came from an
    // input widget.
    QPoint lastPoint_;

    QTimer tipTimer_;
    QString tipText_;
    int tipDelayMs_ = 500;

    // In coordinates of widget_. While it is empty, no press starts a drag.
    QRect captionBand_;
    bool dragging_ = false;
    // Pointer and window positions at the press. Each move is measured from these two, so rounding
    // or skipped moves cannot add up.
    QPoint dragPressGlobal_;
    QPoint dragWindowStart_;

    bool keyPreview_ = false;

    // Entries are (message, code, handler), searched from the front. MapRaw refuses entries that
    // would overlap, so the order does not decide who answers.
    std::vector<std::tuple<unsigned, int, Wnd::RawHandler>> messageMap_;
    std::vector<std::tuple<int, int, std::function<void()>>> commandMap_;
    std::vector<std::tuple<int, int, Wnd::RawNotifyHandler>> notifyMap_;

private:
    bool MouseEventFor(QObject* watched, QMouseEvent* me);
    bool CaptionDrag(QMouseEvent* me);
};

// True means that the message was queued, not that it was handled: the window may lose its widget
// before it arrives. With an unknown handle the payload is simply destroyed.
bool HandleRegistry::Post(Hwnd handle, unsigned msg, std::intptr_t wParam, Payload lParam) {
    std::lock_guard lock(mutex_);
    const auto it = bridges_.find(handle);
    if (it == bridges_.end()) return false;
    // Under the registry lock: the bridge cannot be destroyed in between, and Qt drops the events
    // of an object that is deleted later.
    QCoreApplication::postEvent(
        it->second, std::make_unique<PostedMessageEvent>(msg, wParam, std::move(lParam)).release());
    return true;
}

// Drags the whole top-level window by a band of this widget. Returning true keeps the event from
// the window's own handlers. A double click in the band starts nothing here and goes on to
// OnLButtonDblClk.
bool WndBridge::CaptionDrag(QMouseEvent* me) {
    QWidget* window = widget_->window();
    if (me->type() == QEvent::MouseButtonPress && me->button() == Qt::LeftButton &&
        captionBand_.contains(me->position().toPoint())) {
        // Where the platform can move the window itself, it takes over and dragging_ stays false.
        // The lines below are the fallback, following the pointer by hand.
        if (window->windowHandle() != nullptr && window->windowHandle()->startSystemMove()) return true;
        dragging_ = true;
        dragPressGlobal_ = me->globalPosition().toPoint();
        dragWindowStart_ = window->pos();
        return true;
    }
    if (!dragging_) return false;
    if (me->type() == QEvent::MouseMove) {
        // Global positions are used because local ones shift along with the window. Pressed at
        // (500, 300) with the window at (100, 100), a pointer at (520, 310) puts the window at
        // (120, 110).
        window->move(dragWindowStart_ + (me->globalPosition().toPoint() - dragPressGlobal_));
        return true;
    }
    // The release of any button ends the drag.
    if (me->type() == QEvent::MouseButtonRelease) {
        dragging_ = false;
        return true;
    }
    return false;
}

// Returns whether the window handled the event. The middle button has no handler of its own; it
// shows in the flags alone.
bool WndBridge::MouseEventFor(QObject* watched, QMouseEvent* me) {
    auto* source = static_cast<QWidget*>(watched);
    QPoint point = me->position().toPoint();
    // Handlers get coordinates of the window's own widget: (5, 5) in an input placed at (10, 20)
    // becomes (15, 25).
    if (source != widget_) point = source->mapTo(widget_, point);
    if (!captionBand_.isEmpty() && source == widget_ && CaptionDrag(me)) return true;

    MouseEvent e;
    e.point = point;
    e.screenPoint = me->globalPosition().toPoint();
    e.flags = MouseFlags(me->buttons(), me->modifiers());
    switch (me->type()) {
    case QEvent::MouseMove:
        lastPoint_ = point;
        // Each move starts the clock again, so the hover comes once the pointer has rested for
        // hoverMs_. The tooltip delay below works the same way.
        if (tracking_) hoverTimer_.start(hoverMs_);
        if (!tipText_.isEmpty()) tipTimer_.start(tipDelayMs_);
        return wnd_.OnMouseMove(e);
    case QEvent::MouseButtonPress:
        if (me->button() == Qt::LeftButton) return wnd_.OnLButtonDown(e);
        if (me->button() == Qt::RightButton) return wnd_.OnRButtonDown(e);
        return false;
    case QEvent::MouseButtonRelease:
        if (me->button() == Qt::LeftButton) return wnd_.OnLButtonUp(e);
        if (me->button() == Qt::RightButton) return wnd_.OnRButtonUp(e);
        return false;
    case QEvent::MouseButtonDblClick:
        if (me->button() == Qt::LeftButton) return wnd_.OnLButtonDblClk(e);
        // Qt sends a double click in place of the second press, so it is passed on as a press;
        // otherwise quick right clicks would lose every other one.
        if (me->button() == Qt::RightButton) return wnd_.OnRButtonDown(e);
        return false;
    default:
        return false;
    }
}

// Returning true swallows the press before the target widget sees it; that is how a previewing
// window takes a key.
bool KeyPreviewWalk::eventFilter(QObject* watched, QEvent* event) {
    HandleRegistry::Instance().Sync();
    if (event->type() != QEvent::KeyPress || !watched->isWidgetType()) return false;
    // A press the focus widget left unhandled travels on to its parents: it was walked already.
    if (PassedOnFromFocus(watched)) return false;
    const KeyEvent key = ToKeyEvent(*static_cast<QKeyEvent*>(event));
    // The loop ends at the top-level window, so a dialog's keys do not reach the window that owns
    // the dialog.
    for (auto* widget = static_cast<QWidget*>(watched); widget != nullptr;
         widget = widget->isWindow() ? nullptr : widget->parentWidget()) {
        // A widget without a window has no such property, which reads as a null pointer; it is
        // skipped and the walk goes on.
        auto* bridge = static_cast<WndBridge*>(widget->property(kWndProperty).value<void*>());
        if (bridge != nullptr && bridge->PreviewKey(key)) return true;
    }
    return false;
}

// True stops the event here and the widget does not get it; false lets the widget handle it as
// well. Size, move, focus and show events are reported and then passed on, since Qt's own handling
// still has to run.
bool WndBridge::eventFilter(QObject* watched, QEvent* event) {
    if (widget_ == nullptr) return false;
    const bool mine = watched == widget_ || IsInput(watched);
    if (!mine) return false;
    switch (event->type()) {
    case QEvent::Paint:
        // Input widgets paint themselves, and so does a window without owner paint.
        if (!ownerPaint_ || watched != widget_) return false;
        {
            paintRegion_ = static_cast<QPaintEvent*>(event)->region();
            // Qt allows painting on a widget only during its paint event, which is the case here.
            // The inner block ends the painter before the filter returns.
            QPainter painter(widget_);
            wnd_.OnPaint(painter);
            paintRegion_ = QRegion();
        }
        return true;
    case QEvent::MouseMove:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
        // With consumesMouse_ set, the event stops here even if no handler wanted it. Otherwise Qt
        // would offer an unhandled click to the parent widget.
        return MouseEventFor(watched, static_cast<QMouseEvent*>(event)) || consumesMouse_;
    case QEvent::Wheel: {
        auto* we = static_cast<QWheelEvent*>(event);
        MouseEvent e;
        e.point = static_cast<QWidget*>(watched)->mapTo(widget_, we->position().toPoint());
        e.screenPoint = we->globalPosition().toPoint();
        e.flags = MouseFlags(we->buttons(), we->modifiers());
        // Qt counts in eighths of a degree, so one notch of a common wheel gives 120, the same
        // figure Windows uses. Horizontal scrolling is left out.
        e.wheelDelta = we->angleDelta().y();
        return wnd_.OnMouseWheel(e) || consumesMouse_;
    }
    case QEvent::Leave:
        // Leaving an input widget may just mean that the pointer moved elsewhere within the
        // window, so it does not count.
        if (watched != widget_) return false;
        tipTimer_.stop();
        if (trackingLeave_) {
            // Cleared before the call, so that OnMouseLeave may start tracking again.
            tracking_ = trackingLeave_ = false;
            hoverTimer_.stop();
            wnd_.OnMouseLeave();
        }
        return false;
    case QEvent::KeyPress: {
        // Unhandled keys go on to the widget and from there, if it ignores them too, to its
        // parents.
        return wnd_.OnKeyDown(ToKeyEvent(*static_cast<QKeyEvent*>(event)));
    }
    case QEvent::KeyRelease:
        return wnd_.OnKeyUp(ToKeyEvent(*static_cast<QKeyEvent*>(event)));
    case QEvent::InputMethod: {
        auto* im = static_cast<QInputMethodEvent*>(event);
        // An empty commit string means that text is still being composed. That stays with the
        // widget, and finished text alone is reported as a key.
        if (im->commitString().isEmpty()) return false;
        KeyEvent key;
        // Committed text has no key of its own: qtKey is not set here, and the handler finds the
        // characters in `text`.
        key.virtualKey = VK_PROCESSKEY;
        key.text = im->commitString();
        return wnd_.OnKeyDown(key);
    }
    case QEvent::ContextMenu:
        return wnd_.OnContextMenu(static_cast<QContextMenuEvent*>(event)->globalPos());
    case QEvent::Resize:
        if (watched == widget_) {
            const QSize size = static_cast<QResizeEvent*>(event)->size();
            const int type = widget_->isMaximized()   ? SIZE_MAXIMIZED
                             : widget_->isMinimized() ? SIZE_MINIMIZED
                                                      : SIZE_RESTORED;
            wnd_.OnSize(type, size.width(), size.height());
        }
        return false;
    case QEvent::WindowStateChange:
        // As WM_SIZE on Windows: minimising and restoring a window resize it to and from nothing.
        if (watched == widget_ &&
            (static_cast<QWindowStateChangeEvent*>(event)->oldState() & Qt::WindowMinimized) !=
                (widget_->windowState() & Qt::WindowMinimized))
            wnd_.OnSize(widget_->isMinimized() ? SIZE_MINIMIZED : SIZE_RESTORED, widget_->width(),
                        widget_->height());
        return false;
    case QEvent::Move:
        if (watched == widget_) wnd_.OnMove(static_cast<QMoveEvent*>(event)->pos());
        return false;
    case QEvent::FocusIn:
        if (watched == widget_) wnd_.OnSetFocus();
        return false;
    case QEvent::FocusOut:
        if (watched == widget_) wnd_.OnKillFocus();
        return false;
    case QEvent::Show:
    case QEvent::Hide:
        if (watched == widget_) wnd_.OnShowWindow(event->type() == QEvent::Show);
        return false;
    case QEvent::Close:
        // OnClose returns true to keep the window open. The event must be ignored as well as
        // consumed, because Qt reads its accepted flag to decide whether to close.
        if (watched == widget_ && wnd_.OnClose()) {
            event->ignore();
            return true;
        }
        return false;
    default:
        return false;
    }
}

} // namespace detail

// Looks at this one widget and not at its parents; GetParent does the climbing.
Wnd* Wnd_FromWidget(QWidget* widget) {
    if (widget == nullptr) return nullptr;
    void* bridge = widget->property(kWndProperty).value<void*>();
    return bridge == nullptr ? nullptr : &static_cast<detail::WndBridge*>(bridge)->wnd_;
}

Wnd* Wnd_FromHandle(Hwnd handle) {
    // Another thread could see the window destroyed right after the lookup, so it gets null even
    // for a live handle. Workers post by handle instead.
    if (!IsUiThread()) return nullptr;
    detail::WndBridge* bridge = detail::HandleRegistry::Instance().Find(handle);
    return bridge == nullptr ? nullptr : &bridge->wnd_;
}

namespace detail {

// Runs the handler before it returns, on the caller's stack. A null target gives 0, but the thread
// check comes first and applies to it too.
std::intptr_t Send(Wnd* target, unsigned msg, std::intptr_t wParam, const Payload& lParam) {
    if (!IsUiThread()) {
        platform::DebugOutput("ui::SendMessage called off the UI thread; post instead\n");
        std::abort();
    }
    return target == nullptr ? 0 : target->DispatchMessage(msg, wParam, lParam);
}

// May be called from any thread; the handler runs later on the thread the bridge lives in.
bool Post(Hwnd target, unsigned msg, std::intptr_t wParam, Payload lParam) {
    return HandleRegistry::Instance().Post(target, msg, wParam, std::move(lParam));
}

// The first use of a (number, code) pair fixes its payload type for the whole process; a later use
// with another type throws. If message 1024, code 0 is first seen with int, declaring it with
// QString fails, while code 1 is still free.
void CheckMessageType(unsigned number, int code, std::type_index type) {
    static std::mutex mutex;
    static std::map<std::pair<unsigned, int>, std::type_index> types;
    std::lock_guard lock(mutex);
    // emplace leaves an existing entry alone, so `it` points at the first type either way.
    const auto [it, added] = types.emplace(std::make_pair(number, code), type);
    if (!added && it->second != type)
        throw std::logic_error("message " + std::to_string(number) + " code " + std::to_string(code) +
                               " declared with two payload types");
}

} // namespace detail

// ---- Wnd ----

Wnd::Wnd() : bridge_(std::make_unique<detail::WndBridge>(*this)) {}

// Defined here because WndBridge must be complete to be deleted. The bridge detaches as it dies,
// without a call of OnDestroy: a derived class that needs it must have DestroyWindow called
// earlier.
Wnd::~Wnd() = default;

// Fails on a window that already has a widget. Size comes before OnCreate, so that it can lay out
// children, and showing comes last, so that a half-built window is not seen. A parent without a
// widget counts as none.
bool Wnd::Create(const QString& text, unsigned style, const QRect& rect, Wnd* parent, int id) {
    if (IsWindow()) return false;
    if (!CreateAndAttach(parent != nullptr ? parent->GetWidget() : nullptr, style, id, text, true))
        return false;
    GetWidget()->setGeometry(rect);
    // -1 refuses the creation. The window is then destroyed the normal way, which includes
    // OnDestroy.
    if (OnCreate() == -1) {
        DestroyWindow();
        return false;
    }
    // Called with false as well: Qt shows a child together with its parent unless it was hidden
    // explicitly.
    GetWidget()->setVisible((style & WS_VISIBLE) != 0);
    return true;
}

// The style is set before attaching, so OnAttached can read it, whereas the text must wait because
// it is kept in the widget. PreSubclassWindow comes last and finds everything in place.
bool Wnd::CreateAndAttach(QWidget* parent, unsigned style, int id, const QString& text, bool owned) {
    QWidget* widget = CreateWidget(parent, style);
    if (widget == nullptr) return false;
    SetStyle(style);
    if (!AttachWidget(widget, owned)) {
        // The widget was made here and nobody else has taken it over, so it is deleted whatever
        // `owned` says.
        delete widget;
        return false;
    }
    SetDlgCtrlID(id);
    if (!text.isEmpty()) SetWindowText(text);
    if ((style & WS_DISABLED) != 0) widget->setEnabled(false);
    PreSubclassWindow();
    return true;
}

// OnDestroy runs while the widget is still attached, so it can still read texts and sizes. A
// second call finds no window and does nothing.
void Wnd::DestroyWindow() {
    if (!IsWindow()) return;
    OnDestroy();
    const bool owned = bridge_->owned_;
    // Both are saved first, since Detach clears widget_. The QPointer turns null if Detach has
    // deleted the widget.
    QPointer<QWidget> widget = bridge_->widget_;
    bridge_->Detach();
    // A window attached to a dialog's widget destroys that widget too, as DestroyWindow does.
    if (!owned && widget != nullptr) delete widget.data();
}

bool Wnd::IsWindow() const {
    return bridge_->widget_ != nullptr;
}

QWidget* Wnd::GetWidget() const {
    return bridge_->widget_;
}

Hwnd Wnd::GetSafeHwnd() const {
    return bridge_->handle_;
}

int Wnd::GetDlgCtrlID() const {
    return bridge_->id_;
}

void Wnd::SetDlgCtrlID(int id) {
    bridge_->id_ = id;
}

unsigned Wnd::GetStyle() const {
    return bridge_->style_;
}

// Records the value for GetStyle; the widget itself is not changed.
void Wnd::SetStyle(unsigned style) {
    bridge_->style_ = style;
}

QString Wnd::GetWindowClassName() const {
    return bridge_->className_;
}

void Wnd::SetWindowClassName(const QString& name) {
    bridge_->className_ = name;
}

// Climbs to the nearest ancestor that has a Wnd and skips plain widgets between, such as
// containers. So commands reach the right window however deep the control is nested.
Wnd* Wnd::GetParent() const {
    QWidget* widget = GetWidget();
    for (QWidget* p = widget != nullptr ? widget->parentWidget() : nullptr; p != nullptr;
         p = p->parentWidget()) {
        if (Wnd* wnd = Wnd_FromWidget(p)) return wnd;
    }
    return nullptr;
}

// Returns whether the window was visible before, not whether the call succeeded.
bool Wnd::ShowWindow(int command) {
    QWidget* w = GetWidget();
    if (w == nullptr) return false;
    const bool wasVisible = w->isVisible();
    switch (command) {
    case SW_HIDE:
        w->hide();
        break;
    case SW_SHOWNOACTIVATE:
    case SW_SHOWNA:
        // The attribute stays on the widget after the call, which is why the activating cases
        // below switch it off again.
        w->setAttribute(Qt::WA_ShowWithoutActivating, true);
        w->show();
        break;
    case SW_SHOWMAXIMIZED:
        w->showMaximized();
        break;
    case SW_SHOWMINIMIZED:
    case SW_MINIMIZE:
        w->showMinimized();
        break;
    case SW_RESTORE:
        w->showNormal();
        break;
    case SW_SHOWNORMAL: // shown, activated and, when minimised or maximised, restored
        w->setAttribute(Qt::WA_ShowWithoutActivating, false);
        w->showNormal();
        break;
    default:
        w->setAttribute(Qt::WA_ShowWithoutActivating, false);
        w->show();
        break;
    }
    return wasVisible;
}

bool Wnd::IsWindowVisible() const {
    return GetWidget() != nullptr && GetWidget()->isVisible();
}

void Wnd::EnableWindow(bool enable) {
    if (GetWidget() != nullptr) GetWidget()->setEnabled(enable);
}

bool Wnd::IsWindowEnabled() const {
    return GetWidget() != nullptr && GetWidget()->isEnabled();
}

void Wnd::SetWindowText(const QString& text) {
    if (GetWidget() != nullptr) GetWidget()->setWindowTitle(text);
}

QString Wnd::GetWindowText() const {
    return GetWidget() != nullptr ? GetWidget()->windowTitle() : QString();
}

void Wnd::SetFont(const QFont& font, bool redraw) {
    if (GetWidget() == nullptr) return;
    GetWidget()->setFont(font);
    if (redraw) GetWidget()->update();
}

namespace {

// Controls draw their text with different roles, depending on whether they act as label, field or
// button. Setting all three colours any of them; the backgrounds below follow the same idea.
constexpr QPalette::ColorRole kTextRoles[] = {QPalette::WindowText, QPalette::Text, QPalette::ButtonText};
constexpr QPalette::ColorRole kBackgroundRoles[] = {QPalette::Window, QPalette::Base, QPalette::Button};

} // namespace

// CLR_DEFAULT goes back to the parent's present colours, or to the application palette without a
// parent. They are copied, so a later change of the parent's colour does not follow.
void Wnd::SetTextColor(ColorRef color) {
    QWidget* w = GetWidget();
    if (w == nullptr) return;
    QPalette palette = w->palette();
    const QPalette inherited = w->parentWidget() != nullptr ? w->parentWidget()->palette() : QPalette();
    for (const QPalette::ColorRole role : kTextRoles)
        palette.setColor(role, color == CLR_DEFAULT ? inherited.color(role) : Color_FromRef(color));
    w->setPalette(palette);
}

// A real colour fills the background. CLR_NONE just stops the filling and leaves the palette
// alone, while CLR_DEFAULT stops it and also takes the parent's colours back.
void Wnd::SetBkColor(ColorRef color) {
    QWidget* w = GetWidget();
    if (w == nullptr) return;
    w->setAutoFillBackground(color != CLR_NONE && color != CLR_DEFAULT);
    if (color == CLR_NONE) return;
    QPalette palette = w->palette();
    const QPalette inherited = w->parentWidget() != nullptr ? w->parentWidget()->palette() : QPalette();
    for (const QPalette::ColorRole role : kBackgroundRoles)
        palette.setColor(role, color == CLR_DEFAULT ? inherited.color(role) : Color_FromRef(color));
    w->setPalette(palette);
}

void Wnd::SetWindowPalette(const WindowPalette& colors) {
    QWidget* w = GetWidget();
    if (w == nullptr) return;
    QPalette palette = w->palette();
    // The disabled group is given separately, so that disabled text turns grey and disabled fields
    // take on the window background.
    const auto set = [&palette](QPalette::ColorRole role, ColorRef color, ColorRef disabled) {
        palette.setColor(QPalette::Active, role, Color_FromRef(color));
        palette.setColor(QPalette::Inactive, role, Color_FromRef(color));
        palette.setColor(QPalette::Disabled, role, Color_FromRef(disabled));
    };
    set(QPalette::Window, colors.background, colors.background);
    set(QPalette::WindowText, colors.text, colors.grayText);
    set(QPalette::Base, colors.fieldBackground, colors.background);
    set(QPalette::AlternateBase, colors.fieldBackground, colors.background);
    set(QPalette::Text, colors.fieldText, colors.grayText);
    set(QPalette::Button, colors.buttonFace, colors.buttonFace);
    set(QPalette::ButtonText, colors.buttonText, colors.grayText);
    set(QPalette::Highlight, colors.highlight, colors.highlight);
    set(QPalette::HighlightedText, colors.highlightText, colors.highlightText);
    set(QPalette::PlaceholderText, colors.grayText, colors.grayText);
    w->setPalette(palette);
    w->setAutoFillBackground(true);
}

QFont Wnd::GetFont() const {
    return GetWidget() != nullptr ? GetWidget()->font() : QFont();
}

void Wnd::MoveWindow(const QRect& rect, bool repaint) {
    QWidget* w = GetWidget();
    if (w == nullptr) return;
    // Windows takes a negative width or height as none.
    w->setGeometry(QRect(rect.topLeft(), QSize(std::max(0, rect.width()), std::max(0, rect.height()))));
    // Paints at once, before this call returns; the other choice leaves painting to Qt.
    if (repaint) w->repaint();
}

void Wnd::MoveWindow(int x, int y, int width, int height, bool repaint) {
    MoveWindow(QRect(x, y, width, height), repaint);
}

QRect Wnd::GetClientRect() const {
    return GetWidget() != nullptr ? QRect(QPoint(0, 0), GetWidget()->size()) : QRect();
}

QRect Wnd::GetRectInParent() const {
    return GetWidget() != nullptr ? GetWidget()->geometry() : QRect();
}

// A top-level window is measured with its frame and title bar, a child by its own area, both in
// screen coordinates.
QRect Wnd::GetWindowRect() const {
    QWidget* w = GetWidget();
    if (w == nullptr) return {};
    if (w->isWindow()) return w->frameGeometry();
    return {w->mapToGlobal(QPoint(0, 0)), w->size()};
}

QPoint Wnd::ClientToScreen(const QPoint& point) const {
    return GetWidget() != nullptr ? GetWidget()->mapToGlobal(point) : point;
}

QPoint Wnd::ScreenToClient(const QPoint& point) const {
    return GetWidget() != nullptr ? GetWidget()->mapFromGlobal(point) : point;
}

QRect Wnd::ClientToScreen(const QRect& rect) const {
    return {ClientToScreen(rect.topLeft()), rect.size()};
}

QRect Wnd::ScreenToClient(const QRect& rect) const {
    return {ScreenToClient(rect.topLeft()), rect.size()};
}

// Centres the frame over the owner's top-level window, or in the work area without an owner. Over
// an owner frame at (0, 0) of 1000 x 800, whose centre is (499, 399), a 200 x 100 frame goes to
// (400, 350).
void Wnd::CenterWindow() {
    QWidget* w = GetWidget();
    if (w == nullptr) return;
    const QWidget* owner = w->parentWidget() != nullptr ? w->parentWidget()->window() : nullptr;
    const QRect area = owner != nullptr ? owner->frameGeometry() : WorkArea();
    QRect frame = w->frameGeometry();
    frame.moveCenter(area.center());
    w->move(frame.topLeft());
}

void Wnd::Invalidate() {
    if (GetWidget() != nullptr) GetWidget()->update();
}

void Wnd::InvalidateRect(const QRect& rect) {
    if (GetWidget() != nullptr) GetWidget()->update(rect);
}

// The null receiver addresses all objects of this thread, so pending updates of other windows are
// carried out as well.
void Wnd::UpdateWindow() {
    if (GetWidget() != nullptr && GetWidget()->isVisible())
        QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
}

void Wnd::RedrawWindow() {
    if (GetWidget() != nullptr) GetWidget()->repaint();
}

void Wnd::SetRedraw(bool redraw) {
    if (GetWidget() == nullptr) return;
    GetWidget()->setUpdatesEnabled(redraw);
    // What changed while updates were off left no paint request behind, so the whole widget is
    // drawn again.
    if (redraw) GetWidget()->update();
}

void Wnd::SetFocus() {
    if (GetWidget() != nullptr) GetWidget()->setFocus(Qt::OtherFocusReason);
}

bool Wnd::HasFocus() const {
    return GetWidget() != nullptr && GetWidget()->hasFocus();
}

void Wnd::SetCapture() {
    if (GetWidget() != nullptr) GetWidget()->grabMouse();
}

void Wnd::ReleaseCapture() {
    // Checks the grabber first, so a window cannot end a capture that has passed to another one.
    if (GetWidget() != nullptr && QWidget::mouseGrabber() == GetWidget()) GetWidget()->releaseMouse();
}

bool Wnd::HasCapture() const {
    return GetWidget() != nullptr && QWidget::mouseGrabber() == GetWidget();
}

void Wnd::SetCursor(const QCursor& cursor) {
    if (GetWidget() == nullptr) return;
    GetWidget()->setCursor(cursor);
    // Input widgets may have cursors of their own, so they are set one by one. Inputs added later
    // are not covered.
    for (const auto& input : bridge_->inputs_) {
        if (input != nullptr) input->setCursor(cursor);
    }
}

void Wnd::SetForegroundWindow() {
    QWidget* w = GetWidget();
    if (w == nullptr) return;
    w->window()->show();
    w->window()->raise();
    w->window()->activateWindow();
}

void Wnd::BringWindowToTop() {
    if (QWidget* w = GetWidget()) w->window()->raise();
}

// The text is kept in the bridge, not in the widget, and shown by its own timer. An empty text
// turns the tooltip off; a new delay counts from the next move.
void Wnd::SetToolTip(const QString& text, int delayMs) {
    bridge_->tipText_ = text;
    bridge_->tipDelayMs_ = delayMs;
}

void Wnd::SetTimer(int id, int elapseMs) {
    // Without a callback the timer reports to OnTimer.
    bridge_->SetTimer(id, elapseMs, nullptr);
}

void Wnd::SetTimer(int id, int elapseMs, std::function<void()> onTimer) {
    bridge_->SetTimer(id, elapseMs, std::move(onTimer));
}

void Wnd::KillTimer(int id) {
    bridge_->KillTimer(id);
}

bool Wnd::HasTimer(int id) const {
    return bridge_->HasTimer(id);
}

int Wnd::TimerInterval(int id) const {
    return bridge_->TimerInterval(id);
}

void Wnd::TrackMouseHover(int hoverMs) {
    bridge_->TrackHover(hoverMs);
}

// Turns false once the hover has been reported, even though the leave is still to come.
bool Wnd::IsTrackingMouse() const {
    return bridge_->tracking_;
}

namespace {

// Changing window flags hides a shown window; show it again as it was.
void SetWindowFlag(QWidget* w, Qt::WindowType flag, bool on) {
    // Without a widget nothing is remembered, so the setters that use this must be called after
    // attaching. The flag goes to the top-level window, even when called for a child.
    if (w == nullptr) return;
    QWidget* window = w->window();
    const bool visible = window->isVisible();
    window->setWindowFlag(flag, on);
    if (visible) window->show();
}

} // namespace

void Wnd::SetFrameless(bool frameless) {
    SetWindowFlag(GetWidget(), Qt::FramelessWindowHint, frameless);
}

void Wnd::SetCaptionBand(const QRect& band) {
    bridge_->captionBand_ = band;
}

void Wnd::SetStaysOnTop(bool onTop) {
    SetWindowFlag(GetWidget(), Qt::WindowStaysOnTopHint, onTop);
}

void Wnd::SetToolWindow(bool tool) {
    SetWindowFlag(GetWidget(), Qt::Tool, tool);
}

void Wnd::SetWindowRgn(const QRegion& region) {
    if (GetWidget() != nullptr) GetWidget()->setMask(region);
}

void Wnd::SetWindowMaskFromImage(const QImage& image, QRgb transparent) {
    if (GetWidget() == nullptr) return;
    GetWidget()->setMask(QBitmap::fromImage(image.createMaskFromColor(transparent, Qt::MaskInColor)));
}

// Must be called after attaching, as attaching and detaching both switch the preview off.
void Wnd::EnableKeyPreview(bool enable) {
    bridge_->EnableKeyPreview(enable);
}

// Throws if two entries could answer the same message. With message 1024 mapped for code 3, code 5
// may be added, but a second code 3 or kAnyCode may not.
void Wnd::MapRaw(unsigned msg, int code, RawHandler handler) {
    for (const auto& [mapMsg, mapCode, unused] : bridge_->messageMap_) {
        if (mapMsg != msg) continue;
        if (mapCode == code)
            throw std::logic_error("message " + std::to_string(msg) + " code " + std::to_string(code) +
                                   " mapped twice");
        if ((mapCode == kAnyCode) != (code == kAnyCode))
            throw std::logic_error("message " + std::to_string(msg) + " mapped both with and without codes");
    }
    bridge_->messageMap_.emplace_back(msg, code, std::move(handler));
}

void Wnd::MapCommand(int id, int code, std::function<void()> handler) {
    for (const auto& [mapId, mapCode, unused] : bridge_->commandMap_) {
        if (mapId == id && mapCode == code)
            throw std::logic_error("command " + std::to_string(id) + " code " + std::to_string(code) +
                                   " mapped twice");
    }
    bridge_->commandMap_.emplace_back(id, code, std::move(handler));
}

// Looks for an exact entry; a catch-all handler mapped for WM_COMMAND does not count.
bool Wnd::HasCommand(int id, int code) const {
    for (const auto& [mapId, mapCode, unused] : bridge_->commandMap_)
        if (mapId == id && mapCode == code) return true;
    return false;
}

void Wnd::MapNotifyRaw(int id, int code, RawNotifyHandler handler) {
    for (const auto& [mapId, mapCode, unused] : bridge_->notifyMap_) {
        if (mapId == id && mapCode == code)
            throw std::logic_error("notification " + std::to_string(code) + " of control " +
                                   std::to_string(id) + " mapped twice");
    }
    bridge_->notifyMap_.emplace_back(id, code, std::move(handler));
}

// The messages in the switch go to their virtual handlers or to Qt and do not reach the search
// below. A message without a handler gives 0, the same as one whose handler returned 0.
std::intptr_t Wnd::DispatchMessage(unsigned msg, std::intptr_t wParam, const Payload& lParam) {
    switch (msg) {
    case WM_COMMAND:
        // The low 16 bits are the id and the next 16 the code: 131172 is 2 * 65536 + 100, so id
        // 100 with code 2. The result is 0 when the command was handled and 1 when not.
        return OnCommand(static_cast<int>(wParam & 0xFFFF), static_cast<int>((wParam >> 16) & 0xFFFF)) ? 0
                                                                                                       : 1;
    case WM_TIMER:
        // Goes to OnTimer directly, even if a timer with this id has a callback.
        OnTimer(static_cast<int>(wParam));
        return 0;
    case WM_SIZE:
        if (GetWidget() != nullptr)
            OnSize(static_cast<int>(wParam), GetWidget()->width(), GetWidget()->height());
        return 0;
    case WM_CLOSE:
        // Takes the way of a user's close, so OnClose can still refuse.
        if (GetWidget() != nullptr) GetWidget()->close();
        return 0;
    default:
        break;
    }
    for (const auto& [mapMsg, mapCode, handler] : bridge_->messageMap_) {
        // The code of an entry is compared with the whole wParam.
        if (mapMsg == msg && (mapCode == kAnyCode || mapCode == wParam)) {
            const auto call = handler; // the handler may change the map
            return call(wParam, lParam);
        }
    }
    return 0;
}

// An exact id and code win over a handler mapped for WM_COMMAND as a whole, which gets both packed
// into wParam. That handler's result is dropped: the command counts as handled.
bool Wnd::OnCommand(int id, int code) {
    for (const auto& [mapId, mapCode, handler] : bridge_->commandMap_) {
        if (mapId == id && mapCode == code) {
            const auto call = handler; // the handler may change the map
            call();
            return true;
        }
    }
    for (const auto& [mapMsg, mapCode, handler] : bridge_->messageMap_) {
        if (mapMsg == WM_COMMAND) {
            const auto call = handler;
            call(MakeWParam(id, code), Payload());
            return true;
        }
    }
    return false;
}

std::intptr_t Wnd::OnNotify(int id, int code, const Payload& data) {
    for (const auto& [mapId, mapCode, handler] : bridge_->notifyMap_) {
        if (mapId == id && mapCode == code) {
            // Copied for the same reason as in OnCommand: the handler may add entries, which can
            // move the vector's storage.
            const auto call = handler;
            return call(data);
        }
    }
    return 0;
}

// The default widget is a blank surface for OnPaint. It takes the focus on a click, without which
// it would get no keys. The bridge has no widget yet, so SetOwnerPaint merely sets its flag here.
QWidget* Wnd::CreateWidget(QWidget* parent, unsigned /*style*/) {
    auto* widget = new QWidget(parent);
    widget->setFocusPolicy(Qt::ClickFocus);
    SetOwnerPaint(true);
    bridge_->consumesMouse_ = true;
    return widget;
}

bool Wnd::AcceptsWidget(QWidget* widget) const {
    return widget != nullptr;
}

// Connections made with this context end with the bridge, and Detach cuts those that come from the
// window's widget.
QObject* Wnd::SignalContext() const {
    return bridge_.get();
}

void Wnd::AddInputWidget(QWidget* input) {
    if (input != nullptr && IsWindow()) bridge_->AddInput(input);
}

void Wnd::SetOwnerPaint(bool ownerPaint) {
    bridge_->ownerPaint_ = ownerPaint;
    if (GetWidget() != nullptr) GetWidget()->update();
}

bool Wnd::IsOwnerPaint() const {
    return bridge_->ownerPaint_;
}

// With `opaque` set Qt no longer clears the background first, so OnPaint must cover every pixel it
// is asked for.
void Wnd::SetOpaquePaint(bool opaque) {
    if (GetWidget() != nullptr) GetWidget()->setAttribute(Qt::WA_OpaquePaintEvent, opaque);
}

void Wnd::OnPaint(QPainter& /*dc*/) {}

QRegion Wnd::PaintRegion() const {
    return bridge_->paintRegion_.isEmpty() ? QRegion(GetClientRect()) : bridge_->paintRegion_;
}
// In the default handlers below that return a bool, false means "not handled" and leaves the event
// to the widget.
bool Wnd::OnMouseMove(const MouseEvent& /*e*/) {
    return false;
}
bool Wnd::OnLButtonDown(const MouseEvent& /*e*/) {
    return false;
}
bool Wnd::OnLButtonUp(const MouseEvent& /*e*/) {
    return false;
}
bool Wnd::OnLButtonDblClk(const MouseEvent& /*e*/) {
    return false;
}
bool Wnd::OnRButtonDown(const MouseEvent& /*e*/) {
    return false;
}
bool Wnd::OnRButtonUp(const MouseEvent& /*e*/) {
    return false;
}
bool Wnd::OnMouseWheel(const MouseEvent& /*e*/) {
    return false;
}
void Wnd::OnMouseHover(const MouseEvent& /*e*/) {}
void Wnd::OnMouseLeave() {}
bool Wnd::OnKeyDown(const KeyEvent& /*e*/) {
    return false;
}
bool Wnd::OnKeyUp(const KeyEvent& /*e*/) {
    return false;
}
bool Wnd::PreTranslateKey(const KeyEvent& /*e*/) {
    return false;
}
bool Wnd::OnContextMenu(const QPoint& /*screenPoint*/) {
    return false;
}
void Wnd::OnSize(int /*type*/, int /*cx*/, int /*cy*/) {}
void Wnd::OnMove(const QPoint& /*topLeft*/) {}
// False lets the window close.
bool Wnd::OnClose() {
    return false;
}
void Wnd::OnTimer(int /*id*/) {}
bool Wnd::OnReflect(int /*code*/, const Payload& /*data*/) {
    return false;
}

void Wnd::CommandParent(int code) {
    // The parent knows its children by control id, so that is what it gets. Without a parent the
    // command is dropped.
    if (Wnd* parent = GetParent()) parent->OnCommand(GetDlgCtrlID(), code);
}

// The control's own class is asked first through OnReflect. If it answers true, the parent hears
// nothing and the result is 0.
std::intptr_t Wnd::NotifyParentRaw(int code, const Payload& data) {
    if (OnReflect(code, data)) return 0;
    Wnd* parent = GetParent();
    return parent != nullptr ? parent->OnNotify(GetDlgCtrlID(), code, data) : 0;
}

// A refused widget stays with the caller, and the present attachment is left untouched. OnAttached
// runs after the bridge has the widget, so it can already use GetWidget.
bool Wnd::AttachWidget(QWidget* widget, bool owned) {
    if (!AcceptsWidget(widget)) return false;
    bridge_->Attach(widget, owned);
    OnAttached();
    return true;
}

// Letters and digits have the same numbers in Qt and Windows, for example 65 for A, so they pass
// unchanged. Function keys are consecutive in both: F5 becomes VK_F1 + 4. Other keys need the
// table, and 0 means there is no counterpart.
int Key_ToVirtualKey(int qtKey) {
    if ((qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) || (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9))
        return qtKey;
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F24) return VK_F1 + (qtKey - Qt::Key_F1);
    switch (qtKey) {
    case Qt::Key_Backspace:
        return VK_BACK;
    case Qt::Key_Tab:
        return VK_TAB;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return VK_RETURN;
    case Qt::Key_Shift:
        return VK_SHIFT;
    case Qt::Key_Control:
        return VK_CONTROL;
    case Qt::Key_Alt:
        return VK_MENU;
    case Qt::Key_Escape:
        return VK_ESCAPE;
    case Qt::Key_Space:
        return VK_SPACE;
    case Qt::Key_PageUp:
        return VK_PRIOR;
    case Qt::Key_PageDown:
        return VK_NEXT;
    case Qt::Key_End:
        return VK_END;
    case Qt::Key_Home:
        return VK_HOME;
    case Qt::Key_Left:
        return VK_LEFT;
    case Qt::Key_Up:
        return VK_UP;
    case Qt::Key_Right:
        return VK_RIGHT;
    case Qt::Key_Down:
        return VK_DOWN;
    case Qt::Key_Insert:
        return VK_INSERT;
    case Qt::Key_Delete:
        return VK_DELETE;
    default:
        return 0;
    }
}

} // namespace ui
