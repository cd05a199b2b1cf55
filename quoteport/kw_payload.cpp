#include "quoteport/kw_payload.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>

namespace quoteport {
namespace {

std::string_view TrimBlanks(std::string_view text) {
    const std::size_t begin = text.find_first_not_of(" \t");
    if (begin == std::string_view::npos) return {};
    return text.substr(begin, text.find_last_not_of(" \t") - begin + 1);
}

// A plain decimal ("-123.45": at most 15 digits, no exponent), the quote server's usual
// form, read without the general conversion. Its digits and its power of ten are then both
// exact doubles, so the one division rounds as the general conversion does.
std::optional<double> PlainDecimal(std::string_view field) {
    static constexpr double kPowers[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                         1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    const bool negative = !field.empty() && field.front() == '-';
    if (negative) field.remove_prefix(1);
    std::uint64_t digits = 0;
    int count = 0;
    int fraction = -1; // digits after the point, once there is one
    for (const char c : field) {
        if (c == '.' && fraction < 0) {
            fraction = 0;
        } else if (c >= '0' && c <= '9' && count < 15) {
            digits = digits * 10 + static_cast<std::uint64_t>(c - '0');
            ++count;
            if (fraction >= 0) ++fraction;
        } else {
            return std::nullopt;
        }
    }
    if (count == 0) return std::nullopt;
    const double value = static_cast<double>(digits) / kPowers[std::max(fraction, 0)];
    return negative ? -value : value;
}

std::optional<double> Number(std::string_view field) {
    field = TrimBlanks(field);
    if (field.empty()) return 0.0;
    if (field.front() == '+') field.remove_prefix(1);
    if (std::optional<double> plain = PlainDecimal(field)) return plain;
    double value = 0;
    auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), value);
    if (error != std::errc() || end != field.data() + field.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

// Field 16 is an integer: a fraction is cut off, as the C library's conversion does.
std::optional<std::int32_t> Integer(std::optional<double> value) {
    if (!value || *value >= 2147483648.0 || *value <= -2147483649.0) return std::nullopt;
    return static_cast<std::int32_t>(*value);
}

constexpr int kPreOpenInterestField = 16;

// Fields 2 to 20 into the tick; `n[16]` is left to the caller (the one integer).
void FillNumbers(const double (&n)[kPayloadFields], std::int32_t preOpenInterest, TickRecord& tick) {
    tick.time = n[2];
    tick.last = n[3];
    tick.volume = n[4];
    tick.openInterest = n[5];
    tick.bidPrice[0] = n[6];
    tick.bidVolume[0] = n[7];
    tick.askPrice[0] = n[8];
    tick.askVolume[0] = n[9];
    tick.preClose = n[10];
    tick.openPrice = n[11];
    tick.preSettlement = n[12];
    tick.settlement = n[13];
    tick.lowerLimit = n[14];
    tick.upperLimit = n[15];
    tick.preOpenInterest = preOpenInterest;
    tick.turnover = n[17];
    tick.open = n[18];
    tick.high = n[19];
    tick.low = n[20];
}

// The usual payload in one pass: the fields split and their numbers read together, every number
// empty or a plain decimal without blanks. False for anything else, faults included: the general
// reading below then decides, so both give the same tick and the same fault for any payload.
bool ParsePlainPayload(std::string_view payload, TickRecord& tick) {
    const char* p = payload.data();
    const char* const end = p + payload.size();
    std::string_view texts[2];
    for (std::string_view& text : texts) {
        const void* bar = std::memchr(p, '|', static_cast<std::size_t>(end - p));
        if (bar == nullptr) return false;
        text = std::string_view(p, static_cast<const char*>(bar));
        p = static_cast<const char*>(bar) + 1;
    }
    double n[kPayloadFields] = {};
    for (int i = 2; i < kPayloadFields; ++i) {
        const void* bar = std::memchr(p, '|', static_cast<std::size_t>(end - p));
        const char* const fieldEnd = bar != nullptr ? static_cast<const char*>(bar) : end;
        if ((bar == nullptr) != (i + 1 == kPayloadFields)) return false; // too few or too many
        if (fieldEnd != p) {
            const std::optional<double> value = PlainDecimal(std::string_view(p, fieldEnd));
            if (!value) return false;
            n[i] = *value;
        }
        if (bar != nullptr) p = fieldEnd + 1;
    }
    const std::optional<std::int32_t> preOpenInterest = Integer(n[kPreOpenInterestField]);
    if (texts[0].empty() || !preOpenInterest) return false;
    tick = {};
    if (!TickRecord_SetText(tick.code, texts[0]) || !TickRecord_SetText(tick.exchange, texts[1]))
        return false;
    FillNumbers(n, *preOpenInterest, tick);
    return true;
}

} // namespace

PayloadFault KW_ParsePayload(std::string_view payload, TickRecord& tick) {
    if (ParsePlainPayload(payload, tick)) return PayloadFault::kNone;
    std::array<std::string_view, kPayloadFields> fields;
    std::size_t count = 0;
    for (std::size_t begin = 0; count < fields.size();) {
        const std::size_t bar = payload.find('|', begin);
        fields[count++] =
            payload.substr(begin, bar == std::string_view::npos ? std::string_view::npos : bar - begin);
        if (bar == std::string_view::npos) break;
        begin = bar + 1;
    }
    if (count < fields.size()) return PayloadFault::kTooFewFields;

    tick = {};
    if (fields[0].empty()) return PayloadFault::kNoCode;
    if (!TickRecord_SetText(tick.code, fields[0])) return PayloadFault::kCodeTooLong;
    if (!TickRecord_SetText(tick.exchange, fields[1])) return PayloadFault::kExchangeTooLong;

    // Fields 2 to 20 are numbers; 16 is the one integer.
    double n[kPayloadFields] = {};
    for (int i = 2; i < kPayloadFields; ++i) {
        if (i == kPreOpenInterestField) continue;
        std::optional<double> value = Number(fields[i]);
        if (!value) return PayloadFault::kNotANumber;
        n[i] = *value;
    }
    std::optional<std::int32_t> preOpenInterest = Integer(Number(fields[kPreOpenInterestField]));
    if (!preOpenInterest) return PayloadFault::kNotANumber;
    FillNumbers(n, *preOpenInterest, tick);
    return PayloadFault::kNone;
}

const char* KW_PayloadFaultText(PayloadFault fault) {
    switch (fault) {
    case PayloadFault::kNone:
        return "ok";
    case PayloadFault::kTooFewFields:
        return "too few fields";
    case PayloadFault::kNotANumber:
        return "not a number";
    case PayloadFault::kNoCode:
        return "no code";
    case PayloadFault::kCodeTooLong:
        return "code too long";
    case PayloadFault::kExchangeTooLong:
        return "exchange too long";
    }
    return "?";
}

} // namespace quoteport
