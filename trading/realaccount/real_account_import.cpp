// The real account's funds, positions and working orders taken into the trading core's books.
#include "trading/realaccount/real_account_import.h"

#include <algorithm>
#include <cmath>

#include "foundation/log_writer.h"
#include "marketstore/tick_store.h"
#include "refdata/server_ticks.h"
#include "trading/books/account_view.h"
#include "trading/books/trade_list_book.h"
#include "trading/books/trading_core.h"
#include "trading/broker/command_sender.h"
#include "trading/realaccount/broker_messages.h"

using namespace trade_book;

namespace {

// PositionDataToTradeList passes this plus the detail's place in the import order to
// AddDataToList, so the first three details go in with 9999, 10000 and 10001.
constexpr std::int32_t kPositionRefBase = 9999;

// First the details held from earlier days, then today's, each group latest first.
std::vector<PositionDetailRecord> ImportOrder(const std::vector<PositionDetailRecord>& details) {
    std::vector<PositionDetailRecord> ordered;
    // One pass per group, each walking the reply backwards. With A (today), B (earlier), C
    // (today), D (earlier) the result is D, B, C, A.
    for (std::uint8_t today : {0, 1})
        for (auto it = details.rbegin(); it != details.rend(); ++it)
            if ((it->bOpenToday != 0) == (today != 0)) ordered.push_back(*it);
    return ordered;
}

// Devir Izedo reports a side's price from net amounts, which already hold the profit of the
// offset hands; that profit is booked as closed by AddLockProfitLoss_Sp, so the position keeps
// its own side's average and the profit counts once.
double SpOwnSidePrice(const PositionDetailRecord& d, const std::vector<LockedProfitRecord>& locked) {
    // The sum is in price points over all hands; AddLockProfitLoss_Sp multiplies the same records
    // by the point value to get money.
    double points = 0;
    for (const LockedProfitRecord& record : locked)
        if (record.strCode == d.strCode) points += record.profit;
    // Guards the division below, and leaves the reported price untouched when the contract has no
    // offset profit.
    if (d.volume < 1 || points == 0) return d.price;
    // For 2 hands at 100 with 10 points of offset profit, each hand carries 5 points: a long
    // becomes 105 and a short 95. Either way the open profit falls by the 10 points that are
    // booked as closed.
    const double perHand = points / d.volume;
    return d.direction == DIR_OPEN_LONG ? d.price + perHand : d.price - perHand;
}

// Puts one detail into its contract's counts. Hands just imported count as fully available, so
// each total and its available count end up equal. The separate details are added up, which is why
// PositionDataToTradeList clears the counts before its loop.
void CountDetail(const PositionDetailRecord& d, bool netted) {
    Trade_ChangeCodePositionInfo(d.strCode, [&](CodePositionInfo& info) {
        if (info.strCode.empty()) info.strCode = d.strCode;
        const bool isLong = d.direction == DIR_OPEN_LONG;
        // A direction other than the two opening ones changes no count.
        if (!isLong && d.direction != DIR_OPEN_SHORT) return;
        std::int32_t& today = isLong ? info.todayLongPosition : info.todayShortPosition;
        std::int32_t& todayCanUse = isLong ? info.todayLongCanUsePosition : info.todayShortCanUsePosition;
        std::int32_t& yesterday = isLong ? info.yesterdayLongPosition : info.yesterdayShortPosition;
        std::int32_t& yesterdayCanUse =
            isLong ? info.yesterdayLongCanUsePosition : info.yesterdayShortCanUsePosition;
        // A netted record already holds the whole side, split into today's and earlier hands, so
        // the counts are assigned; adding would be wrong if the contract already had some.
        if (netted) {
            today = todayCanUse = d.todayVolume;
            yesterday = yesterdayCanUse = d.yesterdayVolume;
        } else if (d.bOpenToday != 0) {
            // The total is raised first and the result copied to the available count: details of 3
            // and then 2 hands leave both at 5.
            todayCanUse = today += d.volume;
        } else {
            yesterdayCanUse = yesterday += d.volume;
        }
        File_Log("TradeListManager::PositionDataToTradeList",
                 "持仓统计 合约=%s 今多=%d 昨多=%d 今空=%d 昨空=%d 今多可用=%d 昨多可用=%d 今空可用=%d "
                 "昨空可用=%d",
                 info.strCode.c_str(), info.todayLongPosition, info.yesterdayLongPosition,
                 info.todayShortPosition, info.yesterdayShortPosition, info.todayLongCanUsePosition,
                 info.yesterdayLongCanUsePosition, info.todayShortCanUsePosition,
                 info.yesterdayShortCanUsePosition);
    });
}

// Subscribes the trading core's quotes of every account contract not yet subscribed.
void SubscribeAccountCodes(TradeListManager& books, bool queryRates) {
    // GetAccountCodes returns a copy, so SetAccountCodeKey can write to the real map during the
    // loop, and m_lock is not held by this function while it subscribes.
    for (const auto& [code, key] : books.GetAccountCodes()) {
        // Asked before the key is checked, so contracts that already have a subscription get their
        // rates queried too.
        if (queryRates) Trade_QryCodeRate(code);
        if (!key.empty()) continue;
        books.SetAccountCodeKey(code,
                                Tv_SubHqData(static_cast<std::uintptr_t>(g_tradeQuoteOwner.load()), code, 2));
    }
}

// An empty key means the contract holds no subscription, so there is nothing to release.
void ReleaseKey(const std::string& key) {
    if (!key.empty())
        Tv_TickStore().UnSubDataType(static_cast<std::uintptr_t>(g_tradeQuoteOwner.load()), key, 0);
}

} // namespace

