#pragma once

// A simulated futures exchange with its broker's risk checks: accounts with funds, positions
// and a bank link, orders acknowledged and matched against the last price fed to it (with the
// volume that price offers, so fills come in parts), cancels, refusals, and connections
// dropped on request. Every connection of one investor sees the order and trade returns of
// all of them, as a broker front does. The same object serves the in-process link of unit
// tests and the exchange server program.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "brokerapi/simexchange/sim_records.h"

namespace simx {

struct SimInstrument {
    std::string code, exchangeId;
    std::int32_t multiplier = 10;
    double marginRatio = 0.1;                            // by money, both sides
    double openFee = 0, closeFee = 0, closeTodayFee = 0; // per hand
    double feeByMoney = 0;                               // ratio of the traded value, every offset
    double upperLimit = 0, lowerLimit = 0;               // 0: no limit
    double preSettlement = 0;
};

struct SimAccountSetup {
    std::string brokerId, userId, password;
    bool netting = false; // a Devir Izedo account: buys and sells net, no offsets
    double preBalance = 1000000;
    std::string currencyId = "CNY";
    std::string accountPassword; // the funds password the bank transfers ask for
    bool hasBank = false;
    SimBank bank;
    std::string bankPassword;
    double bankBalance = 0;
};

class SimExchange {
public:
    using Sink = std::function<void(const SimEvent&)>;

    SimExchange();
    ~SimExchange();
    SimExchange(const SimExchange&) = delete;
    SimExchange& operator=(const SimExchange&) = delete;

    void AddInstrument(const SimInstrument& instrument);
    void AddAccount(const SimAccountSetup& setup);
    // A position held from an earlier day (openDate before the trading day) or opened today.
    void AddPosition(const std::string& brokerId, const std::string& userId, const std::string& code,
                     char direction, std::int32_t volume, double openPrice, const std::string& openDate);
    void SetTradingDay(const std::string& yyyymmdd);
    std::string TradingDay() const;
    // The next `count` logins are refused with this error.
    void FailNextLogins(int count, std::int32_t errorId, const std::string& message);

    // A new connection whose events go to `sink`; the sink is called with the exchange's lock
    // held, so it must only hand the event on, never call back into the exchange.
    int Connect(Sink sink);
    void Disconnect(int connection);
    void Handle(int connection, const SimRequest& request);

    // The last price of a contract and the hands it offers (0: unlimited); working orders that
    // it reaches are filled at once.
    void SetPrice(const std::string& code, double price, std::int32_t volume = 0);
    // Every connection is told Disconnected with `reason` and closed.
    void DropConnections(std::int32_t reason);
    // Every trade of the account's day sent again to each of its connections, as a front that
    // resumes a flow from its start does.
    void ResendTrades(const std::string& brokerId, const std::string& userId);
    // An error reply to no request, to every connection.
    void SendError(std::int32_t errorId, const std::string& message);

    int ConnectionCount() const;
    int LoginCount() const; // accepted logins since start
    SimAccount AccountOf(const std::string& brokerId, const std::string& userId) const;

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

// The in-process exchanges by front address ("tcp://127.0.0.1:41205"), which the broker
// library stand-ins look up before they try the network.
void RegisterInProcess(const std::string& address, std::shared_ptr<SimExchange> exchange);
void UnregisterInProcess(const std::string& address);
std::shared_ptr<SimExchange> FindInProcess(const std::string& address);

} // namespace simx
