// CTPTraderSpi: the queries, the bank-futures transfer chain and the password changes.

#include <cstdlib>

#include "brokerapi/field_text.h"
#include "foundation/log_writer.h"
#include "foundation/time_helpers.h"
#include "trading/ctp/ctp_trader.h"

namespace {

// A null info pointer counts as success, because the API may leave it out when a reply carries no
// error. The query callbacks rely on this, so they need no null check of their own before testing
// the result.
bool NoError(const CThostFtdcRspInfoField* info) {
    return !info || info->ErrorID == 0;
}

// Gives an empty string when info is null, so callers can pass the pointer on unchecked.
std::string ErrorText(const CThostFtdcRspInfoField* info) {
    return info ? FieldText(info->ErrorMsg) : std::string();
}

// Writes a line whenever an info record is present, even one whose ErrorID is 0, so an entry in
// the log is not by itself a sign that the query failed.
void LogRecordError(const char* caller, const CThostFtdcRspInfoField* info) {
    if (info) File_Log(caller, "查询持仓消息=%s", ErrorText(info).c_str());
}

} // namespace

// Wraps a bank or password result in two layers: the message points at reply, and reply points at
// the caller's data. Both live on the stack of the calling code or in a member list, so the
// pointers hold only while Deliver runs and a receiver must copy what it wants to keep. The type
// behind data depends on kind: a double for a bank balance, the vector of TransferSerialRecord for
// the transfer list, and null where there is nothing but the error id and text.
void CTPTraderSpi::ReportBank(std::int32_t kind, const void* data, std::int32_t errorId,
                              const std::string& errorMsg) {
    BankReplyRecord reply;
    reply.pData = data;
    reply.errorId = errorId;
    reply.strErrorMsg = errorMsg;
    RspMsg msg = Report(kind);
    msg.pData = &reply;
    Deliver(msg);
}

// Flag and record are read under one lock, so a caller gets a matching pair even while the API
// thread stores a new registration. The record is copied out whatever the flag says; use it only
// when the result is true.
bool CTPTraderSpi::HasBankRegistration(CThostFtdcAccountregisterField* registration) const {
    std::lock_guard guard(m_bankLock);
    if (registration) *registration = m_bankRegistration;
    return m_bBankRegistration;
}

// Works like HasBankRegistration but takes the lock separately, so callers that need both records
// get two snapshots, not one joint one.
bool CTPTraderSpi::HasContractBank(CThostFtdcContractBankField* bank) const {
    std::lock_guard guard(m_bankLock);
    if (bank) *bank = m_contractBank;
    return m_bContractBank;
}

// Needs the replies to both the bank account query and the contract bank query, in that order,
// since the request mixes fields of the two records. If either is absent it returns without
// sending or reporting anything, so the caller sees no reply at all.
void CTPTraderSpi::Transfer(const TradeCommand& command, bool toBank) {
    CThostFtdcAccountregisterField registration{};
    CThostFtdcContractBankField bank{};
    if (!HasBankRegistration(&registration) || !HasContractBank(&bank)) return;
    CThostFtdcReqTransferField request{};
    // The codes follow the direction: 202002 takes money from the futures account to the bank,
    // 202001 brings it in from the bank. OnRspQryTransferSerial reads the same two codes back, so
    // the pairs must stay in step.
    CopyFieldText(request.TradeCode, toBank ? "202002" : "202001");
    CopyFieldText(request.BankID, FieldText(bank.BankID));
    CopyFieldText(request.BankBranchID, FieldText(bank.BankBrchID));
    CopyFieldText(request.BrokerID, FieldText(bank.BrokerID));
    CopyFieldText(request.BrokerBranchID, FieldText(registration.BrokerBranchID));
    CopyFieldText(request.BankAccount, FieldText(registration.BankAccount));
    CopyFieldText(request.AccountID, FieldText(registration.AccountID));
    CopyFieldText(request.BankPassWord, command.transfer.strBankPassword);
    CopyFieldText(request.Password, command.transfer.strFuturesPassword);
    CopyFieldText(request.UserID, m_userId);
    CopyFieldText(request.CurrencyID, command.transfer.strCurrencyId);
    request.TradeAmount = command.transfer.amount;
    request.SecuPwdFlag = '1';
    // The id inside the request and the id passed to the API are two separate draws from the
    // counter. With the counter at 7, the field gets 8 and the call gets 9, unless another thread
    // draws in between.
    request.RequestID = NextRequest();
    if (toBank)
        m_api->ReqFromFutureToBankByFuture(&request, NextRequest());
    else
        m_api->ReqFromBankToFutureByFuture(&request, NextRequest());
}

