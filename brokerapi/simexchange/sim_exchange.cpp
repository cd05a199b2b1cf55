/*
 * Simulates a futures broker and exchange in memory, from login through orders, trades and
 * positions to bank transfers. Requests enter through Handle, which finds the connection's
 * account; replies go through Send to the asking connection, while order and trade changes go
 * through Push to the account's logged-in connections. A new price or a newly accepted order leads
 * to Match, which fills what the quote reaches and has Book settle it. The state sits in Impl
 * under one lock, held while sinks run. Instruments and accounts must be added before the
 * positions and orders that name them.
 */
#include "brokerapi/simexchange/sim_exchange.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <ctime>

namespace simx {
namespace {

// Slack for comparing prices and money held as doubles, so that rounding does not refuse an order
// or transfer that lands exactly on its limit.
constexpr double kEps = 1e-6;

// The separator byte keeps pairs apart that would join to the same text: "ab" with "c" and "a"
// with "bc" get different keys.
std::string Key(const std::string& brokerId, const std::string& userId) {
    return brokerId + '\x01' + userId;
}

// The buffer holds 31 characters and the terminator. The formats used here give 8; strftime leaves
// the buffer's contents unspecified when a result does not fit.
std::string LocalText(std::time_t t, const char* format) {
    std::tm local{};
    localtime_r(&t, &local);
    char text[32];
    std::strftime(text, sizeof text, format, &local);
    return text;
}

// kStatusUnknown counts as working because an order carries it between the broker's acceptance and
// the exchange's answer.
bool IsWorking(const SimOrder& order) {
    return order.status == kStatusNoTradeQueueing || order.status == kStatusPartQueueing ||
           order.status == kStatusUnknown;
}

// The first trade number of an exchange: the microseconds since 1970 at its start. A run started
// again later in the day begins above every number the earlier run gave, which made fewer trades
// than there were microseconds between the two starts; two started in one process within that
// time begin a million numbers apart.
std::int64_t FirstTradeNumber() {
    // Shared by all exchanges of the process, so that each start sees the number handed out before
    // it.
    static std::atomic<std::int64_t> lastFirst{0};
    const std::int64_t now =
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::system_clock::now().time_since_epoch())
            .count();
    std::int64_t previous = lastFirst.load();
    std::int64_t first = 0;
    // A failed exchange reloads `previous`, so the next round works from the newest value. With
    // previous at 4,500,000 and now at 5,000,000, the result is 5,500,000; once more than a
    // million microseconds have passed, the clock wins.
    do {
        first = std::max(now, previous + 1000000);
    } while (!lastFirst.compare_exchange_weak(previous, first));
    return first;
}

// Echoes the operation and request id so that the client can match the answer to its request. An
// errorId of 0 means success.
SimEvent Reply(const SimRequest& request, std::int32_t errorId = 0, std::string message = {}) {
    SimEvent event;
    event.op = request.op;
    event.requestId = request.requestId;
    event.errorId = errorId;
    event.errorMsg = std::move(message);
    return event;
}

} // namespace

// The methods here take no lock themselves: the public methods of SimExchange lock first and then
// call in. Sinks run under that lock too, and the mutex is not recursive, so a sink must not call
// back into the exchange on the same thread.
struct SimExchange::Impl {
    struct Connection {
        Sink sink;
        std::int32_t sessionId = 0;
        bool loggedIn = false;
        // The key of the account logged in to, set by Login. It stays after a logout, so loggedIn
        // has to be checked along with it.
        std::string key;
    };
    // One opened lot. The direction is that of the opening trade, so a kBuy lot is a long holding
    // and is closed by a sell. Whether it counts as today's or yesterday's is not stored but found
    // by comparing openDate with the trading day.
    struct Detail {
        std::string code, exchangeId;
        char direction = kBuy;
        std::string openDate, tradeId;
        std::int32_t volume = 0;
        double openPrice = 0;
    };
    // What an accepted order holds back while it waits. An opening or net order freezes margin and
    // leaves both hand counts at 0; a closing order freezes hands and no margin. Erasing the entry
    // releases whatever is left.
    struct Working {
        std::int32_t ydLeft = 0, todayLeft = 0; // hands of a close still frozen in each part
        double frozenMargin = 0;
    };
    struct Account {
        SimAccountSetup setup;
        double deposit = 0, withdraw = 0, closeProfit = 0, commission = 0;
        bool confirmed = false;
        std::int64_t maxOrderRef = 0;
        // Lots in the order they were added, which is also the order in which closes use them up.
        // Fills of a netting account go to `net` instead.
        std::vector<Detail> details;
        std::map<std::string, SimNetPosition> net;
        // Finished, cancelled and price-rejected orders stay here for queries; an entry in
        // `working` is what marks an order as still open to matching.
        std::vector<SimOrder> orders;
        std::map<std::int64_t, Working> working; // by order number
        std::vector<SimTrade> trades;
        std::vector<SimTransfer> transfers;
    };
    struct Quote {
        double price = 0;
        // A count that trades use up stops at 0, which ends matching until the next SetPrice.
        std::int32_t volume = 0; // hands left at this price; -1 unlimited
    };

