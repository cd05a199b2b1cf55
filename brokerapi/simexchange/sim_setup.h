#pragma once

// An exchange's starting state as JSON: the trading day, instruments, accounts with their
// positions and bank links, and last prices. One format serves the server program and the
// tests. Missing members take the defaults of the records.
//
// {"tradingDay": "20250102",
//  "instruments": [{"code": "rb2505", "exchange": "SHFE", "multiplier": 10, "marginRatio": 0.1,
//                   "openFee": 3, "closeFee": 3, "closeTodayFee": 3, "feeByMoney": 0,
//                   "upperLimit": 0, "lowerLimit": 0, "preSettlement": 3500}],
//  "accounts": [{"broker": "9999", "user": "u1", "password": "p", "netting": false,
//                "preBalance": 1000000, "currency": "CNY", "accountPassword": "f",
//                "bank": {"bankId": "1", "bankBranchId": "0000", "bankName": "...", "bankAccount": "...",
//                         "brokerBranchId": "", "password": "b", "balance": 50000},
//                "positions": [{"code": "rb2505", "direction": "buy", "volume": 3, "price": 3500,
//                               "openDate": "20250101"}]}],
//  "prices": [{"code": "rb2505", "price": 3500, "volume": 0}]}

#include <string>

#include "brokerapi/simexchange/sim_exchange.h"

namespace simx {

// False with `error` set when the text is not such an object; nothing is applied then.
bool LoadSetup(const std::string& json, SimExchange& exchange, std::string& error);

} // namespace simx
