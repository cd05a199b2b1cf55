#pragma once

// The automatic-trading parameters a settings dialog last confirmed, in the account's
// system/user/<account>/AutoTradeGlobalConfig.json, and the record market playback runs with.

#include <string>

#include "records/auto_trade_param.h"

// The account's file into `record` (a missing file is written with its defaults first).
bool UI_LoadAutoTradeParam(AutoTradeParam& record);
// Stores the record in the account's file and marks the module "AutoTradeGlobalConfig" changed.
void UI_SaveAutoTradeParam(const AutoTradeParam& record);
// The same for another file of the same keys (relative to the program folder) and its module:
// the evaluation desk's AssaydeskATGC.json.
bool UI_LoadAutoTradeParam(AutoTradeParam& record, const std::string& fileName);
void UI_SaveAutoTradeParam(const AutoTradeParam& record, const std::string& fileName, const char* module);

// A copy of the playback's record, and its replacement by the playback settings.
AutoTradeParam UI_GetAutoTradeParam();
void UI_SetAutoTradeParam(const AutoTradeParam& record);