    mutable std::mutex lock;
    std::map<int, Connection> connections;
    int nextConnection = 1;
    std::int32_t nextSession = 1;
    std::int64_t nextOrderNo = 1;
    // An exchange numbers its trades for the whole trading day: a restarted exchange carries on
    // above every number an earlier run gave (FirstTradeNumber).
    std::int64_t nextTradeNo = FirstTradeNumber();
    std::int32_t nextSerial = 1;
    int logins = 0;
    int failLogins = 0;
    std::int32_t failErrorId = 0;
    std::string failMessage;
    std::string tradingDay = LocalText(std::time(nullptr), "%Y%m%d");
    std::map<std::string, SimInstrument> instruments;
    std::map<std::string, Account> accounts;
    std::map<std::string, Quote> quotes;

    void Send(int id, const SimEvent& event) {
        auto it = connections.find(id);
        if (it != connections.end() && it->second.sink) it->second.sink(event);
    }
    // Reaches every logged-in connection of the account, so a client also sees orders placed from
    // another session.
    void Push(const std::string& key, const SimEvent& event) {
        for (auto& [id, c] : connections)
            if (c.loggedIn && c.key == key && c.sink) c.sink(event);
    }

    // A missing quote or one without a positive price gives the fallback, so a lot valued at its
    // own open price shows no profit.
    double LastOr(const std::string& code, double fallback) const {
        auto it = quotes.find(code);
        return it != quotes.end() && it->second.price > 0 ? it->second.price : fallback;
    }

    // Computes the account afresh from its lots, net positions and working orders on each call, so
    // no stored balance has to be kept in step with price changes.
    SimAccount Summary(const Account& a) const {
        SimAccount s;
        s.accountId = a.setup.userId;
        s.currencyId = a.setup.currencyId;
        s.tradingDay = tradingDay;
        s.preBalance = a.setup.preBalance;
        s.deposit = a.deposit;
        s.withdraw = a.withdraw;
        s.commission = a.commission;
        s.closeProfit = a.closeProfit;
        for (const Detail& d : a.details) {
            auto in = instruments.find(d.code);
            if (in == instruments.end()) continue;
            const double last = LastOr(d.code, d.openPrice);
            // A short lot gains when the price falls: opened at 100, last 97, 2 hands, multiplier
            // 10 gives -1 * (97 - 100) * 2 * 10 = +60.
            const double sign = d.direction == kBuy ? 1 : -1;
            s.positionProfit += sign * (last - d.openPrice) * d.volume * in->second.multiplier;
            s.currMargin += d.openPrice * d.volume * in->second.multiplier * in->second.marginRatio;
        }
        for (const auto& [code, p] : a.net) {
            auto in = instruments.find(code);
            if (in == instruments.end()) continue;
            // Yesterday's holding becomes a signed number so that today's buys and sells can
            // offset it. Long 3 from before, 1 bought and 6 sold gives 3 + 1 - 6 = -2, so margin
            // is taken on 2 hands.
            const std::int32_t signedPrev = p.prevSide == 'B' ? p.prevQty : -p.prevQty;
            const std::int32_t netQty = std::abs(signedPrev + p.longQty - p.shortQty);
            s.currMargin += LastOr(code, 0) * netQty * in->second.multiplier * in->second.marginRatio;
        }
        for (const auto& [no, w] : a.working)
            s.frozenMargin += w.frozenMargin;
        // The position profit is part of the balance, so a price move changes what is available
        // for new orders and withdrawals.
        s.balance = s.preBalance + s.deposit - s.withdraw + s.closeProfit + s.positionProfit - s.commission;
        s.available = s.balance - s.currMargin - s.frozenMargin;
        return s;
    }

    // Hands of one side and part that closes may still take.
    std::int32_t Closable(const Account& a, const std::string& code, char side, bool today) const {
        // `side` is the direction of the held lots, not of the closing order. With 5 of today's
        // hands held and a working close that still freezes 2 of them, 3 are left.
        std::int32_t held = 0;
        for (const Detail& d : a.details)
            if (d.code == code && d.direction == side && (d.openDate == tradingDay) == today)
                held += d.volume;
        for (const auto& [no, w] : a.working) {
            auto order = std::find_if(a.orders.begin(), a.orders.end(),
                                      [no = no](const SimOrder& o) { return o.orderNo == no; });
            if (order == a.orders.end() || order->code != code || order->offset == kOffsetOpen) continue;
            // A sell close takes from kBuy lots and a buy close from kSell lots, so the order's
            // direction is turned round before comparing.
            if ((order->direction == kSell ? kBuy : kSell) != side) continue;
            held -= today ? w.todayLeft : w.ydLeft;
        }
        return held;
    }