// Takes the broker's funds reply into the books of a list environment; others are ignored.
// `account` is changed as well: a missing PreBalance is filled in before the reply is stored for
// the panel.
void TradeListManager::SetRealAccountInfo(std::int32_t env, RspAccountMsg& account, bool takeClosedProfit) {
    if (!Trade_IsListEnv(env)) return;
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    MoneyFigures& m = Book(env).money;
    // Only for this broker kind do the profit figures come from the reply; for the others the
    // books keep their own, and AddLockProfitLoss_Sp adds the offset profit for kind 1.
    if (m_instruments->BrokerKind() == 0) {
        if (takeClosedProfit) {
            m.totalProfitLoss = account.CloseProfit;
            File_Log("TradeListManager::SetRealAccountInfo",
                     "当前的平仓盈亏 m_totalProfitLoss[tradeEnv]=%.2f tradeEnv=%s", m.totalProfitLoss,
                     Trade_EnvDisplayName(env));
        }
        // Opposite signs are only logged. The check must come before the assignment below, which
        // overwrites the local figure it compares.
        if ((m.dynamicProfitLoss > 0 && account.PositionProfit < 0) ||
            (m.dynamicProfitLoss < 0 && account.PositionProfit > 0))
            File_Log("TradeListManager::SetRealAccountInfo",
                     "注意==注意==本地数据持仓数据可能异常!  m_DynamicProfitLoss=%.2f "
                     "rspAccountMsg.PositionProfit =%.2f",
                     m.dynamicProfitLoss, account.PositionProfit);
        m.dynamicProfitLoss = account.PositionProfit;
    }
    m.totalCommision = account.Commission;
    m.totalMoney = account.Balance;
    // A PreBalance of practically zero is replaced: with 0 and a MortgageableFund of 50000, the
    // starting money becomes 50000.
    if (std::fabs(account.PreBalance) < kEps) account.PreBalance = account.MortgageableFund;
    m.startMoney = account.PreBalance;
    // Kept with the starting money the books use, so the account panel shows the same.
    Trade_SetLastAccountReply(account);
}

// Builds the order fields that position and order imports share. `known` tells whether the
// instrument was found; the order is returned either way, and orderRef is left for the caller or
// AddDataToList to settle.
TradeVar TradeListManager::AccountOrder(const std::string& code, std::int32_t direction, double price,
                                        std::int32_t vol, InstrumentRecord& inst, bool& known) const {
    known = Instrument(code, inst);
    TradeVar order;
    order.strCode = code;
    order.strCodeChName = inst.displayName;
    order.tradeDirection = direction;
    order.price = price;
    order.vol = vol;
    return order;
}

