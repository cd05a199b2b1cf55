#include "quoteport/kw_payload.h"

#include <array>
#include <charconv>
#include <cmath>
#include <optional>

namespace quoteport {
namespace {

std::string_view TrimBlanks(std::string_view text) {
    const std::size_t begin = text.find_first_not_of(" \t");
    if (begin == std::string_view::npos) return {};
    return text.substr(begin, text.find_last_not_of(" \t") - begin + 1);
}

std::optional<double> Number(std::string_view field) {
    field = TrimBlanks(field);
    if (field.empty()) return 0.0;
    if (field.front() == '+') field.remove_prefix(1);
    double value = 0;
    auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), value);
    if (error != std::errc() || end != field.data() + field.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

// Field 16 is an integer: a fraction is cut off, as the C library's conversion does.
std::optional<std::int32_t> Integer(std::string_view field) {
    std::optional<double> value = Number(field);
    if (!value || *value >= 2147483648.0 || *value <= -2147483649.0) return std::nullopt;
    return static_cast<std::int32_t>(*value);
}

} // namespace

PayloadFault KW_ParsePayload(std::string_view payload, TickRecord& tick) {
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
        if (i == 16) continue;
        std::optional<double> value = Number(fields[i]);
        if (!value) return PayloadFault::kNotANumber;
        n[i] = *value;
    }
    std::optional<std::int32_t> preOpenInterest = Integer(fields[16]);
    if (!preOpenInterest) return PayloadFault::kNotANumber;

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
    tick.preOpenInterest = *preOpenInterest;
    tick.turnover = n[17];
    tick.open = n[18];
    tick.high = n[19];
    tick.low = n[20];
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