    SimOrder* FindOrder(Account& a, std::int64_t orderNo) {
        for (SimOrder& o : a.orders)
            if (o.orderNo == orderNo) return &o;
        return nullptr;
    }

    void Login(int id, Connection& c, const SimRequest& r) {
        SimEvent reply = Reply(r);
        auto account = accounts.find(Key(r.brokerId, r.userId));
        // Failures set by FailNextLogins come before the password check, so they hit correct
        // logins as well, and each attempt uses one up.
        if (failLogins > 0) {
            --failLogins;
            reply.errorId = failErrorId;
            reply.errorMsg = failMessage;
        } else if (account == accounts.end() || account->second.setup.password != r.password) {
            reply.errorId = 3;
            reply.errorMsg = "CTP:不合法的登录";
        } else {
            c.loggedIn = true;
            c.key = account->first;
            ++logins;
            reply.frontId = 1;
            reply.sessionId = c.sessionId;
            // Tells the client the highest numeric order reference the account has used, so that
            // it can number its next orders above it.
            reply.maxOrderRef = std::to_string(account->second.maxOrderRef);
            reply.tradingDay = tradingDay;
            reply.errorMsg = "CTP:正确";
        }
        Send(id, reply);
    }

    // Works in two stages. The broker's checks come first, and a refusal there is an error reply
    // that stores nothing and uses no order number. After that the order is kept, and the
    // exchange's verdict arrives as order returns: first unknown, then rejected or queueing, then
    // any fills from Match.
    void Insert(int id, Connection& c, Account& a, const SimRequest& r) {
        SimOrder order = r.order;
        auto refuse = [&](std::int32_t errorId, const char* message) {
            SimEvent reply = Reply(r, errorId, message);
            reply.order = order;
            Send(id, reply);
        };
        auto in = instruments.find(order.code);
        if (!a.setup.netting && !a.confirmed) return refuse(42, "CTP:结算结果未确认");
        if (in == instruments.end()) return refuse(16, "CTP:找不到合约");
        // Written as !(price > 0) so that a NaN is refused too; isfinite then stops infinity.
        if (order.volumeTotalOriginal <= 0 || !(order.limitPrice > 0) || !std::isfinite(order.limitPrice))
            return refuse(15, "CTP:报单字段有误");
        // A reference has to be unique within one session only; another session may reuse it, and
        // empty references are not compared.
        const bool duplicate = std::any_of(a.orders.begin(), a.orders.end(), [&](const SimOrder& o) {
            return !order.orderRef.empty() && o.orderRef == order.orderRef && o.sessionId == c.sessionId;
        });
        if (duplicate) return refuse(22, "CTP:报单重复");
        if (a.setup.netting) order.offset = kOffsetNet;

        Working w;
        const std::int32_t volume = order.volumeTotalOriginal;
        const bool opens = order.offset == kOffsetOpen || order.offset == kOffsetNet;
        if (opens) {
            // Margin is frozen at the limit price: 2 hands at 100 with multiplier 10 and ratio 0.1
            // freeze 200. Summary has already taken off what other working orders freeze, so
            // orders cannot spend the same money twice.
            w.frozenMargin = order.limitPrice * volume * in->second.multiplier * in->second.marginRatio;
            if (w.frozenMargin > Summary(a).available + kEps) return refuse(31, "CTP:资金不足");
        } else {
            const char side = order.direction == kSell ? kBuy : kSell;
            const std::int32_t yd = Closable(a, order.code, side, false);
            const std::int32_t today = Closable(a, order.code, side, true);
            const bool shfe = in->second.exchangeId == "SHFE" || in->second.exchangeId == "INE";
            // Decides which part the close draws on. On SHFE and INE a plain close means
            // yesterday's hands; elsewhere it takes yesterday's first and the rest from today's,
            // so 5 hands with 3 left from yesterday split into 3 and 2.
            if (order.offset == kOffsetCloseToday) {
                w.todayLeft = volume;
            } else if (order.offset == kOffsetCloseYesterday || shfe) {
                w.ydLeft = volume;
            } else {
                w.ydLeft = std::min(volume, yd);
                w.todayLeft = volume - w.ydLeft;
            }
            // Each part is checked by itself, so spare hands of today do not make up for too few
            // of yesterday.
            if (w.ydLeft > yd || w.todayLeft > today) return refuse(30, "CTP:平仓量超过持仓量");
        }

        const std::time_t now = std::time(nullptr);
        order.orderNo = nextOrderNo++;
        order.brokerId = a.setup.brokerId;
        order.userId = a.setup.userId;
        order.frontId = 1;
        order.sessionId = c.sessionId;
        order.exchangeId = in->second.exchangeId;
        order.volumeTraded = 0;
        order.volumeTotal = volume;
        order.submitStatus = kSubmitInserted;
        order.status = kStatusUnknown;
        order.statusMsg = "报单已提交";
        order.insertDate = tradingDay;
        order.insertTime = LocalText(now, "%H:%M:%S");
        order.insertTimestamp = now;
        order.orderSysId.clear();
        char* end = nullptr;
        const long long ref = std::strtoll(order.orderRef.c_str(), &end, 10);
        // Accepts the reference only if the whole text was a number: "12a" stops at the letter and
        // is left out. An empty one reads as 0, which cannot raise the maximum.
        if (end && *end == '\0') a.maxOrderRef = std::max<std::int64_t>(a.maxOrderRef, ref);
        Send(id, Reply(r)); // accepted by the broker's checks
        a.orders.push_back(order);
        SimEvent ret;
        ret.op = SimOp::OrderReturn;
        ret.order = order;
        Push(c.key, ret);

        // Later changes must go to the stored order, as the local one is now just a copy. The
        // reference stays valid because nothing adds to the vector before this method returns.
        SimOrder& stored = a.orders.back();
        const auto& limits = in->second;
        // A limit of 0 means there is none on that side. The broker has already accepted the
        // order, so this refusal comes as an order return and not as an error reply.
        if ((limits.upperLimit > 0 && stored.limitPrice > limits.upperLimit + kEps) ||
            (limits.lowerLimit > 0 && stored.limitPrice < limits.lowerLimit - kEps)) {
            stored.submitStatus = kSubmitInsertRejected;
            stored.status = kStatusCanceled;
            stored.volumeTotal = 0;
            stored.statusMsg = "已撤单报单被拒绝:价格超出涨跌停板";
            ret.order = stored;
            Push(c.key, ret);
            return;
        }
        stored.orderSysId = std::to_string(stored.orderNo);
        stored.submitStatus = kSubmitAccepted;
        stored.status = kStatusNoTradeQueueing;
        stored.statusMsg = "未成交";
        // The entry must exist before Match runs, since Match passes over orders without one. A
        // price-rejected order gets none and so freezes nothing.
        a.working[stored.orderNo] = w;
        ret.order = stored;
        Push(c.key, ret);
        Match(stored.code);
    }

