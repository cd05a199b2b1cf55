#pragma once

#include <any>
#include <type_traits>
#include <utility>

namespace ui {

// The data of a message or notification (its lParam): one copyable value, read back with its
// type. The typed sends (ui/message.h) decide what goes in; readers name the same type.
class Payload {
public:
    Payload() = default;

    template <class T, class = std::enable_if_t<!std::is_same_v<std::decay_t<T>, Payload>>>
    explicit Payload(T&& value) : value_(std::forward<T>(value)) {}

    // The value when it has type T exactly, else nullptr.
    template <class T> const T* Get() const { return std::any_cast<T>(&value_); }

    bool HasValue() const { return value_.has_value(); }

private:
    std::any value_;
};

} // namespace ui
