#pragma once

// Private to the trade books: the per-environment state of TradeListManager.
#include <array>
#include <deque>
#include <map>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "trading/books/trade_list_manager.h"

namespace trade_book {
constexpr double kEps = 0.00001;
constexpr int kLong = 0; // index of the long record of a contract
constexpr int kShort = 1;
inline int SideOfClose(std::int32_t direction) {
    return direction == DIR_CLOSE_LONG ? kLong : kShort;
}
// Key of a side's opening fills in the open-trade index.
inline std::string OpenIndexKey(const std::string& code, std::int32_t recordDirection) {
    return code + (recordDirection == DIR_OPEN_LONG ? "_LONG_BUY" : "_SHORT_BUY");
}
} // namespace trade_book

struct TradeListManager::EnvBook {
    std::int32_t orderRef = 1;
    // Deques: a day's entries are appended by the hundred thousand, and a vector would move every
    // one of them (and fault in twice the memory) each time it grows.
    std::deque<TradeListClass> orders;
    std::deque<TradeListClass> fills;
    // Every order of the day by its reference, looked up by each event: hashed, not a tree.
    std::unordered_map<std::int32_t, std::int32_t> refIndex;
    std::map<std::string, std::int32_t> guidIndex;
    std::map<std::int32_t, std::int32_t> cancelIndex;              // orders that can still be cancelled
    std::map<std::string, std::array<PositionClass, 2>> positions; // long, short
    std::map<std::string, std::vector<std::int32_t>> openIndex;
    std::set<std::string> seenFills; // fill keys already booked
    MoneyFigures money;
    std::map<std::string, double> dayMoney;
    std::vector<records::CurvePoint> oneTradeProfitLoss;
    std::map<std::string, TradeContractData> contractData;
    std::map<std::string, std::map<std::string, std::uint8_t>> links;

    void ClearLists() {
        orders.clear();
        fills.clear();
        refIndex.clear();
        guidIndex.clear();
        cancelIndex.clear();
        positions.clear();
        openIndex.clear();
        seenFills.clear();
        oneTradeProfitLoss.clear();
        const double start = money.startMoney, total = money.totalMoney;
        money = MoneyFigures{};
        money.startMoney = start;
        money.totalMoney = total;
    }
};
