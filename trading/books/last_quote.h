#pragma once

#include <string>

#include "records/bar_record.h"

// The newest bar of a contract: the playback bar in history playback (for the played contract),
// else the newest bar of its live tick series, else the data server's latest tick. A contract
// without any gives a zero bar. The server is asked at most once per contract every few seconds,
// so order boxes polling every 200 ms do not stall on a contract without live ticks.
BarRecord& Trade_GetLastQuote(BarRecord& out, const std::string& code);

// Forgets the remembered server answers (tests, environment switches).
void Trade_ClearLastQuoteCache();
