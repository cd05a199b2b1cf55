#include "ui/color.h"

namespace ui {

QColor Color_FromRef(ColorRef c) {
    return QColor(Color_Red(c), Color_Green(c), Color_Blue(c));
}

ColorRef Color_ToRef(const QColor& c) {
    return Rgb(c.red(), c.green(), c.blue());
}

} // namespace ui
