/*
 * Declares the records, the callback interface and the request interface of a trading session. A
 * host derives from the callback class, creates an API object, registers its callbacks, front and
 * topics, calls Init and, once OnFrontConnected comes, logs in and confirms the settlement before
 * it trades. Requests return at once; their answers come later on the API's thread, matched by
 * request id, and a flag marks the last of a series. Order and trade changes arrive unasked
 * through OnRtnOrder and OnRtnTrade. The size of a text field includes its terminating zero, while
 * a single char is a flag without one.
 */
#pragma once

// The CTP trader API as the broker adapter uses it: the records it sends and receives, the
// callback interface it implements and the API object it drives. Behind it stands the
// simulated exchange (brokerapi/simexchange), reached in-process or over TCP at the
// registered front address; a vendor SDK can take this layer's place.
//
// Texts are GBK, zero-terminated within their fields. Callbacks run on the API's own thread.

#include <cstdint>

#include "brokerapi/ctp_common/ctp_user_api_struct.h"

// Resume types of the private and public topics.
enum THOST_TE_RESUME_TYPE : int {
    // Sends the topic again from the start of the trading day, so the host must recognise orders
    // and trades it already has.
    THOST_TERT_RESTART = 0,
    // Continues after the last message received earlier, so what was missed in between is made up.
    THOST_TERT_RESUME = 1,
    // Sends only what happens after the login; earlier orders and trades of the day have to be
    // queried.
    THOST_TERT_QUICK = 2,
};

// CTP takes an investor's orders only after the settlement has been confirmed for the day.
struct CThostFtdcSettlementInfoConfirmField {
    char BrokerID[11];
    char InvestorID[13];
    char ConfirmDate[9];
    char ConfirmTime[9];
};

// A new order. OrderRef is the host's own number for it, and CTP expects it to rise within a
// session; MaxOrderRef of the login reply, which has the same width, tells where to go on from.
// With the front and session ids it names the order before the exchange has given it an
// OrderSysID.
struct CThostFtdcInputOrderField {
    char BrokerID[11];
    char InvestorID[13];
    char InstrumentID[31];
    char OrderRef[13];
    char UserID[16];
    char OrderPriceType;
    char Direction;
    // One flag for each leg, so an order in a single instrument uses the first character.
    char CombOffsetFlag[5];
    char CombHedgeFlag[5];
    double LimitPrice;
    std::int32_t VolumeTotalOriginal;
    char TimeCondition;
    char VolumeCondition;
    std::int32_t MinVolume;
    char ContingentCondition;
    // Matters only when ContingentCondition makes the order wait for a trigger.
    double StopPrice;
    char ForceCloseReason;
    std::int32_t IsAutoSuspend;
    std::int32_t RequestID;
    std::int32_t UserForceClose;
    char ExchangeID[9];
};

// Names the order in one of two ways: by FrontID, SessionID and OrderRef, known as soon as it is
// sent, or by ExchangeID and OrderSysID, known once the exchange has it. OrderActionRef numbers
// the action, not the order.
struct CThostFtdcInputOrderActionField {
    char BrokerID[11];
    char InvestorID[13];
    std::int32_t OrderActionRef;
    char OrderRef[13];
    std::int32_t RequestID;
    std::int32_t FrontID;
    std::int32_t SessionID;
    char ExchangeID[9];
    char OrderSysID[21];
    char ActionFlag;
    // Price and volume change serve an amendment; a plain cancel has no use for them.
    double LimitPrice;
    std::int32_t VolumeChange;
    char UserID[16];
    char InstrumentID[31];
};

// Comes with OnErrRtnOrderAction, whereas OnRspOrderAction hands back the input record; a handler
// shared by both has to map the fields.
struct CThostFtdcOrderActionField {
    char BrokerID[11];
    char InvestorID[13];
    char OrderRef[13];
    std::int32_t FrontID;
    std::int32_t SessionID;
    char ExchangeID[9];
    char OrderSysID[21];
    char ActionFlag;
    char UserID[16];
    char InstrumentID[31];
    char StatusMsg[81];
};

