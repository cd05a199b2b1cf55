/*
 * Builds the text shown on order and position lines: a word for the kind or side, then the lots
 * and the price.
 */
#include "charts/kline/line_order.h"

#include <cstdio>

namespace {

// The kind's text before the lots ("%d手") and price.
const char* KindText(std::uint32_t kind) {
    switch (kind) {
    case 2:
        return "买";
    case 3:
        return "卖";
    case 4:
    case 6:
        return "止盈";
    case 5:
    case 7:
        return "止损";
    case 8:
        return "警 ";
    case 11:
        return "平多";
    case 12:
        return "平空";
    case 14:
        return "平多做空";
    case 15:
        return "平空做多";
    // Among the draw-line kinds 9, 10 and 13 end here, and so do the position kinds 0 and 1.
    default:
        return nullptr;
    }
}

std::string Format(const char* text, int volume, double price, int decimals) {
    char buffer[96];
    // Kind 2 with 3 lots at 3521 and one decimal gives "买3手 3521.0"; text too long for the buffer
    // is cut short.
    std::snprintf(buffer, sizeof buffer, "%s%d手 %.*f", text, volume, decimals < 0 ? 0 : decimals, price);
    return buffer;
}

} // namespace

std::string LineOrder_Label(std::uint32_t kind, int volume, double price, int decimals) {
    const char* text = KindText(kind);
    return text == nullptr ? std::string() : Format(text, volume, price, decimals);
}

std::string LineOrder_PositionLabel(bool isLong, int volume, double price, int decimals) {
    return Format(isLong ? "多单" : "空单", volume, price, decimals);
}
