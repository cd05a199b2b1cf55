#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "foundation/locked_queue.h"
#include "records/tick_record.h"
#include "trading/orders/trade_var.h"

class TradeListManager;
class TradeDbClass;

// Where an order sits in its contract's vector.
struct TradeVarIndex {
    std::string strCode;
    std::int32_t index = 0;
};

// One environment's conditional orders (per contract, in the order they were added) and, in the
// simulated environments, the pending queue and the working orders the simulated exchange fills.
// One re-entrant lock guards the maps: a trigger pass fires orders that delete from the very lists
// it walks (over a copy) and the fill handler adds to them while the matching holds the lock.
class TradeVarManager {
public:
    TradeVarManager(std::int32_t env, TradeListManager& books, TradeDbClass& db);
    TradeVarManager(const TradeVarManager&) = delete;
    TradeVarManager& operator=(const TradeVarManager&) = delete;

    void PushOrder(const TradeVar& order);
    // Moves at most one pending order into the working orders and reports it entrusted.
    bool AcceptPendingOrder(const TickRecord& tick);
    bool OrderCancel(std::int32_t orderRef, const std::string& orderSysId);
    bool AddOptionVar(const TradeVar& order);
    std::int32_t EnableOptionVar(const std::string& guid, bool enable);
    std::int32_t ModifyOptionVar(const TradeVar& order);
    std::int32_t DelOptionList(const std::string& guid);
    std::int32_t ClearOptionLists();
    void ClearWorkingOrders();
    void PrintRuningOption() const;
    // Runs the trigger rule of every enabled conditional order of the tick's contract.
    bool CheckTrigger(const TickRecord& tick);
    // Fills the contract's working orders against the tick's best prices.
    bool MatchWorkingOrders(const TickRecord& tick);

    // Copies for the readers.
    std::vector<TradeVar> OptionOrders(const std::string& code) const;
    std::vector<TradeVar> AllOptionOrders() const;
    std::vector<TradeVar> WorkingOrders(const std::string& code) const;
    std::size_t PendingCount() const { return m_pendingOrders.Size(); }
    // Any order a tick acts on: pending, working or conditional.
    bool HasOrders() const;

private:
    using Lock = std::lock_guard<std::recursive_mutex>;
    // Each handler returns true when it fired (or moved a stop, for kind 6 through `moved`).
    bool HandleOneway(const TradeVar& o, double last, bool reverse);
    bool HandleBreakout(const TradeVar& o, double last, bool reverse);
    bool HandleTwoway(const TradeVar& o, const TickRecord& tick, bool secondStage);
    bool HandleOpenWithStopsFirst(const TradeVar& o, double last);
    bool HandleRundle(TradeVar& o, double last, bool& moved);
    bool HandleTimed(const TradeVar& o, const TickRecord& tick);
    bool PlaceTriggeredOrder(double price, const TradeVar& o);
    bool FireOrder(TradeVar order);
    void UpdateStopText(const TradeVar& o);

    const std::int32_t m_env;
    TradeListManager& m_books;
    TradeDbClass& m_db;
    mutable std::recursive_mutex m_lock;
    std::map<std::string, std::vector<TradeVar>> m_workingOrders;
    std::map<std::string, std::vector<TradeVar>> m_optionLists;
    std::map<std::int32_t, TradeVarIndex> m_workingIndex;
    std::map<std::string, TradeVarIndex> m_optionIndex;
    LockedQueue<TradeVar> m_pendingOrders;
};
