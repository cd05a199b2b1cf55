/*
 * Holds the playback capital and its range check, whose bounds are inclusive: 100000 stays, 99999
 * becomes 100000000.
 */
#include "terminal/app/playback_capital.h"

std::int32_t g_playbackInitCapital = 100000000;

std::int32_t Playback_ValidCapital(std::int32_t stored) {
    return stored < 100000 || stored > 1000000000 ? 100000000 : stored;
}
