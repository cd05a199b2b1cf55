// The CTP trader API on the simulated exchange: requests become exchange requests, replies and
// returns become the API's callbacks, delivered one at a time on the API object's own thread.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "brokerapi/api_callback_thread.h"
#include "brokerapi/ctp_trader/ctp_trader_api.h"
#include "brokerapi/field_text.h"
#include "brokerapi/simexchange/sim_link.h"

namespace {

using Event = ApiCallbackThread<CThostFtdcTraderSpi>::Event;
using simx::SimEvent;
using simx::SimOp;
using simx::SimRequest;

// Success is reported through this record too, with ErrorID 0. Translate builds it once per event
// and copies it into the callbacks that need it.
CThostFtdcRspInfoField Info(const SimEvent& e) {
    CThostFtdcRspInfoField info{};
    info.ErrorID = e.errorId;
    CopyFieldText(info.ErrorMsg, e.errorMsg);
    return info;
}

// Serves both order returns and order queries, so a client sees the same fields whichever way it
// learns of an order. Fields not set here stay zero from the initialiser.
CThostFtdcOrderField OrderRecord(const simx::SimOrder& o) {
    CThostFtdcOrderField r{};
    CopyFieldText(r.BrokerID, o.brokerId);
    CopyFieldText(r.InvestorID, o.userId);
    CopyFieldText(r.UserID, o.userId);
    CopyFieldText(r.InstrumentID, o.code);
    CopyFieldText(r.OrderRef, o.orderRef);
    // The price type and hedge flag are constants, not values from the order. ReqOrderInsert does
    // not forward the caller's own choices, so a report shows these whatever the client asked for.
    r.OrderPriceType = '2';
    r.Direction = o.direction;
    // The API field is an array of flags. Only the first is used, matching ReqOrderInsert, which
    // reads only element 0.
    r.CombOffsetFlag[0] = o.offset;
    r.CombHedgeFlag[0] = '1';
    r.LimitPrice = o.limitPrice;
    r.VolumeTotalOriginal = o.volumeTotalOriginal;
    CopyFieldText(r.ExchangeID, o.exchangeId);
    CopyFieldText(r.OrderSysID, o.orderSysId);
    r.OrderSubmitStatus = o.submitStatus;
    r.OrderStatus = o.status;
    r.VolumeTraded = o.volumeTraded;
    r.VolumeTotal = o.volumeTotal;
    CopyFieldText(r.TradingDay, o.insertDate);
    CopyFieldText(r.InsertDate, o.insertDate);
    CopyFieldText(r.InsertTime, o.insertTime);
    // Front, session and OrderRef together let a client name its order later: ReqOrderAction
    // passes the same three back to the exchange.
    r.FrontID = o.frontId;
    r.SessionID = o.sessionId;
    CopyFieldText(r.StatusMsg, o.statusMsg);
    return r;
}

// Rebuilds the client's input for the callbacks that report a refused insert. It carries no status
// or system number, because the input record describes a request and not a live order.
CThostFtdcInputOrderField InputRecord(const simx::SimOrder& o) {
    CThostFtdcInputOrderField r{};
    CopyFieldText(r.BrokerID, o.brokerId);
    CopyFieldText(r.InvestorID, o.userId);
    CopyFieldText(r.InstrumentID, o.code);
    CopyFieldText(r.OrderRef, o.orderRef);
    r.Direction = o.direction;
    r.CombOffsetFlag[0] = o.offset;
    r.LimitPrice = o.limitPrice;
    r.VolumeTotalOriginal = o.volumeTotalOriginal;
    return r;
}

// The broker comes in as a parameter, unlike in OrderRecord, which finds it in the order itself.
// Translate passes the broker ID of the latest login request.
CThostFtdcTradeField TradeRecord(const simx::SimTrade& t, const std::string& brokerId) {
    CThostFtdcTradeField r{};
    CopyFieldText(r.BrokerID, brokerId);
    CopyFieldText(r.InvestorID, t.userId);
    CopyFieldText(r.UserID, t.userId);
    CopyFieldText(r.InstrumentID, t.code);
    CopyFieldText(r.OrderRef, t.orderRef);
    CopyFieldText(r.ExchangeID, t.exchangeId);
    CopyFieldText(r.TradeID, t.tradeId);
    r.Direction = t.direction;
    CopyFieldText(r.OrderSysID, t.orderSysId);
    r.OffsetFlag = t.offset;
    r.Price = t.price;
    r.Volume = t.volume;
    CopyFieldText(r.TradeDate, t.tradeDate);
    CopyFieldText(r.TradeTime, t.tradeTime);
    // One date fills both TradeDate and TradingDay, so the two do not differ for a night session.
    CopyFieldText(r.TradingDay, t.tradeDate);
    return r;
}

// Calls `deliver` once per list item, the last one flagged; an empty list gives one call
// without a record.
template <class Record, class Item, class Make, class Deliver>
void PostList(std::vector<Event>& out, const std::vector<Item>& items, CThostFtdcRspInfoField info, int requestId,
              Make make, Deliver deliver) {
    // A client waiting for the last flag would wait forever if an empty result gave no call. So
    // one call is made with a null record and the flag set.
    if (items.empty()) {
        // Everything is captured by value because the event runs later on another thread, when the
        // exchange's event may be gone. The lambda is mutable because the callbacks take non-const
        // pointers to the captured copies.
        out.push_back([info, requestId, deliver](CThostFtdcTraderSpi& spi) mutable {
            // The cast gives the null pointer a record type. The deliver lambdas take `auto*`,
            // which cannot be deduced from a bare nullptr.
            deliver(spi, static_cast<Record*>(nullptr), &info, requestId, true);
        });
        return;
    }
    for (std::size_t i = 0; i < items.size(); ++i) {
        // The conversion runs now, while the items and anything `make` refers to are still alive.
        // Only the finished record goes into the event.
        Record record = make(items[i]);
        // With three items, i + 1 is 1, 2 and 3, so the flag is false, false, true.
        const bool last = i + 1 == items.size();
        out.push_back([record, info, requestId, last, deliver](CThostFtdcTraderSpi& spi) mutable {
            deliver(spi, &record, &info, requestId, last);
        });
    }
}

// A request method fills a SimRequest and hands it to the link on the caller's thread. Answers
// enter through OnExchange, Translate turns them into self-contained events, and thread_ delivers
// those to the client. A return of 0 means only that the link took the request; the outcome comes
// later as a callback. Objects live on the heap and end through Release, which deletes them.
class SimTraderApi final : public CThostFtdcTraderApi {
public:
    // Nothing is opened or connected here; the folder is first touched in Init.
    explicit SimTraderApi(std::string flowPath) : flowPath_(std::move(flowPath)) {}

