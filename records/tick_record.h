#pragma once

// The one quote record of the suite. It crosses the market data adapter's boundary as raw
// bytes, so its layout is fixed to the byte: packed, little-endian, IEEE-754 doubles, texts
// in GBK terminated by a zero byte within their field. A field a source does not fill is 0.
//
// time: seconds since 1970-01-01 00:00 UTC of the tick's local calendar time (what mktime
// gives for the local date and clock time), milliseconds as the fraction.
//
// Never take a reference or pointer to a member: the doubles sit at odd offsets. Copy values.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#pragma pack(push, 1)
struct TickRecord {
    std::uint8_t filterType; // 0 from the adapter; the terminal writes the contract's filter type
    char code[10];
    char exchange[10];
    double time;
    double open; // the value bars take
    double last;
    double high;
    double low;
    double volume; // cumulative for the day
    double openInterest;
    double bidPrice[10]; // best first
    double bidVolume[10];
    double askPrice[10];
    double askVolume[10];
    double preClose;
    double openPrice; // the value quote panels show
    double preSettlement;
    double settlement;
    double lowerLimit;
    double upperLimit;
    std::int32_t preOpenInterest;
    double turnover;
};
#pragma pack(pop)

static_assert(sizeof(TickRecord) == 457);
static_assert(offsetof(TickRecord, filterType) == 0);
static_assert(offsetof(TickRecord, code) == 1);
static_assert(offsetof(TickRecord, exchange) == 11);
static_assert(offsetof(TickRecord, time) == 21);
static_assert(offsetof(TickRecord, open) == 29);
static_assert(offsetof(TickRecord, last) == 37);
static_assert(offsetof(TickRecord, high) == 45);
static_assert(offsetof(TickRecord, low) == 53);
static_assert(offsetof(TickRecord, volume) == 61);
static_assert(offsetof(TickRecord, openInterest) == 69);
static_assert(offsetof(TickRecord, bidPrice) == 77);
static_assert(offsetof(TickRecord, bidVolume) == 157);
static_assert(offsetof(TickRecord, askPrice) == 237);
static_assert(offsetof(TickRecord, askVolume) == 317);
static_assert(offsetof(TickRecord, preClose) == 397);
static_assert(offsetof(TickRecord, openPrice) == 405);
static_assert(offsetof(TickRecord, preSettlement) == 413);
static_assert(offsetof(TickRecord, settlement) == 421);
static_assert(offsetof(TickRecord, lowerLimit) == 429);
static_assert(offsetof(TickRecord, upperLimit) == 437);
static_assert(offsetof(TickRecord, preOpenInterest) == 445);
static_assert(offsetof(TickRecord, turnover) == 449);

// Longest contract or exchange code that fits its field with the terminating zero.
inline constexpr std::size_t kTickCodeMaxLength = sizeof(TickRecord::code) - 1;

// Writes a code into a 10-byte text field of the record; false, field untouched, when the
// text does not fit (a cut code would name another contract).
inline bool TickRecord_SetText(char (&field)[10], std::string_view text) {
    if (text.size() > kTickCodeMaxLength) return false;
    std::memset(field, 0, sizeof(field));
    std::memcpy(field, text.data(), text.size());
    return true;
}

// The text of a 10-byte field, up to its zero byte (or all ten bytes when it has none).
inline std::string_view TickRecord_Text(const char (&field)[10]) {
    const void* end = std::memchr(field, 0, sizeof(field));
    return std::string_view(field, end ? static_cast<const char*>(end) - field : sizeof(field));
}
