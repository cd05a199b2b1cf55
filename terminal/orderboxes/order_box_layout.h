#pragma once

// The layout the order boxes share on their 378 x 234 background: the top band with the mode
// and frame buttons, rows of label and field in two columns, the button colours.

#include <QRect>
#include <QSize>

#include "ui/color.h"
#include "ui/controls.h"

class CButtonEx;

inline constexpr QSize kBoxSize(378, 234);
inline constexpr int kBoxRowHeight = 22;
inline constexpr QRect kBoxModeRect(238, 5, 52, 20);
inline constexpr QRect kBoxMinimizeRect(298, 5, 22, 20);
inline constexpr QRect kBoxFrameMiddleRect(322, 5, 22, 20);
inline constexpr QRect kBoxCloseRect(346, 5, 22, 20);

inline constexpr unsigned kBoxIntSpinStyle = ui::UDS_AUTOBUDDY | ui::UDS_SETBUDDYINT | ui::UDS_ALIGNRIGHT;
// A price spin steps the decimal text itself.
inline constexpr unsigned kBoxPriceSpinStyle = ui::UDS_AUTOBUDDY | ui::UDS_ALIGNRIGHT;

inline constexpr ui::ColorRef kBoxBuyColour = ui::Rgb(255, 129, 64);
inline constexpr ui::ColorRef kBoxSellColour = ui::Rgb(0, 255, 0);
inline constexpr ui::ColorRef kBoxResetColour = ui::Rgb(0, 255, 255);

// Rows from 0 under the top band; two columns of a label and its field.
constexpr int BoxRowTop(int row) {
    return 42 + row * 32;
}
constexpr QRect BoxLabelRect(int row, int column) {
    return QRect(column == 0 ? 12 : 200, BoxRowTop(row) + 4, column == 0 ? 34 : 40, 16);
}
constexpr QRect BoxFieldRect(int row, int column, int width) {
    return QRect(column == 0 ? 48 : 242, BoxRowTop(row), width, kBoxRowHeight);
}

// A coloured button of the boxes: one face colour, the bold caption font of height 15.
void OrderBox_DressButton(CButtonEx& button, ui::ColorRef face);
