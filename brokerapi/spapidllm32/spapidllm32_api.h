#pragma once

// The Devir Izedo SP Native library "spapidllm32" as the trader adapter binds it: the order,
// trade, position and account records (as this kit version lays them out), the callback types
// it registers and the entry points it looks up by name. The library is loaded at run time as
// spapidllm32.so; behind the stand-in stands the simulated exchange (brokerapi/simexchange).
//
// Texts are GBK, zero-terminated within their fields; integers are 32-bit unless named.

#include <cstddef>
#include <cstdint>

#pragma pack(push, 1)

// One order (248 bytes).
struct SPApiOrder {
    double Price;
    double StopLevel;
    double UpLevel;
    double UpPrice;
    double DownLevel;
    double DownPrice;
    std::int64_t ExtOrderNo;
    std::int32_t IntOrderNo; // the library's order number; 0 before the server numbered it
    std::int32_t Qty;        // hands still working
    std::int32_t TradedQty;
    std::int32_t TotalQty;
    std::int32_t ValidTime;
    std::int32_t SchedTime;
    std::int32_t TimeStamp; // seconds since 1970
    std::uint32_t OrderOptions;
    char AccNo[16];
    char ProdCode[16];
    char Initiator[16];
    char Ref[16];
    char Ref2[16];
    char GatewayCode[16];
    char ClOrderId[40];
    char BuySell; // 'B' or 'S'
    char StopType;
    char OpenClose;
    char CondType;
    char OrderType;
    char ValidType;
    char Status; // see kSpOrderStatus*
    char DecInPrice;
    char OrderAction;
    std::int32_t UpdateTime;
    std::int32_t UpdateSeqNo;
    unsigned char reserved[7];
};

// One trade.
struct SPApiTrade {
    double Price;
    double AvgPrice;
    std::int64_t TradeNo;
    std::int64_t ExtOrderNo;
    std::int32_t IntOrderNo;
    std::int32_t Qty; // hands of this trade
    std::int32_t TradedQty;
    std::int32_t TradeTime; // seconds since 1970
    char AccNo[16];
    char ProdCode[16];
    char Initiator[16];
    char Ref[16];
    char Ref2[16];
    char ClOrderId[40];
    char BuySell;
    char OpenClose;
    char Status;
    char DecInPrice;
};

// One product's position (112 bytes): the previous day's net and today's buys and sells.
struct SPApiPos {
    std::int32_t Qty; // previous day's quantity, on side LongShort
    std::int32_t DepQty;
    std::int32_t LongQty;  // bought today
    std::int32_t ShortQty; // sold today
    double TotalAmt;       // previous day's amount (price times hands)
    double DepTotalAmt;
    double LongTotalAmt;
    double ShortTotalAmt;
    double PLBaseCcy;
    double PL;
    double ExchangeRate;
    char AccNo[16];
    char ProdCode[16];
    char LongShort; // 'B' or 'S'
    char DecInPrice;
    unsigned char reserved[6];
};

// The account (232 bytes).
struct SPApiAccInfo {
    double NAV;
    double BuyingPower;
    double CashBal;
    double MarginCall;
    double CommodityPL;
    double LockupAmt;
    double CreditLimit;
    double MaxMargin;
    double MaxLoanLimit;
    double TradingLimit;
    double RawMargin;
    double IMargin;
    double MMargin;
    double TodayTrans;
    double LoanLimit;
    double TotalFee;
    double LoanToMR;
    double LoanToMV;
    char AccName[16];
    char BaseCcy[4];
    char MarginClass[16];
    char TradeClass[16];
    char ClientId[16];
    char AEId[16];
    char AccType;
    char CtrlLevel;
    char Active;
    char MarginPeriod;
};

#pragma pack(pop)

static_assert(sizeof(SPApiOrder) == 248);
static_assert(offsetof(SPApiOrder, Initiator) == offsetof(SPApiOrder, ProdCode) + 16);
static_assert(sizeof(SPApiPos) == 112);
static_assert(sizeof(SPApiAccInfo) == 232);

inline constexpr char kSpOrderStatusSending = 0;
inline constexpr char kSpOrderStatusWorking = 1;
inline constexpr char kSpOrderStatusDeleting = 6;
inline constexpr char kSpOrderStatusInacting = 7;
inline constexpr char kSpOrderStatusPartTradedWorking = 8;
inline constexpr char kSpOrderStatusTraded = 9;
inline constexpr char kSpOrderStatusDeleted = 10;

// Host types of ConnectingReply, and its statuses.
inline constexpr std::int32_t kSpHostTrade = 80;
inline constexpr std::int32_t kSpHostPrice = 83;
inline constexpr std::int32_t kSpHostInfo = 88;
inline constexpr std::int32_t kSpLinkConnecting = 1;
inline constexpr std::int32_t kSpLinkConnected = 2;
inline constexpr std::int32_t kSpLinkError = 3;

