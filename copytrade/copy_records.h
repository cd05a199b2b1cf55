#pragma once

// The records of the copy-trading program: a followed account's copy settings, the copy
// settings file's record, a copied fill or copy order, and the funds row of an account.

#include <array>
#include <cstdint>
#include <string>

// The futures company of a product account (an account of the suite's own service).
inline constexpr const char* kProductCompany = "雀弓账号";

enum DtaryDirection : std::int32_t {
    kDtaryOpenOnly = 16,  // 只跟开仓
    kDtaryCloseOnly = 17, // 只跟平仓
    kDtaryOpenClose = 18, // 开平全跟
};
enum DtaryOperate : std::int32_t {
    kDtarySameSide = 10,     // 顺跟
    kDtaryOppositeSide = 11, // 反跟
};
enum DtaryPrice : std::int32_t {
    kDtaryOpponentPrice = 12, // 对手价
    kDtaryLastPrice = 13,     // 现价, priced as the opponent price
    kDtaryLimitPrice = 14,    // 涨停价
};
enum DtaryVolume : std::int32_t {
    kDtaryFixedVolume = 5,  // 固定手数
    kDtaryTimesVolume = 15, // 倍数手数
};
enum DtaryRepeat : std::int32_t {
    kDtaryResend = 3,
    kDtaryNoResend = 4,
};

// A followed account's settings; a row of table User.
struct DtaryUserInfo {
    std::string strFutCom;
    std::string strId;
    std::string strPwd;
    std::string strCodeList; // contracts joined by "|"; empty: every contract
    std::int32_t emDirection = kDtaryOpenOnly;
    std::int32_t emOperate = kDtarySameSide;
    std::int32_t emDtaryPrice = kDtaryOpponentPrice;
    std::int32_t emType = kDtaryFixedVolume;
    std::int32_t emRepeat = kDtaryNoResend;
    std::int32_t nHandnum = 1;
    std::int32_t nTimesHandnum = 1;
    std::int32_t nCancel = 3;
    std::int32_t nJump = 0;
    std::int32_t nRepeatNum = 0;
};

// The copy settings file's record, its ten numbers in the file's key order.
struct DtarySetting {
    std::int32_t emDirection = 0;
    std::int32_t emOperate = 0;
    std::int32_t emDtaryPrice = 0;
    std::int32_t emType = 0;
    std::int32_t emRepeat = 0;
    std::int32_t nHandnum = 0;
    std::int32_t nTimesHandnum = 0;
    std::int32_t nCancel = 0;
    std::int32_t nJump = 0;
    std::int32_t nRepeatNum = 0;
};

// What the main account answered to a copy order.
enum CopyOrderStatus : std::int32_t {
    kCopySent = 0,      // handed to the main account's connection, no answer yet
    kCopyAccepted = 1,  // the exchange took the order
    kCopyRefused = 2,   // refused by the broker or the exchange, or not sent at all
    kCopyFilled = 3,    // traded (in part or whole)
    kCopyCancelled = 4, // cancelled before it traded whole
};

// A row of RevTradeData (a followed account's copied fill) or SendTradeData (its copy order).
struct CopyTradeRecord {
    std::string strUserId; // the followed account's key
    std::string strCode;
    std::int32_t direction = 0; // 1 open short, 2 close short, 3 open long, 4 close long
    std::string strTradeNo;     // the followed fill's trade number
    double tradePrice = 0;
    std::int32_t tradedVolume = 0;
    std::string tradeTime;
    std::string strTradingDay; // RevTradeData: the fill's trading day, with the trade number its key
    std::string strExchangeId; // the fill's exchange, part of the key too
    // SendTradeData: the order reference and the main account's answer.
    std::int32_t nOrderRef = -1;
    std::int32_t nStatus = kCopySent;
    std::string strStatusMsg;
    std::int64_t rowId = -1; // the row in documentary.db, -1 when not stored
};

// An account's funds as the 24 display texts of its row.
using AccountRow = std::array<std::string, 24>;

// One entry of the account lists of the window.
struct CopyAccountEntry {
    std::string strId;
    bool bLogin = false;
    bool bPause = false;
};
