#pragma once

#include <QColor>
#include <cstdint>

#include "ui/win_constants.h"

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

// The colours of a kind of window, set once on the window (Wnd::SetWindowPalette) and inherited
// by every control inside: the dark windows (charts, quote lists) and the beige dialogs.
struct WindowPalette {
    ColorRef background = kColorButtonFace; // the window and its statics, checks and radios
    ColorRef text = kColorWindowText;
    ColorRef fieldBackground = kColorWindow; // edits, combos, lists, trees
    ColorRef fieldText = kColorWindowText;
    ColorRef buttonFace = kColorButtonFace;
    ColorRef buttonText = kColorWindowText;
    ColorRef highlight = kColorHighlight;
    ColorRef highlightText = kColorHighlightText;
    ColorRef grayText = kColorGrayText;
};

WindowPalette Palette_Dark();
WindowPalette Palette_Beige();

// The kinds of control OnCtlColor is asked about (CTLCOLOR_*).
enum class CtlColorKind { Dialog, Static, Edit, Button, ComboBox, ListBox };

// An OnCtlColor answer: CLR_DEFAULT keeps what the palette gives, CLR_NONE as background lets
// the parent show through.
struct CtlColors {
    ColorRef text = CLR_DEFAULT;
    ColorRef background = CLR_DEFAULT;
};

} // namespace ui
