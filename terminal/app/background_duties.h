#pragma once

// The main window's periodic chores outside the tick road: the latest ticks the quotes lists
// ask for, the online report, and the automatic cancel of model orders left unfilled.

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "records/auto_trade_param.h"
#include "trading/orders/trade_list_class.h"

// The codes the quotes lists want latest ticks of; a list replaces them whole with its rows'
// codes after each rebuild (window thread), the data thread takes them.
void UI_SetQuoteListCodes(std::vector<std::string> codes);
std::vector<std::string> UI_TakeQuoteListCodes();

// One pass of the data thread: true when there were codes to fetch (their latest ticks, contract
// after contract in code order, went to the quotes-list queue); otherwise it sent the online
// report (at most one a minute) and answers false.
bool DataHandle_Pass();
// The data thread's wait between passes without codes: until a list sets codes or
// DataHandle_Wake is called (the workers stop), `timeout` at most.
void DataHandle_WaitForCodes(std::chrono::milliseconds timeout);
void DataHandle_Wake();

// What the automatic cancel does with a working order of a model at `now` (seconds): nothing
// until the model's cancel time (0: never) has passed since the entrust; then a cancel unless all of the
// order is being cancelled already, marked for resending when the model resends (emRepeat 3) and
// has resends left (nRepeatNum 0: no limit; else at most nRepeatNum + 1, counting from 0).
struct AutoCancelDecision {
    bool cancel = false;
    bool markResend = false;
};
AutoCancelDecision AutoCancel_Decide(const AutoTradeParam& model, std::int64_t now,
                                     const TradeListClass& order, std::int32_t cancelsSoFar);

// One pass of the automatic cancel over every model of the current environment. `sleep` is the
// thread's pause (the run flag's); false from it ends the pass early.
void AutoOpenAndCancel_Pass(bool (*sleep)(int ms));

// The automatic cancels already issued per order reference live in the trading core's resend
// table; this is the last line the pass logged, which it does not repeat.
void AutoOpenAndCancel_ResetForTesting();