// The full state of an order at one moment, used for pushes as well as query rows. A later record
// for the same order therefore replaces the earlier one and is not added to it.
struct CThostFtdcOrderField {
    char BrokerID[11];
    char InvestorID[13];
    char InstrumentID[31];
    char OrderRef[13];
    char UserID[16];
    char OrderPriceType;
    char Direction;
    char CombOffsetFlag[5];
    char CombHedgeFlag[5];
    double LimitPrice;
    std::int32_t VolumeTotalOriginal;
    char ExchangeID[9];
    char OrderSysID[21];
    // Tells how the latest submission or action was received; OrderStatus tells how far the order
    // itself has got.
    char OrderSubmitStatus;
    char OrderStatus;
    std::int32_t VolumeTraded;
    // Lots not yet traded: an order for 10 with 4 filled has VolumeTraded 4 and VolumeTotal 6.
    std::int32_t VolumeTotal;
    // Can be later than the calendar day in InsertDate, as a night session belongs to the next
    // trading day.
    char TradingDay[9];
    char InsertDate[9];
    char InsertTime[9];
    std::int32_t FrontID;
    std::int32_t SessionID;
    char StatusMsg[81];
    std::int32_t RequestID;
};

// One fill; an order filled in parts brings several. The record has no front or session id, so it
// is matched to its order by ExchangeID and OrderSysID: OrderRef alone can repeat between
// sessions.
struct CThostFtdcTradeField {
    char BrokerID[11];
    char InvestorID[13];
    char InstrumentID[31];
    char OrderRef[13];
    char UserID[16];
    char ExchangeID[9];
    char TradeID[21];
    char Direction;
    char OrderSysID[21];
    // A single flag, unlike CombOffsetFlag of the order, which is a text.
    char OffsetFlag;
    double Price;
    std::int32_t Volume;
    char TradeDate[9];
    char TradeTime[9];
    char TradingDay[9];
};

struct CThostFtdcQryTradingAccountField {
    char BrokerID[11];
    char InvestorID[13];
    char CurrencyID[4];
};

// The account is named by AccountID here but by InvestorID in the query, so a reply cannot be
// matched by a field of the same name.
struct CThostFtdcTradingAccountField {
    char BrokerID[11];
    char AccountID[13];
    double PreDeposit;
    double PreBalance;
    double PreMargin;
    double Deposit;
    double Withdraw;
    double FrozenMargin;
    double FrozenCommission;
    double CurrMargin;
    double Commission;
    double CloseProfit;
    double PositionProfit;
    double Balance;
    double Available;
    double WithdrawQuota;
    char TradingDay[9];
    double Credit;
    double ExchangeMargin;
    double MortgageableFund;
    char CurrencyID[4];
};

// With InstrumentID left empty, CTP returns the positions in all instruments.
struct CThostFtdcQryInvestorPositionField {
    char BrokerID[11];
    char InvestorID[13];
    char InstrumentID[31];
};

// Long and short are reported apart, so an instrument held both ways brings more than one row.
struct CThostFtdcInvestorPositionField {
    char InstrumentID[31];
    char BrokerID[11];
    char InvestorID[13];
    char PosiDirection; // '2' long, '3' short
    char HedgeFlag;
    // In CTP this is the holding the day began with, and it does not fall as lots are closed. What
    // remains of it is Position less TodayPosition: 5 less 2 leaves 3.
    std::int32_t YdPosition;
    std::int32_t Position;
    std::int32_t TodayPosition;
    double UseMargin;
    double PositionProfit;
};

struct CThostFtdcQryInvestorPositionDetailField {
    char BrokerID[11];
    char InvestorID[13];
    char InstrumentID[31];
};

