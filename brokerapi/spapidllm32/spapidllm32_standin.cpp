// The stand-in spapidllm32.so: the SP Native library on the simulated exchange. The account
// is a netting account of the exchange (its broker id is empty). Reports reach the registered
// callbacks on the library's own thread; the table reads (account, positions, orders) ask the
// exchange and wait for its answer.

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "brokerapi/field_text.h"
#include "brokerapi/simexchange/sim_link.h"
#include "brokerapi/spapidllm32/spapidllm32_api.h"

namespace {

using simx::SimEvent;
using simx::SimOp;
using simx::SimRequest;

// Keeps one Kit object behind the exported SPAPI functions. An exported call either turns its
// arguments into a SimRequest and sends it over the link, or, for table reads, waits for the
// matching answer and converts it into the packed SP records. Whatever the link delivers enters
// through OnExchange, which hands answers to waiting callers and queues the rest for the poller
// thread, where the registered callbacks run. The same thread reconnects after a loss while a
// login is wanted. Initialisation must come before the login, and login data must be stored before
// it too.
constexpr auto kCallTimeout = std::chrono::seconds(5);
// Used both after a failed connection attempt and after a lost link.
constexpr auto kReconnectDelay = std::chrono::milliseconds(100);

const char* OrEmpty(const char* text) {
    return text ? text : "";
}

// Collapses the exchange's two status fields into the one SP status byte. The order of the tests
// matters: a rejected insert wins over everything, and a submitted cancel hides the queueing state
// until the order is really canceled. So a queueing order goes from 1 to 6 when its cancel is
// submitted and to 10 once canceled. States not listed become 0 (Sending), which OnExchange
// reports through a different callback.
char SpStatus(const simx::SimOrder& o) {
    if (o.submitStatus == simx::kSubmitInsertRejected) return kSpOrderStatusInacting;
    if (o.submitStatus == simx::kSubmitCancelSubmitted && o.status != simx::kStatusCanceled)
        return kSpOrderStatusDeleting;
    switch (o.status) {
    case simx::kStatusNoTradeQueueing:
        return kSpOrderStatusWorking;
    case simx::kStatusPartQueueing:
        return kSpOrderStatusPartTradedWorking;
    case simx::kStatusAllTraded:
        return kSpOrderStatusTraded;
    case simx::kStatusCanceled:
        return kSpOrderStatusDeleted;
    default:
        return kSpOrderStatusSending;
    }
}

// Builds the record for a single fill, so Qty and TradedQty both hold this trade's volume and
// AvgPrice equals Price. Fields not assigned here, such as Initiator and Ref, stay zero through
// the value initialisation.
SPApiTrade TradeRecord(const simx::SimTrade& t) {
    SPApiTrade trade{};
    trade.Price = t.price;
    trade.AvgPrice = t.price;
    trade.TradeNo = t.tradeNo;
    trade.ExtOrderNo = t.orderNo;
    // The order number is narrowed to 32 bits here; ExtOrderNo carries it in 64.
    trade.IntOrderNo = static_cast<std::int32_t>(t.orderNo);
    trade.Qty = t.volume;
    trade.TradedQty = t.volume;
    trade.TradeTime = static_cast<std::int32_t>(t.timestamp);
    CopyFieldText(trade.AccNo, t.userId);
    CopyFieldText(trade.ProdCode, t.code);
    CopyFieldText(trade.ClOrderId, t.orderRef);
    trade.BuySell = t.direction == simx::kBuy ? 'B' : 'S';
    trade.Status = kSpOrderStatusTraded;
    return trade;
}

// Used for pushed reports, for failed requests and for the order table, so an order looks the same
// on each of these paths. Unassigned fields stay zero.
SPApiOrder OrderRecord(const simx::SimOrder& o) {
    SPApiOrder r{};
    r.Price = o.limitPrice;
    r.ExtOrderNo = o.orderNo;
    // A rejected insert shows 0, the record's mark for an order without a number, while ExtOrderNo
    // still carries the exchange's value.
    r.IntOrderNo = o.submitStatus == simx::kSubmitInsertRejected ? 0 : static_cast<std::int32_t>(o.orderNo);
    r.Qty = o.volumeTotal;
    r.TradedQty = o.volumeTraded;
    r.TotalQty = o.volumeTotalOriginal;
    r.TimeStamp = static_cast<std::int32_t>(o.insertTimestamp);
    r.OrderOptions = static_cast<std::uint32_t>(o.options);
    CopyFieldText(r.AccNo, o.userId);
    CopyFieldText(r.Initiator, o.userId);
    CopyFieldText(r.ProdCode, o.code);
    CopyFieldText(r.Ref, o.clientText);
    CopyFieldText(r.Ref2, "ZEPTRADER");
    CopyFieldText(r.ClOrderId, o.orderRef);
    r.BuySell = o.direction == simx::kBuy ? 'B' : 'S';
    r.Status = SpStatus(o);
    r.DecInPrice = static_cast<char>(o.decimals);
    return r;
}

class Kit {
public:
    // The static Kit ends here at process exit. The poller has to be joined first, because
    // destroying a std::thread that is still joinable terminates the process.
    ~Kit() { Shutdown(); }

