#pragma once

#include <atomic>

// Whether the order-event sounds play: off until the main window's start turns it on; its
// toolbar command toggles it. Read by trading threads.
extern std::atomic<bool> g_bOrderSoundOn;
