/*
 * Turns SimRequest and SimEvent records into length-prefixed frames and back. Each record's
 * Fields() member lists its fields once and is handed a Writer to encode or a Reader to decode, so
 * both directions follow the same field order. A receiver appends bytes to a buffer, calls
 * TakeFrame until it returns false, and gives each body to DecodeRequest or DecodeEvent. Failures
 * in the Reader are sticky, so Decode checks once, after all the fields have been visited.
 */
#include "brokerapi/simexchange/sim_wire.h"

#include <cstring>
#include <type_traits>

namespace simx {
namespace {

class Writer {
public:
    std::string out;

    // The comma fold visits the fields from left to right, so the argument order in Fields() is
    // the byte order on the wire. Reordering them there changes the format for both ends.
    template <class... T> void operator()(T&... fields) { (Put(fields), ...); }

private:
    void Raw(const void* data, std::size_t size) { out.append(static_cast<const char*>(data), size); }
    void Count(std::size_t n) {
        const std::uint32_t v = static_cast<std::uint32_t>(n);
        unsigned char bytes[4] = {static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8),
                                  static_cast<unsigned char>(v >> 16), static_cast<unsigned char>(v >> 24)};
        Raw(bytes, 4);
    }
    void Integer(std::int64_t value) {
        unsigned char bytes[8];
        for (int i = 0; i < 8; ++i)
            bytes[i] = static_cast<unsigned char>(static_cast<std::uint64_t>(value) >> (8 * i));
        Raw(bytes, 8);
    }
    void Put(std::string& text) {
        Count(text.size());
        Raw(text.data(), text.size());
    }
    void Put(double& value) { Raw(&value, sizeof value); }
    // Without the bool and char overloads these types would fall into the integral branch of the
    // generic Put and take eight bytes instead of one. Reader has the matching pair.
    void Put(bool& value) { out.push_back(value ? 1 : 0); }
    void Put(char& value) { out.push_back(value); }
    template <class T> void Put(std::vector<T>& items) {
        Count(items.size());
        for (auto& item : items)
            Put(item);
    }
    // Enums and integers of any width travel as 64 bits, and other types are taken as nested
    // records, whose own Fields() is called with this writer.
    template <class T> void Put(T& value) {
        if constexpr (std::is_enum_v<T>)
            Integer(static_cast<std::int64_t>(value));
        else if constexpr (std::is_integral_v<T>)
            Integer(value);
        else
            value.Fields(*this);
    }
};

class Reader {
public:
    explicit Reader(std::string_view in) : in_(in) {}
    bool ok = true;
    bool AtEnd() const { return pos_ == in_.size(); }

    template <class... T> void operator()(T&... fields) { (Get(fields), ...); }

private:
    // Once ok is false it stays false, so every later read fails too. pos_ does not pass the end
    // of in_, so the subtraction cannot wrap, and comparing with the remainder avoids overflow in
    // pos_ + n.
    bool Need(std::size_t n) {
        if (!ok || in_.size() - pos_ < n) ok = false;
        return ok;
    }
    // Gives 0 when fewer than four bytes are left. Callers therefore check Need again to tell a
    // failed read from a true count of zero.
    std::uint32_t Count() {
        if (!Need(4)) return 0;
        std::uint32_t v = 0;
        for (int i = 0; i < 4; ++i)
            v |= static_cast<std::uint32_t>(static_cast<unsigned char>(in_[pos_ + i])) << (8 * i);
        pos_ += 4;
        return v;
    }
    std::int64_t Integer() {
        if (!Need(8)) return 0;
        std::uint64_t v = 0;
        for (int i = 0; i < 8; ++i)
            v |= static_cast<std::uint64_t>(static_cast<unsigned char>(in_[pos_ + i])) << (8 * i);
        pos_ += 8;
        return static_cast<std::int64_t>(v);
    }
    void Get(std::string& text) {
        const std::uint32_t n = Count();
        if (!Need(n)) return;
        text.assign(in_.data() + pos_, n);
        pos_ += n;
    }
    void Get(double& value) {
        if (!Need(sizeof value)) return;
        std::memcpy(&value, in_.data() + pos_, sizeof value);
        pos_ += sizeof value;
    }
    void Get(bool& value) {
        if (!Need(1)) return;
        value = in_[pos_++] != 0;
    }
    void Get(char& value) {
        if (!Need(1)) return;
        value = in_[pos_++];
    }
    template <class T> void Get(std::vector<T>& items) {
        const std::uint32_t n = Count();
        // Every item takes at least one byte: a count beyond the rest is a lie.
        if (!Need(0) || n > in_.size() - pos_) {
            ok = false;
            return;
        }
        items.resize(n);
        for (auto& item : items)
            Get(item);
    }
    template <class T> void Get(T& value) {
        if constexpr (std::is_enum_v<T>)
            value = static_cast<T>(Integer());
        else if constexpr (std::is_integral_v<T>)
            value = static_cast<T>(Integer());
        else
            value.Fields(*this);
    }

    std::string_view in_;
    std::size_t pos_ = 0;
};

// Builds the frame in one string: four placeholder bytes, the tag, the fields, then the length
// written over the placeholders. A 300-byte body (0x12C) gets the prefix 2C 01 00 00.
template <class Record> std::string Encode(char tag, const Record& record) {
    Writer writer;
    writer.out.assign(4, '\0');
    writer.out.push_back(tag);
    // Fields() takes its members by non-const reference because the Reader fills them, so a const
    // record has to be copied before it can be visited.
    Record copy = record;
    copy.Fields(writer);
    const std::uint32_t n = static_cast<std::uint32_t>(writer.out.size() - 4);
    for (int i = 0; i < 4; ++i)
        writer.out[i] = static_cast<char>(n >> (8 * i));
    // A member of a local object is not moved on return by itself; std::move avoids copying the
    // whole frame.
    return std::move(writer.out);
}

template <class Record> std::optional<Record> Decode(char tag, std::string_view body) {
    if (body.empty() || body[0] != tag) return std::nullopt;
    Reader reader(body.substr(1));
    Record record;
    record.Fields(reader);
    // Bytes left over after the last field are refused just like missing ones, so both ends must
    // agree on the exact field list.
    if (!reader.ok || !reader.AtEnd()) return std::nullopt;
    return record;
}

} // namespace

std::string EncodeRequest(const SimRequest& request) {
    return Encode('Q', request);
}
std::string EncodeEvent(const SimEvent& event) {
    return Encode('E', event);
}
std::optional<SimRequest> DecodeRequest(std::string_view body) {
    return Decode<SimRequest>('Q', body);
}
std::optional<SimEvent> DecodeEvent(std::string_view body) {
    return Decode<SimEvent>('E', body);
}

bool TakeFrame(std::string& buffer, std::string& body, bool& broken) {
    broken = false;
    if (buffer.size() < 4) return false;
    std::uint32_t n = 0;
    for (int i = 0; i < 4; ++i)
        n |= static_cast<std::uint32_t>(static_cast<unsigned char>(buffer[i])) << (8 * i);
    // A zero length cannot come from Encode, since a body holds at least its tag. The buffer is
    // left as it was, so the same broken length is reported again if the caller retries.
    if (n == 0 || n > kMaxFrameBody) {
        broken = true;
        return false;
    }
    // With 10 bytes buffered and a length of 20, only 6 bytes of the body are there: the call
    // returns false with broken unset and the buffer stays whole for the next read.
    if (buffer.size() - 4 < n) return false;
    body.assign(buffer, 4, n);
    buffer.erase(0, 4 + static_cast<std::size_t>(n));
    return true;
}

} // namespace simx