    // Guards the callback slots, login data, tables, event queue, pending calls and reconnect
    // state. It is not recursive, so a function that takes it, such as Post, Callback or Call,
    // must not be called while holding it.
    std::mutex lock; // never held while the link lock or the connect lock is taken
    SPLoginReplyFunc loginReply = nullptr;
    SPConnectingReplyFunc connectingReply = nullptr;
    SPOrderReportFunc orderReport = nullptr;
    SPOrderBeforeSendReportFunc beforeSendReport = nullptr;
    SPOrderRequestFailedFunc requestFailed = nullptr;
    SPTradeReportFunc tradeReport = nullptr;
    SPLoadTradeReadyPushFunc tradeReadyPush = nullptr;
    SPBusinessDateReplyFunc businessDateReply = nullptr;
    bool initialised = false;
    std::string host, user, password;
    std::int32_t port = 0;
    // The tables the count reads fetched, which the array reads copy: the caller's array was
    // sized by the count.
    std::vector<simx::SimNetPosition> lastPositions;
    std::vector<simx::SimOrder> lastOrders;
    std::vector<simx::SimTrade> lastTrades;

    // May be called repeatedly: a running poller is kept, and after a Shutdown a new one is
    // started.
    void Initialise() {
        std::lock_guard guard(lock);
        initialised = true;
        stopping_ = false;
        if (!poller_.joinable()) poller_ = std::thread([this] { Poll(); });
    }

    // Must not be called from a callback, since it joins the thread that runs the callbacks. A
    // second call finds no thread to join and does no harm.
    void Shutdown() {
        std::thread poller;
        {
            std::lock_guard guard(lock);
            stopping_ = true;
            wantLogin_ = false;
            initialised = false;
            reconnectAt_.reset();
            // Moved out under the lock and joined after its release, because the poller needs the
            // same lock to see stopping_ and leave its loop.
            poller = std::move(poller_);
        }
        wake_.notify_all();
        if (poller.joinable()) poller.join();
        // After the poller: it may have connected once more before it stopped.
        DropLink();
        std::lock_guard guard(lock);
        // Events still queued, including those posted while the link was going down, are discarded
        // and not reported after a later Initialise.
        events_.clear();
    }

    // Connects and logs in; the outcome arrives as callbacks. A host out of reach is reported
    // and then tried again, as after a lost link, until the logout.
    std::int32_t Login() {
        {
            std::lock_guard guard(lock);
            if (!initialised) return -1;
            wantLogin_ = true;
        }
        // A failed connection still makes Login return 0; the caller learns of it through the
        // login reply with code 1. Only a missing initialisation returns -1.
        if (!Connect()) {
            Post([this] {
                char message[] = "无法连接交易服务器";
                if (auto reply = Callback(&Kit::loginReply)) reply(1, message);
            });
            RetryLater();
        }
        return 0;
    }

