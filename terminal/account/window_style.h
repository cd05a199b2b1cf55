#pragma once

#include <QString>

#include "ui/color.h"
#include "ui/wnd.h"

// What the trading windows of this folder share in their look: the beige of panels, headers and
// first columns, the red of "买" and the blue of "卖", and edges given as MFC rectangles.
namespace account_style {

inline constexpr ui::ColorRef kBeige = 0xD9E9EC;
inline constexpr ui::ColorRef kRed = 0x0000FF;
inline constexpr ui::ColorRef kBlue = 0xFF0000;
inline constexpr ui::ColorRef kBlack = 0x000000;

// The text colour of a buy/sell cell.
inline ui::ColorRef SideColour(const QString& side) {
    return side == u"买" ? kRed : side == u"卖" ? kBlue : ui::CLR_DEFAULT;
}

// Moves a made window to the rectangle whose right and bottom edges lie one past its last pixel.
inline void Place(ui::Wnd& wnd, int left, int top, int right, int bottom) {
    if (wnd.IsWindow()) wnd.MoveWindow(QRect(QPoint(left, top), QPoint(right - 1, bottom - 1)));
}

} // namespace account_style
