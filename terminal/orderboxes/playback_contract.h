#pragma once

#include <string>

// The contract of the current market playback setting (GBK); empty when none was set.
std::string OrderBox_PlaybackContract();
