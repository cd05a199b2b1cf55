#pragma once

// The quote-server source: one MQTT connection (mosquittopp) to the maker's quote server, one
// topic per contract at QoS 0, each message one tick of 21 "|"-separated fields. The library
// reconnects by itself; every remembered topic is subscribed again on each connection.

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mosquittopp.h>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include "quoteport/adapter_config.h"
#include "quoteport/hq_queues.h"
#include "quoteport/hq_source.h"
#include "quoteport/record_fifo.h"

namespace quoteport {

class KWData;

class mqttServer : public mosqpp::mosquittopp {
public:
    mqttServer(const std::string& clientId, KWData& source);

    // Raises the topic's count and subscribes it at the broker: the library's result (0 = done).
    int Subscribe(const std::string& topic);
    // Lowers the count and unsubscribes at the broker; on success, or without a connection, the
    // topic is forgotten whatever its count (its one subscriber count is kept by the caller).
    int Unsubscribe(const std::string& topic);

    void on_connect(int rc) override;
    void on_message(const struct mosquitto_message* message) override;
    void on_error() override;

    // Messages handled so far (loop thread only).
    std::uint64_t Messages() const { return messages_; }

private:
    std::map<std::string, std::int32_t> Topics() const;
    void Drop(std::string_view topic, const char* reason);

    KWData& source_;
    mutable std::mutex topicsLock_;
    std::map<std::string, std::int32_t> topics_;
    std::uint64_t dropped_ = 0;  // loop thread only
    std::uint64_t messages_ = 0; // loop thread only
};

class KWData final : public HqSource {
public:
    // The host and port handed to Hq_Init stand in when [MqttServer] names no IP.
    KWData(HqQueues& queues, std::string defaultHost, std::int32_t defaultPort);
    ~KWData() override;

    bool Start() override; // StartQuoteServerSource
    bool Poll() override;  // PollQuoteServerSource
    bool Subscribe(const std::string& code) override;
    bool Unsubscribe(const std::string& code) override;
    void Stop() override; // StopQuoteServerSource

    // Called on the loop thread for each good message; dropped once the stop began.
    void QueueRecord(const TickRecord& tick);

private:
    // Pairs lib_init with lib_cleanup.
    struct MosquittoLibrary {
        MosquittoLibrary() { mosqpp::lib_init(); }
        ~MosquittoLibrary() { mosqpp::lib_cleanup(); }
        MosquittoLibrary(const MosquittoLibrary&) = delete;
        MosquittoLibrary& operator=(const MosquittoLibrary&) = delete;
    };

    void QuoteServerLoop();

    HqQueues& queues_;
    const std::string defaultHost_;
    const std::int32_t defaultPort_;
    std::recursive_mutex lock_; // the quote-server lock: guards raw_ and accepting_
    RecordFifo<TickRecord> raw_;
    bool accepting_ = false; // the owner link of the client: set after the connect, cleared by Stop
    std::atomic<bool> run_{false};
    std::unique_ptr<MosquittoLibrary> library_;
    std::unique_ptr<mqttServer> client_;
    std::thread loop_;
};

} // namespace quoteport
