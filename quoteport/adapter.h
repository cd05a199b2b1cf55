#pragma once

// The market data adapter behind the Hq_ exports: starts the sources that config.ini enables,
// routes each subscription to exactly one of them, and delivers ticks and status codes to the
// host on two threads of its own (the data thread and the message thread).

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <set>
#include <span>
#include <string>
#include <thread>

#include "quoteport/adapter_config.h"
#include "quoteport/hq_api.h"
#include "quoteport/hq_queues.h"

namespace quoteport {

class CTPData;
class KWData;
class SPData;

class Adapter {
public:
    Adapter();
    ~Adapter(); // stops what still runs
    Adapter(const Adapter&) = delete;
    Adapter& operator=(const Adapter&) = delete;

    bool Init(HqDataCallback dataCallback, HqMsgCallback msgCallback, const char* host, std::int32_t port);
    void Delete();
    void SetDataFun(HqDataCallback dataCallback);
    void SetMsgFun(HqMsgCallback msgCallback) { msgCallback_ = msgCallback; }
    // SubscribeCode: the first source that is enabled and up takes the code (CTP, then the quote
    // server, then Devir Izedo); no other is tried. A CTP source not yet logged in yields to a
    // quote server that is up: a front that never answers must not swallow every subscription.
    // A code is unsubscribed where it was subscribed.
    bool Subscribe(const char* code) { return SubscribeCode(code, true); }
    bool Unsubscribe(const char* code) { return SubscribeCode(code, false); }

    const std::string& DefaultHost() const { return defaultHost_; }
    std::int32_t DefaultPort() const { return defaultPort_; }

private:
    bool SubscribeCode(const char* code, bool subscribe);
    bool AnySourceUp() const;
    void ApplyStatusCode(std::int32_t code);
    // The quote server's intake thread hands each batch to the host itself, as the data thread
    // would (under the tick lock, 30 at a time), unless ticks wait or no callback is set: then
    // the batch queues behind and the data thread is woken once.
    void TakeQuoteServerBatch(std::span<const TickRecord> batch);
    void DataThreadProc();
    void MsgThreadProc();

    HqQueues queues_;
    std::string defaultHost_;
    std::int32_t defaultPort_ = 0;
    SourceFlags flags_;
    std::atomic<bool> ctpUp_{false};
    std::atomic<bool> ctpLoggedIn_{false};
    std::set<std::string> quoteServerCodes_; // taken by the quote server; under sourcesLock_
    std::atomic<bool> quoteServerUp_{false};
    std::atomic<HqDataCallback> dataCallback_{nullptr};
    std::atomic<HqMsgCallback> msgCallback_{nullptr};
    std::atomic<bool> dataRun_{false};
    std::atomic<bool> msgRun_{false};
    // Made before the threads start and destroyed after they end, so the threads never see
    // them change.
    std::unique_ptr<CTPData> ctp_;
    std::unique_ptr<KWData> quoteServer_;
    std::unique_ptr<SPData> sp_;
    std::mutex sourcesLock_; // host calls against the stop
    std::thread dataThread_;
    std::thread msgThread_;
    bool started_ = false;
};

} // namespace quoteport
