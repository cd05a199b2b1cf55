#pragma once

#include <QCursor>
#include <QFont>
#include <QPoint>
#include <QRect>
#include <QRegion>
#include <QRgb>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

#include "ui/color.h"
#include "ui/message.h"
#include "ui/payload.h"
#include "ui/win_constants.h"

class QImage;
class QObject;
class QPainter;
class QWidget;

namespace ui {

namespace detail {
class WndBridge;
}

struct MouseEvent {
    QPoint point;       // client coordinates of the window
    QPoint screenPoint; // screen coordinates
    unsigned flags = 0; // MK_* of the buttons and keys held
    int wheelDelta = 0; // multiples of 120 for OnMouseWheel
};

struct KeyEvent {
    int virtualKey = 0; // VK_* code ('A'-'Z' and '0'-'9' as their characters)
    int qtKey = 0;      // the Qt::Key
    QString text;       // the characters typed, input-method commits included
    bool shift = false;
    bool control = false;
    bool alt = false;
    bool autoRepeat = false;
};

// A window: the stand-in for CWnd. It wraps one widget and turns the widget's events into the
// handlers below, which a derived window overrides. A handler that answers true has handled the
// event, and the widget's own processing is skipped (the MFC handler not calling its base).
//
// A window either creates its widget (Create: a plain window that paints itself in OnPaint, or the
// control a derived class makes) or is attached to a widget that a dialog created from its table
// of ids. Windows are used on the UI thread only; other threads post to GetSafeHwnd().
class Wnd {
public:
    Wnd();
    virtual ~Wnd();
    Wnd(const Wnd&) = delete;
    Wnd& operator=(const Wnd&) = delete;

    // Creates the window: a child of `parent` at `rect` in its client coordinates, or a top-level
    // window at `rect` in screen coordinates when there is no parent. Styles read: WS_VISIBLE,
    // WS_DISABLED and the control styles of the kind. Runs PreSubclassWindow and OnCreate.
    bool Create(const QString& text, unsigned style, const QRect& rect, Wnd* parent, int id = 0);
    void DestroyWindow();
    bool IsWindow() const;

    QWidget* GetWidget() const;
    Hwnd GetSafeHwnd() const;
    int GetDlgCtrlID() const;
    void SetDlgCtrlID(int id);
    Wnd* GetParent() const; // the nearest window that holds this one
    unsigned GetStyle() const;

    // The window class name (GetClassName), set by the window's owner or its class.
    QString GetWindowClassName() const;
    void SetWindowClassName(const QString& name);

    bool ShowWindow(int command); // SW_*
    bool IsWindowVisible() const;
    void EnableWindow(bool enable = true);
    bool IsWindowEnabled() const;
    virtual void SetWindowText(const QString& text);
    virtual QString GetWindowText() const;
    void SetFont(const QFont& font, bool redraw = true);
    QFont GetFont() const;

    // Colours of this window alone (every control kind: statics, edits, buttons, checks, radios,
    // combos, lists); CLR_DEFAULT goes back to the palette's, CLR_NONE as background lets the
    // parent show through. Controls with colours of their own (grid, list) override them.
    virtual void SetTextColor(ColorRef color);
    virtual void SetBkColor(ColorRef color);
    // The palette of the window and every control inside it.
    void SetWindowPalette(const WindowPalette& palette);

    void MoveWindow(const QRect& rect, bool repaint = true);
    void MoveWindow(int x, int y, int width, int height, bool repaint = true);
    QRect GetClientRect() const;   // (0, 0, width, height)
    QRect GetRectInParent() const; // the window's rectangle in its parent's client coordinates
    QRect GetWindowRect() const;   // screen coordinates
    QPoint ClientToScreen(const QPoint& point) const;
    QPoint ScreenToClient(const QPoint& point) const;
    QRect ClientToScreen(const QRect& rect) const;
    QRect ScreenToClient(const QRect& rect) const;
    void CenterWindow();

    void Invalidate();
    void InvalidateRect(const QRect& rect); // only that part of the client is painted again
    void UpdateWindow(); // paints pending invalid parts now
    void RedrawWindow(); // invalidates and paints now
    void SetRedraw(bool redraw);

    void SetFocus();
    bool HasFocus() const;
    void SetCapture();
    void ReleaseCapture();
    bool HasCapture() const;
    void SetCursor(const QCursor& cursor);
    void SetForegroundWindow();
    void BringWindowToTop(); // raises the window's top-level window without activating it