    void Cancel(int id, Connection& c, Account& a, const SimRequest& r) {
        SimOrder* order = nullptr;
        for (SimOrder& o : a.orders) {
            // With a system number given, only that is compared; otherwise reference, front and
            // session must all agree. The search runs to the end, so the latest match is the one
            // taken.
            const bool bySys = !r.order.orderSysId.empty() && o.orderSysId == r.order.orderSysId;
            const bool byRef = r.order.orderSysId.empty() && o.orderRef == r.order.orderRef &&
                               o.frontId == r.order.frontId && o.sessionId == r.order.sessionId;
            if (bySys || byRef) order = &o;
        }
        SimEvent reply = Reply(r);
        reply.order = r.order;
        if (!order) {
            reply.errorId = 25;
            reply.errorMsg = "CTP:撤单找不到相应报单";
        } else if (!IsWorking(*order) || !a.working.count(order->orderNo)) {
            reply.errorId = 26;
            reply.errorMsg = "CTP:报单已全成交或已撤销，不能再撤";
        }
        Send(id, reply);
        if (reply.errorId != 0) return;
        // As a front does: the cancel is acknowledged first, then the order is cancelled.
        SimEvent ret;
        ret.op = SimOp::OrderReturn;
        order->submitStatus = kSubmitCancelSubmitted;
        ret.order = *order;
        Push(c.key, ret);
        order->status = kStatusCanceled;
        order->statusMsg = order->volumeTraded > 0 ? "部分成交已撤单" : "已撤单";
        // Releases the frozen margin or hands of the unfilled part. The fills made before the
        // cancel stay booked.
        a.working.erase(order->orderNo);
        ret.order = *order;
        Push(c.key, ret);
    }