// Rebuilds the account's code set and contract counts from the kept position reply, then books
// each detail as an order with a fill of its full volume. Afterwards it releases the contracts no
// longer held, subscribes those without a key and revalues the positions at stored ticks.
void TradeListManager::PositionDataToTradeList() {
    // Set before the empty check, so an account without positions also counts as loaded. An empty
    // reply then leaves the books, counts and code set as they are.
    SetPositionsLoaded(true);
    const std::vector<PositionDetailRecord> details = Trade_GetPositionDetailList();
    if (details.empty()) return;
    const bool netted = m_instruments->BrokerKind() == 1;
    const std::vector<LockedProfitRecord> locked =
        netted ? Trade_GetLockProfitList() : std::vector<LockedProfitRecord>{};
    Trade_ClearCodePositionInfo();
    std::map<std::string, std::string> dropped;
    {
        std::lock_guard<std::recursive_mutex> lock(m_lock);
        // The old set is moved out whole. Each detail's contract is taken from `dropped` in the
        // loop, so what remains there afterwards is no longer held and has its subscription
        // released.
        dropped.swap(m_accountCodes);
    }
    const std::int32_t env = g_tradeEnv.load();
    const std::vector<PositionDetailRecord> ordered = ImportOrder(details);
    for (std::size_t i = 0; i < ordered.size(); ++i) {
        // A copy, because the netted branch rewrites its price and margin fields.
        PositionDetailRecord d = ordered[i];
        {
            std::lock_guard<std::recursive_mutex> lock(m_lock);
            // A contract that stays keeps its subscription.
            auto kept = dropped.find(d.strCode);
            m_accountCodes[d.strCode] = kept != dropped.end() ? kept->second : std::string();
            if (kept != dropped.end()) dropped.erase(kept);
        }
        InstrumentRecord inst;
        bool known = false;
        TradeVar order = AccountOrder(d.strCode, d.direction, d.price, d.volume, inst, known);
        File_Log("TradeListManager::PositionDataToTradeList",
                 "持仓数据 合约=%s 方向=%s 价格=%.2f 成交量=%d openprice=%.2f", d.strCode.c_str(),
                 Trade_DirectionText(d.direction), d.price, d.volume, d.openPrice);
        if (netted) {
            // Skips the booking and the counting, but the code has already joined the account's
            // set above, so it is still subscribed.
            if (known && inst.fromMainAlias) continue;
            d.marginRateByMoney = d.marginRateByVolume = inst.marginRatio;
            d.exchangeMargin = inst.serviceMarginRatio;
            // Both copies of the price change together: `order` feeds AddDataToList, while `d`
            // feeds the entrust data and the fill.
            d.price = order.price = SpOwnSidePrice(d, locked);
        }
        MarginRate rate;
        rate.InstrumentID = d.strCode;
        rate.LongMarginRatioByMoney = d.marginRateByMoney;
        rate.LongMarginRatioByVolume = d.marginRateByVolume;
        rate.ExchangeMargin = d.exchangeMargin;
        SetMarginRate(d.strCode, rate);

        AddDataToList(order, kPositionRefBase + static_cast<std::int32_t>(i), d.bOpenToday != 0);
        // Read back from the order instead of computed again, so the steps below address the entry
        // under the reference the order really carries.
        const std::int32_t ref = order.orderRef;
        ChangeEntry(env, ref, [&](TradeListClass& entry) {
            entry.positionMargin = d.margin;
            entry.positionZepMargin = d.exchangeMargin;
        });
        SetEntrustData(d.price, ref, d.strTradeId, d.strOpenTime, d.direction, 0);
        // The fill takes the detail's own trade id, open time and whole volume, so the imported
        // order has nothing left to trade.
        CreateTradeId(ref, d.volume, 0, d.strOpenTime, d.strTradeId, d.openPrice, d.price);
        {
            // A fill the books could not take (unknown contract) still leaves the contract's records.
            std::lock_guard<std::recursive_mutex> lock(m_lock);
            EnvBook& book = Book(env);
            if (!book.positions.count(d.strCode)) {
                TradeListClass entry;
                GetTradeListObj(env, ref, "", entry);
                MakePositions(book, entry, inst);
            }
        }
        CountDetail(d, netted);
    }
    for (const auto& [code, key] : dropped)
        ReleaseKey(key);
    SubscribeAccountCodes(*this, true);

    std::vector<std::string> codes;
    for (const auto& [code, key] : GetAccountCodes())
        codes.push_back(code);
    TickMap ticks;
    Data_GetLastestTickDataList(codes, ticks);
    for (const std::string& code : codes) {
        auto it = ticks.find(code);
        // Contracts with fewer than two stored ticks are not revalued here, since the price is
        // read from the element at index 1.
        if (it == ticks.end() || it->second.size() < 2) continue;
        const TickRecord& tick = it->second[1];
        std::int32_t result = 0;
        UpdatePositionInfo(env, code, tick.last, result, static_cast<std::int64_t>(tick.time));
    }
}