    void Release() override;
    void Init() override;
    void RegisterFront(char* address) override {
        // TryConnect reads the address under the same lock. Only the last address registered is
        // kept, and a new one takes effect at the next connection attempt.
        std::lock_guard guard(lock_);
        front_ = address ? address : "";
    }
    void RegisterSpi(CThostFtdcTraderSpi* spi) override { thread_.SetSpi(spi); }
    // The resume mode is ignored for both topics, so it has no influence on which returns the
    // client receives.
    void SubscribePrivateTopic(THOST_TE_RESUME_TYPE) override {}
    void SubscribePublicTopic(THOST_TE_RESUME_TYPE) override {}

    // The broker ID is remembered when login is requested, not when it succeeds, because the login
    // reply and later records are filled from it.
    int ReqUserLogin(CThostFtdcReqUserLoginField* f, int id) override {
        if (!f) return -1;
        SimRequest r = Make(SimOp::Login, id);
        r.brokerId = FieldText(f->BrokerID);
        r.userId = FieldText(f->UserID);
        r.password = FieldText(f->Password);
        {
            // This must happen before Send, since the reply can be translated while the send is
            // still running and Translate reads brokerId_. The scope ends before Send because
            // linkLock_ must not be taken while lock_ is held.
            std::lock_guard guard(lock_);
            brokerId_ = r.brokerId;
        }
        return Send(r);
    }
    // The field record is not read, so a null pointer is accepted here. The same holds for the
    // other requests with an unnamed record parameter.
    int ReqUserLogout(CThostFtdcUserLogoutField*, int id) override { return Send(Make(SimOp::Logout, id)); }
    int ReqSettlementInfoConfirm(CThostFtdcSettlementInfoConfirmField*, int id) override {
        return Send(Make(SimOp::ConfirmSettlement, id));
    }
    // An accepted order gets no direct response: Translate stays silent on success, and the order
    // shows up through order returns. A refusal brings two error callbacks.
    int ReqOrderInsert(CThostFtdcInputOrderField* f, int id) override {
        if (!f) return -1;
        SimRequest r = Make(SimOp::InsertOrder, id);
        r.order.brokerId = FieldText(f->BrokerID);
        r.order.userId = FieldText(f->InvestorID);
        r.order.code = FieldText(f->InstrumentID);
        r.order.orderRef = FieldText(f->OrderRef);
        r.order.direction = f->Direction;
        r.order.offset = f->CombOffsetFlag[0];
        r.order.limitPrice = f->LimitPrice;
        r.order.volumeTotalOriginal = f->VolumeTotalOriginal;
        return Send(r);
    }
    // Both ways of naming an order are forwarded as given: front, session and OrderRef, or
    // exchange and OrderSysID. Nothing here checks which of them is filled in; that is left to the
    // exchange.
    int ReqOrderAction(CThostFtdcInputOrderActionField* f, int id) override {
        if (!f) return -1;
        SimRequest r = Make(SimOp::CancelOrder, id);
        r.order.brokerId = FieldText(f->BrokerID);
        r.order.userId = FieldText(f->InvestorID);
        r.order.orderRef = FieldText(f->OrderRef);
        r.order.frontId = f->FrontID;
        r.order.sessionId = f->SessionID;
        r.order.exchangeId = FieldText(f->ExchangeID);
        r.order.orderSysId = FieldText(f->OrderSysID);
        r.order.code = FieldText(f->InstrumentID);
        return Send(r);
    }
    int ReqQryTradingAccount(CThostFtdcQryTradingAccountField*, int id) override {
        return Send(Make(SimOp::QryAccount, id));
    }
    int ReqQryInvestorPosition(CThostFtdcQryInvestorPositionField*, int id) override {
        return Send(Make(SimOp::QryPositions, id));
    }
    int ReqQryInvestorPositionDetail(CThostFtdcQryInvestorPositionDetailField*, int id) override {
        return Send(Make(SimOp::QryPositionDetails, id));
    }
    // Filters in the query record are not read, so the client receives whatever list the exchange
    // returns for the request.
    int ReqQryOrder(CThostFtdcQryOrderField*, int id) override { return Send(Make(SimOp::QryOrders, id)); }
    int ReqQryTrade(CThostFtdcQryTradeField*, int id) override { return Send(Make(SimOp::QryTrades, id)); }
    int ReqQryInstrumentCommissionRate(CThostFtdcQryInstrumentCommissionRateField* f, int id) override {
        SimRequest r = Make(SimOp::QryCommission, id);
        // A null record is allowed here, unlike in the order requests: the query then goes out
        // with the code left at its default.
        if (f) r.code = FieldText(f->InstrumentID);
        return Send(r);
    }
    int ReqQryExchangeMarginRate(CThostFtdcQryExchangeMarginRateField* f, int id) override {
        SimRequest r = Make(SimOp::QryMargin, id);
        if (f) r.code = FieldText(f->InstrumentID);
        return Send(r);
    }
    int ReqQryAccountregister(CThostFtdcQryAccountregisterField*, int id) override {
        return Send(Make(SimOp::QryBankRegistration, id));
    }
    int ReqQryContractBank(CThostFtdcQryContractBankField*, int id) override {
        return Send(Make(SimOp::QryContractBank, id));
    }
    // A null record is refused because the request needs both the bank password and the account
    // password from it.
    int ReqQueryBankAccountMoneyByFuture(CThostFtdcReqQueryAccountField* f, int id) override {
        if (!f) return -1;
        SimRequest r = Make(SimOp::QryBankBalance, id);
        r.bankPassword = FieldText(f->BankPassWord);
        r.password = FieldText(f->Password);
        return Send(r);
    }
    int ReqQryTransferSerial(CThostFtdcQryTransferSerialField*, int id) override {
        return Send(Make(SimOp::QryTransferSerial, id));
    }
    int ReqFromFutureToBankByFuture(CThostFtdcReqTransferField* f, int id) override {
        return Transfer(SimOp::FutureToBank, f, id);
    }
    int ReqFromBankToFutureByFuture(CThostFtdcReqTransferField* f, int id) override {
        return Transfer(SimOp::BankToFuture, f, id);
    }
    int ReqUserPasswordUpdate(CThostFtdcUserPasswordUpdateField* f, int id) override {
        if (!f) return -1;
        SimRequest r = Make(SimOp::UserPassword, id);
        r.password = FieldText(f->OldPassword);
        r.newPassword = FieldText(f->NewPassword);
        return Send(r);
    }
    int ReqTradingAccountPasswordUpdate(CThostFtdcTradingAccountPasswordUpdateField* f, int id) override {
        if (!f) return -1;
        SimRequest r = Make(SimOp::AccountPassword, id);
        r.password = FieldText(f->OldPassword);
        r.newPassword = FieldText(f->NewPassword);
        return Send(r);
    }

private:
    // Every request starts here so that op and requestId are set. The id matters for matching:
    // Translate passes the event's requestId on to the response callbacks.
    static SimRequest Make(SimOp op, int id) {
        SimRequest r;
        r.op = op;
        r.requestId = id;
        return r;
    }
    // Shared by both directions, which differ only in op. Translate later uses the op of the reply
    // to choose the matching callback.
    int Transfer(SimOp op, CThostFtdcReqTransferField* f, int id) {
        if (!f) return -1;
        SimRequest r = Make(op, id);
        r.bankPassword = FieldText(f->BankPassWord);
        r.password = FieldText(f->Password);
        r.currencyId = FieldText(f->CurrencyID);
        r.amount = f->TradeAmount;
        return Send(r);
    }
    // The lock is held for the whole send, so LinkLost and Release cannot destroy the link under a
    // running request. It also means that sends from several client threads go out one after
    // another.
    int Send(const SimRequest& r) {
        std::lock_guard guard(linkLock_);
        // The condition groups as (link_ && Send) ? 0 : -1. Without a link, before the first
        // connection or after a loss, the request fails at once and is not queued.
        return link_ && link_->Send(r) ? 0 : -1;
    }
    void OnExchange(unsigned generation, const SimEvent& e);
    std::vector<Event> Translate(const SimEvent& e);
    void LinkLost(unsigned generation, int reason, CThostFtdcTraderSpi& spi);
    bool TryConnect();

