#pragma once

// The CTP market-data API as the market data adapter uses it: the records it sends and
// receives, the callback interface it implements and the API object it drives. Behind it
// stands the loopback front of loopback_md_front.h; a vendor SDK can take this layer's place.
//
// Texts are GBK, zero-terminated within their fields. Callbacks run on the API's own thread.

#include <cstdint>

#include "brokerapi/ctp_common/ctp_user_api_struct.h"

struct CThostFtdcSpecificInstrumentField {
    char InstrumentID[31];
};

struct CThostFtdcForQuoteRspField {
    char InstrumentID[31];
    char ForQuoteSysID[21];
};

// One depth market-data record of the front (408 bytes). The front's record carries further
// fields (deeper levels and the like) that the suite never reads; they are kept as one block.
struct CThostFtdcDepthMarketDataField {
    char InstrumentID[31];
    char ExchangeID[9];
    char UpdateTime[9]; // "hh:mm:ss"
    std::int32_t UpdateMillisec;
    std::int32_t Volume;
    std::int32_t BidVolume1;
    std::int32_t AskVolume1;
    double LastPrice;
    double PreSettlementPrice;
    double PreClosePrice;
    double PreOpenInterest;
    double OpenPrice;
    double HighestPrice;
    double LowestPrice;
    double Turnover;
    double OpenInterest;
    double SettlementPrice;
    double UpperLimitPrice;
    double LowerLimitPrice;
    double BidPrice1;
    double AskPrice1;
    unsigned char Reserved[224];
};
static_assert(sizeof(CThostFtdcDepthMarketDataField) == 408);

class CThostFtdcMdSpi {
public:
    virtual void OnFrontConnected() {}
    virtual void OnFrontDisconnected(int /*nReason*/) {}
    virtual void OnHeartBeatWarning(int /*nTimeLapse*/) {}
    virtual void OnRspUserLogin(CThostFtdcRspUserLoginField* /*pRspUserLogin*/,
                                CThostFtdcRspInfoField* /*pRspInfo*/, int /*nRequestID*/, bool /*bIsLast*/) {}
    virtual void OnRspUserLogout(CThostFtdcUserLogoutField* /*pUserLogout*/,
                                 CThostFtdcRspInfoField* /*pRspInfo*/, int /*nRequestID*/, bool /*bIsLast*/) {
    }
    virtual void OnRspError(CThostFtdcRspInfoField* /*pRspInfo*/, int /*nRequestID*/, bool /*bIsLast*/) {}
    virtual void OnRspSubMarketData(CThostFtdcSpecificInstrumentField* /*pSpecificInstrument*/,
                                    CThostFtdcRspInfoField* /*pRspInfo*/, int /*nRequestID*/,
                                    bool /*bIsLast*/) {}
    virtual void OnRspUnSubMarketData(CThostFtdcSpecificInstrumentField* /*pSpecificInstrument*/,
                                      CThostFtdcRspInfoField* /*pRspInfo*/, int /*nRequestID*/,
                                      bool /*bIsLast*/) {}
    virtual void OnRspSubForQuoteRsp(CThostFtdcSpecificInstrumentField* /*pSpecificInstrument*/,
                                     CThostFtdcRspInfoField* /*pRspInfo*/, int /*nRequestID*/,
                                     bool /*bIsLast*/) {}
    virtual void OnRspUnSubForQuoteRsp(CThostFtdcSpecificInstrumentField* /*pSpecificInstrument*/,
                                       CThostFtdcRspInfoField* /*pRspInfo*/, int /*nRequestID*/,
                                       bool /*bIsLast*/) {}
    virtual void OnRtnDepthMarketData(CThostFtdcDepthMarketDataField* /*pDepthMarketData*/) {}
    virtual void OnRtnForQuoteRsp(CThostFtdcForQuoteRspField* /*pForQuoteRsp*/) {}

protected:
    virtual ~CThostFtdcMdSpi() = default;
};

class CThostFtdcMdApi {
public:
    // A new API object; pszFlowPath is the folder for the API's own files. Release() frees it.
    static CThostFtdcMdApi* CreateFtdcMdApi(const char* pszFlowPath = "", bool bIsUsingUdp = false,
                                            bool bIsMulticast = false);

    // Stops the API's thread (no callback runs afterwards) and frees the object.
    virtual void Release() = 0;
    // Starts connecting to the registered front; the API reconnects by itself after a loss.
    virtual void Init() = 0;
    virtual void RegisterFront(char* pszFrontAddress) = 0;
    // nullptr stops every further callback.
    virtual void RegisterSpi(CThostFtdcMdSpi* pSpi) = 0;
    // 0 when the request was sent, negative when there is no connection.
    virtual int ReqUserLogin(CThostFtdcReqUserLoginField* pReqUserLoginField, int nRequestID) = 0;
    virtual int SubscribeMarketData(char* ppInstrumentID[], int nCount) = 0;
    virtual int UnSubscribeMarketData(char* ppInstrumentID[], int nCount) = 0;

protected:
    virtual ~CThostFtdcMdApi() = default;
};