    // Applies one fill to the account's money and holdings. Match calls it before it changes the
    // order's volumes and while the working entry still exists, because `w` refers into that map.
    void Book(Account& a, SimOrder& order, Working& w, std::int32_t volume, double price, SimTrade& trade) {
        const SimInstrument& in = instruments[order.code];
        const double value = price * volume * in.multiplier;
        // The fee by value is charged on every kind of trade; the branches below add the fee per
        // hand.
        double fee = value * in.feeByMoney;
        if (order.offset == kOffsetNet) {
            SimNetPosition& p = a.net[order.code];
            p.code = order.code;
            if (order.direction == kBuy) {
                p.longQty += volume;
                p.longAmount += price * volume;
            } else {
                p.shortQty += volume;
                p.shortAmount += price * volume;
            }
            fee += in.openFee * volume;
            w.frozenMargin = std::max(0.0, w.frozenMargin - value * in.marginRatio);
        } else if (order.offset == kOffsetOpen) {
            // Each opening fill becomes a lot of its own, so a later close can reckon profit
            // against that fill's price.
            a.details.push_back(
                {order.code, in.exchangeId, order.direction, tradingDay, trade.tradeId, volume, price});
            fee += in.openFee * volume;
            // Released at the limit price, the rate at which it was frozen, not at the trade
            // price. Of 300 frozen for 3 hands, a fill of 1 leaves 200; the floor at 0 absorbs
            // rounding.
            w.frozenMargin =
                std::max(0.0, w.frozenMargin - order.limitPrice * volume * in.multiplier * in.marginRatio);
        } else {
            const char side = order.direction == kSell ? kBuy : kSell;
            std::int32_t left = volume;
            // The first pass takes yesterday's hands and the second today's, each up to what
            // Insert froze there. With 3 and 2 frozen, a fill of 4 takes 3 and then 1, leaving 1
            // of today's frozen.
            for (int pass = 0; pass < 2 && left > 0; ++pass) {
                const bool today = pass == 1;
                std::int32_t& frozen = today ? w.todayLeft : w.ydLeft;
                std::int32_t take = std::min(left, frozen);
                frozen -= take;
                left -= take;
                fee += (today ? in.closeTodayFee : in.closeFee) * take;
                for (Detail& d : a.details) {
                    if (take == 0) break;
                    if (d.code != order.code || d.direction != side || (d.openDate == tradingDay) != today)
                        continue;
                    const std::int32_t n = std::min(take, d.volume);
                    const double sign = side == kBuy ? 1 : -1;
                    // Profit is reckoned against each lot's own open price. Closing 2 long hands
                    // opened at 100 for 103 with multiplier 10 adds 60.
                    a.closeProfit += sign * (price - d.openPrice) * n * in.multiplier;
                    d.volume -= n;
                    take -= n;
                }
            }
            // Emptied lots are removed after the loops, as erasing inside them would upset the
            // iteration.
            std::erase_if(a.details, [](const Detail& d) { return d.volume <= 0; });
        }
        a.commission += fee;
    }

    // Fills working orders against the standing quote, at the quote's price even when the order's
    // limit is better. Accounts are visited in key order and each account's orders in order of
    // arrival, so time does not decide between accounts.
    void Match(const std::string& code) {
        auto quote = quotes.find(code);
        if (quote == quotes.end() || quote->second.price <= 0) return;
        for (auto& [key, a] : accounts) {
            for (SimOrder& order : a.orders) {
                if (order.code != code || !a.working.count(order.orderNo)) continue;
                Quote& q = quote->second;
                if (q.volume == 0) return;
                const bool reaches = order.direction == kBuy ? order.limitPrice >= q.price - kEps
                                                             : order.limitPrice <= q.price + kEps;
                if (!reaches) continue;
                // The quote's hands are shared by all orders it reaches: with 5 quoted, an order
                // for 3 fills whole, the next for 4 gets 2 and stays queueing, and the loop then
                // ends.
                const std::int32_t volume =
                    q.volume < 0 ? order.volumeTotal : std::min(order.volumeTotal, q.volume);
                if (q.volume > 0) q.volume -= volume;
                const std::time_t now = std::time(nullptr);
                SimTrade trade;
                trade.tradeNo = nextTradeNo++;
                trade.tradeId = std::to_string(trade.tradeNo);
                trade.orderSysId = order.orderSysId;
                trade.orderNo = order.orderNo;
                trade.orderRef = order.orderRef;
                trade.userId = order.userId;
                trade.code = order.code;
                trade.exchangeId = order.exchangeId;
                trade.direction = order.direction;
                trade.offset = order.offset;
                trade.price = q.price;
                trade.volume = volume;
                trade.tradeDate = tradingDay;
                trade.tradeTime = LocalText(now, "%H:%M:%S");
                trade.timestamp = now;
                Working& w = a.working[order.orderNo];
                // Needs the trade number filled in above, since an opening fill passes it on to
                // the new lot.
                Book(a, order, w, volume, q.price, trade);
                order.volumeTraded += volume;
                order.volumeTotal -= volume;
                order.status = order.volumeTotal == 0 ? kStatusAllTraded : kStatusPartQueueing;
                order.statusMsg = order.volumeTotal == 0 ? "全部成交" : "部分成交";
                // Must follow Book, which still works on the entry; `w` refers to nothing after
                // this.
                if (order.volumeTotal == 0) a.working.erase(order.orderNo);
                a.trades.push_back(trade);
                SimEvent ret;
                ret.op = SimOp::OrderReturn;
                ret.order = order;
                // The order's new state goes out before the trade that caused it, for each fill.
                Push(key, ret);
                ret.op = SimOp::TradeReturn;
                ret.trade = trade;
                Push(key, ret);
            }
        }
    }

