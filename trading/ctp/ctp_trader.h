#pragma once

// The broker adapter for the CTP trader API: CTPTrader drives the API object, CTPTraderSpi
// receives its callbacks on the API's thread, holds the login state and turns every event
// into one RspMsg for the order engine's callback.

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <shared_mutex>
#include <string>
#include <vector>

#include "brokerapi/ctp_trader/ctp_trader_api.h"
#include "records/position_class.h"
#include "records/rsp_msg.h"
#include "trading/broker/trade_base.h"
#include "trading/broker/trade_config.h"
#include "trading/orders/broker_records.h"
#include "trading/orders/code_position_info.h"

// Texts of the result codes of requests, broker errors and lost connections; codes 3 and 90
// also stop the login being sent again. An unlisted code keeps the given text.
std::string CTP_ResultText(std::int32_t code, const std::string& given);
// Direction code of an order's CTP direction and offset: 3 open long, 4 close long, 1 open
// short, 2 close short, 0 otherwise.
std::int32_t CTP_CalTradeDirection(char direction, char offset);
// The price as the insert sends it: rounded half away from zero to `decimals` places.
double CTP_RoundPrice(double price, int decimals);

// The flow folder of one API object: <program>/system/temp/<seconds since 1970>-<n>/, n counting
// the folders this process made.
std::string CTP_CreateFlowDir();
// Deletes the folder's files and empty subfolders and then the folder; only a flow folder this
// process created under <program>/system/temp/ is touched. False when something was left.
bool CTP_DeleteDirectory(const std::string& folder);

class CTPTraderSpi final : public CThostFtdcTraderSpi {
public:
    CTPTraderSpi(CThostFtdcTraderApi* api, TradeCallBack callback);
    ~CTPTraderSpi() override;

    void SetLoginTexts(const std::string& front, const std::string& brokerId, const std::string& userId,
                       const std::string& password);
    bool IsLoggedIn() const { return m_bLogin.load(); }
    bool StopRelogin() const { return m_bStopRelogin.load(); }
    void SetCurrentOrderRef(std::int32_t ref) { m_currentOrderRef.store(ref); }
    // Set before the API starts: every trade of the investor is reported, whichever session
    // placed its order, once per exchange and trade number.
    void SetReportAllTrades(bool on) { m_reportAllTrades = on; }
    std::int32_t CurrentOrderRef() const { return m_currentOrderRef.load(); }

    // Order insert: the current order reference when sent; -99999 when not logged in (reported
    // as kind 21) or when the API refused it.
    std::int32_t Order(const std::string& code, std::int32_t direction, std::int32_t volume, bool closeToday,
                       double price, int decimals);
    bool Order_Cancle(std::int32_t orderRef, const std::string& orderSysId, const std::string& code,
                      const std::string& exchangeId);
    void Logout();
    // Kinds 6-18, 20 and 21.
    void Query(const TradeCommand& command);

    void OnFrontConnected() override;
    void OnFrontDisconnected(int reason) override;
    void OnRspUserLogin(CThostFtdcRspUserLoginField*, CThostFtdcRspInfoField*, int, bool) override;
    void OnRspUserLogout(CThostFtdcUserLogoutField*, CThostFtdcRspInfoField*, int, bool) override;
    void OnRspSettlementInfoConfirm(CThostFtdcSettlementInfoConfirmField*, CThostFtdcRspInfoField*, int,
                                    bool) override;
    void OnRspOrderInsert(CThostFtdcInputOrderField*, CThostFtdcRspInfoField*, int, bool) override;
    void OnRspOrderAction(CThostFtdcInputOrderActionField*, CThostFtdcRspInfoField*, int, bool) override;
    void OnErrRtnOrderAction(CThostFtdcOrderActionField*, CThostFtdcRspInfoField*) override;
    void OnRspError(CThostFtdcRspInfoField*, int, bool) override;
    void OnRtnOrder(CThostFtdcOrderField*) override;
    void OnRtnTrade(CThostFtdcTradeField*) override;
    void OnRspQryTradingAccount(CThostFtdcTradingAccountField*, CThostFtdcRspInfoField*, int, bool) override;
    void OnRspQryInvestorPosition(CThostFtdcInvestorPositionField*, CThostFtdcRspInfoField*, int,
                                  bool) override;
    void OnRspQryInvestorPositionDetail(CThostFtdcInvestorPositionDetailField*, CThostFtdcRspInfoField*, int,
                                        bool) override;
    void OnRspQryOrder(CThostFtdcOrderField*, CThostFtdcRspInfoField*, int, bool) override;
    void OnRspQryTrade(CThostFtdcTradeField*, CThostFtdcRspInfoField*, int, bool) override;
    void OnRspQryInstrumentCommissionRate(CThostFtdcInstrumentCommissionRateField*, CThostFtdcRspInfoField*,
                                          int, bool) override;
    void OnRspQryExchangeMarginRate(CThostFtdcExchangeMarginRateField*, CThostFtdcRspInfoField*, int,
                                    bool) override;
    void OnRspQryInstrumentMarginRate(CThostFtdcInstrumentMarginRateField*, CThostFtdcRspInfoField*, int,
                                      bool) override;
    void OnRspQryAccountregister(CThostFtdcAccountregisterField*, CThostFtdcRspInfoField*, int,
                                 bool) override;
    void OnRspQryContractBank(CThostFtdcContractBankField*, CThostFtdcRspInfoField*, int, bool) override;
    void OnRspQueryBankAccountMoneyByFuture(CThostFtdcReqQueryAccountField*, CThostFtdcRspInfoField*, int,
                                            bool) override;
    void OnRtnQueryBankBalanceByFuture(CThostFtdcNotifyQueryAccountField*) override;
    void OnErrRtnQueryBankBalanceByFuture(CThostFtdcReqQueryAccountField*, CThostFtdcRspInfoField*) override;
    void OnRspFromBankToFutureByFuture(CThostFtdcReqTransferField*, CThostFtdcRspInfoField*, int,
                                       bool) override;
    void OnRspFromFutureToBankByFuture(CThostFtdcReqTransferField*, CThostFtdcRspInfoField*, int,
                                       bool) override;
    void OnRtnFromBankToFutureByFuture(CThostFtdcRspTransferField*) override;
    void OnRtnFromFutureToBankByFuture(CThostFtdcRspTransferField*) override;
    void OnRspQryTransferSerial(CThostFtdcTransferSerialField*, CThostFtdcRspInfoField*, int, bool) override;
    void OnRspUserPasswordUpdate(CThostFtdcUserPasswordUpdateField*, CThostFtdcRspInfoField*, int,
                                 bool) override;
    void OnRspTradingAccountPasswordUpdate(CThostFtdcTradingAccountPasswordUpdateField*,
                                           CThostFtdcRspInfoField*, int, bool) override;

private:
    // The last traded status of an order and the trades already reported for it.
    struct PendingFill {
        RspMsg report;
        std::set<std::string> tradeIds;
        std::int32_t reportedVolume = 0;
    };

