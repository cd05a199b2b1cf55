/*
 * Checks a window handle by looking it up, and draws a pixmap whose owner may give it up in the
 * same call; neither keeps state.
 */
#include "ui/window_services.h"

#include <QPainter>

#include "ui/wnd.h"

bool UI_IsWindowValid(ui::Hwnd handle) {
    const ui::Wnd* window = handle == 0 ? nullptr : ui::Wnd_FromHandle(handle);
    return window != nullptr && window->IsWindow();
}

void UI_DrawBitmap(bool keep, QPainter& dc, std::unique_ptr<QPixmap>& bitmap, int x, int y, int width,
                   int height) {
    if (bitmap) dc.drawPixmap(QPoint(x, y), *bitmap, QRect(0, 0, width, height));
    if (!keep) bitmap.reset();
}
