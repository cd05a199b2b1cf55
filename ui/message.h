#pragma once

#include <cstdint>

#include "ui/payload.h"
#include "ui/win_constants.h"

namespace ui {

class Wnd;

// A window's handle: a number that stays valid to post to from any thread; a message posted to
// a window that is gone is dropped. 0 is no window.
using Hwnd = std::uint64_t;

// A direct call of the window's handler on the UI thread (SendMessage). The payload may hold the
// address of a record that the receiver reads or fills during the call. Calling it off the UI
// thread is a programming error and ends the program.
std::intptr_t SendMessage(Wnd* target, unsigned msg, std::intptr_t wParam = 0, const Payload& lParam = {});

// Queues the message for the window's UI thread (PostMessage); safe from any thread. The payload
// is copied; false when the window is gone or the payload holds an address.
bool PostMessage(Hwnd target, unsigned msg, std::intptr_t wParam = 0, Payload lParam = {});

// The window of a handle, on the UI thread; nullptr when it is gone.
Wnd* Wnd_FromHandle(Hwnd handle);

} // namespace ui
