#pragma once

#include <QColor>
#include <cstdint>

namespace ui {

// A Windows colour value: 0x00BBGGRR, red in the low byte. Files and settings keep these integers.
using ColorRef = std::uint32_t;

constexpr ColorRef Rgb(int r, int g, int b) {
    return static_cast<ColorRef>((r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16));
}
constexpr int Color_Red(ColorRef c) {
    return static_cast<int>(c & 0xFF);
}
constexpr int Color_Green(ColorRef c) {
    return static_cast<int>((c >> 8) & 0xFF);
}
constexpr int Color_Blue(ColorRef c) {
    return static_cast<int>((c >> 16) & 0xFF);
}

// The system colours the Parts name, fixed at the classic Windows values so drawings do not
// depend on the desktop theme.
inline constexpr ColorRef kColorButtonFace = Rgb(240, 240, 240);
inline constexpr ColorRef kColorHighlight = Rgb(51, 153, 255);
inline constexpr ColorRef kColorHighlightText = Rgb(255, 255, 255);
inline constexpr ColorRef kColorGrayText = Rgb(109, 109, 109);
inline constexpr ColorRef kColorWindow = Rgb(255, 255, 255);
inline constexpr ColorRef kColorWindowText = Rgb(0, 0, 0);

QColor Color_FromRef(ColorRef c);
ColorRef Color_ToRef(const QColor& c);

} // namespace ui
