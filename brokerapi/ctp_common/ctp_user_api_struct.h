#pragma once

// The records that the CTP market-data and trader APIs share: the login, logout and error
// records and the reasons of a lost front connection. Texts are GBK, zero-terminated within
// their fields.

#include <cstdint>

struct CThostFtdcReqUserLoginField {
    char BrokerID[11];
    char UserID[16];
    char Password[41];
};

struct CThostFtdcRspUserLoginField {
    char TradingDay[9];
    char LoginTime[9];
    char BrokerID[11];
    char UserID[16];
    std::int32_t FrontID;
    std::int32_t SessionID;
    char MaxOrderRef[13];
};

struct CThostFtdcUserLogoutField {
    char BrokerID[11];
    char UserID[16];
};

struct CThostFtdcRspInfoField {
    std::int32_t ErrorID;
    char ErrorMsg[81];
};

// Reasons given to OnFrontDisconnected.
enum CtpDisconnectReason : int {
    kCtpNetworkReadFailed = 0x1001,
    kCtpNetworkWriteFailed = 0x1002,
    kCtpHeartbeatTimeout = 0x2001,
    kCtpHeartbeatSendFailed = 0x2002,
    kCtpBadPacket = 0x2003,
};