    int NextRequest() { return ++m_requestId; }
    void ReportInvestorTrade(const CThostFtdcTradeField& trade);
    RspMsg Report(std::int32_t kind) const;
    void Deliver(RspMsg& msg) const;
    bool CTPResultInfo(std::int32_t kind, std::int32_t code, const std::string& text, const char* caller,
                       std::int32_t orderRef = -1);
    void ReportBank(std::int32_t kind, const void* data, std::int32_t errorId, const std::string& errorMsg);
    bool HasBankRegistration(CThostFtdcAccountregisterField* registration = nullptr) const;
    bool HasContractBank(CThostFtdcContractBankField* bank = nullptr) const;
    void Transfer(const TradeCommand& command, bool toBank);

    TradeCallBack m_callback;
    std::map<std::int32_t, PendingFill> m_pendingFills; // API thread only
    bool m_reportAllTrades = false;
    std::set<std::string> m_reportedTrades; // API thread only
    std::mutex m_positionLock;
    std::vector<PositionDetailRecord> m_positionDetails;
    std::mutex m_codePositionLock;
    std::vector<CodePositionInfo> m_codePositions;
    std::mutex m_entrustLock;
    std::vector<EntrustDetailRecord> m_entrusts;
    std::mutex m_tradeLock;
    std::vector<RspMsg> m_trades; // replies of the trade query, as fill events
    std::mutex m_transferLock;
    std::vector<TransferSerialRecord> m_transfers;
    CThostFtdcTraderApi* m_api;
    std::atomic<std::int32_t> m_requestId{0};
    std::atomic<std::int32_t> m_frontId{-1}, m_sessionId{-1};
    std::atomic<std::int32_t> m_currentOrderRef{-1};
    std::string m_front, m_brokerId, m_userId, m_password; // set before the API starts
    std::atomic<bool> m_bLogin{false};
    std::atomic<bool> m_bStopRelogin{false};
    mutable std::mutex m_bankLock;
    bool m_bBankRegistration = false;
    CThostFtdcAccountregisterField m_bankRegistration{};
    bool m_bContractBank = false;
    CThostFtdcContractBankField m_contractBank{};
};

class CTPTrader final : public TradeBaseClass {
public:
    CTPTrader();
    ~CTPTrader() override;

    void Init(const std::string& front, const std::string& broker, const std::string& user,
              const std::string& password) override;
    bool ReadConfig() override;
    void Stop() override;
    void ClearData() override {}
    std::int32_t SendCommand(const TradeCommand& command) override;
    void SetCallBack(TradeCallBack callback) override { m_callback.store(callback); }
    bool IsLogin() override;
    // From the next Init on: a connection that follows an investor reports every trade of the
    // investor, also those of orders placed elsewhere (see CTPTraderSpi::SetReportAllTrades).
    void SetReportAllTrades(bool on) { m_reportAllTrades.store(on); }

    void Start(const std::string& front, const std::string& brokerId, const std::string& userId,
               const std::string& password);

private:
    mutable std::shared_mutex m_lock; // guards the two objects; never held while one is released
    std::unique_ptr<CTPTraderSpi> m_spi;
    CThostFtdcTraderApi* m_api = nullptr;
    ConnectionSettings m_settings;
    std::atomic<TradeCallBack> m_callback{nullptr};
    std::atomic<bool> m_reportAllTrades{false};
    std::string m_flowFolder; // guarded by m_lock
};

// Registers CTPTrader as the adapter of broker kind 0.
void Trade_RegisterCtpTrader();
