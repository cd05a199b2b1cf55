#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "records/rsp_msg.h"
#include "trading/orders/trade_var.h"

// Receives every broker event; the message and what it points to live only during the call.
using TradeCallBack = void (*)(RspMsg* msg);

// The one interface through which the order engine reaches a broker.
class TradeBaseClass {
public:
    virtual ~TradeBaseClass() = default;
    virtual void Init(const std::string& front, const std::string& broker, const std::string& user,
                      const std::string& password) = 0;
    virtual bool ReadConfig() = 0;
    virtual void Stop() = 0;
    virtual void ClearData() = 0;
    virtual std::int32_t SendCommand(const TradeCommand& command) = 0;
    virtual void SetCallBack(TradeCallBack callback) = 0;
    virtual bool IsLogin() = 0;

protected:
    bool m_bLogin = false;
    std::int32_t m_orderCount = 0;
};

using TradeObjFactory = std::function<std::unique_ptr<TradeBaseClass>()>;

// The broker adapters register how they are made, per broker kind (0 CTP, 1 Devir Izedo).
void Trade_SetTradeObjFactory(int brokerKind, TradeObjFactory factory);
// The adapter of the process's broker kind, made once on first use by whichever thread asks
// first (the others wait for it); null when no factory of that kind is registered, and while
// the adapter is being released. Any thread.
TradeBaseClass* Trade_GetTradeObj();
// Destroys the adapter (trading-core release); a later call of Trade_GetTradeObj makes a new one.
void Trade_ReleaseTradeObj();