// Lists the account's working orders. It belongs after PositionDataToTradeList: a non-empty
// position import running later would rebuild the code set and drop the contracts that only orders
// hold.
void TradeListManager::EntrustDataToTradeList() {
    SetOrdersLoaded(true);
    const std::vector<EntrustDetailRecord> orders = Trade_GetEntrustDetailList();
    if (orders.empty()) return;
    const std::int32_t env = g_tradeEnv.load();
    {
        // Held for the whole loop, so no other holder of m_lock sees an order without its volumes
        // or a moved reference counter. The mutex is recursive, so members that lock it themselves
        // can be called inside.
        std::lock_guard<std::recursive_mutex> lock(m_lock);
        for (const EntrustDetailRecord& w : orders) {
            // The codes join the position contracts: both are the account's, and both hold a
            // subscription to release.
            m_accountCodes.try_emplace(w.strCode);
            TradeListClass existing;
            // A reply repeated after the broker's own reconnection: the order is already listed.
            if (GetTradeListObj(env, w.orderRef, "", existing) && existing.strReportNo == w.strOrderSysId)
                continue;
            InstrumentRecord inst;
            bool known = false;
            TradeVar order = AccountOrder(w.strCode, w.direction, w.price, w.totalVolume, inst, known);
            order.orderRef = w.orderRef;
            // Remembered because AddDataToList may move the counter. From 40, a value of 13 after
            // the call is put back to 40, while 58 is kept.
            const std::int32_t counter = Book(env).orderRef;
            AddDataToList(order, 0, true);
            // Never back: a later order must not reuse the reference of one listed here.
            Book(env).orderRef = std::max(counter, Book(env).orderRef);
            SetEntrustData(w.price, w.orderRef, w.strOrderSysId, w.strEntrustTime, w.direction,
                           w.bCloseToday);
            // The traded part is already among the positions; only the rest can still fill.
            ChangeEntry(env, w.orderRef, [&](TradeListClass& entry) {
                entry.TradedVolume = w.tradedVolume;
                entry.SurplusVolume = w.surplusVolume;
            });
        }
    }
    // Rates are not queried here; only the contracts still without a key are subscribed.
    SubscribeAccountCodes(*this, false);
}

// Books the profit of offset hands as closed: 10 points at a point value of 5 add 50. Contracts
// with no instrument record are left out. The sum is added, not set, so a second call on the same
// reply would count it twice.
void TradeListManager::AddLockProfitLoss_Sp() {
    if (m_instruments->BrokerKind() != 1) return;
    double profit = 0;
    for (const LockedProfitRecord& record : Trade_GetLockProfitList()) {
        InstrumentRecord inst;
        if (Instrument(record.strCode, inst)) profit += record.profit * Trade_PointValue(inst);
    }
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    const std::int32_t env = g_tradeEnv.load();
    if (Trade_IsListEnv(env)) Book(env).money.totalProfitLoss += profit;
}

// Returns a copy taken under the lock, so callers can loop over it while keys are being changed.
std::map<std::string, std::string> TradeListManager::GetAccountCodes() const {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    return m_accountCodes;
}

// Also adds the code when it is not yet in the set.
void TradeListManager::SetAccountCodeKey(const std::string& code, const std::string& key) {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    m_accountCodes[code] = key;
}

void Trade_UnSubAccountCodes() {
    TradeListManager& books = Trade_Core().books;
    for (const auto& [code, key] : books.GetAccountCodes()) {
        ReleaseKey(key);
        // The code stays in the set; its subscription is gone and must not be released twice.
        books.SetAccountCodeKey(code, "");
    }
}
