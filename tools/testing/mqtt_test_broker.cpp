/*
 * Runs a real mosquitto broker on a loopback port for the tests, with a publisher and a subscriber
 * to load it. The broker object picks the port and writes the configuration when it is built;
 * Start then launches the broker under a small shell watch and waits until the port accepts a
 * client. Both clients do their network work on a thread of their own and share counters with the
 * caller through atomics. With latencies switched on, the subscriber reads the stamp in each
 * payload and notes how old it is.
 */
#include "tools/testing/mqtt_test_broker.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <pwd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <mosquittopp.h>
#include <pthread.h>
#include <thread>
#include <time.h>

#include "platform/process.h"
#include "platform/shell_command.h"
#include "platform/thread_priority.h"
#include "tools/testing/market_feed.h"
#include "tools/testing/test_deadline.h"

namespace testsupport {
namespace {

using namespace std::chrono_literals;

constexpr const char* kBrokerProgram = "/usr/sbin/mosquitto";

// Keeps libmosquitto initialised while a client of this file exists.
struct MosquittoLibrary {
    MosquittoLibrary() { mosqpp::lib_init(); }
    ~MosquittoLibrary() { mosqpp::lib_cleanup(); }
};

bool Accepts(const std::string& host, int port) {
    MosquittoLibrary library;
    mosqpp::mosquittopp probe(nullptr, true);
    // connect returns when the TCP connection stands and the MQTT greeting is sent, without
    // waiting for the broker's reply, so success means that something listens on the port.
    if (probe.connect(host.c_str(), port, 10) != MOSQ_ERR_SUCCESS) return false;
    probe.disconnect();
    return true;
}

// Started as root, the broker drops to the "mosquitto" user, which may not read the test's
// folders nor the system's access lists (it then turns every client away): it stays as the
// user who runs the test. A user other than root cannot change user, so the line is harmless.
std::string KeepUserLine() {
    // A user id with no passwd entry gives no line, which leaves the choice of user to the broker.
    const passwd* user = getpwuid(geteuid());
    return user ? std::string("user ") + user->pw_name + "\n" : std::string();
}

} // namespace

int FindFreeLoopbackPort() {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) return 0;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    socklen_t length = sizeof(address);
    int port = 0;
    // Binding to port 0 lets the kernel pick a free port, and getsockname tells which. The socket
    // is closed before returning because the broker has to bind the port itself; 0 means that a
    // step failed.
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 &&
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    close(fd);
    return port;
}

MqttTestBroker::MqttTestBroker(const std::string& extraConfig) : port_(FindFreeLoopbackPort()) {
    // Process id and port together keep the folders of brokers that run side by side apart.
    folder_ =
        (std::filesystem::temp_directory_path() /
         ("mqtt-test-broker-" + std::to_string(platform::CurrentProcessId()) + "-" + std::to_string(port_)))
            .string();
    std::filesystem::create_directories(folder_);
    // The unnamed stream is closed at the end of this statement, so the file is complete before
    // Start can hand it to the broker.
    std::ofstream(folder_ + "/mosquitto.conf") << "listener " << port_ << " " << host_ << "\n"
                                               << "allow_anonymous true\n"
                                               << "persistence false\n"
                                               << "log_dest none\n"
                                               << KeepUserLine() << extraConfig;
}

MqttTestBroker::~MqttTestBroker() {
    Stop();
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
}

bool MqttTestBroker::Start() {
    if (IsRunning()) return true;
    // The broker runs under a watch that ends it when the test process is gone, so a test
    // that crashes leaves no broker behind (nor its output pipes open).
    const std::string script = std::string(kBrokerProgram) + " -c " +
                               platform::ShellQuote(folder_ + "/mosquitto.conf") +
                               " </dev/null >/dev/null 2>&1 & broker=$!\n"
                               "trap 'kill $broker; wait $broker; exit 0' TERM\n"
                               "while kill -0 " +
                               std::to_string(platform::CurrentProcessId()) +
                               " 2>/dev/null && kill -0 $broker 2>/dev/null; do sleep 0.1; done\n"
                               "kill $broker 2>/dev/null; wait $broker\n";
    pid_ = platform::StartProgram("/bin/sh", {"-c", script});
    if (pid_ <= 0) return false;
    // A started shell does not yet mean a listening broker, hence the trial connections. If none
    // succeeds in time, Stop clears away what was started.
    if (suite_testing::WaitUntil([this] { return Accepts(host_, port_); }, 5s)) return true;
    Stop();
    return false;
}

