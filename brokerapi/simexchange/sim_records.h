#pragma once

// The records of the simulated exchange: what a broker library stand-in asks (SimRequest)
// and what the exchange answers or pushes (SimEvent). Both stand-ins (the CTP trader API and
// the Devir Izedo SP Native library) speak these, in-process or over the wire, and turn them
// into their own vendor records. Every record lists its fields once, in Fields(), which the
// wire codec walks in both directions.

#include <cstdint>
#include <string>
#include <vector>

namespace simx {

// Order states, in the CTP letters the richer of the two libraries uses.
inline constexpr char kSubmitInserted = '0';
inline constexpr char kSubmitCancelSubmitted = '1';
inline constexpr char kSubmitAccepted = '3';
inline constexpr char kSubmitInsertRejected = '4';
inline constexpr char kStatusAllTraded = '0';
inline constexpr char kStatusPartQueueing = '1';
inline constexpr char kStatusNoTradeQueueing = '3';
inline constexpr char kStatusCanceled = '5';
inline constexpr char kStatusUnknown = 'a';

inline constexpr char kBuy = '0';
inline constexpr char kSell = '1';
inline constexpr char kOffsetOpen = '0';
inline constexpr char kOffsetClose = '1';
inline constexpr char kOffsetCloseToday = '3';
inline constexpr char kOffsetCloseYesterday = '4';
inline constexpr char kOffsetNet = 'N'; // netting accounts: buys and sells only
inline constexpr char kLong = '2';
inline constexpr char kShort = '3';

struct SimOrder {
    std::string orderSysId; // empty until the exchange accepted it
    std::int64_t orderNo = 0;
    std::string brokerId, userId;
    std::int32_t frontId = 0, sessionId = 0;
    std::string orderRef;
    std::string code, exchangeId;
    char direction = kBuy;
    char offset = kOffsetOpen;
    double limitPrice = 0;
    std::int32_t volumeTotalOriginal = 0, volumeTraded = 0, volumeTotal = 0;
    char submitStatus = kSubmitInserted;
    char status = kStatusUnknown;
    std::string statusMsg;
    std::string insertDate, insertTime; // YYYYMMDD, hh:mm:ss
    std::int64_t insertTimestamp = 0;
    std::int32_t decimals = 0;
    std::int32_t options = 0;
    std::string clientText; // free text of the sender (the SP library's Ref fields)

    template <class V> void Fields(V& v) {
        v(orderSysId, orderNo, brokerId, userId, frontId, sessionId, orderRef, code, exchangeId, direction,
          offset, limitPrice, volumeTotalOriginal, volumeTraded, volumeTotal, submitStatus, status, statusMsg,
          insertDate, insertTime, insertTimestamp, decimals, options, clientText);
    }
};

struct SimTrade {
    std::string tradeId;
    std::int64_t tradeNo = 0;
    std::string orderSysId;
    std::int64_t orderNo = 0;
    std::string orderRef;
    std::string userId;
    std::string code, exchangeId;
    char direction = kBuy;
    char offset = kOffsetOpen;
    double price = 0;
    std::int32_t volume = 0;
    std::string tradeDate, tradeTime;
    std::int64_t timestamp = 0;

    template <class V> void Fields(V& v) {
        v(tradeId, tradeNo, orderSysId, orderNo, orderRef, userId, code, exchangeId, direction, offset, price,
          volume, tradeDate, tradeTime, timestamp);
    }
};

struct SimAccount {
    std::string accountId, currencyId, tradingDay;
    double preBalance = 0, deposit = 0, withdraw = 0, currMargin = 0, frozenMargin = 0, commission = 0,
           closeProfit = 0, positionProfit = 0, balance = 0, available = 0, creditLimit = 0;

    template <class V> void Fields(V& v) {
        v(accountId, currencyId, tradingDay, preBalance, deposit, withdraw, currMargin, frozenMargin, commission,
          closeProfit, positionProfit, balance, available, creditLimit);
    }
};

// One side of one contract (the CTP position query).
struct SimPositionLine {
    std::string code;
    char side = kLong;
    std::int32_t position = 0, todayPosition = 0, ydPosition = 0;
    double margin = 0;

    template <class V> void Fields(V& v) { v(code, side, position, todayPosition, ydPosition, margin); }
};

// One open fill still held (the CTP position-detail query).
struct SimPositionDetail {
    std::string code, exchangeId;
    char direction = kBuy;
    std::string openDate, tradingDay, tradeId;
    std::int32_t volume = 0;
    double openPrice = 0, lastSettlementPrice = 0, margin = 0, marginRateByMoney = 0, marginRateByVolume = 0;