    // A tooltip that shows when the pointer rests on the window for `delayMs`, even when the
    // window is inactive.
    void SetToolTip(const QString& text, int delayMs = 500);

    // Timers by id: OnTimer(id) every `elapseMs` until KillTimer; the callback form calls `onTimer`.
    // Setting an id again restarts it with the new period.
    void SetTimer(int id, int elapseMs);
    void SetTimer(int id, int elapseMs, std::function<void()> onTimer);
    void KillTimer(int id);
    bool HasTimer(int id) const;
    // The period of a running timer; -1 when the id runs none.
    int TimerInterval(int id) const;

    // TrackMouseEvent(TME_HOVER | TME_LEAVE): one OnMouseHover after the pointer rests `hoverMs`,
    // which ends the hover request, and one OnMouseLeave, which ends both.
    void TrackMouseHover(int hoverMs);
    bool IsTrackingMouse() const; // a hover is requested

    // Top-level window shapes and behaviour.
    void SetFrameless(bool frameless);
    void SetCaptionBand(const QRect& band); // a press here drags the window (HTCAPTION)
    void SetStaysOnTop(bool onTop);
    void SetToolWindow(bool tool);
    void SetWindowRgn(const QRegion& region);
    void SetWindowMaskFromImage(const QImage& image, QRgb transparent);

    // PreTranslateMessage for keys: every key press meant for this window or a window inside it
    // goes to PreTranslateKey first.
    void EnableKeyPreview(bool enable);

    // The message map. A handler takes its message's own payload type and returns the message's
    // result (std::intptr_t) or nothing (0):
    //     MapMessage(kPlain, [](std::intptr_t wParam) {...});
    //     MapMessage(kWithData, [](std::intptr_t wParam, const Data& data) {...});
    //     MapMessage(kCoded, [](const Data& data) {...});   MapMessage(kCodedNoData, [] {...});
    // Commands map by (id, code); a handler of kWmCommand sees every command no (id, code) entry
    // takes, controls' commands included. Notifications map by (id, notification). Mapping the
    // same entry twice is a programming error (std::logic_error), as is mapping one message number
    // both with and without codes.
    template <class M, class F>
    requires detail::IsMessage<M>::value void MapMessage(M, F handler);
    void MapCommand(int id, int code, std::function<void()> handler);
    // Whether an (id, code) entry of the command map takes the command.
    bool HasCommand(int id, int code) const;
    template <class N, class F>
    requires detail::IsNotification<N>::value void MapNotify(int id, N, F handler);

    // Handlers, public so that owners and tests can drive them as the system would.
    virtual bool OnCommand(int id, int code);
    virtual std::intptr_t OnNotify(int id, int code, const Payload& data);

    // Key and mouse input, the way a person gives it (used by tests and by key forwarding).
    bool HandleKeyDown(const KeyEvent& key) { return OnKeyDown(key); }

protected:
    // Creation hooks: the widget the window makes, the check that an attached widget fits, and
    // the two MFC hooks. A control whose input arrives on inner widgets (a scroll view's
    // viewport, a grid's headers) adds them in OnAttached.
    virtual QWidget* CreateWidget(QWidget* parent, unsigned style);
    virtual bool AcceptsWidget(QWidget* widget) const;
    void AddInputWidget(QWidget* input);
    // The context of the window's signal connections: they end with the window, not with the
    // widget, which may outlive it (a dialog's control that another class took over).
    QObject* SignalContext() const;
    virtual void PreSubclassWindow() {}
    virtual int OnCreate() { return 0; }
    virtual void OnAttached() {}

    // Painting: a window that paints itself gets OnPaint for every paint of its widget. An opaque
    // window paints all of its area, so nothing is erased first (WM_ERASEBKGND answered).
    void SetOwnerPaint(bool ownerPaint);
    bool IsOwnerPaint() const;
    void SetOpaquePaint(bool opaque);
    virtual void OnPaint(QPainter& dc);
    // During OnPaint the part of the client the paint covers (pixels outside it are kept); the
    // whole client outside a paint.
    QRegion PaintRegion() const;

