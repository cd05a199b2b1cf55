#pragma once

#include <QImage>
#include <QString>

namespace ui {

class Wnd;

// The window as it looks now, children included (works headless with QT_QPA_PLATFORM=offscreen).
QImage Window_Grab(const Wnd& wnd);

// Saves the window as a PNG file; false when it has no window or the file cannot be written.
bool Window_SavePng(const Wnd& wnd, const QString& path);

} // namespace ui