    void Bank(int id, Account& a, const SimRequest& r) {
        SimEvent reply = Reply(r);
        const SimAccountSetup& s = a.setup;
        // Having no bank is a plain answer for the registration query, with `found` false and no
        // error; the other operations fail.
        if (!s.hasBank) {
            reply.found = false;
            if (r.op != SimOp::QryBankRegistration) {
                reply.errorId = 1;
                reply.errorMsg = "CTP:未登记银行账户";
            }
            return Send(id, reply);
        }
        reply.bank = s.bank;
        // Transfers need both the bank password and the account's fund password, while the balance
        // query checks the bank password alone.
        auto passwordsBad = [&] {
            return r.bankPassword != s.bankPassword || r.password != s.accountPassword;
        };
        // Serial numbers run across all accounts of the exchange.
        auto record = [&](const char* code, std::int32_t errorId, const std::string& message) {
            const std::time_t now = std::time(nullptr);
            a.transfers.push_back({nextSerial++, code, s.bank.bankId, tradingDay, LocalText(now, "%H:%M:%S"),
                                   r.amount, errorId, message});
        };
        switch (r.op) {
        case SimOp::QryBankBalance:
            if (r.bankPassword != s.bankPassword) {
                reply.errorId = 2;
                reply.errorMsg = "银行密码错误";
            } else {
                reply.amount = s.bankBalance;
            }
            break;
        case SimOp::BankToFuture:
        case SimOp::FutureToBank: {
            const bool toFuture = r.op == SimOp::BankToFuture;
            const char* code = toFuture ? "202001" : "202002";
            if (passwordsBad()) {
                reply.errorId = 2;
                reply.errorMsg = "银行密码或资金密码错误";
            } else if (!(r.amount > 0)) {
                // The negated test refuses zero, negative and NaN amounts alike.
                reply.errorId = 3;
                reply.errorMsg = "转账金额错误";
            } else if (toFuture && r.amount > s.bankBalance + kEps) {
                reply.errorId = 4;
                reply.errorMsg = "银行余额不足";
            } else if (!toFuture && r.amount > Summary(a).available + kEps) {
                reply.errorId = 5;
                reply.errorMsg = "可取资金不足";
            } else if (toFuture) {
                // Moving 500 takes it from the bank balance and adds it to the deposits, so
                // Summary shows both balance and available 500 higher.
                a.setup.bankBalance -= r.amount;
                a.deposit += r.amount;
            } else {
                a.setup.bankBalance += r.amount;
                a.withdraw += r.amount;
            }
            // Refused transfers are recorded too, with their error, so the serial query lists each
            // attempt.
            record(code, reply.errorId, reply.errorMsg);
            reply.amount = r.amount;
            break;
        }
        case SimOp::QryTransferSerial:
            reply.transfers = a.transfers;
            break;
        default:
            break;
        }
        Send(id, reply);
    }

    void Query(int id, Account& a, const SimRequest& r) {
        SimEvent reply = Reply(r);
        switch (r.op) {
        case SimOp::QryAccount:
            reply.account = Summary(a);
            break;
        case SimOp::QryPositions: {
            // Gathers the lots into one line per code and side. Lots of 2 from yesterday and 3
            // from today on the same side give position 5, ydPosition 2 and todayPosition 3.
            std::map<std::pair<std::string, char>, SimPositionLine> lines;
            for (const Detail& d : a.details) {
                const char side = d.direction == kBuy ? kLong : kShort;
                SimPositionLine& line = lines[{d.code, side}];
                line.code = d.code;
                line.side = side;
                line.position += d.volume;
                (d.openDate == tradingDay ? line.todayPosition : line.ydPosition) += d.volume;
                const SimInstrument& in = instruments[d.code];
                line.margin += d.openPrice * d.volume * in.multiplier * in.marginRatio;
            }
            for (auto& [k, line] : lines)
                reply.positions.push_back(line);
            break;
        }
        case SimOp::QryPositionDetails:
            for (const Detail& d : a.details) {
                const SimInstrument& in = instruments[d.code];
                SimPositionDetail p;
                p.code = d.code;
                p.exchangeId = d.exchangeId;
                p.direction = d.direction;
                p.openDate = d.openDate;
                p.tradingDay = tradingDay;
                p.tradeId = d.tradeId;
                p.volume = d.volume;
                p.openPrice = d.openPrice;
                // Without a settlement price the lot's open price takes its place.
                p.lastSettlementPrice = in.preSettlement > 0 ? in.preSettlement : d.openPrice;
                p.marginRateByMoney = in.marginRatio;
                p.margin = d.openPrice * d.volume * in.multiplier * in.marginRatio;
                reply.details.push_back(p);
            }
            break;
        case SimOp::QryNetPositions:
            for (const auto& [code, p] : a.net)
                reply.netPositions.push_back(p);
            break;
        case SimOp::QryOrders:
            reply.orders = a.orders;
            break;
        case SimOp::QryTrades:
            reply.trades = a.trades;
            break;
        case SimOp::QryCommission:
        // Both queries get the same full set of rates, and both fail for a code that was not
        // added.
        case SimOp::QryMargin: {
            auto in = instruments.find(r.code);
            if (in == instruments.end()) {
                reply.errorId = 16;
                reply.errorMsg = "CTP:找不到合约";
                break;
            }
            reply.rates.code = r.code;
            reply.rates.openByVolume = in->second.openFee;
            reply.rates.closeByVolume = in->second.closeFee;
            reply.rates.closeTodayByVolume = in->second.closeTodayFee;
            reply.rates.openByMoney = reply.rates.closeByMoney = reply.rates.closeTodayByMoney =
                in->second.feeByMoney;
            reply.rates.longMarginByMoney = reply.rates.shortMarginByMoney = in->second.marginRatio;
            break;
        }
        // An operation with no case here is answered with a bare success reply, so the client is
        // not left waiting.
        default:
            break;
        }
        Send(id, reply);
    }

