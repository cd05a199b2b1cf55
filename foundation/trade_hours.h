#pragma once

#include <cstdint>

// Whether the local clock time lies in the trading hours the side programs pace their queries
// by. Domestic edition: 09:00:00-11:31:00, 13:00:00-15:16:00, 21:00:00-23:59:59 and
// 00:00:00-02:01:00, bounds included. Foreign edition (Hong Kong's sessions): 09:15:00-12:00:00,
// 13:00:00-16:30:00, 17:15:00-23:59:59 and 00:00:00-03:00:00.
bool Sys_IsInTradeTime();
// The same test for `daySeconds` (seconds since local midnight) and an edition.
bool Sys_IsInTradeHours(int daySeconds, bool foreignEdition);
