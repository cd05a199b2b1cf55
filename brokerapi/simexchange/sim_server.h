#pragma once

// The simulated exchange served over TCP on 127.0.0.1, so that separate programs trade
// against one exchange. One thread polls every connection; each connection is one exchange
// connection, and a frame that does not parse closes it.

#include <memory>
#include <thread>

#include "brokerapi/simexchange/sim_exchange.h"

namespace simx {

class SimServer {
public:
    // Listens on 127.0.0.1:`port` (0: a free port); Port() is 0 when that failed.
    SimServer(std::shared_ptr<SimExchange> exchange, int port);
    ~SimServer();
    SimServer(const SimServer&) = delete;
    SimServer& operator=(const SimServer&) = delete;

    int Port() const { return port_; }

    struct State;

private:
    std::shared_ptr<State> state_;
    int port_ = 0;
    std::thread loop_;
};

} // namespace simx
