#pragma once

// Test fixture for code that talks HTTP: starts the stand-in server (standin_server) as a
// child process on a free loopback port, scripts it and reads what it received.
//
//   standin::StandinServer server(fixtureRoot);
//   server.Script({standin::Rule::For("/a.json").Times(2).Status(503).Body("busy")});
//   ... code under test fetches 127.0.0.1:server.Port()/a.json ...
//   EXPECT_EQ(server.Requests().size(), 3u);

#include "tools/standin/protocol.h"

#include <sys/types.h>

#include <string>
#include <string_view>
#include <vector>

namespace standin {

class StandinServer {
public:
    // Starts the server serving the files below `fixtureRoot` (none when empty) with
    // `script` as its start rules. Throws std::runtime_error when it does not come up.
    explicit StandinServer(const std::string& fixtureRoot = {}, const std::vector<Rule>& script = {});
    ~StandinServer(); // ends the server
    StandinServer(const StandinServer&) = delete;
    StandinServer& operator=(const StandinServer&) = delete;

    static const std::string& Host(); // "127.0.0.1"
    int Port() const { return port_; }

    // Replaces the rules (their answer counts start afresh). Throws when refused.
    void Script(const std::vector<Rule>& rules);
    // Every request received so far, oldest first, bodies included.
    std::vector<RecordedRequest> Requests() const;
    // The requests whose decoded path is `path`.
    std::vector<RecordedRequest> RequestsTo(std::string_view path) const;
    // Start rules back, record emptied, stalled answers released.
    void Reset();
    // Ends the server; its port then refuses connections.
    void Stop();

private:
    std::string Control(const std::string& method, const std::string& command, const std::string& body) const;

    pid_t pid_ = -1;
    int port_ = 0;
};

// A loopback port that refuses connections: that of a stand-in started and stopped at once.
int DeadPort();

} // namespace standin