    std::string flowPath_;
    // Guards front_, brokerId_, linkUp_ and generation_. It is held just long enough to copy or
    // set them, not across calls into the link or the client.
    std::mutex lock_;
    std::string front_, brokerId_;
    // True from a completed connection until its loss is handled. It keeps a second disconnect
    // event from the same link from reaching the client.
    bool linkUp_ = false;
    // Number of the latest connection attempt. Each link's callback carries the number it was
    // created with, so a late disconnect from an old link can be told from one of the current
    // link.
    unsigned generation_ = 0;
    ApiCallbackThread<CThostFtdcTraderSpi> thread_;
    std::mutex linkLock_; // never taken while lock_ is held: a send reaches lock_ through the exchange
    // Null before the first connection, after a loss and after Release; Send checks for this.
    std::unique_ptr<simx::SimLink> link_;
};

// The front address should be registered before this call, because connection attempts copy it
// from front_.
void SimTraderApi::Init() {
    // The vendor's API keeps its session files in the flow folder.
    std::error_code error;
    // The error_code overload reports a bad path as false and does not throw. A folder that does
    // not exist is skipped, not created. The temporary stream closes at the end of the statement,
    // which flushes the line.
    if (!flowPath_.empty() && std::filesystem::is_directory(flowPath_, error))
        std::ofstream(std::filesystem::path(flowPath_) / "TradingDay.con") << "simulated\n";
    thread_.Start([this] { return TryConnect(); });
}

// The order matters: first the callback thread stops, then the link goes, and only then is the
// object deleted. The pointer is invalid for the caller afterwards.
void SimTraderApi::Release() {
    thread_.Stop(); // no callback and no new connection from here on
    {
        // No event reaches this object once the link is gone.
        std::lock_guard guard(linkLock_);
        // Holding linkLock_ makes this wait for a request that is still being sent.
        link_.reset();
    }
    thread_.SetSpi(nullptr);
    // Takes ownership of the object itself, so it is deleted at the closing brace. The guard above
    // sits in its own scope because its mutex is a member and must be unlocked before that.
    std::unique_ptr<SimTraderApi> self(this);
}

// Makes one connection attempt and returns whether it succeeded. The link is stored before the
// client is told, so that a login sent from OnFrontConnected finds it.
bool SimTraderApi::TryConnect() {
    std::string address;
    unsigned generation;
    {
        // The address is copied out so that lock_ is free during ConnectLink. An event arriving
        // while connecting needs that lock in Translate.
        std::lock_guard guard(lock_);
        address = front_;
        // Numbering starts at 1 and a failed attempt uses up a number too. That does no harm, as
        // the numbers are only compared for equality.
        generation = ++generation_;
    }
    // The number is captured by value, so this link's events keep it even after later attempts
    // have raised generation_.
    auto link = simx::ConnectLink(address, [this, generation](const SimEvent& e) { OnExchange(generation, e); });
    if (!link) return false;
    {
        std::lock_guard linkGuard(linkLock_);
        link_ = std::move(link);
    }
    {
        std::lock_guard guard(lock_);
        linkUp_ = true;
    }
    thread_.Connected([](CThostFtdcTraderSpi& spi) { spi.OnFrontConnected(); });
    return true;
}

// Runs as a posted event on the API's thread. It marks the link as down, destroys it, and only
// then informs the client.
void SimTraderApi::LinkLost(unsigned generation, int reason, CThostFtdcTraderSpi& spi) {
    {
        std::lock_guard guard(lock_);
        // If link 1 drops and attempt 2 has begun, a late event from link 1 compares 1 with 2 and
        // is ignored. A repeated event from the current link passes that test but finds linkUp_
        // false.
        if (generation != generation_ || !linkUp_) return;
        linkUp_ = false;
    }
    // The link is moved out under the lock and destroyed after it is released. Other threads then
    // get -1 from Send during the teardown and do not wait for it.
    std::unique_ptr<simx::SimLink> old;
    {
        std::lock_guard linkGuard(linkLock_);
        old = std::move(link_);
    }
    // Destroyed explicitly here, before the notice, so the old link is already gone when the
    // client reacts to the disconnect.
    old.reset();
    thread_.Lost(nullptr);
    // Called directly and not posted, because this function already runs inside an event on the
    // API's thread.
    spi.OnFrontDisconnected(reason);
}

// Entered from the link's callback. It makes no client calls itself, only posts events, so slow
// client code does not run inside the exchange's callback.
void SimTraderApi::OnExchange(unsigned generation, const SimEvent& e) {
    if (e.op == SimOp::Disconnected) {
        // Copied out because the posted lambda runs later and must not refer to e.
        const int reason = e.reason;
        // The link is torn down on the API's thread, never inside its own callback.
        thread_.Post([this, generation, reason](CThostFtdcTraderSpi& spi) { LinkLost(generation, reason, spi); });
        return;
    }
    // The events are posted in the order Translate returned them, which keeps list items in
    // sequence and the flagged one at the end. An empty result posts nothing.
    for (Event& event : Translate(e))
        thread_.Post(std::move(event));
}

// Turns one exchange event into zero or more client callbacks, as closures that own their data. It
// does not touch the client; the SPI reference is supplied when an event is run.
std::vector<Event> SimTraderApi::Translate(const SimEvent& e) {
    std::vector<Event> out;
    CThostFtdcRspInfoField info = Info(e);
    const int id = e.requestId;
    std::string brokerId;
    {
        // The broker ID is copied under the lock because a login on another thread can change it
        // while records are being built.
        std::lock_guard guard(lock_);
        brokerId = brokerId_;
    }
    switch (e.op) {
    case SimOp::Login: {
        CThostFtdcRspUserLoginField r{};
        CopyFieldText(r.TradingDay, e.tradingDay);
        CopyFieldText(r.BrokerID, brokerId);
        r.FrontID = e.frontId;
        r.SessionID = e.sessionId;
        CopyFieldText(r.MaxOrderRef, e.maxOrderRef);
        out.push_back([r, info, id](CThostFtdcTraderSpi& spi) mutable { spi.OnRspUserLogin(&r, &info, id, true); });
        break;
    }
    case SimOp::Logout:
        out.push_back([info, id](CThostFtdcTraderSpi& spi) mutable {
            // The record is built empty when the event runs, as the reply holds no details to
            // copy. The client has to look at info for the result.
            CThostFtdcUserLogoutField r{};
            spi.OnRspUserLogout(&r, &info, id, true);
        });
        break;
    case SimOp::ConfirmSettlement:
        out.push_back([info, id](CThostFtdcTraderSpi& spi) mutable {
            CThostFtdcSettlementInfoConfirmField r{};
            // Success passes a null info pointer here, where the neighbouring replies pass a
            // record with ErrorID 0. Client code must accept both forms as success.
            spi.OnRspSettlementInfoConfirm(&r, info.ErrorID ? &info : nullptr, id, true);
        });
        break;
    case SimOp::InsertOrder:
        // Only a refusal is reported here. With errorId 0 no event is produced.
        if (e.errorId != 0) {
            CThostFtdcInputOrderField r = InputRecord(e.order);
            // Both callbacks sit in one event, so no other callback can come between the response
            // and the error return.
            out.push_back([r, info, id](CThostFtdcTraderSpi& spi) mutable {
                spi.OnRspOrderInsert(&r, &info, id, true);
                spi.OnErrRtnOrderInsert(&r, &info);
            });
        }
        break;
    case SimOp::CancelOrder:
        // As with inserts, a successful cancel is silent here, and its effect is left to the order
        // returns.
        if (e.errorId != 0) {
            CThostFtdcInputOrderActionField r{};
            CopyFieldText(r.OrderRef, e.order.orderRef);
            CopyFieldText(r.OrderSysID, e.order.orderSysId);
            CopyFieldText(r.InstrumentID, e.order.code);
            // The two error callbacks take different record types, so the order's references are
            // copied twice. Only this second one also carries the error text, in StatusMsg.
            CThostFtdcOrderActionField a{};
            CopyFieldText(a.OrderRef, e.order.orderRef);
            CopyFieldText(a.OrderSysID, e.order.orderSysId);
            CopyFieldText(a.InstrumentID, e.order.code);
            CopyFieldText(a.StatusMsg, e.errorMsg);
            out.push_back([r, a, info, id](CThostFtdcTraderSpi& spi) mutable {
                spi.OnRspOrderAction(&r, &info, id, true);
                spi.OnErrRtnOrderAction(&a, &info);
            });
        }
        break;
    case SimOp::OrderReturn: {
        CThostFtdcOrderField r = OrderRecord(e.order);
        // Returns are not answers to a request, so neither the request id nor info is passed on.
        out.push_back([r](CThostFtdcTraderSpi& spi) mutable { spi.OnRtnOrder(&r); });
        break;
    }
    case SimOp::TradeReturn: {
        CThostFtdcTradeField r = TradeRecord(e.trade, brokerId);
        out.push_back([r](CThostFtdcTraderSpi& spi) mutable { spi.OnRtnTrade(&r); });
        break;
    }
    case SimOp::QryAccount: {
        CThostFtdcTradingAccountField r{};
        const simx::SimAccount& a = e.account;
        CopyFieldText(r.BrokerID, brokerId);
        CopyFieldText(r.AccountID, a.accountId);
        r.PreBalance = a.preBalance;
        r.Deposit = a.deposit;
        r.Withdraw = a.withdraw;
        r.FrozenMargin = a.frozenMargin;
        r.CurrMargin = a.currMargin;
        r.Commission = a.commission;
        r.CloseProfit = a.closeProfit;
        r.PositionProfit = a.positionProfit;
        r.Balance = a.balance;
        r.Available = a.available;
        // Never negative: 500 available gives a quota of 500, while -200 gives 0. Available itself
        // keeps its sign.
        r.WithdrawQuota = a.available > 0 ? a.available : 0;
        // The account has one margin figure for both fields, so CurrMargin and ExchangeMargin are
        // equal.
        r.ExchangeMargin = a.currMargin;
        CopyFieldText(r.TradingDay, a.tradingDay);
        CopyFieldText(r.CurrencyID, a.currencyId);
        // On an error the client gets a null record along with info, so it cannot mistake zeros
        // for a real balance. The commission and margin queries follow the same rule.
        const bool ok = e.errorId == 0;
        out.push_back([r, info, id, ok](CThostFtdcTraderSpi& spi) mutable {
            spi.OnRspQryTradingAccount(ok ? &r : nullptr, &info, id, true);
        });
        break;
    }
    case SimOp::QryPositions:
        // The first lambda may capture by reference, since PostList runs it before returning. The
        // second is stored in the events and runs later, so it captures nothing.
        PostList<CThostFtdcInvestorPositionField>(
            out, e.positions, info, id,
            [&](const simx::SimPositionLine& p) {
                CThostFtdcInvestorPositionField r{};
                CopyFieldText(r.InstrumentID, p.code);
                CopyFieldText(r.BrokerID, brokerId);
                r.PosiDirection = p.side;
                r.HedgeFlag = '1';
                r.Position = p.position;
                r.TodayPosition = p.todayPosition;
                r.YdPosition = p.ydPosition;
                r.UseMargin = p.margin;
                return r;
            },
            [](CThostFtdcTraderSpi& spi, auto* r, auto* i, int n, bool last) {
                spi.OnRspQryInvestorPosition(r, i, n, last);
            });
        break;
    case SimOp::QryPositionDetails:
        PostList<CThostFtdcInvestorPositionDetailField>(
            out, e.details, info, id,
            [&](const simx::SimPositionDetail& d) {
                CThostFtdcInvestorPositionDetailField r{};
                CopyFieldText(r.InstrumentID, d.code);
                CopyFieldText(r.BrokerID, brokerId);
                r.HedgeFlag = '1';
                r.Direction = d.direction;
                CopyFieldText(r.OpenDate, d.openDate);
                CopyFieldText(r.TradeID, d.tradeId);
                r.Volume = d.volume;
                r.OpenPrice = d.openPrice;
                CopyFieldText(r.TradingDay, d.tradingDay);
                CopyFieldText(r.ExchangeID, d.exchangeId);
                r.LastSettlementPrice = d.lastSettlementPrice;
                r.Margin = d.margin;
                // The same figure fills Margin and ExchMargin, as in the account record.
                r.ExchMargin = d.margin;
                r.MarginRateByMoney = d.marginRateByMoney;
                r.MarginRateByVolume = d.marginRateByVolume;
                return r;
            },
            [](CThostFtdcTraderSpi& spi, auto* r, auto* i, int n, bool last) {
                spi.OnRspQryInvestorPositionDetail(r, i, n, last);
            });
        break;
    case SimOp::QryOrders:
        // OrderRecord is passed as it is, because an order brings its own broker ID. The trade
        // query below needs a lambda to add it.
        PostList<CThostFtdcOrderField>(
            out, e.orders, info, id, OrderRecord,
            [](CThostFtdcTraderSpi& spi, auto* r, auto* i, int n, bool last) { spi.OnRspQryOrder(r, i, n, last); });
        break;
    case SimOp::QryTrades:
        PostList<CThostFtdcTradeField>(
            out, e.trades, info, id, [&](const simx::SimTrade& t) { return TradeRecord(t, brokerId); },
            [](CThostFtdcTraderSpi& spi, auto* r, auto* i, int n, bool last) { spi.OnRspQryTrade(r, i, n, last); });
        break;
    case SimOp::QryCommission: {
        CThostFtdcInstrumentCommissionRateField r{};
        CopyFieldText(r.InstrumentID, e.rates.code);
        r.OpenRatioByMoney = e.rates.openByMoney;
        r.OpenRatioByVolume = e.rates.openByVolume;
        r.CloseRatioByMoney = e.rates.closeByMoney;
        r.CloseRatioByVolume = e.rates.closeByVolume;
        r.CloseTodayRatioByMoney = e.rates.closeTodayByMoney;
        r.CloseTodayRatioByVolume = e.rates.closeTodayByVolume;
        const bool ok = e.errorId == 0;
        out.push_back([r, info, id, ok](CThostFtdcTraderSpi& spi) mutable {
            spi.OnRspQryInstrumentCommissionRate(ok ? &r : nullptr, &info, id, true);
        });
        break;
    }
    // Reads the same rates structure as the commission query, but its margin fields.
    case SimOp::QryMargin: {
        CThostFtdcExchangeMarginRateField r{};
        CopyFieldText(r.InstrumentID, e.rates.code);
        r.HedgeFlag = '1';
        r.LongMarginRatioByMoney = e.rates.longMarginByMoney;
        r.LongMarginRatioByVolume = e.rates.longMarginByVolume;
        r.ShortMarginRatioByMoney = e.rates.shortMarginByMoney;
        r.ShortMarginRatioByVolume = e.rates.shortMarginByVolume;
        const bool ok = e.errorId == 0;
        out.push_back([r, info, id, ok](CThostFtdcTraderSpi& spi) mutable {
            spi.OnRspQryExchangeMarginRate(ok ? &r : nullptr, &info, id, true);
        });
        break;
    }
    case SimOp::QryBankRegistration: {
        CThostFtdcAccountregisterField r{};
        CopyFieldText(r.BankID, e.bank.bankId);
        CopyFieldText(r.BankBranchID, e.bank.bankBranchId);
        CopyFieldText(r.BankAccount, e.bank.bankAccount);
        CopyFieldText(r.BrokerID, brokerId);
        CopyFieldText(r.BrokerBranchID, e.bank.brokerBranchId);
        CopyFieldText(r.AccountID, e.bank.accountId);
        CopyFieldText(r.CurrencyID, e.bank.currencyId);
        // The null record depends on found and not on errorId. A query that succeeds without
        // finding a registration therefore gives a null record, and info may still say 0.
        const bool found = e.found;
        out.push_back([r, info, id, found](CThostFtdcTraderSpi& spi) mutable {
            spi.OnRspQryAccountregister(found ? &r : nullptr, &info, id, true);
        });
        break;
    }
    case SimOp::QryContractBank: {
        CThostFtdcContractBankField r{};
        CopyFieldText(r.BrokerID, brokerId);
        CopyFieldText(r.BankID, e.bank.bankId);
        CopyFieldText(r.BankBrchID, e.bank.bankBranchId);
        CopyFieldText(r.BankName, e.bank.bankName);
        const bool found = e.found;
        out.push_back([r, info, id, found](CThostFtdcTraderSpi& spi) mutable {
            spi.OnRspQryContractBank(found ? &r : nullptr, &info, id, true);
        });
        break;
    }
    case SimOp::QryBankBalance: {
        // A failure is reported by both a response and an error return, in one event and with an
        // empty record. Success takes the path below and gives a single notification.
        if (e.errorId != 0) {
            out.push_back([info, id](CThostFtdcTraderSpi& spi) mutable {
                CThostFtdcReqQueryAccountField r{};
                spi.OnRspQueryBankAccountMoneyByFuture(&r, &info, id, true);
                spi.OnErrRtnQueryBankBalanceByFuture(&r, &info);
            });
            break;
        }
        CThostFtdcNotifyQueryAccountField r{};
        CopyFieldText(r.TradeCode, "204002");
        CopyFieldText(r.BankID, e.bank.bankId);
        CopyFieldText(r.BankAccount, e.bank.bankAccount);
        CopyFieldText(r.AccountID, e.bank.accountId);
        CopyFieldText(r.CurrencyID, e.bank.currencyId);
        // One amount fills both the usable and the withdrawable balance, so the two are equal.
        r.BankUseAmount = e.amount;
        r.BankFetchAmount = e.amount;
        // The notification callback has no request id parameter, so the id travels inside the
        // record.
        r.RequestID = id;
        out.push_back([r](CThostFtdcTraderSpi& spi) mutable { spi.OnRtnQueryBankBalanceByFuture(&r); });
        break;
    }
    case SimOp::BankToFuture:
    case SimOp::FutureToBank: {
        const bool toFuture = e.op == SimOp::BankToFuture;
        // A refused transfer is answered with the response callback for its direction and an empty
        // record. An accepted one brings only the return callback further down.
        if (e.errorId != 0) {
            out.push_back([info, id, toFuture](CThostFtdcTraderSpi& spi) mutable {
                CThostFtdcReqTransferField r{};
                if (toFuture)
                    spi.OnRspFromBankToFutureByFuture(&r, &info, id, true);
                else
                    spi.OnRspFromFutureToBankByFuture(&r, &info, id, true);
            });
            break;
        }
        CThostFtdcRspTransferField r{};
        // The direction decides both this code and the callback, and both come from toFuture. They
        // must stay in step, or a client would see one direction's code in the other's callback.
        CopyFieldText(r.TradeCode, toFuture ? "202001" : "202002");
        CopyFieldText(r.BankID, e.bank.bankId);
        CopyFieldText(r.AccountID, e.bank.accountId);
        r.TradeAmount = e.amount;
        r.RequestID = id;
        out.push_back([r, toFuture](CThostFtdcTraderSpi& spi) mutable {
            if (toFuture)
                spi.OnRtnFromBankToFutureByFuture(&r);
            else
                spi.OnRtnFromFutureToBankByFuture(&r);
        });
        break;
    }
    case SimOp::QryTransferSerial:
        PostList<CThostFtdcTransferSerialField>(
            out, e.transfers, info, id,
            [&](const simx::SimTransfer& t) {
                CThostFtdcTransferSerialField r{};
                r.PlateSerial = t.plateSerial;
                CopyFieldText(r.TradeDate, t.tradeDate);
                CopyFieldText(r.TradingDay, t.tradeDate);
                CopyFieldText(r.TradeTime, t.tradeTime);
                CopyFieldText(r.TradeCode, t.tradeCode);
                CopyFieldText(r.BankID, t.bankId);
                CopyFieldText(r.BrokerID, brokerId);
                r.TradeAmount = t.amount;
                // Each transfer in the list has its own result, separate from info, which
                // describes the query as a whole. A successful query can therefore list failed
                // transfers.
                r.ErrorID = t.errorId;
                CopyFieldText(r.ErrorMsg, t.errorMsg);
                return r;
            },
            [](CThostFtdcTraderSpi& spi, auto* r, auto* i, int n, bool last) {
                spi.OnRspQryTransferSerial(r, i, n, last);
            });
        break;
    case SimOp::UserPassword:
        // The record is left empty, so the passwords from the request are not repeated in the
        // reply.
        out.push_back([info, id](CThostFtdcTraderSpi& spi) mutable {
            CThostFtdcUserPasswordUpdateField r{};
            spi.OnRspUserPasswordUpdate(&r, &info, id, true);
        });
        break;
    case SimOp::AccountPassword:
        out.push_back([info, id](CThostFtdcTraderSpi& spi) mutable {
            CThostFtdcTradingAccountPasswordUpdateField r{};
            spi.OnRspTradingAccountPasswordUpdate(&r, &info, id, true);
        });
        break;
    // An op without its own case reaches the client only if it carries an error, through the
    // general OnRspError. Otherwise it is dropped without a callback.
    default:
        if (e.errorId != 0)
            out.push_back([info, id](CThostFtdcTraderSpi& spi) mutable { spi.OnRspError(&info, id, true); });
        break;
    }
    return out;
}

} // namespace

// A null path becomes an empty one, which makes Init skip the session file. The new object stays
// idle until the caller registers a front and an SPI and calls Init.
CThostFtdcTraderApi* CThostFtdcTraderApi::CreateFtdcTraderApi(const char* pszFlowPath) {
    // Owned by the caller until it calls Release, as the vendor's API objects are.
    return std::make_unique<SimTraderApi>(pszFlowPath ? pszFlowPath : "").release();
}
