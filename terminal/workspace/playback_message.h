#pragma once

#include <QString>

#include "ui/message.h"

struct AutoTradeParam;
struct PlaybackRequest;

// Message 2025 to the main window, for its market playback: the command text ("PLAYBACK",
// "PLAYBACK_SPEED", ...) with its record; wParam is the speed of "PLAYBACK_SPEED", 200 for
// "PLAYBACK_CLOSE" and 0 otherwise. The container sends "ADDTIME" when a chart of the playback
// page changed its cycle. Every command is sent (never posted), so the records it points to live
// on the sender's stack: the receiver copies what it keeps before it returns.
struct PlaybackCommand {
    QString text;
    const PlaybackRequest* request = nullptr; // PLAYBACK, _PLAY, _REPLAY, _BACKPLAY
    const AutoTradeParam* settings = nullptr; // PLAYBACK_VOICE
};

inline constexpr ui::Message<2025, PlaybackCommand> kMsgPlayback;
