#pragma once

#include <QString>
#include <cstdint>
#include <string>

#include "foundation/time_helpers.h"
#include "records/auto_trade_param.h"
#include "terminal/app/main_messages.h" // kMsgOrderBoxesFollow and kMsgOrderBoxesReturn (15001 codes 12, 13)
#include "terminal/quotes/contract_text.h"
#include "ui/message.h"

// What the market playback panel asks of the main window. Every command is sent (never posted),
// so the records it points to live on the panel's stack: the receiver copies what it keeps
// before it returns.

// The replay asked for by the start, restart and step commands.
struct PlaybackRequest {
    double startTime = static_cast<double>(Fun_GetCurTime() - 432000); // five days ago
    double endTime = static_cast<double>(Fun_GetCurTime());
    std::string code = "HSIZL";
    std::int32_t speed = 1;
    std::int32_t cycleSeconds = 60; // not set by the panel
    std::int32_t cycleCount = 1;    // not set by the panel
};

// Message 2025: the command text ("PLAYBACK", "PLAYBACK_SPEED", ...) with its record; wParam is
// the speed of "PLAYBACK_SPEED", 200 for "PLAYBACK_CLOSE" and 0 otherwise.
struct PlaybackCommand {
    QString text;
    const PlaybackRequest* request = nullptr; // PLAYBACK, _PLAY, _REPLAY, _BACKPLAY
    const AutoTradeParam* settings = nullptr; // PLAYBACK_VOICE
};

inline constexpr ui::Message<2025, PlaybackCommand> kMsgPlayback;
