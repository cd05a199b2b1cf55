// Apart from the windows' code: the engine's formula headers name a member "slots", which Qt's
// headers define as a keyword.
#include "terminal/orderboxes/playback_contract.h"

#include "strategy/playback.h"

std::string OrderBox_PlaybackContract() {
    return Pm_GetPlayBackInfo(Pm_CurrentPlaybackKey()).code;
}
