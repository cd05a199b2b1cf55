// The simulated exchange as a local server: separate programs (the terminal, the copy-trading
// program, tests) trade against one exchange on 127.0.0.1. Prices and dropped connections come
// from any connected program through the control requests.
//
//   simexchange_server --setup FILE.json [--port N]
//
// Prints "listening on 127.0.0.1:PORT" once it accepts connections; ends on SIGTERM or SIGINT.

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "brokerapi/simexchange/sim_server.h"
#include "brokerapi/simexchange/sim_setup.h"

int main(int argc, char** argv) {
    std::string setupFile;
    int port = 0;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        if (option == "--setup")
            setupFile = argv[i + 1];
        else if (option == "--port")
            port = std::atoi(argv[i + 1]);
        else
            break;
    }
    if (setupFile.empty() || port < 0 || port > 65535) {
        std::fprintf(stderr, "usage: %s --setup FILE.json [--port N]\n", argv[0]);
        return 2;
    }
    std::ifstream in(setupFile, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    if (!in) {
        std::fprintf(stderr, "cannot read %s\n", setupFile.c_str());
        return 1;
    }
    auto exchange = std::make_shared<simx::SimExchange>();
    std::string error;
    if (!simx::LoadSetup(text.str(), *exchange, error)) {
        std::fprintf(stderr, "bad setup %s: %s\n", setupFile.c_str(), error.c_str());
        return 1;
    }

    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGINT);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr); // before the server's thread starts
    simx::SimServer server(exchange, port);
    if (server.Port() == 0) {
        std::fprintf(stderr, "cannot listen on 127.0.0.1:%d\n", port);
        return 1;
    }
    std::printf("listening on 127.0.0.1:%d\n", server.Port());
    std::fflush(stdout);
    int received = 0;
    sigwait(&signals, &received);
    return 0;
}