// One row for each opening trade, told apart by OpenDate and TradeID, where the position record
// gives only totals.
struct CThostFtdcInvestorPositionDetailField {
    char InstrumentID[31];
    char BrokerID[11];
    char InvestorID[13];
    char HedgeFlag;
    // Buy or sell, as in an order; it does not use the codes of PosiDirection.
    char Direction;
    char OpenDate[9];
    char TradeID[21];
    std::int32_t Volume;
    double OpenPrice;
    char TradingDay[9];
    char ExchangeID[9];
    double LastSettlementPrice;
    double Margin;
    double ExchMargin;
    double MarginRateByMoney;
    double MarginRateByVolume;
};

struct CThostFtdcQryOrderField {
    char BrokerID[11];
    char InvestorID[13];
    char InstrumentID[31];
    char ExchangeID[9];
    char OrderSysID[21];
};

struct CThostFtdcQryTradeField {
    char BrokerID[11];
    char InvestorID[13];
    char InstrumentID[31];
};

struct CThostFtdcQryInstrumentCommissionRateField {
    char BrokerID[11];
    char InvestorID[13];
    char InstrumentID[31];
};

// Each fee has two parts that are added: turnover times the ByMoney ratio, and lots times the
// ByVolume amount. Opening 2 lots with a turnover of 70000 at 0.0001 and 1.5 costs 7 + 3 = 10. The
// CloseToday pair applies to lots opened on the same day.
struct CThostFtdcInstrumentCommissionRateField {
    char InstrumentID[31];
    char BrokerID[11];
    char InvestorID[13];
    double OpenRatioByMoney;
    double OpenRatioByVolume;
    double CloseRatioByMoney;
    double CloseRatioByVolume;
    double CloseTodayRatioByMoney;
    double CloseTodayRatioByVolume;
};

struct CThostFtdcQryExchangeMarginRateField {
    char BrokerID[11];
    char InstrumentID[31];
    char HedgeFlag;
};

// The exchange's own rates, hence no investor field. ByMoney is a share of the contract value and
// ByVolume an amount per lot: 0.1 on a contract worth 35000 gives 3500 a lot.
struct CThostFtdcExchangeMarginRateField {
    char BrokerID[11];
    char InstrumentID[31];
    char HedgeFlag;
    double LongMarginRatioByMoney;
    double LongMarginRatioByVolume;
    double ShortMarginRatioByMoney;
    double ShortMarginRatioByVolume;
};

// The rates that apply to one investor; a broker may ask for more than the exchange does.
struct CThostFtdcInstrumentMarginRateField {
    char InstrumentID[31];
    char BrokerID[11];
    char InvestorID[13];
    char HedgeFlag;
    double LongMarginRatioByMoney;
    double LongMarginRatioByVolume;
    double ShortMarginRatioByMoney;
    double ShortMarginRatioByVolume;
};

struct CThostFtdcQryAccountregisterField {
    char BrokerID[11];
    char AccountID[13];
    char BankID[4];
    char BankBranchID[5];
    char CurrencyID[4];
};

// A bank account linked to the trading account. Its bank, branch and account number have fields of
// the same widths in the transfer and balance requests.
struct CThostFtdcAccountregisterField {
    char TradeDay[9];
    char BankID[4];
    char BankBranchID[5];
    char BankAccount[41];
    char BrokerID[11];
    char BrokerBranchID[31];
    char AccountID[13];
    char CustomerName[51];
    char CurrencyID[4];
};

struct CThostFtdcQryContractBankField {
    char BrokerID[11];
    char BankID[4];
    char BankBrchID[5];
};

// The branch field is spelled BankBrchID here and in its query, but BankBranchID in the transfer
// records, so copying between them needs care.
struct CThostFtdcContractBankField {
    char BrokerID[11];
    char BankID[4];
    char BankBrchID[5];
    char BankName[101];
};

// Holds two secrets: BankPassWord for the bank account and Password for the trading account.
// OnRspQueryBankAccountMoneyByFuture uses the same record type, so logging it whole could write
// them out.
struct CThostFtdcReqQueryAccountField {
    char TradeCode[7];
    char BankID[4];
    char BankBranchID[5];
    char BrokerID[11];
    char BrokerBranchID[31];
    char BankAccount[41];
    char BankPassWord[41];
    char AccountID[13];
    char Password[41];
    char SecuPwdFlag;
    char UserID[16];
    char CurrencyID[4];
    std::int32_t RequestID;
};

