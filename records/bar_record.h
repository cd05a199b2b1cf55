#pragma once

// The one bar record of the suite: tick series, K-line store, history day files, replay
// tables and the plug-ins' bar lists all hold it. History files are bare arrays of it, so
// its layout is fixed to the byte: packed, little-endian, IEEE-754 doubles, the code in GBK
// terminated by a zero byte when shorter than its field.
//
// time: seconds since 1970-01-01 00:00 UTC of the bar's local calendar time.
//
// Never take a reference or pointer to a member: the doubles sit at odd offsets. Copy values.

#include <cstddef>
#include <cstring>
#include <string_view>

#pragma pack(push, 1)
struct BarRecord {
    char code[10];
    double time;
    double open;
    double close;
    double high;
    double low;
    double volume;
    double openInterest;
    double bidPrice;
    double bidVolume;
    double askPrice;
    double askVolume;
};
#pragma pack(pop)

static_assert(sizeof(BarRecord) == 98);
static_assert(offsetof(BarRecord, time) == 10);
static_assert(offsetof(BarRecord, open) == 18);
static_assert(offsetof(BarRecord, close) == 26);
static_assert(offsetof(BarRecord, high) == 34);
static_assert(offsetof(BarRecord, low) == 42);
static_assert(offsetof(BarRecord, volume) == 50);
static_assert(offsetof(BarRecord, openInterest) == 58);
static_assert(offsetof(BarRecord, bidPrice) == 66);
static_assert(offsetof(BarRecord, bidVolume) == 74);
static_assert(offsetof(BarRecord, askPrice) == 82);
static_assert(offsetof(BarRecord, askVolume) == 90);
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "history files are little-endian");

// The code field as text: up to its zero byte, at most the whole field.
inline std::string_view BarRecord_Code(const BarRecord& bar) {
    return {bar.code, strnlen(bar.code, sizeof bar.code)};
}

// Puts `code` into the field with its zero byte; false, field untouched, when it does not fit.
inline bool BarRecord_SetCode(BarRecord& bar, std::string_view code) {
    if (code.size() >= sizeof bar.code) return false;
    std::memset(bar.code, 0, sizeof bar.code);
    std::memcpy(bar.code, code.data(), code.size());
    return true;
}