    template <class V> void Fields(V& v) {
        v(code, exchangeId, direction, openDate, tradingDay, tradeId, volume, openPrice, lastSettlementPrice,
          margin, marginRateByMoney, marginRateByVolume);
    }
};

// A netting account's position: the previous day's net and today's buys and sells, amounts
// in price times hands (the SP library's position record).
struct SimNetPosition {
    std::string code;
    std::int32_t prevQty = 0;
    char prevSide = 'B';
    double prevAmount = 0;
    std::int32_t longQty = 0, shortQty = 0;
    double longAmount = 0, shortAmount = 0;

    template <class V> void Fields(V& v) {
        v(code, prevQty, prevSide, prevAmount, longQty, shortQty, longAmount, shortAmount);
    }
};

struct SimRates {
    std::string code;
    double openByMoney = 0, openByVolume = 0, closeByMoney = 0, closeByVolume = 0, closeTodayByMoney = 0,
           closeTodayByVolume = 0;
    double longMarginByMoney = 0, longMarginByVolume = 0, shortMarginByMoney = 0, shortMarginByVolume = 0;

    template <class V> void Fields(V& v) {
        v(code, openByMoney, openByVolume, closeByMoney, closeByVolume, closeTodayByMoney, closeTodayByVolume,
          longMarginByMoney, longMarginByVolume, shortMarginByMoney, shortMarginByVolume);
    }
};

struct SimBank {
    std::string bankId, bankBranchId, bankName, bankAccount, currencyId, brokerBranchId, accountId;

    template <class V> void Fields(V& v) {
        v(bankId, bankBranchId, bankName, bankAccount, currencyId, brokerBranchId, accountId);
    }
};

struct SimTransfer {
    std::int32_t plateSerial = 0;
    std::string tradeCode, bankId, tradeDate, tradeTime;
    double amount = 0;
    std::int32_t errorId = 0;
    std::string errorMsg;

    template <class V> void Fields(V& v) {
        v(plateSerial, tradeCode, bankId, tradeDate, tradeTime, amount, errorId, errorMsg);
    }
};

enum class SimOp : std::int32_t {
    None = 0,
    // requests and their replies
    Login,
    Logout,
    ConfirmSettlement,
    InsertOrder,
    CancelOrder,
    QryAccount,
    QryPositions,
    QryPositionDetails,
    QryNetPositions,
    QryOrders,
    QryTrades,
    QryCommission,
    QryMargin,
    QryBankRegistration,
    QryContractBank,
    QryBankBalance,
    BankToFuture,
    FutureToBank,
    QryTransferSerial,
    UserPassword,
    AccountPassword,
    // pushed by the exchange
    OrderReturn,
    TradeReturn,
    Disconnected,
    // control: quotes and failures, from a test or a feeding program
    SetPrice,
    DropConnections,
};

struct SimRequest {
    SimOp op = SimOp::None;
    std::int32_t requestId = 0;
    std::string brokerId, userId, password, newPassword, bankPassword, currencyId, code;
    double amount = 0;
    std::int32_t volume = 0;
    std::int32_t reason = 0;
    SimOrder order; // InsertOrder; CancelOrder by orderSysId, else by orderRef/frontId/sessionId

    template <class V> void Fields(V& v) {
        v(op, requestId, brokerId, userId, password, newPassword, bankPassword, currencyId, code, amount, volume,
          reason, order);
    }
};

struct SimEvent {
    SimOp op = SimOp::None;
    std::int32_t requestId = 0;
    std::int32_t errorId = 0;
    std::string errorMsg;
    std::int32_t frontId = 0, sessionId = 0;
    std::string maxOrderRef, tradingDay;
    std::int32_t reason = 0;
    bool found = true; // false: the asked record does not exist (no bank registration)
    double amount = 0;
    SimOrder order;
    SimTrade trade;
    SimAccount account;
    SimRates rates;
    SimBank bank;
    std::vector<SimPositionLine> positions;
    std::vector<SimPositionDetail> details;
    std::vector<SimNetPosition> netPositions;
    std::vector<SimOrder> orders;
    std::vector<SimTrade> trades;
    std::vector<SimTransfer> transfers;

    template <class V> void Fields(V& v) {
        v(op, requestId, errorId, errorMsg, frontId, sessionId, maxOrderRef, tradingDay, reason, found, amount,
          order, trade, account, rates, bank, positions, details, netPositions, orders, trades, transfers);
    }
};

} // namespace simx
