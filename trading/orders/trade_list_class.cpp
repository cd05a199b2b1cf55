/*
 * Gives order entries their status text and their GUID, and builds the key that tells one fill
 * from another.
 */
#include "trading/orders/trade_list_class.h"

#include <array>

#include "foundation/text_helpers.h"

const char* Trade_StatusText(std::int32_t status) {
    static constexpr std::array<const char*, 6> kTexts = {"工作中",   "已发委托", "部分成交",
                                                          "全部成交", "已撤单",   "已失效"};
    return status >= 0 && status < static_cast<std::int32_t>(kTexts.size()) ? kTexts[status] : "";
}

TradeListClass::TradeListClass() {
    Fun_NewGuidString(strGuid);
}

std::string Trade_FillKey(const std::string& exchangeId, const std::string& tradingDay,
                          const std::string& tradeNo) {
    // One missing part keeps its empty place: no exchange, day D and number 7 give "|D|7".
    if (exchangeId.empty() && tradingDay.empty()) return tradeNo;
    return exchangeId + "|" + tradingDay + "|" + tradeNo;
}