extern "C" {

// Callbacks; the library calls them on its own thread.
typedef void (*SPLoginReplyFunc)(std::int32_t retCode, char* retMsg);
typedef void (*SPConnectingReplyFunc)(std::int32_t hostType, std::int32_t status);
typedef void (*SPOrderReportFunc)(std::int32_t recNo, SPApiOrder* order);
typedef void (*SPOrderBeforeSendReportFunc)(SPApiOrder* order);
typedef void (*SPOrderRequestFailedFunc)(std::int8_t action, SPApiOrder* order, std::int32_t errorCode,
                                         char* errorMsg);
typedef void (*SPTradeReportFunc)(std::int32_t recNo, SPApiTrade* trade);
typedef void (*SPLoadTradeReadyPushFunc)(std::int32_t recNo, SPApiTrade* trade);
typedef void (*SPBusinessDateReplyFunc)(std::int32_t businessDate);

// Entry points the adapter calls. Results of 0 mean success.
typedef void (*SPAPI_RegisterLoginReplyFunc)(SPLoginReplyFunc);
typedef void (*SPAPI_RegisterConnectingReplyFunc)(SPConnectingReplyFunc);
typedef void (*SPAPI_RegisterOrderReportFunc)(SPOrderReportFunc);
typedef void (*SPAPI_RegisterOrderRequestFailedFunc)(SPOrderRequestFailedFunc);
typedef void (*SPAPI_RegisterOrderBeforeSendReportFunc)(SPOrderBeforeSendReportFunc);
typedef void (*SPAPI_RegisterTradeReportFunc)(SPTradeReportFunc);
typedef void (*SPAPI_RegisterLoadTradeReadyPushFunc)(SPLoadTradeReadyPushFunc);
typedef void (*SPAPI_RegisterBusinessDateReplyFunc)(SPBusinessDateReplyFunc);
// Three texts of at least 32 bytes each.
typedef std::int32_t (*SPAPI_GetDllVersionFunc)(char* version, char* release, char* date);
typedef std::int32_t (*SPAPI_SetLanguageIdFunc)(std::int32_t language);
typedef std::int32_t (*SPAPI_InitializeFunc)();
typedef void (*SPAPI_UninitializeFunc)(char* userId);
typedef void (*SPAPI_SetLoginInfoFunc)(char* host, std::int32_t port, char* userId, char* password);
typedef std::int32_t (*SPAPI_LoginFunc)();
typedef std::int32_t (*SPAPI_LogoutFunc)(char* userId);
typedef std::int32_t (*SPAPI_AddOrderFunc)(SPApiOrder* order);
typedef std::int32_t (*SPAPI_DeleteOrderByFunc)(char* userId, char* accNo, std::int32_t accOrderNo,
                                                char* productCode, char* clOrderId);
typedef std::int32_t (*SPAPI_GetAccInfoFunc)(char* userId, SPApiAccInfo* account);
typedef std::int32_t (*SPAPI_GetPosCountFunc)(char* userId);
typedef std::int32_t (*SPAPI_GetAllPosByArrayFunc)(char* userId, SPApiPos* positions);
typedef std::int32_t (*SPAPI_GetOrderCountFunc)(char* userId, char* accNo);
typedef std::int32_t (*SPAPI_GetOrdersByArrayFunc)(char* userId, char* accNo, SPApiOrder* orders);
// The trading day's trades of the account: their count, then that many records.
typedef std::int32_t (*SPAPI_GetTradeCountFunc)(char* userId, char* accNo);
typedef std::int32_t (*SPAPI_GetAllTradesByArrayFunc)(char* userId, char* accNo, SPApiTrade* trades);

} // extern "C"

// The further entry points the adapter looks up (and does not call); the stand-in has each of
// them, answering -1.
#define SPAPIDLLM32_UNUSED_ENTRY_POINTS(X)                                                                   \
    X(SPAPI_AccountLogin)                                                                                    \
    X(SPAPI_AccountLogout) X(SPAPI_AddInactiveOrder) X(SPAPI_ChangeOrder) X(SPAPI_ChangeOrderBy)             \
        X(SPAPI_DeleteAllOrders) X(SPAPI_ActivateAllOrders) X(SPAPI_InactivateAllOrders)                     \
            X(SPAPI_ActivateOrderBy) X(SPAPI_InactivateOrderBy) X(SPAPI_GetOrderByOrderNo)                   \
                X(SPAPI_GetActiveOrders) X(SPAPI_SendMarketMakingOrder) X(SPAPI_GetPosByProduct)             \
                    X(SPAPI_GetAllPos) X(SPAPI_GetAccBalCount) X(SPAPI_GetAccBalByCurrency)                  \
                        X(SPAPI_GetAllAccBal) X(SPAPI_GetAllTrades) X(SPAPI_SubscribePrice)                  \
                            X(SPAPI_SubscribeTicker) X(SPAPI_GetPriceByCode) X(SPAPI_SubscribeQuoteRequest)  \
                                X(SPAPI_SubscribeAllQuoteRequest) X(SPAPI_ChangePassword)                    \
                                    X(SPAPI_GetLoginStatus) X(SPAPI_GetCcyRateByCcy) X(SPAPI_SetApiLogPath)  \
                                        X(SPAPI_LoadProductInfoListByCode) X(SPAPI_GetProductCount)          \
                                            X(SPAPI_GetProduct) X(SPAPI_GetProductByCode)                    \
                                                X(SPAPI_LoadInstrumentList) X(SPAPI_GetInstrumentCount)      \
                                                    X(SPAPI_GetInstrument) X(SPAPI_GetInstrumentByCode)      \
                                                        X(SPAPI_GetAllAccBalByArray)                         \
                                                            X(SPAPI_GetInstrumentByArray)                    \
                                                                X(SPAPI_GetProductByArray)                   \
                                                                    X(SPAPI_SendAccControl)
