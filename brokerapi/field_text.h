#pragma once

// The fixed-size text fields of the broker libraries' records: zero-terminated within the
// field, or filling it whole.

#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>

// The field's text up to its zero byte.
template <std::size_t N> std::string FieldText(const char (&field)[N]) {
    const void* end = std::memchr(field, 0, N);
    return std::string(field, end ? static_cast<const char*>(end) - field : N);
}

// Zero-fills the field and copies at most N - 1 bytes of `text` into it.
template <std::size_t N> void CopyFieldText(char (&field)[N], std::string_view text) {
    std::memset(field, 0, N);
    std::memcpy(field, text.data(), text.size() < N - 1 ? text.size() : N - 1);
}