// Turns one command into one asynchronous API request; the answer comes later, on the API's
// thread, through the matching callback. The return values of the API calls are not looked at, and
// a command whose precondition fails ends silently, so a caller must not wait for a reply without
// a limit.
void CTPTraderSpi::Query(const TradeCommand& command) {
    switch (command.commandType) {
    case CMD_QRY_ACCOUNT: {
        // Without a broker and a user there is no account to ask for; both are set before the API
        // starts.
        if (m_brokerId.empty() || m_userId.empty()) return;
        CThostFtdcQryTradingAccountField q{};
        CopyFieldText(q.BrokerID, m_brokerId);
        CopyFieldText(q.InvestorID, m_userId);
        m_api->ReqQryTradingAccount(&q, NextRequest());
        return;
    }
    case CMD_QRY_CODE_POSITION: {
        File_Log("CTPTraderSpi::Query", "===============持仓查询===============");
        {
            // The list is emptied before the request goes out, because the callback appends row by
            // row and would otherwise add to the previous result. The inner block releases the
            // lock before the API call, so the API's thread can take it as soon as rows arrive.
            std::lock_guard guard(m_codePositionLock);
            m_codePositions.clear();
        }
        CThostFtdcQryInvestorPositionField q{};
        CopyFieldText(q.BrokerID, m_brokerId);
        CopyFieldText(q.InvestorID, m_userId);
        m_api->ReqQryInvestorPosition(&q, NextRequest());
        return;
    }
    case CMD_QRY_POSITION_DETAIL: {
        File_Log("CTPTraderSpi::Query", "===============详细持仓查询===============");
        {
            std::lock_guard guard(m_positionLock);
            // Same order as for the code positions: clear first, unlock, then send. Clearing after
            // the send could throw away rows that had already arrived.
            m_positionDetails.clear();
        }
        CThostFtdcQryInvestorPositionDetailField q{};
        CopyFieldText(q.BrokerID, m_brokerId);
        CopyFieldText(q.InvestorID, m_userId);
        m_api->ReqQryInvestorPositionDetail(&q, NextRequest());
        return;
    }
    case CMD_QRY_ENTRUST: {
        {
            std::lock_guard guard(m_entrustLock);
            m_entrusts.clear();
        }
        // Only the investor is filled in, which leaves contract, exchange and time range open, so
        // the reply covers all orders the API returns for that investor. The callback then picks
        // out the ones still working.
        CThostFtdcQryOrderField q{};
        CopyFieldText(q.InvestorID, m_userId);
        m_api->ReqQryOrder(&q, NextRequest());
        return;
    }
    case CMD_QRY_TRADE: {
        {
            std::lock_guard guard(m_tradeLock);
            m_trades.clear();
        }
        CThostFtdcQryTradeField q{};
        CopyFieldText(q.InvestorID, m_userId);
        m_api->ReqQryTrade(&q, NextRequest());
        return;
    }
    case CMD_QRY_COMMISSION: {
        // Rates are asked for only while logged in. The account, position, order and trade queries
        // have no such check here.
        if (!m_bLogin.load()) return;
        CThostFtdcQryInstrumentCommissionRateField q{};
        CopyFieldText(q.BrokerID, m_brokerId);
        CopyFieldText(q.InvestorID, m_userId);
        CopyFieldText(q.InstrumentID, command.strCode);
        m_api->ReqQryInstrumentCommissionRate(&q, NextRequest());
        return;
    }
    case CMD_QRY_MARGIN: {
        if (!m_bLogin.load()) return;
        CThostFtdcQryExchangeMarginRateField q{};
        CopyFieldText(q.BrokerID, m_brokerId);
        CopyFieldText(q.InstrumentID, command.strCode);
        q.HedgeFlag = '1';
        m_api->ReqQryExchangeMarginRate(&q, NextRequest());
        return;
    }
    // First step of the bank chain: the request goes out with no filter, and the reply fills the
    // registration that the contract bank query, the balance query, the transfers and the account
    // password change depend on.
    case CMD_QRY_BANK_ACCOUNT: {
        CThostFtdcQryAccountregisterField q{};
        m_api->ReqQryAccountregister(&q, NextRequest());
        return;
    }
    case CMD_QRY_CONTRACT_BANK: {
        CThostFtdcAccountregisterField registration{};
        // Second step of the chain: broker and bank id come from the stored registration, so this
        // does nothing until the bank account query has been answered with success.
        if (!HasBankRegistration(&registration)) return;
        CThostFtdcQryContractBankField q{};
        CopyFieldText(q.BrokerID, FieldText(registration.BrokerID));
        CopyFieldText(q.BankID, FieldText(registration.BankID));
        m_api->ReqQryContractBank(&q, NextRequest());
        return;
    }
    case CMD_QRY_BANK_BALANCE: {
        CThostFtdcAccountregisterField registration{};
        CThostFtdcContractBankField bank{};
        // Bank identity comes from the contract bank record, while account numbers and currency
        // come from the registration, so both must be present.
        if (!HasBankRegistration(&registration) || !HasContractBank(&bank)) return;
        CThostFtdcReqQueryAccountField q{};
        CopyFieldText(q.TradeCode, "204002");
        CopyFieldText(q.BankID, FieldText(bank.BankID));
        CopyFieldText(q.BankBranchID, FieldText(bank.BankBrchID));
        CopyFieldText(q.BrokerID, FieldText(bank.BrokerID));
        CopyFieldText(q.BrokerBranchID, FieldText(registration.BrokerBranchID));
        CopyFieldText(q.BankAccount, FieldText(registration.BankAccount));
        CopyFieldText(q.AccountID, FieldText(registration.AccountID));
        CopyFieldText(q.CurrencyID, FieldText(registration.CurrencyID));
        CopyFieldText(q.BankPassWord, command.transfer.strBankPassword);
        CopyFieldText(q.Password, command.transfer.strFuturesPassword);
        CopyFieldText(q.UserID, m_userId);
        q.SecuPwdFlag = '1';
        // One id is drawn and used both in the field and in the call, unlike Transfer, which draws
        // two.
        q.RequestID = NextRequest();
        m_api->ReqQueryBankAccountMoneyByFuture(&q, q.RequestID);
        return;
    }
    case CMD_QRY_TRANSFER_SERIAL: {
        CThostFtdcAccountregisterField registration{};
        CThostFtdcContractBankField bank{};
        // The check stands before the clearing, so a query that cannot be sent leaves the earlier
        // transfer list as it was.
        if (!HasBankRegistration(&registration) || !HasContractBank(&bank)) return;
        {
            std::lock_guard guard(m_transferLock);
            m_transfers.clear();
        }
        CThostFtdcQryTransferSerialField q{};
        CopyFieldText(q.BrokerID, FieldText(bank.BrokerID));
        CopyFieldText(q.BankID, FieldText(bank.BankID));
        CopyFieldText(q.AccountID, FieldText(registration.AccountID));
        CopyFieldText(q.CurrencyID, FieldText(registration.CurrencyID));
        m_api->ReqQryTransferSerial(&q, NextRequest());
        return;
    }
    case CMD_FUTURE_TO_BANK:
        Transfer(command, true);
        return;
    case CMD_BANK_TO_FUTURE:
        Transfer(command, false);
        return;
    case CMD_USER_PASSWORD: {
        // The login's own broker: the user's password belongs to the broker it logs in to.
        CThostFtdcUserPasswordUpdateField q{};
        CopyFieldText(q.BrokerID, m_brokerId);
        CopyFieldText(q.UserID, m_userId);
        CopyFieldText(q.OldPassword, command.transfer.strOldPassword);
        CopyFieldText(q.NewPassword, command.transfer.strNewPassword);
        m_api->ReqUserPasswordUpdate(&q, NextRequest());
        return;
    }
    case CMD_ACCOUNT_PASSWORD: {
        CThostFtdcAccountregisterField registration{};
        // The fund account password belongs to the registered account, so broker, account and
        // currency come from the registration and not from the login as in the user password case.
        if (!HasBankRegistration(&registration)) return;
        CThostFtdcTradingAccountPasswordUpdateField q{};
        CopyFieldText(q.BrokerID, FieldText(registration.BrokerID));
        CopyFieldText(q.AccountID, FieldText(registration.AccountID));
        CopyFieldText(q.CurrencyID, FieldText(registration.CurrencyID));
        CopyFieldText(q.OldPassword, command.transfer.strOldPassword);
        CopyFieldText(q.NewPassword, command.transfer.strNewPassword);
        m_api->ReqTradingAccountPasswordUpdate(&q, NextRequest());
        return;
    }
    // Kinds without a case, such as order commands, are ignored without a message.
    default:
        return;
    }
}

