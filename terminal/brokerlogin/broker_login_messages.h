#pragma once

// What the broker login tells the window that opened it; the main window's switchboard maps it.

#include <cstdint>

#include "ui/message.h"

// 15005 (posted): wParam kLoginOutLogin after a login, kLoginOutLogout after a logout.
inline constexpr ui::Message<15005> kMsgHandleLoginOut;
inline constexpr std::intptr_t kLoginOutLogout = 1;
inline constexpr std::intptr_t kLoginOutLogin = 2;
