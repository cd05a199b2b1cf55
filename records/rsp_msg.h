#pragma once

#include <cstdint>
#include <string>

// Kinds of broker events.
enum RspMsgType : std::int32_t {
    MSG_LOGIN = 1,
    MSG_LOGIN_FAIL = 2,
    MSG_LOGOUT = 3,
    MSG_SUBMIT_FAIL = 6,
    MSG_ENTRUST = 7,
    MSG_TRADER = 9,
    MSG_CANCEL = 11,
    MSG_CANCEL_FAIL = 12,
    MSG_DISCONNECT = 20,
    MSG_SEND_FAIL = 21,
    MSG_QRY_ACCOUNT = 22,
    MSG_QRY_POSITION = 23,
    MSG_QRY_CODE_POSITION_INFO = 24,
    MSG_QRY_ENTRUST = 25,
    MSG_QRY_COMMISION = 26,
    MSG_QRY_MARGIN = 27,
    MSG_RSP_ERROR = 28,
    MSG_NO_BANK_ACCOUNT = 29,
    MSG_BANK_ACCOUNT = 30,
    MSG_CONTRACT_BANK = 31,
    MSG_BANK_BALANCE = 32,
    MSG_BANK_TO_FUTURE = 33,
    MSG_FUTURE_TO_BANK = 34,
    MSG_TRANSFER_SERIAL = 35,
    MSG_USER_PASSWORD = 36,
    MSG_ACCOUNT_PASSWORD = 37,
    MSG_QRY_TRADE = 38, // the trading day's trades: pData is a std::vector<RspMsg> of fill events
};

// One broker event. pData/pData2 point into the adapter's storage and are valid only while
// the adapter's callback runs; a queued copy must not follow them.
struct RspMsg {
    std::int32_t rspMsgType = 0;
    std::string strUserId;
    std::string strCode;
    std::int32_t direction = 0;
    bool isCloseToday = false;
    std::string strMsg;
    std::string strReportNo;
    std::string strTradeNo;
    // With the trade number, they name a fill: numbers repeat across exchanges and days.
    std::string strExchangeId;
    std::string strTradingDay;
    double tradePrice = 0;
    std::int32_t orderVolume = 0;
    std::int32_t tradedVolume = 0;
    std::int32_t surplusVolume = 0;
    std::int32_t dealVolume = 0;
    std::int64_t msgTime = 0;
    std::string strMsgTime;
    std::int32_t orderRef = -1;
    const void* pData = nullptr;
    const void* pData2 = nullptr;
};

struct BrokerNotice {
    std::int32_t kind = 0;
    std::string text;
};