    void Password(int id, Account& a, const SimRequest& r) {
        // A reference into the setup, so assigning to it below changes the stored password itself.
        // Login compares against the new one from then on; connections already logged in stay so.
        std::string& current = r.op == SimOp::UserPassword ? a.setup.password : a.setup.accountPassword;
        SimEvent reply = Reply(r);
        if (r.op == SimOp::AccountPassword && !a.setup.hasBank) {
            reply.errorId = 1;
            reply.errorMsg = "CTP:未登记银行账户";
        } else if (r.password != current) {
            reply.errorId = 131;
            reply.errorMsg = "CTP:原口令不匹配";
        } else {
            current = r.newPassword;
        }
        Send(id, reply);
    }
};

SimExchange::SimExchange() : impl_(std::make_unique<Impl>()) {}
// Defined here because destroying the unique_ptr needs the complete Impl.
SimExchange::~SimExchange() = default;

void SimExchange::AddInstrument(const SimInstrument& instrument) {
    std::lock_guard guard(impl_->lock);
    impl_->instruments[instrument.code] = instrument;
}

// Adding an existing account again replaces its setup, with passwords and bank balance, but keeps
// its orders, positions and deposits.
void SimExchange::AddAccount(const SimAccountSetup& setup) {
    std::lock_guard guard(impl_->lock);
    impl_->accounts[Key(setup.brokerId, setup.userId)].setup = setup;
}

// Puts a holding in place without an order, trade or fee. An unknown account or a volume that is
// not positive is ignored without notice.
void SimExchange::AddPosition(const std::string& brokerId, const std::string& userId, const std::string& code,
                              char direction, std::int32_t volume, double openPrice,
                              const std::string& openDate) {
    std::lock_guard guard(impl_->lock);
    auto it = impl_->accounts.find(Key(brokerId, userId));
    if (it == impl_->accounts.end() || volume <= 0) return;
    Impl::Account& a = it->second;
    if (a.setup.netting) {
        SimNetPosition& p = a.net[code];
        p.code = code;
        if (openDate == impl_->tradingDay) {
            (direction == kBuy ? p.longQty : p.shortQty) += volume;
            (direction == kBuy ? p.longAmount : p.shortAmount) += openPrice * volume;
        } else {
            p.prevSide = direction == kBuy ? 'B' : 'S';
            p.prevQty += volume;
            p.prevAmount += openPrice * volume;
        }
        return;
    }
    // The count check keeps operator[] from creating an empty instrument for an unknown code. The
    // exchange is copied into the lot now, so the instrument has to be added first.
    const std::string exchangeId = impl_->instruments.count(code) ? impl_->instruments[code].exchangeId : "";
    a.details.push_back({code, exchangeId, direction, openDate, "P" + std::to_string(impl_->nextTradeNo++),
                         volume, openPrice});
}

// Lots opened on the former day count as yesterday's from here on, because they are told apart by
// comparing dates. Balances and fees are left as they are.
void SimExchange::SetTradingDay(const std::string& yyyymmdd) {
    std::lock_guard guard(impl_->lock);
    impl_->tradingDay = yyyymmdd;
}

std::string SimExchange::TradingDay() const {
    std::lock_guard guard(impl_->lock);
    return impl_->tradingDay;
}

// Replaces any count still running; a count of 0 ends the failures.
void SimExchange::FailNextLogins(int count, std::int32_t errorId, const std::string& message) {
    std::lock_guard guard(impl_->lock);
    impl_->failLogins = count;
    impl_->failErrorId = errorId;
    impl_->failMessage = message;
}

// Sends the stored trades again with their first numbers, so a client has to recognise a repeat by
// the trade number.
void SimExchange::ResendTrades(const std::string& brokerId, const std::string& userId) {
    std::lock_guard guard(impl_->lock);
    const std::string key = Key(brokerId, userId);
    auto account = impl_->accounts.find(key);
    if (account == impl_->accounts.end()) return;
    SimEvent ret;
    ret.op = SimOp::TradeReturn;
    for (const SimTrade& trade : account->second.trades) {
        ret.trade = trade;
        impl_->Push(key, ret);
    }
}

// The session id belongs to the connection, not the login: logging in again on the same connection
// keeps it, and the references used before still count as duplicates.
int SimExchange::Connect(Sink sink) {
    std::lock_guard guard(impl_->lock);
    const int id = impl_->nextConnection++;
    Impl::Connection& c = impl_->connections[id];
    c.sink = std::move(sink);
    c.sessionId = impl_->nextSession++;
    return id;
}