    // Clears the wish to be logged in before dropping the link, so that neither a pending retry
    // nor a loss reported meanwhile schedules a reconnect. Returns -1 if there was no link to send
    // the logout on, but the local state is cleared all the same.
    std::int32_t Logout() {
        {
            std::lock_guard guard(lock);
            wantLogin_ = false;
            reconnectAt_.reset();
        }
        SimRequest r;
        r.op = SimOp::Logout;
        const bool sent = Send(r);
        DropLink();
        return sent ? 0 : -1;
    }

    // Holds the link lock for the whole send, so the link cannot be replaced or destroyed
    // meanwhile. Without a link it returns false.
    bool Send(const SimRequest& request) {
        std::lock_guard guard(linkLock_);
        return link_ && link_->Send(request);
    }

    // Sends and waits for the exchange's answer.
    std::optional<SimEvent> Call(SimRequest request) {
        {
            std::lock_guard guard(lock);
            request.requestId = nextRequest_++;
            // Creates the empty slot before sending. An answer that arrives before the wait begins
            // then finds its slot, and the predicate below sees it at once.
            calls_[request.requestId];
        }
        const bool sent = Send(request);
        std::unique_lock guard(lock);
        // If nothing was sent there is nothing to wait for, and the slot is still empty. A timeout
        // after five seconds ends the same way, so callers see an empty optional for both.
        if (sent)
            callDone_.wait_for(guard, kCallTimeout, [&] { return calls_[request.requestId].has_value(); });
        std::optional<SimEvent> answer = std::move(calls_[request.requestId]);
        // Once the slot is gone, a late answer no longer matches a call; for a query operation
        // OnExchange then ignores it.
        calls_.erase(request.requestId);
        return answer;
    }

    // Numbers requests that nobody waits for. They share the counter with Call, so their replies
    // cannot be taken for the answer to a waiting query.
    std::int32_t NextRequestId() {
        std::lock_guard guard(lock);
        return nextRequest_++;
    }

    // Copies the pointer under the lock and returns it, so the callback itself runs without the
    // lock and may call back into the library. The result is null when nothing is registered,
    // which callers must test.
    template <class F> F Callback(F Kit::*slot) {
        std::lock_guard guard(lock);
        return this->*slot;
    }

    // Queues work for the poller, which runs events in the order posted. This keeps user callbacks
    // off the thread that delivers exchange events.
    void Post(std::function<void()> event) {
        {
            std::lock_guard guard(lock);
            events_.push_back(std::move(event));
        }
        wake_.notify_all();
    }

private:
    void RetryLater() {
        {
            std::lock_guard guard(lock);
            // A logout may have come between the failure and this point; then no retry is
            // scheduled.
            if (!wantLogin_) return;
            reconnectAt_ = std::chrono::steady_clock::now() + kReconnectDelay;
        }
        wake_.notify_all();
    }

    // Opens a link with the stored login data and sends the login on it. True means only that the
    // login request was sent; its outcome arrives later as a Login event.
    bool Connect() {
        // The caller's login and the poller's retry one after the other: the link kept is the
        // one of the newest generation.
        std::lock_guard connecting(connectLock_);
        std::string address;
        SimRequest login;
        unsigned generation;
        {
            std::lock_guard guard(lock);
            address = "tcp://" + host + ":" + std::to_string(port);
            login.op = SimOp::Login;
            login.requestId = nextRequest_++;
            login.userId = user;
            login.password = password;
            // Raised before the link exists, so events arriving while it is being opened already
            // count as current and those of the earlier link are ignored from here on.
            generation = ++generation_;
        }
        auto link =
            simx::ConnectLink(address, [this, generation](const SimEvent& e) { OnExchange(generation, e); });
        if (!link) return false;
        {
            std::lock_guard guard(linkLock_);
            link_ = std::move(link);
        }
        return Send(login);
    }