void CTPTraderSpi::OnRspQryTradingAccount(CThostFtdcTradingAccountField* f, CThostFtdcRspInfoField* info, int,
                                          bool last) {
    // Only the last row of a reply is delivered, and only when it has no error. An empty or failed
    // reply produces no message.
    if (!f || !last || !NoError(info)) return;
    RspAccountMsg account;
    account.AccountID = FieldText(f->AccountID);
    account.PreDeposit = f->PreDeposit;
    account.PreBalance = f->PreBalance;
    account.CurrMargin = f->CurrMargin;
    account.Commission = f->Commission;
    account.CloseProfit = f->CloseProfit;
    account.PositionProfit = f->PositionProfit;
    account.Balance = f->Balance;
    account.Available = f->Available;
    account.WithdrawQuota = f->WithdrawQuota;
    account.TradingDay = FieldText(f->TradingDay);
    account.CurrencyID = FieldText(f->CurrencyID);
    account.ExchangeMargin = f->ExchangeMargin;
    account.MortgageableFund = f->MortgageableFund;
    account.Withdraw = f->Withdraw;
    RspMsg msg = Report(MSG_QRY_ACCOUNT);
    msg.strMsg = "账户资金查询";
    // The message points at a local, so the data is gone once this method returns; the receiver
    // must copy it during the callback.
    msg.pData = &account;
    Deliver(msg);
}

