#include "quoteport/quote_server_source.h"

#include <cerrno>
#include <chrono>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include "platform/debug_output.h"
#include "platform/thread_priority.h"
#include "quoteport/adapter_log.h"
#include "quoteport/hq_api.h"
#include "quoteport/kw_payload.h"

namespace quoteport {
namespace {

constexpr int kKeepAliveSeconds = 60;
// The intake's longest wait with nothing to read or write: the keep-alive is looked at least
// this often.
constexpr int kIdleWaitMs = 1000;
// A pass reads until the socket is empty, or for this long in a steady stream, so that writes
// and the keep-alive get their turn.
constexpr std::chrono::microseconds kGather{1000};
// A poll that returns sooner than this found its data already queued, so more is likely to be
// behind it.
constexpr std::chrono::microseconds kQueuedWithin{10};

// Milliseconds since the machine started, as a 32-bit tick count.
std::int32_t TickCount() {
    const auto since = std::chrono::steady_clock::now().time_since_epoch();
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(since).count();
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(ms));
}

// A request that could not go out for want of a connection (not yet made, or lost and being
// remade), as opposed to one the library turns away. The session is clean, so the next
// connection starts with no subscriptions and on_connect sends the remembered topics.
bool WantsConnection(int result) {
    return result == MOSQ_ERR_NO_CONN || result == MOSQ_ERR_CONN_LOST || result == MOSQ_ERR_ERRNO;
}

} // namespace

mqttServer::mqttServer(const std::string& clientId, KWData& source)
    : source_(source), client_(mosquitto_new(clientId.c_str(), true, this)) {
    if (!client_) return;
    mosquitto_connect_callback_set(client_, [](struct mosquitto*, void* self, int rc) {
        static_cast<mqttServer*>(self)->on_connect(rc);
    });
    mosquitto_message_callback_set(client_, [](struct mosquitto*, void* self, const mosquitto_message* message) {
        static_cast<mqttServer*>(self)->on_message(message);
    });
}

mqttServer::~mqttServer() {
    if (client_) mosquitto_destroy(client_);
}

int mqttServer::SetLogin(const std::string& user, const std::string& password) {
    return mosquitto_username_pw_set(client_, user.c_str(), password.c_str());
}

int mqttServer::Connect(const std::string& host, int port, int keepAliveSeconds) {
    return mosquitto_connect(client_, host.c_str(), port, keepAliveSeconds);
}

int mqttServer::Subscribe(const std::string& topic) {
    {
        std::lock_guard guard(topicsLock_);
        ++topics_[topic];
    }
    return mosquitto_subscribe(client_, nullptr, topic.c_str(), 0);
}

int mqttServer::Unsubscribe(const std::string& topic) {
    {
        // A topic nobody subscribed is not entered, so a reconnection never subscribes it.
        std::lock_guard guard(topicsLock_);
        auto it = topics_.find(topic);
        if (it != topics_.end()) --it->second;
    }
    const int result = mosquitto_unsubscribe(client_, nullptr, topic.c_str());
    if (result != MOSQ_ERR_SUCCESS && !WantsConnection(result)) return result;
    std::lock_guard guard(topicsLock_);
    topics_.erase(topic);
    return MOSQ_ERR_SUCCESS;
}

std::map<std::string, std::int32_t> mqttServer::Topics() const {
    std::lock_guard guard(topicsLock_);
    return topics_;
}

void mqttServer::on_connect(int rc) {
    if (rc != 0) {
        AdapterLog("mqttServer::on_connect", "on_connect refused rc=" + std::to_string(rc) + "\r\n");
        return;
    }
    AdapterPrint("on_connect\n");
    AdapterLog("mqttServer::on_connect", "on_connect\r\n");
    for (const auto& [topic, count] : Topics()) {
        AdapterLog("mqttServer::on_connect",
                   "on_connect 重新订阅 " + topic + " count=" + std::to_string(count - 1) + "\r\n");
        mosquitto_subscribe(client_, nullptr, topic.c_str(), 0);
    }
}

