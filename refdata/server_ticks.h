#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "records/bar_record.h"
#include "records/tick_record.h"

// Latest ticks from the data server. Replies carry ticks as 21 "|"-separated fields and bars
// as 11. No state of its own: callers on any thread pass their own containers.

using TickMap = std::map<std::string, std::vector<TickRecord>>;

// Fills the 21 fields of a tick text (code, exchange, time, last, volume, open interest, first
// bid/ask price and volume, pre-close, open, pre-settlement, settlement, limits, previous open
// interest, turnover, open, high, low); missing fields and the others stay as they are. Codes
// longer than their field are cut, never spilled.
void Data_ParseTickText(const std::string& text, TickRecord& tick);
// Fills the eleven doubles after the code of a bar text; the code stays as it is.
void Data_ParseBarText(const std::string& text, BarRecord& bar);

// One request for the codes (joined by ","): two ticks per reply element appended to the map.
// False when the request failed or came back empty.
bool Data_GetLastestTickData(const std::string& codes, TickMap& ticks);
// The codes in batches (101 in the first request, then 100 each); every code of a reply gets
// that reply's list. False for an empty list.
bool Data_GetLastestTickDataList(const std::vector<std::string>& codes, TickMap& ticks);
// The tick store's conversion of a bar into a tick, installed by the tick store at start.
using KbarToTickFn = std::function<void(const BarRecord& bar, TickRecord& tick)>;
void Data_SetKbarToTick(KbarToTickFn convert);

// The day's ticks of the code appended to `ticks`: the day reply's bars as ticks, with the
// day's reference fields (pre-close, settlement, limits, turnover) and, on the last one, the
// quotes of the latest tick. False when the day reply came back empty or no conversion is
// installed.
bool Data_GetTodayTickData(const std::string& code, std::vector<TickRecord>& ticks);
// The pre-settlement price of the code's latest tick ("secode_data"), 0 when the reply holds
// none. The chart takes it as the base price of its time-share view.
double Data_GetLastTickTime(const std::string& code);