void CTPTraderSpi::OnRspQryInvestorPosition(CThostFtdcInvestorPositionField* f, CThostFtdcRspInfoField* info,
                                            int, bool last) {
    // The lock is held until after Deliver, because the message points straight at the member list
    // and a new query from another thread would otherwise clear it while the receiver reads. For
    // the same reason the receiver must not start this query again from inside the callback: Query
    // takes the same mutex, which is not recursive.
    std::lock_guard guard(m_codePositionLock);
    if (f && NoError(info) && f->Position > 0) {
        CodePositionInfo line;
        line.strCode = FieldText(f->InstrumentID);
        // Each row carries one side only. With direction '2', TodayPosition 3 and YdPosition 5,
        // the line gets 3 today long and 5 yesterday long, and its short fields keep their
        // defaults. Long and short rows of one contract stay separate lines; they are not merged
        // here.
        if (f->PosiDirection == '2') {
            line.todayLongPosition = f->TodayPosition;
            line.yesterdayLongPosition = f->YdPosition;
        } else if (f->PosiDirection == '3') {
            line.todayShortPosition = f->TodayPosition;
            line.yesterdayShortPosition = f->YdPosition;
        }
        m_codePositions.push_back(line);
    }
    // The message goes out on the last callback even if that one has no row, so an investor
    // without positions still gets a reply, with an empty list.
    if (!last) return;
    RspMsg msg = Report(MSG_QRY_CODE_POSITION_INFO);
    msg.strMsg = "合约持仓信息查询";
    msg.pData = &m_codePositions;
    Deliver(msg);
}

