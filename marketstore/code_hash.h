#pragma once

// Maps keyed by a contract code that are searched with the code's bytes as they stand (a
// string_view into a record), so no lookup builds a string.

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace marketstore {

struct CodeHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view code) const { return std::hash<std::string_view>()(code); }
};

// A code map for a lookup per live tick. The values live in the nodes of an unordered map and
// never move; beside it an open-addressed index keeps each code of up to 15 bytes (every
// exchange's contract codes) in place with its value's address. A tick's lookup then reads one
// slot of a compact array and the value, instead of a bucket and a chain of nodes spread over
// the heap, which for a whole market's interleaved contracts are cache and TLB misses each.
// Longer codes are looked up in the map. No lock: the owner guards it.
template <class Value> class CodeMap {
public:
    using Map = std::unordered_map<std::string, Value, CodeHash, std::equal_to<>>;

    // Null when the code is not in the map.
    Value* Find(std::string_view code) {
        Key key;
        if (!Pack(code, key)) {
            const auto it = map_.find(code);
            return it == map_.end() ? nullptr : &it->second;
        }
        if (slots_.empty()) return nullptr;
        for (std::size_t i = Home(key);; i = (i + 1) & Mask()) {
            const Slot& slot = slots_[i];
            if (slot.value == nullptr) return nullptr;
            if (slot.key.low == key.low && slot.key.high == key.high) return slot.value;
        }
    }
    const Value* Find(std::string_view code) const { return const_cast<CodeMap*>(this)->Find(code); }

    // The code's value, made from `Value{}` when the code is new.
    Value& operator[](std::string_view code) {
        if (Value* found = Find(code)) return *found;
        Key key;
        const bool indexed = Pack(code, key);
        if (indexed && 2 * (indexed_ + 1) > slots_.size()) Reindex(4 * (indexed_ + 1));
        Value& value = map_.try_emplace(std::string(code)).first->second;
        if (indexed) Place(key, &value);
        return value;
    }

    bool Erase(std::string_view code) {
        const auto it = map_.find(code);
        if (it == map_.end()) return false;
        map_.erase(it);
        Key key;
        if (Pack(code, key)) Reindex(slots_.size()); // rare (a contract's last series goes)
        return true;
    }

    void Clear() {
        map_.clear();
        slots_.clear();
        indexed_ = 0;
    }

    std::size_t Size() const { return map_.size(); }
    // Every entry, in no particular order.
    typename Map::iterator begin() { return map_.begin(); }
    typename Map::iterator end() { return map_.end(); }
    typename Map::const_iterator begin() const { return map_.begin(); }
    typename Map::const_iterator end() const { return map_.end(); }

private:
    // A code of up to 15 bytes in two words, its length in the last byte: equal codes, equal keys.
    struct Key {
        std::uint64_t low = 0;
        std::uint64_t high = 0;
    };
    struct Slot {
        Key key;
        Value* value = nullptr; // null: a free slot
    };

    static bool Pack(std::string_view code, Key& key) {
        if (code.size() > 15) return false;
        unsigned char bytes[16] = {};
        std::memcpy(bytes, code.data(), code.size());
        bytes[15] = static_cast<unsigned char>(code.size());
        std::memcpy(&key.low, bytes, 8);
        std::memcpy(&key.high, bytes + 8, 8);
        return true;
    }
    std::size_t Mask() const { return slots_.size() - 1; }
    std::size_t Home(const Key& key) const {
        std::uint64_t h = (key.low ^ std::rotl(key.high, 29)) * 0x9E3779B97F4A7C15ull;
        h ^= h >> 32;
        return static_cast<std::size_t>(h) & Mask();
    }
    void Place(const Key& key, Value* value) {
        std::size_t i = Home(key);
        while (slots_[i].value != nullptr)
            i = (i + 1) & Mask();
        slots_[i] = {key, value};
        ++indexed_;
    }
    // Builds the index again with `size` slots (a power of two, at least twice the codes).
    void Reindex(std::size_t size) {
        slots_.assign(std::bit_ceil(std::max<std::size_t>(size, 64)), Slot{});
        indexed_ = 0;
        for (auto& [code, value] : map_) {
            Key key;
            if (Pack(code, key)) Place(key, &value);
        }
    }

    Map map_;
    std::vector<Slot> slots_; // empty until the first short code
    std::size_t indexed_ = 0;
};

} // namespace marketstore
