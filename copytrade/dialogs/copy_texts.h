#pragma once

// The copy-trading program's own title (its message boxes without "温馨提示") and its warning.

#include <QString>

namespace ui {
class Wnd;
}

inline constexpr char16_t kMirrordeskTitle[] = u"Mirrordesk";

// A warning box titled "温馨提示".
void Copy_Warn(const char16_t* text, ui::Wnd* owner);
// An OK box with the program's title.
void Copy_Tell(const char16_t* text, ui::Wnd* owner);