void CTPTraderSpi::OnRspQryInvestorPositionDetail(CThostFtdcInvestorPositionDetailField* f,
                                                  CThostFtdcRspInfoField* info, int, bool last) {
    LogRecordError("CTPTraderSpi::OnRspQryInvestorPositionDetail", info);
    // Held through Deliver for the same reason as in OnRspQryInvestorPosition: the receiver reads
    // the member list itself.
    std::lock_guard guard(m_positionLock);
    if (f && NoError(info) && f->Volume >= 1) {
        PositionDetailRecord record;
        record.strCode = FieldText(f->InstrumentID);
        // In the detail rows the sides are '0' and '1', not the '2' and '3' of the position
        // summary, so the two mappings cannot be shared.
        record.direction = f->Direction == '0'   ? DIR_OPEN_LONG
                           : f->Direction == '1' ? DIR_OPEN_SHORT
                                                 : DIR_NONE;
        const std::string openDate = FieldText(f->OpenDate);
        const bool today = openDate == FieldText(f->TradingDay);
        // The price is the basis for the current day's profit. Opened at 3500 with a last
        // settlement of 3520, a position opened on this trading day gets 3500 and an older one
        // gets 3520; openPrice is 3500 in both cases.
        record.price = today ? f->OpenPrice : f->LastSettlementPrice;
        record.bOpenToday = today ? 1 : 0;
        record.openPrice = f->OpenPrice;
        record.volume = f->Volume;
        record.strTradeId = FieldText(f->TradeID);
        // Only the open date is used, so the time part is a fixed midnight that keeps the text in
        // full date and time form; it does not tell when the trade happened.
        record.strOpenTime = Fun_DateDashed(openDate) + " 00:00:00";
        record.margin = f->Margin;
        record.exchangeMargin = f->ExchMargin;
        record.marginRateByMoney = f->MarginRateByMoney;
        record.marginRateByVolume = f->MarginRateByVolume;
        File_Log("CTPTraderSpi::OnRspQryInvestorPositionDetail",
                 "查询数据 合约=%s 时间=%s 方向=%d 量=%d ,价格=%.2f", record.strCode.c_str(),
                 record.strOpenTime.c_str(), record.direction, record.volume, record.price);
        m_positionDetails.push_back(record);
    }
    if (!last) return;
    RspMsg msg = Report(MSG_QRY_POSITION);
    msg.strMsg = "持仓查询";
    msg.pData = &m_positionDetails;
    Deliver(msg);
}

void CTPTraderSpi::OnRspQryTrade(CThostFtdcTradeField* f, CThostFtdcRspInfoField* info, int, bool last) {
    LogRecordError("CTPTraderSpi::OnRspQryTrade", info);
    std::lock_guard guard(m_tradeLock);
    if (f && NoError(info) && f->Volume > 0) {
        // Every row is built as a fill event, so a receiver can treat queried trades like live
        // ones. They travel as one list under the query's kind, however, and do not touch the
        // records kept for live fills in m_pendingFills and m_reportedTrades.
        RspMsg trade = Report(MSG_TRADER);
        trade.strCode = FieldText(f->InstrumentID);
        trade.direction = CTP_CalTradeDirection(f->Direction, f->OffsetFlag);
        trade.isCloseToday = f->OffsetFlag == '3';
        // atoi skips leading blanks, so a padded reference such as "   12" gives 12; text without
        // a number gives 0.
        trade.orderRef = static_cast<std::int32_t>(std::atoi(f->OrderRef));
        trade.strReportNo = FieldText(f->OrderSysID);
        trade.strTradeNo = FieldText(f->TradeID);
        trade.strExchangeId = FieldText(f->ExchangeID);
        trade.strTradingDay = FieldText(f->TradingDay);
        trade.tradePrice = f->Price;
        // A row describes one trade, so the volume of this fill and the traded volume are the same
        // number here.
        trade.dealVolume = trade.tradedVolume = f->Volume;
        // The event time comes from the trade's own date and time; the trading day, which can
        // differ from it in a night session, is kept apart in strTradingDay.
        trade.msgTime = Fun_ParseDateTimeSpaced(FieldText(f->TradeDate) + " " + FieldText(f->TradeTime));
        trade.strMsgTime = Fun_TimeToString(trade.msgTime, kTimeLog);
        m_trades.push_back(std::move(trade));
    }
    if (!last) return;
    RspMsg msg = Report(MSG_QRY_TRADE);
    msg.strMsg = "成交查询";
    msg.pData = &m_trades;
    Deliver(msg);
}