void mqttServer::on_message(const struct mosquitto_message* message) {
    const std::string_view topic = message && message->topic ? message->topic : "";
    std::string_view payload;
    if (message && message->payload && message->payloadlen > 0)
        payload = std::string_view(static_cast<const char*>(message->payload),
                                   static_cast<std::size_t>(message->payloadlen));
    TickRecord& tick = source_.NewRecord();
    const PayloadFault fault = KW_ParsePayload(payload, tick);
    const char* reason = fault != PayloadFault::kNone ? KW_PayloadFaultText(fault) : nullptr;
    // One topic per contract: a tick of another contract on this topic is not believed.
    if (!reason && TickRecord_Text(tick.code) != topic) reason = "code differs from topic";
    if (!reason) return;
    source_.DropNewRecord();
    Drop(topic, reason);
}

void mqttServer::Drop(std::string_view topic, const char* reason) {
    const std::uint64_t count = ++dropped_;
    if (count == 1 || count % 1000 == 0)
        AdapterLog("mqttServer::on_message", "丢弃错误行情 topic=" + std::string(topic) + " " + reason +
                                                 " count=" + std::to_string(count) + "\r\n");
}

KWData::KWData(HqQueues& queues, TickBatchSink sink, std::string defaultHost, std::int32_t defaultPort)
    : queues_(queues), sink_(std::move(sink)), defaultHost_(std::move(defaultHost)),
      defaultPort_(defaultPort) {}

KWData::~KWData() {
    if (client_) Stop();
}

bool KWData::Start() {
    ConnectionSettings settings;
    ReadConnectionSettings(kMqttSection, settings);
    if (settings.IP.empty()) {
        settings.IP = defaultHost_;
        settings.Port = std::to_string(defaultPort_);
    }
    run_ = true;
    library_ = std::make_unique<MosquittoLibrary>();
    client_ = std::make_unique<mqttServer>("CLIENTID_" + std::to_string(TickCount()), *this);
    // The quote server may ask who is connecting; no account is built in.
    int result = client_->IsValid() ? MOSQ_ERR_SUCCESS : MOSQ_ERR_NOMEM;
    if (result == MOSQ_ERR_SUCCESS && !settings.User.empty()) result = client_->SetLogin(settings.User, settings.Password);
    if (result == MOSQ_ERR_SUCCESS) result = client_->Connect(settings.IP, PortNumber(settings.Port), kKeepAliveSeconds);
    if (result != MOSQ_ERR_SUCCESS) {
        AdapterLog("KWData::StartQuoteServerSource",
                   "连接失败 " + settings.IP + ":" + settings.Port + " " + mosquitto_strerror(result) + "\r\n");
        client_.reset();
        library_.reset();
        run_ = false;
        return false;
    }
    {
        std::lock_guard guard(lock_);
        accepting_ = true;
    }
    loop_ = std::thread([this] { QuoteServerLoop(); });
    queues_.PushStatusCode(kHqQuoteServerConnected);
    return true;
}

KWData::Wake::Wake() : fd_(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}

KWData::Wake::~Wake() {
    if (fd_ >= 0) close(fd_);
}

void KWData::Wake::Signal() {
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = write(fd_, &one, sizeof(one));
}

void KWData::Wake::Clear() {
    std::uint64_t count = 0;
    [[maybe_unused]] const ssize_t read = ::read(fd_, &count, sizeof(count));
}

