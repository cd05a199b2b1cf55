#pragma once

// The records that the broker adapters build from their libraries' replies and hand to the
// order engine through RspMsg::pData / pData2 (valid only during the callback call).

#include <cstdint>
#include <string>
#include <vector>

// Account funds (kind 22); the names follow the CTP fields.
struct RspAccountMsg {
    std::string AccountID;
    std::string AEId;
    double PreDeposit = 0;
    double PreBalance = 0;
    double CurrMargin = 0;
    double Commission = 0;
    double CloseProfit = 0;
    double PositionProfit = 0;
    double Balance = 0;
    double Available = 0;
    double WithdrawQuota = 0;
    std::string TradingDay;
    std::string CurrencyID;
    double ExchangeMargin = 0;
    double MortgageableFund = 0;
    double Withdraw = 0;
    double CreditLimit = 0;
    std::string MarginClass;
    double MaxMargin = 0;
    std::string ControlLevel;
};

// One open position line of the broker (kind 23).
struct PositionDetailRecord {
    std::string strCode;
    std::int32_t direction = 0; // 3 long, 1 short
    double price = 0;
    double openPrice = 0;
    std::int32_t volume = 0;
    std::string strTradeId;
    std::string strOpenTime; // "YYYY-MM-DD 00:00:00"
    std::uint8_t bOpenToday = 0;
    std::int32_t todayVolume = 0;     // Devir Izedo only
    std::int32_t yesterdayVolume = 0; // Devir Izedo only
    double margin = 0;
    double exchangeMargin = 0;
    double marginRateByMoney = 0;
    double marginRateByVolume = 0;
};

// One working order of the broker (kind 25).
struct EntrustDetailRecord {
    std::string strCode;
    std::int32_t direction = 0;
    std::uint8_t bCloseToday = 0;
    double price = 0;
    std::int32_t totalVolume = 0;
    std::int32_t tradedVolume = 0;
    std::int32_t surplusVolume = 0;
    std::string strOrderSysId;
    std::string strEntrustTime;
    std::string strStatus;
    std::int32_t orderRef = 0;
};

// Profit of offsetting long and short quantities of one Devir Izedo product (kind 23, pData2).
struct LockedProfitRecord {
    std::string strCode;
    double profit = 0;
};

// One bank-futures transfer of the transfer history (kind 35).
struct TransferSerialRecord {
    std::int32_t plateSerial = 0;
    std::string strBankId;
    std::string strBankName;
    std::string strTradeTime;
    std::string strDirection;
    double amount = 0;
    std::int32_t errorId = 0;
    std::string strErrorMsg;
    std::string strTradeDate;
};

// The bank linked to the futures account (kind 31).
struct ContractBankInfo {
    std::string strBankId;
    std::string strBankName;
    std::string strBankAccount;
    std::string strCurrencyId;
};

// A bank or password reply (kinds 32-37): an amount, the transfer list or nothing, and the
// broker's error id (0 success) and text.
struct BankReplyRecord {
    const void* pData = nullptr;
    std::int32_t errorId = 0;
    std::string strErrorMsg;
};