void MqttTestBroker::Stop() {
    if (!IsRunning()) return;
    platform::TerminateProcess(pid_);
    platform::WaitProgram(pid_);
    pid_ = -1;
}

// Port and folder are set in the constructor, so the broker comes back at the same address with
// the same configuration. With persistence off, it does not bring back retained messages or
// sessions.
bool MqttTestBroker::Restart() {
    Stop();
    return Start();
}

// The library base comes first, so it is initialised before the client is made.
class MqttTestPublisher::Client : private MosquittoLibrary, public mosqpp::mosquittopp {
public:
    Client(const std::string& host, int port) : mosqpp::mosquittopp(nullptr, true) {
        connected_ = connect(host.c_str(), port, 60) == MOSQ_ERR_SUCCESS;
        // A quote feed sends each tick as it comes: without this a burst's last payloads wait
        // for the broker's delayed acknowledgement (about 40 ms) and the latencies measure that.
        const int noDelay = 1;
        // The socket exists only after connect, and the option is set before the network thread
        // starts.
        if (connected_) ::setsockopt(socket(), IPPROTO_TCP, TCP_NODELAY, &noDelay, sizeof noDelay);
        connected_ = connected_ && loop_start() == MOSQ_ERR_SUCCESS;
    }
    ~Client() override {
        // connected_ is true only if the network thread was started. disconnect has to come first:
        // loop_stop waits for that thread, which ends once the client has disconnected.
        if (!connected_) return;
        disconnect();
        loop_stop();
    }
    bool Connected() const { return connected_; }
    bool Send(const std::string& topic, const std::string& payload) {
        if (publish(nullptr, topic.c_str(), static_cast<int>(payload.size()), payload.data(), 0, false) !=
            MOSQ_ERR_SUCCESS)
            return false;
        ++sent_;
        return true;
    }
    // At QoS 0 on_publish reports that a message has been written out, not that the broker or a
    // subscriber has it. It runs on the network thread and may come before Send has raised sent_,
    // so the comparison means something only after the sends have returned.
    bool AllSent() const { return published_ == sent_; }
    void on_publish(int) override { ++published_; }

private:
    bool connected_ = false;
    std::atomic<long> sent_{0};
    std::atomic<long> published_{0};
};

MqttTestPublisher::MqttTestPublisher(const std::string& host, int port)
    : client_(std::make_unique<Client>(host, port)) {}

// Defined here because destroying client_ needs the complete Client type.
MqttTestPublisher::~MqttTestPublisher() = default;

bool MqttTestPublisher::IsConnected() const {
    return client_->Connected();
}

bool MqttTestPublisher::Publish(const std::string& topic, const std::string& payload) {
    return client_->Send(topic, payload);
}

bool MqttTestPublisher::Flush(std::chrono::milliseconds timeout) {
    return suite_testing::WaitUntil([this] { return client_->AllSent(); }, timeout);
}

