/*
 * Matches API objects to fronts through a process-wide table keyed by address, and turns the
 * front's actions into callbacks on each API object's own thread. That thread looks the address up
 * and adds the object to the front's connections; from then on requests change the shared front
 * state directly and queue their replies. Locks are taken in the order front, API object, callback
 * thread, and callbacks run with none of them held, so a callback may send requests. A connection
 * entry holds a plain pointer, so Release takes it out before the object is freed.
 */
#include "brokerapi/ctp_md/loopback_md_front.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <thread>

#include "brokerapi/api_callback_thread.h"
#include "brokerapi/field_text.h"

namespace ctpmd {
namespace {

using Event = ApiCallbackThread<CThostFtdcMdSpi>::Event;

class LoopbackMdApi;

} // namespace

// Shared by the front, the registry and the connected API objects, so a request under way can
// finish after the front is gone. The lock covers every field except the address, which is set
// once before the state is registered.
struct LoopbackMdFront::State {
    // Login and subscriptions belong to the connection, not to the API object, so a reconnect
    // starts with neither.
    struct Connection {
        LoopbackMdApi* api;
        bool loggedIn = false;
        std::set<std::string> subscribed;
    };

    std::string address;
    mutable std::mutex lock; // taken before any API object's own lock
    // Turns false in the front's destructor and stops an attempt that had found the state before
    // it left the registry.
    bool open = true;
    bool accepting = true;
    std::string brokerId, userId, password;
    std::vector<Connection> connections;
    int loginRequests = 0;
    int subscribeRequests = 0;
    CThostFtdcReqUserLoginField lastLogin{};

    // Call with the lock held and drop the result before releasing it, since adding or erasing a
    // connection can move the elements. Null means the object was dropped after it had read its
    // front.
    Connection* Find(const LoopbackMdApi* api) {
        auto it = std::find_if(connections.begin(), connections.end(),
                               [api](const Connection& c) { return c.api == api; });
        return it == connections.end() ? nullptr : &*it;
    }
};

namespace {

using FrontState = LoopbackMdFront::State;

// Made when the library loads, so they outlive every API object a host still holds at exit.
std::mutex g_registryLock;
std::map<std::string, std::shared_ptr<FrontState>> g_registry;

std::mutex& RegistryLock() {
    return g_registryLock;
}
std::map<std::string, std::shared_ptr<FrontState>>& Registry() {
    return g_registry;
}

// Hands out a shared pointer, so the state stays valid after the registry lock is released; null
// when no front is open at the address.
std::shared_ptr<FrontState> FindFront(const std::string& address) {
    std::lock_guard guard(RegistryLock());
    auto it = Registry().find(address);
    return it == Registry().end() ? nullptr : it->second;
}

class LoopbackMdApi final : public CThostFtdcMdApi {
public:
    ~LoopbackMdApi() override = default;

    void Release() override;
    void Init() override;
    // The address is read afresh at each attempt, so a change counts from the next one and leaves
    // an existing connection alone.
    void RegisterFront(char* pszFrontAddress) override {
        std::lock_guard guard(lock_);
        front_ = pszFrontAddress ? pszFrontAddress : "";
    }
    // Events look the interface up when they run; those whose turn comes while none is set are
    // discarded.
    void RegisterSpi(CThostFtdcMdSpi* pSpi) override { thread_.SetSpi(pSpi); }
    int ReqUserLogin(CThostFtdcReqUserLoginField* pReqUserLoginField, int nRequestID) override;
    int SubscribeMarketData(char* ppInstrumentID[], int nCount) override {
        return ChangeSubscription(ppInstrumentID, nCount, true);
    }
    int UnSubscribeMarketData(char* ppInstrumentID[], int nCount) override {
        return ChangeSubscription(ppInstrumentID, nCount, false);
    }

    // Called by the front while it holds its lock.
    void Post(Event event) { thread_.Post(std::move(event)); }
    void Connected(std::shared_ptr<FrontState> front) {
        {
            std::lock_guard guard(lock_);
            connectedTo_ = std::move(front);
        }
        thread_.Connected([](CThostFtdcMdSpi& spi) { spi.OnFrontConnected(); });
    }
    // Forgets the front first, so a request made from OnFrontDisconnected gets -1. Events queued
    // earlier still run ahead of that callback.
    void Dropped(int reason) {
        {
            std::lock_guard guard(lock_);
            connectedTo_.reset();
        }
        thread_.Lost([reason](CThostFtdcMdSpi& spi) { spi.OnFrontDisconnected(reason); });
    }

private:
    std::shared_ptr<FrontState> ConnectedFront() {
        std::lock_guard guard(lock_);
        return connectedTo_;
    }
    int ChangeSubscription(char* codes[], int count, bool subscribe);
    bool TryConnect();

