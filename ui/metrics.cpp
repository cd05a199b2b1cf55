/*
 * Converts dialog units to pixels with rounded integer arithmetic and answers size queries:
 * caption, menu and edge sizes are constants, while screen sizes are read from the primary screen
 * at each call.
 */
#include "ui/metrics.h"

#include <QGuiApplication>
#include <QScreen>

namespace ui {

namespace {

// Rounds halves away from zero: 7 * 6 / 4 is 10.5 and gives 11, and -7 gives -11.
int MulDiv(int value, int numerator, int denominator) {
    const long long product = static_cast<long long>(value) * numerator;
    const long long half = denominator / 2;
    return static_cast<int>(product >= 0 ? (product + half) / denominator : (product - half) / denominator);
}

QRect ScreenRect(bool available) {
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (screen == nullptr) return {0, 0, 1920, 1080};
    return available ? screen->availableGeometry() : screen->geometry();
}

} // namespace

int Dlu_X(int dluX) {
    return MulDiv(dluX, 6, 4);
}

int Dlu_Y(int dluY) {
    return MulDiv(dluY, 13, 8);
}

// Position and size are rounded separately, so x 1 and width 1 end at 2 + 2 = 4, though Dlu_X(2)
// is 3.
QRect Dlu_ToPixels(const QRect& dlu) {
    return {Dlu_X(dlu.x()), Dlu_Y(dlu.y()), Dlu_X(dlu.width()), Dlu_Y(dlu.height())};
}

int GetSystemMetrics(int index) {
    switch (index) {
    case SM_CXSCREEN:
        return ScreenRect(false).width();
    case SM_CYSCREEN:
        return ScreenRect(false).height();
    case SM_CYCAPTION:
        return 23;
    case SM_CYMENU:
        return 20;
    case SM_CXFULLSCREEN:
        return ScreenRect(true).width();
    case SM_CYFULLSCREEN:
        return ScreenRect(true).height() - GetSystemMetrics(SM_CYCAPTION);
    case SM_CXEDGE:
    case SM_CYEDGE:
        return 2;
    default:
        return 0;
    }
}

QRect WorkArea() {
    return ScreenRect(true);
}

} // namespace ui