// On the library's C interface with no log callback (the C++ wrapper sets one, and the library
// then formats a line for every packet): the least that taking a feed costs.
class MqttTestSubscriber::Client : private MosquittoLibrary {
public:
    Client(const std::string& host, int port, const std::string& filter)
        : client_(mosquitto_new(nullptr, true, this)) {
        if (!client_) return;
        mosquitto_message_callback_set(client_, [](mosquitto*, void* self, const mosquitto_message* message) {
            static_cast<Client*>(self)->on_message(message);
        });
        // ready_ means that both requests were handed over. The broker's answers are read only by
        // the loop below, so a message published right away can still come before the subscription
        // is in place.
        ready_ = mosquitto_connect(client_, host.c_str(), port, 60) == MOSQ_ERR_SUCCESS &&
                 mosquitto_subscribe(client_, nullptr, filter.c_str(), 0) == MOSQ_ERR_SUCCESS;
        if (!ready_) return;
        // Set before the thread starts, which would otherwise find false and end at once. The
        // thread is started in the body, when latencies_ and the atomics, declared after loop_,
        // already exist.
        run_ = true;
        loop_ = std::thread([this] {
            platform::SetCurrentThreadName("BareMqtt");
            // Each call waits up to a second for traffic. The pause after an error keeps a lost
            // connection from turning this into a busy loop.
            while (run_)
                if (mosquitto_loop(client_, 1000, 1) != MOSQ_ERR_SUCCESS) std::this_thread::sleep_for(10ms);
        });
    }
    ~Client() {
        if (ready_) {
            // The thread uses client_ until it is joined, so the handle is destroyed only
            // afterwards. Without ready_ no thread was started and there is nothing to join.
            run_ = false;
            mosquitto_disconnect(client_);
            loop_.join();
        }
        if (client_) mosquitto_destroy(client_);
    }
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;
    bool Ready() const { return ready_; }
    long Messages() const { return messages_; }
    double CpuSeconds() {
        clockid_t clock{};
        timespec t{};
        // This is the clock of the receiving thread alone, so the work of the publisher and of the
        // test stays out of the figure. It needs a ready subscriber, since only then is there a
        // thread.
        if (pthread_getcpuclockid(loop_.native_handle(), &clock) != 0 || clock_gettime(clock, &t) != 0)
            return 0;
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
    }
    void on_message(const mosquitto_message* message) {
        ++messages_;
        if (!noting_.load(std::memory_order_relaxed)) return;
        const long n = noted_.load(std::memory_order_relaxed);
        double stamp = 0;
        // Messages beyond the room in latencies_, or without a stamp, are counted above but leave
        // no latency.
        if (n >= static_cast<long>(latencies_.size()) ||
            !PayloadStamp(std::string_view(static_cast<const char*>(message->payload),
                                           static_cast<std::size_t>(message->payloadlen)),
                          stamp))
            return;
        latencies_[static_cast<std::size_t>(n)] = MillisecondsSinceStamp(stamp);
        // The slot is filled first and the count raised after it with release order; Latencies
        // reads the count with acquire order. A reader that sees 3 therefore finds slots 0 to 2
        // complete.
        noted_.store(n + 1, std::memory_order_release);
    }
    void NoteLatencies(bool on) {
        // The count goes back to 0 before noting begins, so a new run overwrites the old figures.
        // Switching off leaves them in place for Latencies.
        if (on) noted_ = 0;
        noting_ = on;
    }
    std::vector<double> Latencies() const {
        return {latencies_.begin(), latencies_.begin() + noted_.load(std::memory_order_acquire)};
    }

private:
    mosquitto* client_;
    bool ready_ = false;
    std::atomic<bool> run_{false};
    std::atomic<long> messages_{0};
    std::thread loop_;
    // Given its full size at the start and never grown, so noting a latency allocates nothing and
    // the slots do not move while another thread copies them.
    std::vector<double> latencies_ = std::vector<double>(200000);
    std::atomic<long> noted_{0};
    std::atomic<bool> noting_{false};
};

MqttTestSubscriber::MqttTestSubscriber(const std::string& host, int port, const std::string& filter)
    : client_(std::make_unique<Client>(host, port, filter)) {}

MqttTestSubscriber::~MqttTestSubscriber() = default;

bool MqttTestSubscriber::IsReady() const {
    return client_->Ready();
}

long MqttTestSubscriber::Messages() const {
    return client_->Messages();
}

double MqttTestSubscriber::CpuSeconds() const {
    return client_->CpuSeconds();
}

void MqttTestSubscriber::NoteLatencies(bool on) {
    client_->NoteLatencies(on);
}

std::vector<double> MqttTestSubscriber::Latencies() const {
    return client_->Latencies();
}

} // namespace testsupport