// Carries its own request id and error, because OnRtnQueryBankBalanceByFuture has no parameters
// for them. Check ErrorID before using the amounts.
struct CThostFtdcNotifyQueryAccountField {
    char TradeCode[7];
    char BankID[4];
    char BankAccount[41];
    char AccountID[13];
    char UserID[16];
    char CurrencyID[4];
    double BankUseAmount;
    double BankFetchAmount;
    std::int32_t RequestID;
    std::int32_t ErrorID;
    char ErrorMsg[81];
};

// Serves both transfer directions: the request method and TradeCode have to agree on which way the
// money goes.
struct CThostFtdcReqTransferField {
    char TradeCode[7];
    char BankID[4];
    char BankBranchID[5];
    char BrokerID[11];
    char BrokerBranchID[31];
    char BankAccount[41];
    char BankPassWord[41];
    char AccountID[13];
    char Password[41];
    char UserID[16];
    char CurrencyID[4];
    double TradeAmount;
    char SecuPwdFlag;
    std::int32_t RequestID;
};

// The outcome of a transfer, pushed without a CThostFtdcRspInfoField, so a failure shows only in
// ErrorID and ErrorMsg of the record.
struct CThostFtdcRspTransferField {
    char TradeCode[7];
    char BankID[4];
    char BankBranchID[5];
    char BrokerID[11];
    char BankAccount[41];
    char AccountID[13];
    char UserID[16];
    char CurrencyID[4];
    double TradeAmount;
    // The serial number by which the transfer can be found again among the
    // CThostFtdcTransferSerialField rows.
    std::int32_t PlateSerial;
    char TradeDate[9];
    char TradeTime[9];
    std::int32_t RequestID;
    std::int32_t ErrorID;
    char ErrorMsg[81];
};

struct CThostFtdcQryTransferSerialField {
    char BrokerID[11];
    char AccountID[13];
    char BankID[4];
    char CurrencyID[4];
};

// ErrorID tells how this one transfer ended; whether the query itself worked is told by the
// callback's CThostFtdcRspInfoField.
struct CThostFtdcTransferSerialField {
    std::int32_t PlateSerial;
    char TradeDate[9];
    char TradingDay[9];
    char TradeTime[9];
    char TradeCode[7];
    char BankID[4];
    char BankAccount[41];
    char BrokerID[11];
    char AccountID[13];
    char CurrencyID[4];
    double TradeAmount;
    std::int32_t ErrorID;
    char ErrorMsg[81];
};

// Changes the login password, which belongs to a UserID. The trading account's password has the
// record below, keyed by account and currency; changing one leaves the other as it is.
struct CThostFtdcUserPasswordUpdateField {
    char BrokerID[11];
    char UserID[16];
    char OldPassword[41];
    char NewPassword[41];
};

struct CThostFtdcTradingAccountPasswordUpdateField {
    char BrokerID[11];
    char AccountID[13];
    char OldPassword[41];
    char NewPassword[41];
    char CurrencyID[4];
};

