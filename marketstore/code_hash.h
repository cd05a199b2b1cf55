#pragma once

// Hashing for maps keyed by a contract code that are searched with the code's bytes as they
// stand (a string_view into a record), so no lookup builds a string.

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace marketstore {

struct CodeHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view code) const { return std::hash<std::string_view>()(code); }
};

template <class Value>
using CodeMap = std::unordered_map<std::string, Value, CodeHash, std::equal_to<>>;

} // namespace marketstore
