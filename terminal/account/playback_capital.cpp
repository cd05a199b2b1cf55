#include "terminal/account/playback_capital.h"

#include "foundation/user_settings.h"

std::int32_t g_playbackInitCapital = 100000000;

std::int32_t Playback_ValidCapital(std::int32_t stored) {
    return stored < 100000 || stored > 1000000000 ? 100000000 : stored;
}

void SavePlaybackCapital() {
    // The file object writes back the record it was loaded into.
    CCapitalManageFileToJson saved;
    std::int32_t capital = 0;
    saved.Load(capital);
    capital = g_playbackInitCapital;
    saved.Update();
}