    std::mutex lock_;
    std::string front_;
    std::shared_ptr<FrontState> connectedTo_;
    // Declared last and so destroyed first: the thread is joined while the members it uses still
    // exist.
    ApiCallbackThread<CThostFtdcMdSpi> thread_;
};

void LoopbackMdApi::Init() {
    thread_.Start([this] { return TryConnect(); });
}

void LoopbackMdApi::Release() {
    // TryConnect runs on this thread, so once it is joined no new connection entry for this object
    // can appear.
    thread_.Stop();
    if (auto front = ConnectedFront()) {
        std::lock_guard guard(front->lock);
        // An entry left behind would let the front's next push reach freed memory. Taking the
        // front's lock also waits for a push already under way.
        std::erase_if(front->connections, [this](const FrontState::Connection& c) { return c.api == this; });
    }
    thread_.SetSpi(nullptr);
    // The caller hands the object back: it is freed on the way out, and nothing touches a
    // member after this line.
    std::unique_ptr<LoopbackMdApi> self(this);
}

// Runs on the callback thread. False makes that thread pause and try again, so an API object may
// be initialised before its front exists.
bool LoopbackMdApi::TryConnect() {
    std::string address;
    {
        std::lock_guard guard(lock_);
        address = front_;
    }
    auto front = FindFront(address);
    if (!front) return false;
    std::lock_guard guard(front->lock);
    if (!front->open || !front->accepting) return false;
    front->connections.push_back({this, false, {}});
    Connected(front);
    return true;
}

// The result covers sending only: a refused login also returns 0, and its outcome comes in
// OnRspUserLogin. Refused logins count in loginRequests and replace lastLogin as well.
int LoopbackMdApi::ReqUserLogin(CThostFtdcReqUserLoginField* request, int requestId) {
    auto front = ConnectedFront();
    if (!front || !request) return -1;
    std::lock_guard guard(front->lock);
    FrontState::Connection* connection = front->Find(this);
    if (!connection) return -1;
    ++front->loginRequests;
    front->lastLogin = *request;
    bool accepted = FieldText(request->BrokerID) == front->brokerId &&
                    FieldText(request->UserID) == front->userId &&
                    FieldText(request->Password) == front->password;
    // A refused login also ends an earlier accepted one on the same connection.
    connection->loggedIn = accepted;
    CThostFtdcRspUserLoginField reply{};
    CopyFieldText(reply.BrokerID, FieldText(request->BrokerID));
    CopyFieldText(reply.UserID, FieldText(request->UserID));
    CThostFtdcRspInfoField info{};
    info.ErrorID = accepted ? 0 : 3;
    CopyFieldText(info.ErrorMsg, accepted ? "CTP:正确" : "CTP:不合法的登录");
    Post([reply, info, requestId](CThostFtdcMdSpi& spi) mutable {
        spi.OnRspUserLogin(&reply, &info, requestId, true);
    });
    return 0;
}

// Needs a connection but no login: codes are stored at once, and PushDepth checks the login when a
// record comes. A subscribe call counts once however many codes it has.
int LoopbackMdApi::ChangeSubscription(char* codes[], int count, bool subscribe) {
    auto front = ConnectedFront();
    if (!front || !codes || count <= 0) return -1;
    std::lock_guard guard(front->lock);
    FrontState::Connection* connection = front->Find(this);
    if (!connection) return -1;
    if (subscribe) ++front->subscribeRequests;
    for (int i = 0; i < count; ++i) {
        if (!codes[i]) continue;
        CThostFtdcSpecificInstrumentField instrument{};
        // Passing the code through the record field stores it in the form FieldText gives, which
        // is what PushDepth looks up.
        CopyFieldText(instrument.InstrumentID, codes[i]);
        std::string code = FieldText(instrument.InstrumentID);
        if (subscribe)
            connection->subscribed.insert(code);
        else
            connection->subscribed.erase(code);
        // Two codes bring two replies, flagged false and then true. A repeated code is stored once
        // but answered each time.
        bool last = i == count - 1;
        Post([instrument, last, subscribe](CThostFtdcMdSpi& spi) mutable {
            CThostFtdcRspInfoField info{};
            if (subscribe)
                spi.OnRspSubMarketData(&instrument, &info, 0, last);
            else
                spi.OnRspUnSubMarketData(&instrument, &info, 0, last);
        });
    }
    return 0;
}

} // namespace

LoopbackMdFront::LoopbackMdFront(std::string address) : state_(std::make_shared<State>()) {
    state_->address = address;
    std::lock_guard guard(RegistryLock());
    // A second front at the same address takes over the entry; objects connected to the first one
    // stay with it.
    Registry()[std::move(address)] = state_;
}

LoopbackMdFront::~LoopbackMdFront() {
    {
        std::lock_guard guard(RegistryLock());
        auto it = Registry().find(state_->address);
        // The entry may by now belong to a newer front at this address, which must stay reachable.
        if (it != Registry().end() && it->second == state_) Registry().erase(it);
    }
    std::lock_guard guard(state_->lock);
    state_->open = false;
    for (auto& connection : state_->connections)
        connection.api->Dropped(kCtpNetworkReadFailed);
    state_->connections.clear();
}

void LoopbackMdFront::SetAccount(const std::string& brokerId, const std::string& userId,
                                 const std::string& password) {
    std::lock_guard guard(state_->lock);
    state_->brokerId = brokerId;
    state_->userId = userId;
    state_->password = password;
}

void LoopbackMdFront::SetAcceptingConnections(bool accept) {
    std::lock_guard guard(state_->lock);
    state_->accepting = accept;
}

void LoopbackMdFront::PushDepth(const CThostFtdcDepthMarketDataField& record) {
    std::string code = FieldText(record.InstrumentID);
    std::lock_guard guard(state_->lock);
    for (auto& connection : state_->connections) {
        if (!connection.loggedIn || !connection.subscribed.count(code)) continue;
        // Each event owns a copy, as the caller's record may be gone when it runs. The
        // init-capture also sheds the parameter's const, which a plain capture would keep and the
        // callback's pointer type would not accept.
        connection.api->Post(
            [copy = record](CThostFtdcMdSpi& spi) mutable { spi.OnRtnDepthMarketData(&copy); });
    }
}

void LoopbackMdFront::DropConnections(int reason) {
    std::lock_guard guard(state_->lock);
    for (auto& connection : state_->connections)
        connection.api->Dropped(reason);
    state_->connections.clear();
}

// Ends the logins but keeps connections and subscriptions, so after a new login depth records flow
// again without subscribing anew.
void LoopbackMdFront::SendLogoutReply() {
    std::lock_guard guard(state_->lock);
    for (auto& connection : state_->connections) {
        connection.loggedIn = false;
        connection.api->Post([](CThostFtdcMdSpi& spi) {
            CThostFtdcUserLogoutField logout{};
            CThostFtdcRspInfoField info{};
            spi.OnRspUserLogout(&logout, &info, 0, true);
        });
    }
}

void LoopbackMdFront::SendErrorReply(int errorId, const std::string& message) {
    CThostFtdcRspInfoField info{};
    info.ErrorID = errorId;
    CopyFieldText(info.ErrorMsg, message);
    std::lock_guard guard(state_->lock);
    for (auto& connection : state_->connections)
        connection.api->Post([info](CThostFtdcMdSpi& spi) mutable { spi.OnRspError(&info, 0, true); });
}

std::vector<std::string> LoopbackMdFront::SubscribedInstruments() const {
    std::set<std::string> all;
    std::lock_guard guard(state_->lock);
    for (const auto& connection : state_->connections)
        all.insert(connection.subscribed.begin(), connection.subscribed.end());
    return {all.begin(), all.end()};
}

int LoopbackMdFront::ConnectionCount() const {
    std::lock_guard guard(state_->lock);
    return static_cast<int>(state_->connections.size());
}

int LoopbackMdFront::LoginRequestCount() const {
    std::lock_guard guard(state_->lock);
    return state_->loginRequests;
}

int LoopbackMdFront::SubscribeRequestCount() const {
    std::lock_guard guard(state_->lock);
    return state_->subscribeRequests;
}

CThostFtdcReqUserLoginField LoopbackMdFront::LastLoginRequest() const {
    std::lock_guard guard(state_->lock);
    return state_->lastLogin;
}

} // namespace ctpmd

CThostFtdcMdApi* CThostFtdcMdApi::CreateFtdcMdApi(const char* /*pszFlowPath*/, bool /*bIsUsingUdp*/,
                                                  bool /*bIsMulticast*/) {
    // Owned by the caller until it calls Release, as the vendor's API objects are.
    return std::make_unique<ctpmd::LoopbackMdApi>().release();
}
