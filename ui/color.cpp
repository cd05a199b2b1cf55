/*
 * Converts between packed colour values and QColor and fills the two ready-made window palettes.
 * The packed form has no alpha, so it is lost on the way back.
 */
#include "ui/color.h"

namespace ui {

QColor Color_FromRef(ColorRef c) {
    return QColor(Color_Red(c), Color_Green(c), Color_Blue(c));
}

ColorRef Color_ToRef(const QColor& c) {
    return Rgb(c.red(), c.green(), c.blue());
}

WindowPalette Palette_Dark() {
    WindowPalette p;
    p.background = Rgb(0, 0, 0);
    p.text = Rgb(210, 210, 210);
    p.fieldBackground = Rgb(16, 16, 24);
    p.fieldText = Rgb(230, 230, 230);
    p.buttonFace = Rgb(40, 44, 52);
    p.buttonText = Rgb(230, 230, 230);
    p.highlight = Rgb(0, 0, 128);
    p.highlightText = Rgb(255, 255, 0);
    p.grayText = Rgb(128, 128, 128);
    return p;
}

// Fields, highlight and grey text keep the defaults of WindowPalette.
WindowPalette Palette_Beige() {
    WindowPalette p;
    p.background = Rgb(236, 233, 216);
    p.text = Rgb(0, 0, 0);
    p.buttonFace = Rgb(244, 242, 232);
    return p;
}

} // namespace ui
