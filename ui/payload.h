#pragma once

#include <QString>
#include <any>
#include <type_traits>
#include <utility>

namespace ui {

// The data of a message (its lParam): any copyable value, read back with its type.
// A sent message may carry the address of a record that lives during the call; a posted message
// copies its payload, so an address is refused there.
class Payload {
public:
    Payload() = default;

    template <class T, class = std::enable_if_t<!std::is_same_v<std::decay_t<T>, Payload>>>
    Payload(T&& value) // NOLINT: implicit, like an lParam
        : value_(std::forward<T>(value)), holdsAddress_(std::is_pointer_v<std::decay_t<T>>) {}

    // Text literals become QString values rather than addresses.
    Payload(const char16_t* text) : value_(QString::fromUtf16(text)) {} // NOLINT

    // The value when it has type T exactly, else nullptr.
    template <class T> const T* Get() const { return std::any_cast<T>(&value_); }
    template <class T> T* GetMutable() { return std::any_cast<T>(&value_); }

    bool HasValue() const { return value_.has_value(); }
    bool HoldsAddress() const { return holdsAddress_; }

private:
    std::any value_;
    bool holdsAddress_ = false;
};

} // namespace ui
