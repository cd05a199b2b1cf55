#pragma once

// The copy rule: how one fill of a followed account becomes one order of the main account.

#include <cstdint>
#include <optional>
#include <string>

#include "copytrade/copy_records.h"
#include "records/rsp_msg.h"
#include "trading/orders/trade_var.h"

// The prices of the latest quote the rule reads (all 0 when there is none) and its time
// (seconds since 1970, 0 without a quote).
struct CopyQuote {
    double ask = 0, bid = 0;
    double upperLimit = 0, lowerLimit = 0;
    double time = 0;
};

// Whether a fill of `code` is copied by a contract list: every contract for an empty list,
// else only a code equal to one of its "|"-separated items, blanks around an item ignored.
bool Copy_FollowsContract(const std::string& codeList, const std::string& code);

// The order kind (1 open long, 2 close long, 3 open short, 4 close short) for a fill direction
// (1 open short, 2 close short, 3 open long, 4 close long), the opposite side for emOperate 11.
// 0 for an unknown direction.
std::int32_t Copy_CommandKind(std::int32_t fillDirection, std::int32_t emOperate);

// The fill's volume: that of this trade, else the order's traded volume.
std::int32_t Copy_FillVolume(const RspMsg& fill);

// The copy order of `fill` by the settings `s` (contract, volume, direction filter, kind,
// close-today flag and price from `quote` and `minChange`); nothing when it is not copied.
std::optional<TradeCommand> Copy_MakeCommand(const RspMsg& fill, const DtaryUserInfo& s,
                                             const CopyQuote& quote, double minChange);
