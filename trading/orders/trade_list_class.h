#pragma once

#include <cstdint>
#include <string>

#include "trading/orders/trade_var.h"

// Order states of an order entry.
enum TradeStatus : std::int32_t {
    STATUS_WORKING = 0,   // added, not yet entrusted; conditional order enabled
    STATUS_ENTRUSTED = 1, // accepted by the broker or the simulated exchange
    STATUS_PART_FILLED = 2,
    STATUS_FILLED = 3,
    STATUS_CANCELLED = 4,
    STATUS_DISABLED = 5,
};

const char* Trade_StatusText(std::int32_t status);

// The identity of a fill: its trade number within its exchange and trading day. Without either
// (simulated fills, local numbers) the trade number alone.
std::string Trade_FillKey(const std::string& exchangeId, const std::string& tradingDay,
                          const std::string& tradeNo);

// One order entry; copies travel as entrust and fill events and as read results.
struct TradeListClass {
    TradeListClass(); // makes a new GUID

    std::string strCode;
    std::int32_t vol = 0;
    std::int32_t TradedVolume = 0;
    std::int32_t SurplusVolume = 0;
    std::int32_t CancelVolume = 0;
    double transactionPrice = 0;
    double openPrice = 0;
    std::int32_t tradeStatus = STATUS_WORKING;
    std::string strReportNo;
    std::string strTradeNo;
    std::string strFillKey; // the fill's identity: Trade_FillKey
    std::int64_t orderTime = 0;
    std::string strOrderTime;
    std::int64_t entrustTime = 0;
    std::string strEntrustTime;
    std::string strTradeTime;
    std::string strMemo;
    std::string strGuid;
    std::int32_t policyId = 0;
    std::int32_t OrderRef = -1;
    TradeVar m_tradeVar;
    double commision = 0;
    double zepCommision = 0;
    double positionMargin = 0;
    double positionZepMargin = 0;
    std::int32_t cancelFlag = 0;
    std::uint8_t isToday = 1;
    std::uint8_t isCloseToday = 1;
    // A netting broker's fill whose lots offset the other side: it closed that position, with
    // the close-today flag of the lots it closed.
    std::int32_t nettedClose = 0;
};