    // The link is moved out under the link lock and destroyed when the function ends, after the
    // lock is released. Tearing it down therefore does not block senders.
    void DropLink() {
        std::unique_ptr<simx::SimLink> old;
        {
            std::lock_guard guard(linkLock_);
            old = std::move(link_);
        }
    }

    // Entry point for everything a link delivers. An event from generation 3 is dropped once
    // generation_ is 4, so an old link cannot answer calls or report a loss for the new one.
    void OnExchange(unsigned generation, const SimEvent& e) {
        {
            std::lock_guard guard(lock);
            if (generation != generation_) return;
            auto call = calls_.find(e.requestId);
            // Request numbers start at 1, so 0 marks an event that belongs to no request. An event
            // with a number but no waiting call, such as a login reply, goes on to the switch.
            if (e.requestId != 0 && call != calls_.end()) {
                call->second = e;
                callDone_.notify_all();
                return;
            }
        }
        switch (e.op) {
        case SimOp::Login:
            Post([this, e] {
                std::string message = e.errorId == 0 ? std::string() : e.errorMsg;
                // The callback takes a writable char*, so it gets a local copy that lives only
                // until it returns.
                if (auto reply = Callback(&Kit::loginReply)) reply(e.errorId, message.data());
                if (e.errorId != 0) return;
                // There is one link but the API knows three hosts, so a successful login reports
                // each of them as connected, after the login reply.
                if (auto connecting = Callback(&Kit::connectingReply))
                    for (std::int32_t host : {kSpHostTrade, kSpHostPrice, kSpHostInfo})
                        connecting(host, kSpLinkConnected);
            });
            break;
        case SimOp::InsertOrder:
        case SimOp::CancelOrder:
            // Only failures are reported here; an accepted insert or cancel shows itself through
            // order returns. The action code passed on is 1 for an insert and 3 for a cancel.
            if (e.errorId != 0) {
                Post([this, e] {
                    SPApiOrder order = OrderRecord(e.order);
                    std::string message = e.errorMsg;
                    const std::int8_t action = e.op == SimOp::InsertOrder ? 1 : 3;
                    if (auto failed = Callback(&Kit::requestFailed))
                        failed(action, &order, e.errorId, message.data());
                });
            }
            break;
        case SimOp::OrderReturn:
            Post([this, e] {
                SPApiOrder order = OrderRecord(e.order);
                // An order still in status 0 goes to the before-send callback, any other status to
                // the order report, so each return reaches at most one of them.
                if (order.Status == kSpOrderStatusSending) {
                    if (auto before = Callback(&Kit::beforeSendReport)) before(&order);
                } else if (auto report = Callback(&Kit::orderReport)) {
                    report(0, &order);
                }
            });
            break;
        case SimOp::TradeReturn:
            Post([this, e] {
                SPApiTrade trade = TradeRecord(e.trade);
                if (auto report = Callback(&Kit::tradeReport)) report(0, &trade);
            });
            break;
        case SimOp::Disconnected:
            // Handled on the poller because this function is the link's own handler, and DropLink
            // destroys that link.
            Post([this, generation] {
                // A link replaced since this loss was posted is not the one lost.
                {
                    std::lock_guard guard(lock);
                    if (generation != generation_) return;
                }
                if (auto connecting = Callback(&Kit::connectingReply))
                    for (std::int32_t host : {kSpHostTrade, kSpHostPrice, kSpHostInfo})
                        connecting(host, kSpLinkError);
                DropLink();
                RetryLater();
            });
            break;
        default:
            break;
        }
    }