void CTPTraderSpi::OnRspQryOrder(CThostFtdcOrderField* f, CThostFtdcRspInfoField* info, int, bool last) {
    LogRecordError("CTPTraderSpi::OnRspQryOrder", info);
    // Also held while the list is delivered, so a new order query cannot clear the list under the
    // receiver.
    std::lock_guard guard(m_entrustLock);
    // Working orders are the queueing ones, partly traded included: those can still be
    // cancelled and still fill.
    if (f && NoError(info) && (f->OrderStatus == '1' || f->OrderStatus == '3')) {
        EntrustDetailRecord record;
        record.strCode = FieldText(f->InstrumentID);
        // The combined offset field holds one character per leg; the first one decides both the
        // direction code and the close-today mark.
        const char offset = f->CombOffsetFlag[0];
        record.direction = CTP_CalTradeDirection(f->Direction, offset);
        record.bCloseToday = offset == '3' ? 1 : 0;
        record.price = f->LimitPrice;
        record.tradedVolume = f->VolumeTraded;
        record.surplusVolume = f->VolumeTotal;
        // VolumeTotal is what is still open, not the size of the order. With 3 lots traded and 7
        // left, surplusVolume is 7 and totalVolume is 10.
        record.totalVolume = f->VolumeTraded + f->VolumeTotal;
        record.strOrderSysId = FieldText(f->OrderSysID);
        record.strEntrustTime = Fun_DateDashed(FieldText(f->InsertDate)) + " " + FieldText(f->InsertTime);
        record.strStatus = FieldText(f->StatusMsg);
        record.orderRef = static_cast<std::int32_t>(std::atoi(f->OrderRef));
        File_Log("CTPTraderSpi::OnRspQryOrder", "查询委托数据 合约=%s 时间=%s 方向=%d 量=%d ,价格=%.2f",
                 record.strCode.c_str(), record.strEntrustTime.c_str(), record.direction, record.totalVolume,
                 record.price);
        m_entrusts.push_back(record);
    }
    if (!last) return;
    RspMsg msg = Report(MSG_QRY_ENTRUST);
    msg.strMsg = "委托单查询";
    msg.pData = &m_entrusts;
    Deliver(msg);
}

void CTPTraderSpi::OnRspQryInstrumentCommissionRate(CThostFtdcInstrumentCommissionRateField* f,
                                                    CThostFtdcRspInfoField* info, int, bool last) {
    File_Log("CTPTraderSpi::OnRspQryInstrumentCommissionRate", "手续费查询");
    // The log line above is written for every callback, but only a last row without an error leads
    // to a message.
    if (!f || !last || !NoError(info)) return;
    CommissionRate rate;
    rate.InstrumentID = FieldText(f->InstrumentID);
    rate.OpenRatioByMoney = f->OpenRatioByMoney;
    rate.OpenRatioByVolume = f->OpenRatioByVolume;
    rate.CloseRatioByMoney = f->CloseRatioByMoney;
    rate.CloseRatioByVolume = f->CloseRatioByVolume;
    rate.CloseTodayRatioByMoney = f->CloseTodayRatioByMoney;
    rate.CloseTodayRatioByVolume = f->CloseTodayRatioByVolume;
    RspMsg msg = Report(MSG_QRY_COMMISION);
    msg.strMsg = "手续费查询";
    msg.pData = &rate;
    Deliver(msg);
}

namespace {

// A template because the exchange and the instrument margin records are unrelated API types that
// happen to share these field names.
template <class Field> MarginRate MarginOf(const Field& f) {
    MarginRate rate;
    rate.InstrumentID = FieldText(f.InstrumentID);
    rate.LongMarginRatioByMoney = f.LongMarginRatioByMoney;
    rate.LongMarginRatioByVolume = f.LongMarginRatioByVolume;
    rate.ShortMarginRatioByMoney = f.ShortMarginRatioByMoney;
    rate.ShortMarginRatioByVolume = f.ShortMarginRatioByVolume;
    return rate;
}

} // namespace

