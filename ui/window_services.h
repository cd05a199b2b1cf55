#pragma once

#include <QPixmap>
#include <memory>

#include "ui/message.h"

class QPainter;

// Two helpers the windows of the suite share.

// True when `handle` names a window that is alive and created. A handle, not an object, is
// asked: an object already destroyed cannot be touched safely, its handle can.
bool UI_IsWindowValid(ui::Hwnd handle);

// Draws the top-left `width` x `height` pixels of `bitmap` at `x`, `y` of `dc`, one to one;
// then, unless `keep` is set, the bitmap is released. Nothing is drawn without a bitmap.
void UI_DrawBitmap(bool keep, QPainter& dc, std::unique_ptr<QPixmap>& bitmap, int x, int y, int width,
                   int height);
