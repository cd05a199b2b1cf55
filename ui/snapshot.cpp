/*
 * Renders a window's widget to an image with QWidget::grab; a null image stands for a window
 * without a widget.
 */
#include "ui/snapshot.h"

#include <QPixmap>
#include <QWidget>

#include "ui/wnd.h"

namespace ui {

QImage Window_Grab(const Wnd& wnd) {
    QWidget* widget = wnd.GetWidget();
    if (widget == nullptr) return {};
    return widget->grab().toImage();
}

bool Window_SavePng(const Wnd& wnd, const QString& path) {
    const QImage image = Window_Grab(wnd);
    return !image.isNull() && image.save(path, "PNG");
}

} // namespace ui