    // Runs queued events first and looks at the reconnect time only when the queue is empty. The
    // lock is held except while an event or Connect runs, since both take it themselves.
    void Poll() {
        std::unique_lock guard(lock);
        while (!stopping_) {
            if (!events_.empty()) {
                auto event = std::move(events_.front());
                events_.pop_front();
                guard.unlock();
                event();
                guard.lock();
                continue;
            }
            if (reconnectAt_ && std::chrono::steady_clock::now() >= *reconnectAt_) {
                reconnectAt_.reset();
                // Logged out meanwhile: nothing to reconnect.
                if (!wantLogin_) continue;
                guard.unlock();
                const bool connected = Connect();
                guard.lock();
                // The login wish is read again because a logout may have arrived while the lock
                // was released for Connect.
                if (!connected && wantLogin_)
                    reconnectAt_ = std::chrono::steady_clock::now() + kReconnectDelay;
                continue;
            }
            // The waits have no predicate: any wake-up, even a spurious one, returns to the loop
            // head, where stopping_, the queue and the retry time are all checked anew.
            if (reconnectAt_)
                wake_.wait_until(guard, *reconnectAt_);
            else
                wake_.wait(guard);
        }
    }

    std::condition_variable wake_;
    std::condition_variable callDone_;
    std::deque<std::function<void()>> events_;
    // Pending calls by request number. An entry with an empty optional is still waiting for its
    // answer.
    std::map<std::int32_t, std::optional<SimEvent>> calls_;
    std::int32_t nextRequest_ = 1;
    unsigned generation_ = 0;
    bool stopping_ = false;
    bool wantLogin_ = false;
    // Empty when no reconnect is due.
    std::optional<std::chrono::steady_clock::time_point> reconnectAt_;
    std::thread poller_;
    std::mutex connectLock_; // taken before the other two
    std::mutex linkLock_;
    std::unique_ptr<simx::SimLink> link_;
};

// Created at the first call from any exported function; C++ makes that initialisation thread-safe.
Kit& TheKit() {
    static Kit kit;
    return kit;
}

// Replaces the slot under the lock. A null callback unregisters: later events of that kind are
// then passed over.
template <class F> void Store(F Kit::*slot, F callback) {
    std::lock_guard guard(TheKit().lock);
    TheKit().*slot = callback;
}

std::optional<SimEvent> Ask(SimOp op) {
    SimRequest r;
    r.op = op;
    return TheKit().Call(r);
}

} // namespace

