#pragma once

// The broker adapter for the Devir Izedo SP Native library: it loads spapidllm32.so from the
// program folder, binds its entry points by name, logs in, sends and cancels orders, turns the
// library's reports into RspMsg records and answers the account, position and working-order
// queries from the library's tables. The library calls back through plain functions that find
// the adapter through one process-wide pointer.

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "brokerapi/spapidllm32/spapidllm32_api.h"
#include "records/rsp_msg.h"
#include "trading/broker/trade_base.h"
#include "trading/broker/trade_config.h"
#include "trading/orders/broker_records.h"

// Name of a library order status for the log lines ("???" for unknown ones).
const char* SP_OrderStatusName(int status);
// The Ref text of an order direction ("" for other codes).
const char* SP_DirectionRef(std::int32_t direction);
// A 64-bit trade number as the trade-number text: upper-case hexadecimal, its first 8 digits,
// ":" and at most 15 more.
std::string SP_TradeNumberText(std::int64_t number);
// The local date of a trade time (seconds since 1970) as "YYYYMMDD".
std::string SP_TradingDayText(std::int64_t tradeTime);

class SPTrader final : public TradeBaseClass {
public:
    SPTrader();
    ~SPTrader() override;

    void Init(const std::string& address, const std::string& second, const std::string& user,
              const std::string& password) override;
    bool ReadConfig() override;
    void Stop() override;
    void ClearData() override;
    std::int32_t SendCommand(const TradeCommand& command) override;
    void SetCallBack(TradeCallBack callback) override { m_callback.store(callback); }
    bool IsLogin() override { return m_loggedIn.load(); }

    // Whether the library was loaded with every entry point the adapter calls.
    bool IsLibraryReady() const { return m_ready; }

    // The library's callbacks.
    void LoginReply(std::int32_t code, const char* text);
    void ConnectingReply(std::int32_t hostType, std::int32_t status);
    void OrderReport(const SPApiOrder* order);
    void ApiTradeReport(const SPApiTrade* trade);
    void ApiOrderRequestFailed(std::int8_t action, const SPApiOrder* order, std::int32_t code,
                               const char* text);
    void ApiLoadTradeReadyPush(const SPApiTrade* trade);

private:
    struct Api {
        SPAPI_RegisterLoginReplyFunc RegisterLoginReply = nullptr;
        SPAPI_RegisterConnectingReplyFunc RegisterConnectingReply = nullptr;
        SPAPI_RegisterOrderReportFunc RegisterOrderReport = nullptr;
        SPAPI_RegisterOrderRequestFailedFunc RegisterOrderRequestFailed = nullptr;
        SPAPI_RegisterOrderBeforeSendReportFunc RegisterOrderBeforeSendReport = nullptr;
        SPAPI_RegisterTradeReportFunc RegisterTradeReport = nullptr;
        SPAPI_RegisterLoadTradeReadyPushFunc RegisterLoadTradeReadyPush = nullptr;
        SPAPI_RegisterBusinessDateReplyFunc RegisterBusinessDateReply = nullptr;
        SPAPI_GetDllVersionFunc GetDllVersion = nullptr;
        SPAPI_SetLanguageIdFunc SetLanguageId = nullptr;
        SPAPI_InitializeFunc Initialize = nullptr;
        SPAPI_UninitializeFunc Uninitialize = nullptr;
        SPAPI_SetLoginInfoFunc SetLoginInfo = nullptr;
        SPAPI_LoginFunc Login = nullptr;
        SPAPI_LogoutFunc Logout = nullptr;
        SPAPI_AddOrderFunc AddOrder = nullptr;
        SPAPI_DeleteOrderByFunc DeleteOrderBy = nullptr;
        SPAPI_GetAccInfoFunc GetAccInfo = nullptr;
        SPAPI_GetPosCountFunc GetPosCount = nullptr;
        SPAPI_GetAllPosByArrayFunc GetAllPosByArray = nullptr;
        SPAPI_GetOrderCountFunc GetOrderCount = nullptr;
        SPAPI_GetOrdersByArrayFunc GetOrdersByArray = nullptr;
        SPAPI_GetTradeCountFunc GetTradeCount = nullptr;
        SPAPI_GetAllTradesByArrayFunc GetAllTradesByArray = nullptr;
    };
    struct PendingFill {
        RspMsg report;
        std::set<std::int64_t> tradeNumbers;
        std::int32_t reportedVolume = 0;
    };

    bool BindLibrary();
    void Deliver(RspMsg& msg) const;
    void LoginFailure(const std::string& text);
    void OnLogin();
    std::int32_t Order(const TradeCommand& command, std::int32_t direction);
    void Cancel(const TradeCommand& command);
    void ReqQryTradingAccount();
    void ReqPositionDetail();
    void ReqWorkingOrders();
    void ReqTrades();
    void PrintErrorCode(std::int32_t code, const char* caller);

    Api m_api;
    bool m_ready = false;
    ConnectionSettings m_settings;
    std::mutex m_lock; // login steps, pending fills, texts
    int m_loginSteps = 0;
    std::mutex m_listLock; // the query lists
    std::vector<PositionDetailRecord> m_positionDetails;
    std::vector<LockedProfitRecord> m_lockedProfits;
    std::vector<EntrustDetailRecord> m_entrusts;
    std::map<std::int32_t, PendingFill> m_pendingFills;
    std::string m_host, m_userId, m_password;
    std::int32_t m_port = 0;
    std::atomic<bool> m_loggedIn{false};
    std::atomic<bool> m_loginStarted{false}; // SPAPI_Login called and no logout since
    std::atomic<std::int32_t> m_counter{0}; // the next order number (the base's order counter)
    std::atomic<TradeCallBack> m_callback{nullptr};
};

// Registers SPTrader as the adapter of broker kind 1.
void Trade_RegisterSpTrader();
