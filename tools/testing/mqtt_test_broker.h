#pragma once

// A real mosquitto broker for tests, on 127.0.0.1 and a port that was free when it was made
// (never a default port that may be in use), and a client that publishes to it.

#include <chrono>
#include <memory>
#include <string>
#include <sys/types.h>
#include <vector>

namespace testsupport {

// A loopback TCP port nobody listens on, as the system hands one out for port 0.
int FindFreeLoopbackPort();

class MqttTestBroker {
public:
    // Picks the port and writes the configuration, with `extraConfig` lines (mosquitto.conf
    // options) at its end; Start runs it.
    explicit MqttTestBroker(const std::string& extraConfig = {});
    ~MqttTestBroker();
    MqttTestBroker(const MqttTestBroker&) = delete;
    MqttTestBroker& operator=(const MqttTestBroker&) = delete;

    // Starts the broker and waits until it accepts connections; false after 5 s without.
    bool Start();
    // Ends the broker (its clients lose the connection) and waits for it.
    void Stop();
    // Stop, then Start on the same port.
    bool Restart();
    bool IsRunning() const { return pid_ > 0; }

    const std::string& Host() const { return host_; }
    int Port() const { return port_; }

private:
    std::string host_ = "127.0.0.1";
    int port_ = 0;
    std::string folder_;
    pid_t pid_ = -1;
};

// Publishes at QoS 0 over its own connection, sent on the client's own thread.
class MqttTestPublisher {
public:
    MqttTestPublisher(const std::string& host, int port);
    ~MqttTestPublisher();
    MqttTestPublisher(const MqttTestPublisher&) = delete;
    MqttTestPublisher& operator=(const MqttTestPublisher&) = delete;

    bool IsConnected() const;
    bool Publish(const std::string& topic, const std::string& payload);
    // Waits until everything published so far has been written to the broker (`timeout` is stretched
    // as suite_testing::Scaled does).
    bool Flush(std::chrono::milliseconds timeout = std::chrono::seconds(5));

    class Client;

private:
    std::unique_ptr<Client> client_;
};

// The least a program can do with a feed: one client on a thread of its own that receives the
// topics of `filter` (every topic by default) and only counts the messages; what it costs is the
// floor of any quote adapter's intake.
class MqttTestSubscriber {
public:
    MqttTestSubscriber(const std::string& host, int port, const std::string& filter = "#");
    ~MqttTestSubscriber();
    MqttTestSubscriber(const MqttTestSubscriber&) = delete;
    MqttTestSubscriber& operator=(const MqttTestSubscriber&) = delete;

    // Connected, subscribed and its thread running.
    bool IsReady() const;
    long Messages() const;
    // The CPU seconds its thread has used so far.
    double CpuSeconds() const;
    // While on, each stamped payload's time since it was made (market_feed.h), in milliseconds;
    // read once it is off again.
    void NoteLatencies(bool on);
    std::vector<double> Latencies() const;

    class Client;

private:
    std::unique_ptr<Client> client_;
};

} // namespace testsupport