void CTPTraderSpi::OnRspQryExchangeMarginRate(CThostFtdcExchangeMarginRateField* f,
                                              CThostFtdcRspInfoField* info, int, bool last) {
    File_Log("CTPTraderSpi::OnRspQryExchangeMarginRate", "交易所保证金查询");
    if (!f || !last || !NoError(info)) return;
    MarginRate rate = MarginOf(*f);
    // Both margin callbacks report the same kind and differ only in the text, so a receiver cannot
    // tell exchange from contract rates by kind. Query sends only the exchange request.
    RspMsg msg = Report(MSG_QRY_MARGIN);
    msg.strMsg = "交易所保证金查询";
    msg.pData = &rate;
    Deliver(msg);
}

void CTPTraderSpi::OnRspQryInstrumentMarginRate(CThostFtdcInstrumentMarginRateField* f,
                                                CThostFtdcRspInfoField* info, int, bool last) {
    File_Log("CTPTraderSpi::OnRspQryInstrumentMarginRate", "合约保证金查询");
    if (!f || !last || !NoError(info)) return;
    MarginRate rate = MarginOf(*f);
    RspMsg msg = Report(MSG_QRY_MARGIN);
    msg.strMsg = "合约保证金查询";
    msg.pData = &rate;
    Deliver(msg);
}

void CTPTraderSpi::OnRspQryAccountregister(CThostFtdcAccountregisterField* f, CThostFtdcRspInfoField* info,
                                           int, bool last) {
    // A reply without a row means that no bank account is registered, and it has its own message
    // kind so that the receiver can tell this from a failed query.
    if (!f) {
        RspMsg msg = Report(MSG_NO_BANK_ACCOUNT);
        Deliver(msg);
        return;
    }
    {
        std::lock_guard guard(m_bankLock);
        // Of several rows only the last one is kept: each earlier row sets the flag to false and
        // returns. An error does the same, which blocks the rest of the bank chain until a later
        // query succeeds.
        m_bBankRegistration = last && NoError(info);
        if (!m_bBankRegistration) return;
        m_bankRegistration = *f;
    }
    // Sent after the bank lock is released, so the receiver may go straight on to the contract
    // bank query, which takes that lock again.
    RspMsg msg = Report(MSG_BANK_ACCOUNT);
    Deliver(msg);
}

void CTPTraderSpi::OnRspQryContractBank(CThostFtdcContractBankField* f, CThostFtdcRspInfoField* info, int,
                                        bool last) {
    if (!f || !last || !NoError(info)) return;
    ContractBankInfo bank;
    {
        std::lock_guard guard(m_bankLock);
        // Record and flag change under one lock, which completes the chain: from here on
        // transfers, balance and transfer list queries can be sent.
        m_contractBank = *f;
        m_bContractBank = true;
        // Only the bank name comes from this reply; id, account and currency are taken from the
        // registration stored by the previous step.
        bank.strBankId = FieldText(m_bankRegistration.BankID);
        bank.strBankName = FieldText(f->BankName);
        bank.strBankAccount = FieldText(m_bankRegistration.BankAccount);
        bank.strCurrencyId = FieldText(m_bankRegistration.CurrencyID);
    }
    RspMsg msg = Report(MSG_CONTRACT_BANK);
    msg.pData = &bank;
    Deliver(msg);
}

void CTPTraderSpi::OnRspQueryBankAccountMoneyByFuture(CThostFtdcReqQueryAccountField*,
                                                      CThostFtdcRspInfoField* info, int, bool) {
    // This reply carries no amount, hence the null data. The balance itself arrives through
    // OnRtnQueryBankBalanceByFuture under the same kind, so a receiver must check the data pointer
    // before reading a number.
    if (info) ReportBank(MSG_BANK_BALANCE, nullptr, info->ErrorID, ErrorText(info));
}

void CTPTraderSpi::OnRtnQueryBankBalanceByFuture(CThostFtdcNotifyQueryAccountField* f) {
    if (!f) return;
    // The local gives the reply an address to a plain double, valid until ReportBank returns.
    const double amount = f->BankFetchAmount;
    ReportBank(MSG_BANK_BALANCE, &amount, f->ErrorID, FieldText(f->ErrorMsg));
}

