#pragma once

#include <QRect>

namespace ui {

// One rule for dialog units: the base units of the 8-point "MS Shell Dlg" dialog font at 96 dots
// per inch, 6 pixels across and 13 down, so x = dlu * 6 / 4 and y = dlu * 13 / 8.
int Dlu_X(int dluX);
int Dlu_Y(int dluY);
QRect Dlu_ToPixels(const QRect& dlu);

// GetSystemMetrics indexes the Parts use.
enum SystemMetric {
    SM_CXSCREEN = 0,
    SM_CYSCREEN = 1,
    SM_CYCAPTION = 4,
    SM_CYMENU = 15,
    SM_CXFULLSCREEN = 16,
    SM_CYFULLSCREEN = 17,
    SM_CXEDGE = 45,
    SM_CYEDGE = 46,
};

// Fixed classic values for edges and menus; screen sizes from the primary screen.
int GetSystemMetrics(int index);

// The work area of the primary screen (SystemParametersInfo SPI_GETWORKAREA).
QRect WorkArea();

} // namespace ui
