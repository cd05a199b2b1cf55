#pragma once

// The two conversions between the adapter's tick and the bar record. Bid and ask are the
// best level only.

#include "records/bar_record.h"
#include "records/tick_record.h"

// Fills `bar` from `tick`: the code up to and including its zero byte (bytes after it are not
// written), time, open, last as close, high, low, cumulative volume, open interest and level 1.
void Data_TickToKbar(const TickRecord& tick, BarRecord& bar);

// Fills `tick` from `bar`: code, time, open, close as last, high, low, volume, open interest
// and level 1; previous close, the quoted open, previous settlement, settlement, both limits,
// previous open interest and turnover become 0. Byte 0, the exchange and levels 2-10 are kept.
void Data_KbarToTick(const BarRecord& bar, TickRecord& tick);
