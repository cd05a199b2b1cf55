#pragma once

// A broker library stand-in's connection to the simulated exchange: to the in-process
// exchange registered at the front address when there is one, else over TCP to the exchange
// server at that address (loopback addresses only).

#include <memory>
#include <string>

#include "brokerapi/simexchange/sim_exchange.h"

namespace simx {

class SimLink {
public:
    virtual ~SimLink() = default;
    // False when the connection is gone; the request is then not sent.
    virtual bool Send(const SimRequest& request) = 0;
};

// "tcp://127.0.0.1:41205" or "127.0.0.1:41205". Events reach `sink` on the exchange's or the
// link's reader thread; a lost connection is reported once as Disconnected (reason 4097), and
// nothing reaches the sink once the link is destroyed. Null when nothing answers there.
std::unique_ptr<SimLink> ConnectLink(const std::string& address, SimExchange::Sink sink);

// The host and port of an address as above; false when it has another form or the host is
// not a loopback address.
bool ParseLoopbackAddress(const std::string& address, std::string& host, int& port);

} // namespace simx
