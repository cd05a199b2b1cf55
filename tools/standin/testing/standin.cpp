#include "tools/standin/testing/standin.h"

#include "platform/fd_io.h"
#include "platform/pipe.h"
#include "platform/process.h"

#include <httplib.h>

#include <cstdlib>
#include <stdexcept>

namespace standin {

const std::string& StandinServer::Host() {
    static const std::string host = "127.0.0.1";
    return host;
}

StandinServer::StandinServer(const std::string& fixtureRoot, const std::vector<Rule>& script) {
    auto pipe = platform::Pipe::Create();
    if (!pipe) throw std::runtime_error("stand-in: no pipe");
    pipe->InheritWriteEnd();
    std::vector<std::string> args = {"--port-fd", std::to_string(pipe->WriteFd()), "--exit-with-parent"};
    if (!fixtureRoot.empty()) args.insert(args.end(), {"--root", fixtureRoot});
    pid_ = platform::StartProgram(STANDIN_SERVER_PATH, args);
    // The parent's own copy of the write end must go before the read: while it is open the pipe
    // has no end, and a child that died early would leave the read waiting.
    pipe->CloseWrite();
    if (pid_ < 0) throw std::runtime_error(std::string("stand-in: cannot start ") + STANDIN_SERVER_PATH);

    // The server writes its port and closes its end; an early end means it failed.
    char line[16] = {};
    const auto got = platform::FdReadFull(pipe->ReadFd(), line, sizeof line - 1);
    port_ = got > 0 ? std::atoi(line) : 0;
    if (port_ <= 0) {
        // No destructor runs for an object whose constructor throws, so the child is ended here.
        Stop();
        throw std::runtime_error("stand-in: the server did not start");
    }
    if (!script.empty()) Script(script);
}

StandinServer::~StandinServer() {
    Stop();
}

void StandinServer::Stop() {
    // A second call, such as the destructor's after an explicit Stop, finds -1 and does nothing.
    if (pid_ < 0) return;
    platform::TerminateProcess(pid_);
    platform::WaitProgram(pid_);
    pid_ = -1;
}

std::string StandinServer::Control(const std::string& method, const std::string& command,
                                   const std::string& body) const {
    httplib::Client client(Host(), port_);
    client.set_connection_timeout(5);
    client.set_read_timeout(10);
    const std::string path = std::string(kControlPrefix) + command;
    const auto result = method == "GET" ? client.Get(path) : client.Post(path, body, "application/json");
    if (!result) throw std::runtime_error("stand-in: control request failed: " + command);
    if (result->status != 200) throw std::runtime_error("stand-in: " + command + ": " + result->body);
    return result->body;
}

void StandinServer::Script(const std::vector<Rule>& rules) {
    Control("POST", "script", ScriptToText(rules));
}

std::vector<RecordedRequest> StandinServer::Requests() const {
    return RecordFromText(Control("GET", "requests", {}));
}

std::vector<RecordedRequest> StandinServer::RequestsTo(std::string_view path) const {
    std::vector<RecordedRequest> matching;
    for (RecordedRequest& request : Requests())
        if (request.path == path) matching.push_back(std::move(request));
    return matching;
}

void StandinServer::Reset() {
    Control("POST", "reset", {});
}

int DeadPort() {
    StandinServer server;
    const int port = server.Port();
    server.Stop();
    return port;
}

} // namespace standin
