/*
 * Defines the process-wide sound switch, atomic because several threads use it.
 */
#include "foundation/order_sound_flag.h"

std::atomic<bool> g_bOrderSoundOn{false};
