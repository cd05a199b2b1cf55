// standin_server: a local stand-in for the maker's business, data and file servers.
//
//   standin_server [--root DIR] [--script FILE] [--keep FILE] [--port N] [--port-fd FD]
//                  [--exit-with-parent]
//
// Serves the files below DIR by request path on 127.0.0.1 (never another address), answers
// by the rules of the script FILE first ({"rules":[...]}, see protocol.h), and takes new rules
// and gives its request record over the control endpoints below /__standin/. Once it listens it
// prints "127.0.0.1:<port>", or with --port-fd writes the port and a line end to that inherited
// descriptor and closes it (how the test fixture learns the free port it got). With --keep, what
// the order replies are made of (the requests to their ordersFrom paths) is kept in that file
// and read again at the next start.

#include "platform/fd_io.h"
#include "tools/standin/protocol.h"
#include "tools/standin/service.h"

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>

namespace {

struct Options {
    std::string root;
    std::string script;
    std::string keep;
    int port = 0;
    int portFd = -1;
    bool exitWithParent = false;
};

bool ParseNumber(const char* text, int& out) {
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    if (!*text || *end || value < 0 || value > 65535) return false;
    out = static_cast<int>(value);
    return true;
}

bool ParseOptions(int argc, char** argv, Options& options) {
    for (int i = 1; i < argc; ++i) {
        const std::string name = argv[i];
        const bool hasValue = i + 1 < argc;
        if (name == "--root" && hasValue)
            options.root = argv[++i];
        else if (name == "--script" && hasValue)
            options.script = argv[++i];
        else if (name == "--keep" && hasValue)
            options.keep = argv[++i];
        else if (name == "--port" && hasValue) {
            if (!ParseNumber(argv[++i], options.port)) return false;
        } else if (name == "--port-fd" && hasValue) {
            if (!ParseNumber(argv[++i], options.portFd)) return false;
        } else if (name == "--exit-with-parent")
            options.exitWithParent = true;
        else
            return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    Options options;
    if (!ParseOptions(argc, argv, options)) {
        std::cerr << "usage: standin_server [--root DIR] [--script FILE] [--keep FILE] [--port N] [--port-fd FD] "
                     "[--exit-with-parent]\n";
        return 2;
    }
    platform::IgnoreBrokenPipe();

    std::vector<standin::Rule> script;
    if (!options.script.empty()) {
        std::ifstream in(options.script, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        try {
            if (!in) throw std::invalid_argument("cannot read " + options.script);
            script = standin::ScriptFromText(text.str());
        } catch (const std::exception& error) {
            std::cerr << "standin_server: " << error.what() << "\n";
            return 2;
        }
    }

    standin::Service service(options.root, std::move(script), options.keep);
    const int port = service.Bind(options.port);
    if (port <= 0) {
        std::cerr << "standin_server: cannot bind 127.0.0.1:" << options.port << "\n";
        return 1;
    }
    if (options.portFd >= 0) {
        const std::string line = std::to_string(port) + "\n";
        platform::FdWrite(options.portFd, line.data(), line.size());
        ::close(options.portFd);
    } else {
        std::cout << "127.0.0.1:" << port << std::endl;
    }

    // A test that dies leaves no server behind: the parent is watched while it lives.
    std::atomic<bool> running{true};
    std::thread watch;
    if (options.exitWithParent) {
        watch = std::thread([&service, &running, parent = ::getppid()] {
            while (running && ::getppid() == parent)
                std::this_thread::sleep_for(std::chrono::milliseconds(200));
            service.Stop();
        });
    }
    const bool served = service.Run();
    running = false;
    if (watch.joinable()) watch.join();
    return served ? 0 : 1;
}