// The empty bodies let a host override only what it needs. Records are lent for the length of the
// call, so copy what is kept. CTP answers a query without rows with a null record and the last
// flag set, so test the pointers before reading them.
class CThostFtdcTraderSpi {
public:
    virtual void OnFrontConnected() {}
    virtual void OnFrontDisconnected(int /*nReason*/) {}
    virtual void OnHeartBeatWarning(int /*nTimeLapse*/) {}
    virtual void OnRspUserLogin(CThostFtdcRspUserLoginField*, CThostFtdcRspInfoField*, int, bool) {}
    virtual void OnRspUserLogout(CThostFtdcUserLogoutField*, CThostFtdcRspInfoField*, int, bool) {}
    virtual void OnRspSettlementInfoConfirm(CThostFtdcSettlementInfoConfirmField*, CThostFtdcRspInfoField*, int,
                                            bool) {}
    // In CTP this reports a refusal; an accepted order shows up through OnRtnOrder.
    virtual void OnRspOrderInsert(CThostFtdcInputOrderField*, CThostFtdcRspInfoField*, int, bool) {}
    virtual void OnRspOrderAction(CThostFtdcInputOrderActionField*, CThostFtdcRspInfoField*, int, bool) {}
    // There is no request id here, so the order has to be recognised by the OrderRef in the
    // record.
    virtual void OnErrRtnOrderInsert(CThostFtdcInputOrderField*, CThostFtdcRspInfoField*) {}
    virtual void OnErrRtnOrderAction(CThostFtdcOrderActionField*, CThostFtdcRspInfoField*) {}
    virtual void OnRspError(CThostFtdcRspInfoField*, int, bool) {}
    virtual void OnRtnOrder(CThostFtdcOrderField*) {}
    virtual void OnRtnTrade(CThostFtdcTradeField*) {}
    virtual void OnRspQryTradingAccount(CThostFtdcTradingAccountField*, CThostFtdcRspInfoField*, int, bool) {}
    virtual void OnRspQryInvestorPosition(CThostFtdcInvestorPositionField*, CThostFtdcRspInfoField*, int, bool) {}
    virtual void OnRspQryInvestorPositionDetail(CThostFtdcInvestorPositionDetailField*, CThostFtdcRspInfoField*,
                                                int, bool) {}
    virtual void OnRspQryOrder(CThostFtdcOrderField*, CThostFtdcRspInfoField*, int, bool) {}
    virtual void OnRspQryTrade(CThostFtdcTradeField*, CThostFtdcRspInfoField*, int, bool) {}
    virtual void OnRspQryInstrumentCommissionRate(CThostFtdcInstrumentCommissionRateField*,
                                                  CThostFtdcRspInfoField*, int, bool) {}
    virtual void OnRspQryExchangeMarginRate(CThostFtdcExchangeMarginRateField*, CThostFtdcRspInfoField*, int,
                                            bool) {}
    virtual void OnRspQryInstrumentMarginRate(CThostFtdcInstrumentMarginRateField*, CThostFtdcRspInfoField*, int,
                                              bool) {}
    virtual void OnRspQryAccountregister(CThostFtdcAccountregisterField*, CThostFtdcRspInfoField*, int, bool) {}
    virtual void OnRspQryContractBank(CThostFtdcContractBankField*, CThostFtdcRspInfoField*, int, bool) {}
    virtual void OnRspQueryBankAccountMoneyByFuture(CThostFtdcReqQueryAccountField*, CThostFtdcRspInfoField*,
                                                    int, bool) {}
    virtual void OnRtnQueryBankBalanceByFuture(CThostFtdcNotifyQueryAccountField*) {}
    virtual void OnErrRtnQueryBankBalanceByFuture(CThostFtdcReqQueryAccountField*, CThostFtdcRspInfoField*) {}
    // Hands the request back and does not mean that money has moved; the outcome comes in
    // OnRtnFromBankToFutureByFuture.
    virtual void OnRspFromBankToFutureByFuture(CThostFtdcReqTransferField*, CThostFtdcRspInfoField*, int, bool) {}
    virtual void OnRspFromFutureToBankByFuture(CThostFtdcReqTransferField*, CThostFtdcRspInfoField*, int, bool) {}
    virtual void OnRtnFromBankToFutureByFuture(CThostFtdcRspTransferField*) {}
    virtual void OnRtnFromFutureToBankByFuture(CThostFtdcRspTransferField*) {}
    virtual void OnRspQryTransferSerial(CThostFtdcTransferSerialField*, CThostFtdcRspInfoField*, int, bool) {}
    virtual void OnRspUserPasswordUpdate(CThostFtdcUserPasswordUpdateField*, CThostFtdcRspInfoField*, int, bool) {}
    virtual void OnRspTradingAccountPasswordUpdate(CThostFtdcTradingAccountPasswordUpdateField*,
                                                   CThostFtdcRspInfoField*, int, bool) {}

protected:
    virtual ~CThostFtdcTraderSpi() = default;
};

