#pragma once

#include <QString>
#include <climits>
#include <cstdint>
#include <type_traits>
#include <typeindex>
#include <utility>

#include "ui/payload.h"
#include "ui/win_constants.h"

namespace ui {

class Wnd;

// A window's handle: a number that stays valid to post to from any thread; a message posted to
// a window that is gone is dropped. 0 is no window.
using Hwnd = std::uint64_t;

// The wParam of a message that carries one payload whatever its wParam.
inline constexpr int kAnyCode = INT_MIN;

// A message: its number, its one payload type (void: none) and, where one number carries several
// payloads told apart by wParam, the wParam code of this one. Declared once, beside the window
// that handles it, as a constant:
//     inline constexpr ui::Message<WM_USER + 110, ChartVerb> kChartVerb;
//     inline constexpr ui::Message<15001, QPoint, 8> kGridDblClk;
// Sends, posts and handlers name the constant, so a payload of another type does not compile.
template <unsigned Number, class Data = void, int Code = kAnyCode> struct Message {
    static constexpr unsigned number = Number;
    static constexpr int code = Code;
    static constexpr bool coded = Code != kAnyCode;
    using DataType = Data;
};

// A WM_NOTIFY code of a control and its one payload type.
template <int Code, class Data = void> struct Notification {
    static constexpr int code = Code;
    using DataType = Data;
};

// The messages of the layer itself.
inline constexpr Message<WM_COMMAND> kWmCommand; // wParam: MAKEWPARAM(id, code)
inline constexpr Message<WM_SIZE> kWmSize;       // wParam: SIZE_*
inline constexpr Message<WM_CLOSE> kWmClose;
inline constexpr Message<WM_TIMER> kWmTimer; // wParam: the timer id

constexpr std::intptr_t MakeWParam(int low, int high) {
    return static_cast<std::intptr_t>((static_cast<unsigned>(low) & 0xFFFF) |
                                      ((static_cast<unsigned>(high) & 0xFFFF) << 16));
}

namespace detail {

template <class T> struct IsMessage : std::false_type {};
template <unsigned N, class D, int C> struct IsMessage<Message<N, D, C>> : std::true_type {};
template <class T> struct IsNotification : std::false_type {};
template <int C, class D> struct IsNotification<Notification<C, D>> : std::true_type {};

template <class Arg> constexpr bool IsTextLiteral() {
    using Plain = std::remove_cvref_t<Arg>;
    return std::is_array_v<Plain> && (std::is_same_v<std::remove_extent_t<Plain>, char16_t> ||
                                      std::is_same_v<std::remove_extent_t<Plain>, char>);
}

// What a payload of type Data accepts: a value of that very type, a text literal where the type
// is text (the literal becomes the text, never its address), and T* where it is const T*.
template <class Data, class Arg> constexpr bool PayloadFits() {
    using Plain = std::remove_cvref_t<Arg>;
    if constexpr (std::is_same_v<Plain, Data>)
        return true;
    else if constexpr (std::is_same_v<Data, QString>)
        return IsTextLiteral<Arg>();
    else if constexpr (std::is_pointer_v<Data> && std::is_pointer_v<Plain>)
        return std::is_same_v<std::remove_pointer_t<Data>, const std::remove_pointer_t<Plain>>;
    else
        return false;
}

template <class Data, class Arg> Data MakePayload(Arg&& arg) {
    if constexpr (std::is_same_v<Data, QString> && IsTextLiteral<Arg>()) {
        if constexpr (std::is_same_v<std::remove_extent_t<std::remove_cvref_t<Arg>>, char16_t>)
            return QString::fromUtf16(arg);
        else
            return QString::fromUtf8(arg);
    } else {
        return Data(std::forward<Arg>(arg));
    }
}

// One payload type per (number, code) in the whole program: a second declaration with another
// type is a programming error, reported when either is first used.
void CheckMessageType(unsigned number, int code, std::type_index type);
template <class M> void CheckMessageTypeOnce() {
    using Data = std::conditional_t<std::is_void_v<typename M::DataType>, void*, typename M::DataType>;
    [[maybe_unused]] static const bool checked =
        (CheckMessageType(M::number, M::code, std::type_index(typeid(Data))), true);
}

std::intptr_t Send(Wnd* target, unsigned msg, std::intptr_t wParam, const Payload& lParam);
bool Post(Hwnd target, unsigned msg, std::intptr_t wParam, Payload lParam);

} // namespace detail

#define UI_PAYLOAD_CHECK(M, Arg)                                                                             \
    static_assert(::ui::detail::PayloadFits<typename M::DataType, Arg>(),                                    \
                  "the payload does not match the message's type")

// SendMessage: a direct call of the window's handler on the UI thread. The payload may be the
// address of a record that the receiver reads or fills during the call. Calling it off the UI
// thread is a programming error and ends the program.
//   SendMessage(w, kPlain)              message without payload; wParam 0
//   SendMessage(w, kPlain, wParam)      message without payload
//   SendMessage(w, kData, wParam, data) message with payload
//   SendMessage(w, kCoded, data)        coded message: wParam is its code
template <class M>
requires(detail::IsMessage<M>::value&& std::is_void_v<typename M::DataType>) std::intptr_t
    SendMessage(Wnd* target, M, std::intptr_t wParam = 0) {
    detail::CheckMessageTypeOnce<M>();
    return detail::Send(target, M::number, M::coded ? M::code : wParam, {});
}

template <class M, class Arg>
requires(detail::IsMessage<M>::value && !M::coded && !std::is_void_v<typename M::DataType>) std::intptr_t
    SendMessage(Wnd* target, M, std::intptr_t wParam, Arg&& data) {
    UI_PAYLOAD_CHECK(M, Arg);
    detail::CheckMessageTypeOnce<M>();
    return detail::Send(target, M::number, wParam,
                        Payload(detail::MakePayload<typename M::DataType>(std::forward<Arg>(data))));
}

template <class M, class Arg>
requires(detail::IsMessage<M>::value&& M::coded && !std::is_void_v<typename M::DataType>) std::intptr_t
    SendMessage(Wnd* target, M, Arg&& data) {
    UI_PAYLOAD_CHECK(M, Arg);
    detail::CheckMessageTypeOnce<M>();
    return detail::Send(target, M::number, M::code,
                        Payload(detail::MakePayload<typename M::DataType>(std::forward<Arg>(data))));
}

// PostMessage: queued for the window's UI thread; safe from any thread. The payload is copied,
// so a message whose payload is an address cannot be posted. False when the window is gone.
template <class M>
requires(detail::IsMessage<M>::value&& std::is_void_v<typename M::DataType>) bool PostMessage(
    Hwnd target, M, std::intptr_t wParam = 0) {
    detail::CheckMessageTypeOnce<M>();
    return detail::Post(target, M::number, M::coded ? M::code : wParam, {});
}

template <class M, class Arg>
requires(detail::IsMessage<M>::value && !M::coded &&
         !std::is_void_v<typename M::DataType>) bool PostMessage(Hwnd target, M, std::intptr_t wParam,
                                                                 Arg&& data) {
    static_assert(!std::is_pointer_v<typename M::DataType>, "a posted message cannot carry an address");
    UI_PAYLOAD_CHECK(M, Arg);
    detail::CheckMessageTypeOnce<M>();
    return detail::Post(target, M::number, wParam,
                        Payload(detail::MakePayload<typename M::DataType>(std::forward<Arg>(data))));
}

template <class M, class Arg>
requires(detail::IsMessage<M>::value&& M::coded &&
         !std::is_void_v<typename M::DataType>) bool PostMessage(Hwnd target, M, Arg&& data) {
    static_assert(!std::is_pointer_v<typename M::DataType>, "a posted message cannot carry an address");
    UI_PAYLOAD_CHECK(M, Arg);
    detail::CheckMessageTypeOnce<M>();
    return detail::Post(target, M::number, M::code,
                        Payload(detail::MakePayload<typename M::DataType>(std::forward<Arg>(data))));
}

// The window of a handle, on the UI thread; nullptr when it is gone.
Wnd* Wnd_FromHandle(Hwnd handle);

} // namespace ui