    virtual bool OnMouseMove(const MouseEvent& e);
    virtual bool OnLButtonDown(const MouseEvent& e);
    virtual bool OnLButtonUp(const MouseEvent& e);
    virtual bool OnLButtonDblClk(const MouseEvent& e);
    virtual bool OnRButtonDown(const MouseEvent& e);
    virtual bool OnRButtonUp(const MouseEvent& e);
    virtual bool OnMouseWheel(const MouseEvent& e);
    virtual void OnMouseHover(const MouseEvent& e);
    virtual void OnMouseLeave();
    virtual bool OnKeyDown(const KeyEvent& e);
    virtual bool OnKeyUp(const KeyEvent& e);
    virtual bool PreTranslateKey(const KeyEvent& e);
    virtual bool OnContextMenu(const QPoint& screenPoint);
    virtual void OnSize(int type, int cx, int cy);
    virtual void OnMove(const QPoint& topLeft);
    virtual void OnSetFocus() {}
    virtual void OnKillFocus() {}
    virtual void OnShowWindow(bool /*show*/) {}
    virtual bool OnClose(); // true keeps the window open
    virtual void OnTimer(int id);
    virtual void OnDestroy() {}
    // A control's own answer to its notification before the parent sees it (ON_NOTIFY_REFLECT).
    virtual bool OnReflect(int code, const Payload& data);

    // WM_COMMAND and WM_NOTIFY to the parent, as a control reports.
    void CommandParent(int code);
    template <class N>
    requires(detail::IsNotification<N>::value&& std::is_void_v<typename N::DataType>) std::intptr_t
        NotifyParent(N) {
        return NotifyParentRaw(N::code, Payload());
    }
    template <class N, class Arg>
    requires(detail::IsNotification<N>::value && !std::is_void_v<typename N::DataType>) std::intptr_t
        NotifyParent(N, Arg&& data) {
        UI_PAYLOAD_CHECK(N, Arg);
        return NotifyParentRaw(N::code,
                               Payload(detail::MakePayload<typename N::DataType>(std::forward<Arg>(data))));
    }
    // For item views whose click data differs per kind of view (each view names its notifications).
    std::intptr_t NotifyParentRaw(int code, const Payload& data);

    // For controls: binds a widget that a dialog (or the control's Create) made.
    bool AttachWidget(QWidget* widget, bool owned);

private:
    using RawHandler = std::function<std::intptr_t(std::intptr_t wParam, const Payload& lParam)>;
    using RawNotifyHandler = std::function<std::intptr_t(const Payload& data)>;
    void MapRaw(unsigned msg, int code, RawHandler handler);
    void MapNotifyRaw(int id, int code, RawNotifyHandler handler);
    // The message entry of SendMessage and of posted messages (WindowProc).
    std::intptr_t DispatchMessage(unsigned msg, std::intptr_t wParam, const Payload& lParam);
    friend std::intptr_t detail::Send(Wnd*, unsigned, std::intptr_t, const Payload&);

    void SetStyle(unsigned style);
    bool CreateAndAttach(QWidget* parent, unsigned style, int id, const QString& text, bool owned);

    friend class detail::WndBridge;
    friend class Dialog;
    std::unique_ptr<detail::WndBridge> bridge_;
};

// Key translation for windows and tests: the VK_* code of a Qt key.
int Key_ToVirtualKey(int qtKey);

namespace detail {

template <class F, class... A> std::intptr_t CallHandler(F& handler, A&&... args) {
    if constexpr (std::is_void_v<std::invoke_result_t<F&, A...>>) {
        handler(std::forward<A>(args)...);
        return 0;
    } else {
        return static_cast<std::intptr_t>(handler(std::forward<A>(args)...));
    }
}

} // namespace detail

template <class M, class F>
requires detail::IsMessage<M>::value void Wnd::MapMessage(M, F handler) {
    using Data = typename M::DataType;
    detail::CheckMessageTypeOnce<M>();
    MapRaw(M::number, M::code,
           [handler = std::move(handler)](std::intptr_t wParam, const Payload& lParam) mutable {
               if constexpr (std::is_void_v<Data>) {
                   if constexpr (M::coded)
                       return detail::CallHandler(handler);
                   else
                       return detail::CallHandler(handler, wParam);
               } else {
                   const Data* data = lParam.Get<Data>();
                   if (data == nullptr) return std::intptr_t{0};
                   if constexpr (M::coded)
                       return detail::CallHandler(handler, *data);
                   else
                       return detail::CallHandler(handler, wParam, *data);
               }
           });
}

template <class N, class F>
requires detail::IsNotification<N>::value void Wnd::MapNotify(int id, N, F handler) {
    using Data = typename N::DataType;
    MapNotifyRaw(id, N::code, [handler = std::move(handler)](const Payload& payload) mutable {
        if constexpr (std::is_void_v<Data>) {
            return detail::CallHandler(handler);
        } else {
            const Data* data = payload.Get<Data>();
            return data == nullptr ? std::intptr_t{0} : detail::CallHandler(handler, *data);
        }
    });
}

} // namespace ui
