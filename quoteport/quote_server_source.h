#pragma once

// The quote-server source: one MQTT connection (libmosquitto) to the maker's quote server, one
// topic per contract at QoS 0, each message one tick of 21 "|"-separated fields. One intake
// thread drives the library's socket: it reads all that is there (for at most 1 ms), parses
// each message into the batch in place and hands the batch on in the same pass, at most 30
// records at a time. Every remembered topic is subscribed again on each connection.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mosquitto.h>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "quoteport/adapter_config.h"
#include "quoteport/hq_queues.h"
#include "quoteport/hq_source.h"

namespace quoteport {

class KWData;

// One client of the library, driven by the intake thread. No log callback is set: the library
// formats a log line for every packet it reads or writes only when one is.
class mqttServer {
public:
    mqttServer(const std::string& clientId, KWData& source);
    ~mqttServer();
    mqttServer(const mqttServer&) = delete;
    mqttServer& operator=(const mqttServer&) = delete;

    // False when the library could not make the client (out of memory).
    bool IsValid() const { return client_ != nullptr; }

    // Raises the topic's count and subscribes it at the broker: the library's result (0 = done).
    int Subscribe(const std::string& topic);
    // Lowers the count and unsubscribes at the broker; on success, or without a connection, the
    // topic is forgotten whatever its count (its one subscriber count is kept by the caller).
    int Unsubscribe(const std::string& topic);

    // The library's calls, each its result code.
    int SetLogin(const std::string& user, const std::string& password);
    int Connect(const std::string& host, int port, int keepAliveSeconds);
    int Reconnect() { return mosquitto_reconnect(client_); }
    int Disconnect() { return mosquitto_disconnect(client_); }
    int Socket() const { return mosquitto_socket(client_); }
    bool WantsWrite() const { return mosquitto_want_write(client_); }
    int ReadPacket() { return mosquitto_loop_read(client_, 1); }
    int WritePackets() { return mosquitto_loop_write(client_, 1); }
    int KeepAlive() { return mosquitto_loop_misc(client_); }

    void on_connect(int rc);
    void on_message(const struct mosquitto_message* message);

private:
    std::map<std::string, std::int32_t> Topics() const;
    void Drop(std::string_view topic, const char* reason);

    KWData& source_;
    struct mosquitto* client_;
    mutable std::mutex topicsLock_;
    std::map<std::string, std::int32_t> topics_;
    std::uint64_t dropped_ = 0; // intake thread only
};

// Takes each batch of the intake thread, in arrival order.
using TickBatchSink = std::function<void(std::span<const TickRecord>)>;

class KWData final : public HqSource {
public:
    // The host and port handed to Hq_Init stand in when [MqttServer] names no IP.
    KWData(HqQueues& queues, TickBatchSink sink, std::string defaultHost, std::int32_t defaultPort);
    ~KWData() override;

    bool Start() override; // StartQuoteServerSource
    // Nothing waits in the source: each batch went on from the intake thread.
    bool Poll() override { return false; }
    bool Subscribe(const std::string& code) override;
    bool Unsubscribe(const std::string& code) override;
    void Stop() override; // StopQuoteServerSource

    // The batch's next record, for on_message to parse into (intake thread only).
    TickRecord& NewRecord() { return batch_.emplace_back(); }
    // Takes back the record NewRecord gave last: its message was bad.
    void DropNewRecord() { batch_.pop_back(); }

private:
    // Pairs lib_init with lib_cleanup.
    struct MosquittoLibrary {
        MosquittoLibrary() { mosquitto_lib_init(); }
        ~MosquittoLibrary() { mosquitto_lib_cleanup(); }
        MosquittoLibrary(const MosquittoLibrary&) = delete;
        MosquittoLibrary& operator=(const MosquittoLibrary&) = delete;
    };

    // An eventfd the intake waits on beside the socket: the stop, and a request the host's
    // thread could not finish writing, wake it.
    class Wake {
    public:
        Wake();
        ~Wake();
        Wake(const Wake&) = delete;
        Wake& operator=(const Wake&) = delete;
        int Fd() const { return fd_; }
        void Signal();
        void Clear();

    private:
        int fd_;
    };

    void QuoteServerLoop();
    // The host's request may have left bytes to write: the intake writes them.
    void WakeForWrite();
    // Reads what the socket holds into the batch until `end`, or one packet only, and hands it
    // on; the library's result. One packet is read when a message comes alone (the poll waited for it
    // and the last pass read one): a read that finds the socket empty would cost as much as the
    // poll that follows.
    int ReadBatch(bool untilEmpty, std::chrono::steady_clock::time_point end);
    // The batch goes on unless the stop began.
    void HandOnBatch();

    HqQueues& queues_;
    const TickBatchSink sink_;
    const std::string defaultHost_;
    const std::int32_t defaultPort_;
    std::recursive_mutex lock_;     // the quote-server lock: guards accepting_ and the hand-on
    std::vector<TickRecord> batch_; // intake thread only
    int packetsLastPass_ = 0;       // intake thread only
    Wake wake_;
    bool accepting_ = false; // the owner link of the client: set after the connect, cleared by Stop
    std::atomic<bool> run_{false};
    std::unique_ptr<MosquittoLibrary> library_;
    std::unique_ptr<mqttServer> client_;
    std::thread loop_;
};

} // namespace quoteport
