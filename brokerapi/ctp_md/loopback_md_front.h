#pragma once

// A CTP market-data front inside the process. API objects (CThostFtdcMdApi::CreateFtdcMdApi)
// whose registered front address equals a front's address connect to it on their own thread,
// as they would over the network; tests drive the front: who may log in, which records are
// published, when the connection drops.

#include <memory>
#include <string>
#include <vector>

#include "brokerapi/ctp_md/ctp_md_api.h"

namespace ctpmd {

class LoopbackMdFront {
public:
    // Opens the front at `address`, for example "tcp://127.0.0.1:41205".
    explicit LoopbackMdFront(std::string address);
    // Closes the front: every connected API object is told kCtpNetworkReadFailed and keeps
    // trying to reconnect.
    ~LoopbackMdFront();
    LoopbackMdFront(const LoopbackMdFront&) = delete;
    LoopbackMdFront& operator=(const LoopbackMdFront&) = delete;

    // A login with exactly these texts gets ErrorID 0; any other gets ErrorID 3.
    void SetAccount(const std::string& brokerId, const std::string& userId, const std::string& password);
    // While not accepting, connection attempts fail, as with an unreachable front.
    void SetAcceptingConnections(bool accept);

    // Publishes the record to every logged-in connection that subscribed its instrument.
    void PushDepth(const CThostFtdcDepthMarketDataField& record);
    // Drops every connection with `reason`; the API objects reconnect by themselves.
    void DropConnections(int reason);
    // A logout reply and an error reply to every connection.
    void SendLogoutReply();
    void SendErrorReply(int errorId, const std::string& message);

    // The instruments subscribed over the connections now open, sorted, each once.
    std::vector<std::string> SubscribedInstruments() const;
    int ConnectionCount() const;
    int LoginRequestCount() const;     // since the front opened
    int SubscribeRequestCount() const; // SubscribeMarketData calls since the front opened
    CThostFtdcReqUserLoginField LastLoginRequest() const;

    struct State;

private:
    std::shared_ptr<State> state_;
};

} // namespace ctpmd