extern "C" {

// The extern "C" block keeps these names unmangled, so they can be looked up by name at run time.
void SPAPI_RegisterLoginReply(SPLoginReplyFunc f) {
    Store(&Kit::loginReply, f);
}
void SPAPI_RegisterConnectingReply(SPConnectingReplyFunc f) {
    Store(&Kit::connectingReply, f);
}
void SPAPI_RegisterOrderReport(SPOrderReportFunc f) {
    Store(&Kit::orderReport, f);
}
void SPAPI_RegisterOrderRequestFailed(SPOrderRequestFailedFunc f) {
    Store(&Kit::requestFailed, f);
}
void SPAPI_RegisterOrderBeforeSendReport(SPOrderBeforeSendReportFunc f) {
    Store(&Kit::beforeSendReport, f);
}
void SPAPI_RegisterTradeReport(SPTradeReportFunc f) {
    Store(&Kit::tradeReport, f);
}
void SPAPI_RegisterLoadTradeReadyPush(SPLoadTradeReadyPushFunc f) {
    Store(&Kit::tradeReadyPush, f);
}
void SPAPI_RegisterBusinessDateReply(SPBusinessDateReplyFunc f) {
    Store(&Kit::businessDateReply, f);
}

// Each text may be null and is then skipped; the others must have the 32 bytes the API asks for.
std::int32_t SPAPI_GetDllVersion(char* version, char* release, char* date) {
    if (version) std::snprintf(version, 32, "%s", "8.0");
    if (release) std::snprintf(release, 32, "%s", "8.0.1-sim");
    if (date) std::snprintf(date, 32, "%s", "2025-01-01");
    return 0;
}

std::int32_t SPAPI_SetLanguageId(std::int32_t) {
    return 0;
}

std::int32_t SPAPI_Initialize() {
    TheKit().Initialise();
    return 0;
}

void SPAPI_Uninitialize(char*) {
    TheKit().Shutdown();
}

// Only stores the data. Connect reads it at each attempt, so a change also applies to the next
// automatic reconnect but not to a link already open.
void SPAPI_SetLoginInfo(char* host, std::int32_t port, char* userId, char* password) {
    std::lock_guard guard(TheKit().lock);
    TheKit().host = OrEmpty(host);
    TheKit().port = port;
    TheKit().user = OrEmpty(userId);
    TheKit().password = OrEmpty(password);
}

std::int32_t SPAPI_Login() {
    return TheKit().Login();
}

std::int32_t SPAPI_Logout(char*) {
    return TheKit().Logout();
}

// Sends without waiting: 0 means the request left on the link, not that the exchange took the
// order. Rejections come through the request-failed callback.
std::int32_t SPAPI_AddOrder(SPApiOrder* order) {
    if (!order) return -1;
    SimRequest r;
    r.op = SimOp::InsertOrder;
    r.requestId = TheKit().NextRequestId();
    r.order.userId = FieldText(order->AccNo);
    r.order.code = FieldText(order->ProdCode);
    r.order.orderRef = FieldText(order->ClOrderId);
    r.order.direction = order->BuySell == 'B' ? simx::kBuy : simx::kSell;
    r.order.offset = simx::kOffsetNet;
    r.order.limitPrice = order->Price;
    // The size is taken from Qty, not TotalQty. An order sent with Qty 10 comes back with TotalQty
    // 10.
    r.order.volumeTotalOriginal = order->Qty;
    // Going through unsigned char keeps a byte above 127 positive where char is signed; 200 would
    // otherwise arrive as -56.
    r.order.decimals = static_cast<unsigned char>(order->DecInPrice);
    r.order.options = static_cast<std::int32_t>(order->OrderOptions);
    r.order.clientText = FieldText(order->Ref);
    return TheKit().Send(r) ? 0 : -1;
}

// The user and account arguments are ignored. The exchange gets the order number as text together
// with the product code and the client order id, and null texts become empty.
std::int32_t SPAPI_DeleteOrderBy(char*, char*, std::int32_t accOrderNo, char* productCode, char* clOrderId) {
    SimRequest r;
    r.op = SimOp::CancelOrder;
    r.requestId = TheKit().NextRequestId();
    r.order.orderSysId = std::to_string(accOrderNo);
    r.order.code = OrEmpty(productCode);
    r.order.orderRef = OrEmpty(clOrderId);
    return TheKit().Send(r) ? 0 : -1;
}

// Returns -1 for a null record and -2 when no answer came or the exchange reported an error; in
// both cases the caller's record is left untouched.
std::int32_t SPAPI_GetAccInfo(char*, SPApiAccInfo* account) {
    if (!account) return -1;
    auto answer = Ask(SimOp::QryAccount);
    if (!answer || answer->errorId != 0) return -2;
    const simx::SimAccount& a = answer->account;
    *account = SPApiAccInfo{};
    account->NAV = a.balance;
    account->BuyingPower = a.available;
    // With a previous balance of 1000, deposits of 200 and withdrawals of 50 this gives 1150;
    // today's profit is not in it but in CommodityPL.
    account->CashBal = a.preBalance + a.deposit - a.withdraw;
    account->CommodityPL = a.closeProfit + a.positionProfit;
    account->CreditLimit = a.creditLimit;
    account->MaxMargin = a.currMargin + a.available;
    account->IMargin = a.currMargin;
    // Maintenance margin is set to 80 percent of the current margin: 300 gives 240.
    account->MMargin = a.currMargin * 0.8;
    account->TotalFee = a.commission;
    CopyFieldText(account->BaseCcy, a.currencyId);
    CopyFieldText(account->ClientId, a.accountId);
    CopyFieldText(account->AEId, "AE01");
    CopyFieldText(account->MarginClass, "STD");
    account->CtrlLevel = 0;
    account->MarginPeriod = 1;
    return 0;
}

std::int32_t SPAPI_GetPosCount(char*) {
    // Asked before the lock is taken, because Call takes the same lock. The order and trade counts
    // below follow the same order.
    auto answer = Ask(SimOp::QryNetPositions);
    std::lock_guard guard(TheKit().lock);
    // Cleared even on failure, so a failed query returns 0 and the following array read writes
    // nothing, instead of old rows into an array sized for none.
    TheKit().lastPositions.clear();
    if (!answer || answer->errorId != 0) return 0;
    TheKit().lastPositions = answer->netPositions;
    return static_cast<std::int32_t>(answer->netPositions.size());
}

// Makes no query: it copies the rows of the last count, so SPAPI_GetPosCount must come first and
// the array must hold at least that many records. AccNo and the profit fields stay zero.
std::int32_t SPAPI_GetAllPosByArray(char*, SPApiPos* positions) {
    if (!positions) return -1;
    std::lock_guard guard(TheKit().lock);
    std::size_t i = 0;
    for (const simx::SimNetPosition& p : TheKit().lastPositions) {
        SPApiPos r{};
        r.Qty = p.prevQty;
        r.LongShort = p.prevSide;
        r.TotalAmt = p.prevAmount;
        r.LongQty = p.longQty;
        r.ShortQty = p.shortQty;
        r.LongTotalAmt = p.longAmount;
        r.ShortTotalAmt = p.shortAmount;
        CopyFieldText(r.ProdCode, p.code);
        positions[i++] = r;
    }
    return 0;
}

std::int32_t SPAPI_GetOrderCount(char*, char*) {
    auto answer = Ask(SimOp::QryOrders);
    std::lock_guard guard(TheKit().lock);
    TheKit().lastOrders.clear();
    if (!answer || answer->errorId != 0) return 0;
    TheKit().lastOrders = answer->orders;
    return static_cast<std::int32_t>(answer->orders.size());
}

// Writes as many records as the last SPAPI_GetOrderCount returned, without asking the exchange
// again.
std::int32_t SPAPI_GetOrdersByArray(char*, char*, SPApiOrder* orders) {
    if (!orders) return -1;
    std::lock_guard guard(TheKit().lock);
    std::size_t i = 0;
    for (const simx::SimOrder& o : TheKit().lastOrders)
        orders[i++] = OrderRecord(o);
    return 0;
}

std::int32_t SPAPI_GetTradeCount(char*, char*) {
    auto answer = Ask(SimOp::QryTrades);
    std::lock_guard guard(TheKit().lock);
    TheKit().lastTrades.clear();
    if (!answer || answer->errorId != 0) return 0;
    TheKit().lastTrades = answer->trades;
    return static_cast<std::int32_t>(answer->trades.size());
}

// Needs a preceding SPAPI_GetTradeCount in the same way; with an empty table it writes nothing and
// still returns 0.
std::int32_t SPAPI_GetAllTradesByArray(char*, char*, SPApiTrade* trades) {
    if (!trades) return -1;
    std::lock_guard guard(TheKit().lock);
    std::size_t i = 0;
    for (const simx::SimTrade& t : TheKit().lastTrades)
        trades[i++] = TradeRecord(t);
    return 0;
}

#define SPAPIDLLM32_DEFINE_UNUSED(name)                                                                      \
    std::int32_t name() {                                                                                    \
        return -1;                                                                                           \
    }
// Expanded inside the extern "C" block so that these names too can be found by lookup.
SPAPIDLLM32_UNUSED_ENTRY_POINTS(SPAPIDLLM32_DEFINE_UNUSED)
#undef SPAPIDLLM32_DEFINE_UNUSED

} // extern "C"