// The account's orders go on working and can still fill with nobody connected. An unknown id does
// nothing.
void SimExchange::Disconnect(int connection) {
    std::lock_guard guard(impl_->lock);
    impl_->connections.erase(connection);
}

void SimExchange::Handle(int connection, const SimRequest& request) {
    // These two must come before the guard, as the methods they call lock the same mutex. They
    // also need neither a login nor a known connection.
    if (request.op == SimOp::SetPrice) return SetPrice(request.code, request.amount, request.volume);
    if (request.op == SimOp::DropConnections) return DropConnections(request.reason);
    std::lock_guard guard(impl_->lock);
    auto it = impl_->connections.find(connection);
    // A request on a dropped or unknown connection gets no reply, since there is no sink to send
    // it to.
    if (it == impl_->connections.end()) return;
    Impl::Connection& c = it->second;
    if (request.op == SimOp::Login) return impl_->Login(connection, c, request);
    auto account = impl_->accounts.find(c.key);
    if (!c.loggedIn || account == impl_->accounts.end())
        return impl_->Send(connection, Reply(request, 1, "CTP:未登录"));
    Impl::Account& a = account->second;
    switch (request.op) {
    case SimOp::Logout:
        impl_->Send(connection, Reply(request));
        c.loggedIn = false;
        break;
    case SimOp::ConfirmSettlement:
        a.confirmed = true;
        impl_->Send(connection, Reply(request));
        break;
    case SimOp::InsertOrder:
        impl_->Insert(connection, c, a, request);
        break;
    case SimOp::CancelOrder:
        impl_->Cancel(connection, c, a, request);
        break;
    case SimOp::QryBankRegistration:
    case SimOp::QryContractBank:
    case SimOp::QryBankBalance:
    case SimOp::BankToFuture:
    case SimOp::FutureToBank:
    case SimOp::QryTransferSerial:
        impl_->Bank(connection, a, request);
        break;
    case SimOp::UserPassword:
    case SimOp::AccountPassword:
        impl_->Password(connection, a, request);
        break;
    default:
        impl_->Query(connection, a, request);
        break;
    }
}

void SimExchange::SetPrice(const std::string& code, double price, std::int32_t volume) {
    std::lock_guard guard(impl_->lock);
    // Replaces the whole quote, including hands left over from the last one. A volume of 0 or less
    // is stored as -1, so 0 in a quote means used up.
    impl_->quotes[code] = {price, volume > 0 ? volume : -1};
    impl_->Match(code);
}

void SimExchange::DropConnections(std::int32_t reason) {
    std::lock_guard guard(impl_->lock);
    SimEvent event;
    event.op = SimOp::Disconnected;
    event.reason = reason;
    // Each sink is told before the connections are cleared, since clearing destroys the sinks.
    // Accounts and orders remain, and clients have to connect and log in afresh.
    for (auto& [id, c] : impl_->connections)
        if (c.sink) c.sink(event);
    impl_->connections.clear();
}

// Goes to every connection, logged in or not, and carries no request id from any client.
void SimExchange::SendError(std::int32_t errorId, const std::string& message) {
    std::lock_guard guard(impl_->lock);
    SimEvent event;
    event.errorId = errorId;
    event.errorMsg = message;
    for (auto& [id, c] : impl_->connections)
        if (c.sink) c.sink(event);
}

int SimExchange::ConnectionCount() const {
    std::lock_guard guard(impl_->lock);
    return static_cast<int>(impl_->connections.size());
}

// Counts successful logins over the exchange's whole life; logouts do not lower it.
int SimExchange::LoginCount() const {
    std::lock_guard guard(impl_->lock);
    return impl_->logins;
}

SimAccount SimExchange::AccountOf(const std::string& brokerId, const std::string& userId) const {
    std::lock_guard guard(impl_->lock);
    auto it = impl_->accounts.find(Key(brokerId, userId));
    return it == impl_->accounts.end() ? SimAccount{} : impl_->Summary(it->second);
}

namespace {

// Guards the registry alone, apart from the lock inside each exchange.
std::mutex g_registryLock;
std::map<std::string, std::shared_ptr<SimExchange>> g_registry;

} // namespace

// An exchange already registered under the address is replaced.
void RegisterInProcess(const std::string& address, std::shared_ptr<SimExchange> exchange) {
    std::lock_guard guard(g_registryLock);
    g_registry[address] = std::move(exchange);
}

void UnregisterInProcess(const std::string& address) {
    std::lock_guard guard(g_registryLock);
    g_registry.erase(address);
}

// The caller gets shared ownership, so the exchange lives on while it is in use even if it is
// unregistered meanwhile. An unknown address gives null.
std::shared_ptr<SimExchange> FindInProcess(const std::string& address) {
    std::lock_guard guard(g_registryLock);
    auto it = g_registry.find(address);
    return it == g_registry.end() ? nullptr : it->second;
}

} // namespace simx
