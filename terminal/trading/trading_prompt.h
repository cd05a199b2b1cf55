#pragma once

// The message box of the trading windows: caption "温馨提示", exclamation icon.

#include <QString>

namespace ui {
class Wnd;
}

void Trading_Tell(const QString& text, ui::Wnd* owner);
inline void Trading_Tell(const char16_t* text, ui::Wnd* owner) {
    Trading_Tell(QString::fromUtf16(text), owner);
}
