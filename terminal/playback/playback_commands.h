#pragma once

#include <QString>
#include <cstdint>
#include <string>

#include "foundation/time_helpers.h"
#include "records/auto_trade_param.h"
#include "terminal/app/main_messages.h" // kMsgOrderBoxesFollow and kMsgOrderBoxesReturn (15001 codes 12, 13)
#include "terminal/quotes/contract_text.h"
#include "terminal/workspace/playback_message.h"
#include "ui/message.h"

// What the market playback panel asks of the main window (message 2025).

// The replay asked for by the start, restart and step commands.
struct PlaybackRequest {
    double startTime = static_cast<double>(Fun_GetCurTime() - 432000); // five days ago
    double endTime = static_cast<double>(Fun_GetCurTime());
    std::string code = "HSIZL";
    std::int32_t speed = 1;
    std::int32_t cycleSeconds = 60; // not set by the panel
    std::int32_t cycleCount = 1;    // not set by the panel
};