class CThostFtdcTraderApi {
public:
    // A new API object; pszFlowPath is the folder for the API's own files. Release() frees it.
    static CThostFtdcTraderApi* CreateFtdcTraderApi(const char* pszFlowPath = "");

    // Stops the API's thread (no callback runs afterwards) and frees the object.
    virtual void Release() = 0;
    // Starts connecting to the registered front; the API reconnects by itself after a loss.
    virtual void Init() = 0;
    // Call before Init. The parameter is a writable char*, so a string literal has to be copied
    // into an array first.
    virtual void RegisterFront(char* pszFrontAddress) = 0;
    // nullptr stops every further callback.
    virtual void RegisterSpi(CThostFtdcTraderSpi* pSpi) = 0;
    // CTP expects both topics to be chosen before Init.
    virtual void SubscribePrivateTopic(THOST_TE_RESUME_TYPE nResumeType) = 0;
    virtual void SubscribePublicTopic(THOST_TE_RESUME_TYPE nResumeType) = 0;

    // Each request: 0 when sent, -1 when there is no connection.
    virtual int ReqUserLogin(CThostFtdcReqUserLoginField*, int nRequestID) = 0;
    virtual int ReqUserLogout(CThostFtdcUserLogoutField*, int nRequestID) = 0;
    virtual int ReqSettlementInfoConfirm(CThostFtdcSettlementInfoConfirmField*, int nRequestID) = 0;
    // 0 does not mean the order was accepted: that, or a refusal, is known only from the
    // callbacks.
    virtual int ReqOrderInsert(CThostFtdcInputOrderField*, int nRequestID) = 0;
    virtual int ReqOrderAction(CThostFtdcInputOrderActionField*, int nRequestID) = 0;
    virtual int ReqQryTradingAccount(CThostFtdcQryTradingAccountField*, int nRequestID) = 0;
    virtual int ReqQryInvestorPosition(CThostFtdcQryInvestorPositionField*, int nRequestID) = 0;
    virtual int ReqQryInvestorPositionDetail(CThostFtdcQryInvestorPositionDetailField*, int nRequestID) = 0;
    virtual int ReqQryOrder(CThostFtdcQryOrderField*, int nRequestID) = 0;
    virtual int ReqQryTrade(CThostFtdcQryTradeField*, int nRequestID) = 0;
    virtual int ReqQryInstrumentCommissionRate(CThostFtdcQryInstrumentCommissionRateField*, int nRequestID) = 0;
    virtual int ReqQryExchangeMarginRate(CThostFtdcQryExchangeMarginRateField*, int nRequestID) = 0;
    virtual int ReqQryAccountregister(CThostFtdcQryAccountregisterField*, int nRequestID) = 0;
    virtual int ReqQryContractBank(CThostFtdcQryContractBankField*, int nRequestID) = 0;
    virtual int ReqQueryBankAccountMoneyByFuture(CThostFtdcReqQueryAccountField*, int nRequestID) = 0;
    virtual int ReqQryTransferSerial(CThostFtdcQryTransferSerialField*, int nRequestID) = 0;
    virtual int ReqFromFutureToBankByFuture(CThostFtdcReqTransferField*, int nRequestID) = 0;
    virtual int ReqFromBankToFutureByFuture(CThostFtdcReqTransferField*, int nRequestID) = 0;
    virtual int ReqUserPasswordUpdate(CThostFtdcUserPasswordUpdateField*, int nRequestID) = 0;
    virtual int ReqTradingAccountPasswordUpdate(CThostFtdcTradingAccountPasswordUpdateField*, int nRequestID) = 0;

protected:
    // Protected, so deleting through this interface does not compile and Release stays the way to
    // free the object.
    virtual ~CThostFtdcTraderApi() = default;
};