void KWData::QuoteServerLoop() {
    platform::SetCurrentThreadName("HqMqttLoop");
    // Our own loop rather than the library's: its loop reconnects by itself and can undo a
    // disconnect that Stop gives while it reconnects, and it waits once per packet. Only this
    // thread reads, reconnects and closes the socket; a stopped source never reconnects.
    while (run_) {
        int result = MOSQ_ERR_NO_CONN;
        if (const int socket = client_->Socket(); socket >= 0) {
            pollfd waits[2] = {
                {socket, static_cast<short>(POLLIN | (client_->WantsWrite() ? POLLOUT : 0)), 0},
                {wake_.Fd(), POLLIN, 0}};
            const auto polled = std::chrono::steady_clock::now();
            const int ready = ::poll(waits, 2, kIdleWaitMs);
            const auto woke = std::chrono::steady_clock::now();
            const bool queued = woke - polled < kQueuedWithin;
            if (ready > 0 && waits[1].revents) wake_.Clear();
            result = MOSQ_ERR_SUCCESS;
            if (ready > 0 && (waits[0].revents & (POLLIN | POLLERR | POLLHUP | POLLNVAL)))
                result = ReadBatch(queued || packetsLastPass_ > 1, woke + kGather);
            // Requests made meanwhile (on_connect's, or the host's while a message was handled)
            // go out now.
            if (result == MOSQ_ERR_SUCCESS && run_ && client_->WantsWrite()) result = client_->WritePackets();
            if (result == MOSQ_ERR_SUCCESS) result = client_->KeepAlive();
        }
        if (result == MOSQ_ERR_SUCCESS || !run_) continue;
        // Lost or refused: try again after the library's usual delay, unless stopped meanwhile.
        for (int slice = 0; slice < 10 && run_; ++slice)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        if (run_) client_->Reconnect();
    }
    platform::DebugOutput("OnRespon 退出\r\n");
}

int KWData::ReadBatch(bool untilEmpty, std::chrono::steady_clock::time_point end) {
    int result = MOSQ_ERR_SUCCESS;
    bool drained = false;
    int packets = 0;
    do {
        // The library reads one packet a call and finds an empty socket as a read that would
        // block; errno is read before the host's callbacks can change it.
        errno = 0;
        result = client_->ReadPacket();
        drained = errno == EAGAIN || errno == EWOULDBLOCK;
        packets += !drained;
        // What one holding of the tick lock delivers goes on at once: its first record waits
        // no longer for the ones behind.
        if (batch_.size() >= kPollBatch) HandOnBatch();
    } while (untilEmpty && result == MOSQ_ERR_SUCCESS && !drained && run_ &&
             std::chrono::steady_clock::now() < end);
    packetsLastPass_ = packets;
    HandOnBatch();
    return result;
}

void KWData::HandOnBatch() {
    if (batch_.empty()) return;
    {
        std::lock_guard guard(lock_);
        if (accepting_) sink_(batch_);
    }
    batch_.clear();
}

void KWData::Stop() {
    platform::DebugOutput("KWBase::Delete \r\n");
    {
        std::lock_guard guard(lock_);
        if (!accepting_) return;
    }
    run_ = false;
    {
        std::lock_guard guard(lock_);
        accepting_ = false;
    }
    wake_.Signal();
    if (loop_.joinable()) loop_.join();
    // The library closes the socket once the disconnect is written: only after the intake ended.
    client_->Disconnect();
    platform::DebugOutput("KWBase::Delete 2\r\n");
    batch_.clear();
    client_.reset();
    library_.reset();
}

bool KWData::Subscribe(const std::string& code) {
    if (!client_) return false;
    // The topic is kept and subscribed by on_connect: the subscription stands.
    const int result = client_->Subscribe(code);
    WakeForWrite();
    return result == MOSQ_ERR_SUCCESS || WantsConnection(result);
}

bool KWData::Unsubscribe(const std::string& code) {
    if (!client_) return false;
    const int result = client_->Unsubscribe(code);
    WakeForWrite();
    return result == MOSQ_ERR_SUCCESS;
}

void KWData::WakeForWrite() {
    if (client_->WantsWrite()) wake_.Signal();
}

} // namespace quoteport