void CTPTraderSpi::OnErrRtnQueryBankBalanceByFuture(CThostFtdcReqQueryAccountField*,
                                                    CThostFtdcRspInfoField* info) {
    if (info) ReportBank(MSG_BANK_BALANCE, nullptr, info->ErrorID, ErrorText(info));
}

void CTPTraderSpi::OnRspFromBankToFutureByFuture(CThostFtdcReqTransferField*, CThostFtdcRspInfoField* info,
                                                 int, bool) {
    // The direct reply and the later return share one kind, so one transfer can lead to more than
    // one message. An error id of 0 here answers the request; the return callback brings the
    // result of the transfer.
    if (info) ReportBank(MSG_BANK_TO_FUTURE, nullptr, info->ErrorID, ErrorText(info));
}

void CTPTraderSpi::OnRspFromFutureToBankByFuture(CThostFtdcReqTransferField*, CThostFtdcRspInfoField* info,
                                                 int, bool) {
    if (info) ReportBank(MSG_FUTURE_TO_BANK, nullptr, info->ErrorID, ErrorText(info));
}

void CTPTraderSpi::OnRtnFromBankToFutureByFuture(CThostFtdcRspTransferField* f) {
    if (f) ReportBank(MSG_BANK_TO_FUTURE, nullptr, f->ErrorID, FieldText(f->ErrorMsg));
}

// A futures-to-bank return is its own kind, so the dialog tells the two directions apart.
void CTPTraderSpi::OnRtnFromFutureToBankByFuture(CThostFtdcRspTransferField* f) {
    if (f) ReportBank(MSG_FUTURE_TO_BANK, nullptr, f->ErrorID, FieldText(f->ErrorMsg));
}

void CTPTraderSpi::OnRspQryTransferSerial(CThostFtdcTransferSerialField* f, CThostFtdcRspInfoField* info, int,
                                          bool last) {
    std::lock_guard guard(m_transferLock);
    if (f && NoError(info)) {
        TransferSerialRecord record;
        record.plateSerial = f->PlateSerial;
        record.strBankId = FieldText(f->BankID);
        {
            // The bank lock is taken while the transfer lock is held. Keep that order wherever
            // both are needed, since taking them the other way round could deadlock. The name is
            // that of the stored contract bank, not one looked up by the row's bank id.
            std::lock_guard bankGuard(m_bankLock);
            record.strBankName = FieldText(m_contractBank.BankName);
        }
        record.strTradeTime = FieldText(f->TradeTime);
        const std::string code = FieldText(f->TradeCode);
        record.strDirection = code == "202001"   ? "银行资金转期货资金"
                              : code == "202002" ? "期货资金转银行"
                                                 : "";
        record.amount = f->TradeAmount;
        record.errorId = f->ErrorID;
        record.strErrorMsg = FieldText(f->ErrorMsg);
        record.strTradeDate = FieldText(f->TradeDate);
        m_transfers.push_back(record);
    }
    // Unlike the position and order queries, a last callback without a row sends no message. The
    // transfer lock is still held here, which keeps the list unchanged while the receiver reads
    // it.
    if (f && last) ReportBank(MSG_TRANSFER_SERIAL, &m_transfers, 0, "");
}

void CTPTraderSpi::OnRspUserPasswordUpdate(CThostFtdcUserPasswordUpdateField*, CThostFtdcRspInfoField* info,
                                           int, bool last) {
    // Success is reported too, as error id 0, but only when the API supplies an info record;
    // without one no message goes out.
    if (last && info) ReportBank(MSG_USER_PASSWORD, nullptr, info->ErrorID, ErrorText(info));
}

void CTPTraderSpi::OnRspTradingAccountPasswordUpdate(CThostFtdcTradingAccountPasswordUpdateField*,
                                                     CThostFtdcRspInfoField* info, int, bool last) {
    if (last && info) ReportBank(MSG_ACCOUNT_PASSWORD, nullptr, info->ErrorID, ErrorText(info));
}
