#pragma once

#include <chrono>
#include <string>
#include <string_view>

namespace platform {

// The IPv4 address of `host` in dotted form: a dotted address as it is, else the first IPv4
// address the resolver gives; empty when there is none.
std::string ResolveIpv4(const std::string& host);

enum class IcmpEchoStatus {
    kAnswered,     // the echo reply came back in time
    kNoAnswer,     // no reply within the time-out, or the address is unusable
    kNotPermitted, // this process may open no ICMP socket of either kind
};

struct IcmpEchoReply {
    IcmpEchoStatus status = IcmpEchoStatus::kNoAnswer;
    int roundTripMs = 0; // whole milliseconds, when answered
    int ttl = 0;         // time-to-live of the reply, when the kernel reports it
};

// One ICMP echo request carrying `payload`, sent with time-to-live `ttl` to the dotted IPv4
// `address`; waits up to `timeout` for its own reply. Goes through a datagram ping socket, or a
// raw socket where the kernel keeps ping sockets from this process's group.
IcmpEchoReply IcmpEcho(const std::string& address, std::string_view payload, int ttl,
                       std::chrono::milliseconds timeout);

// Whether this process may open an ICMP socket of either kind.
bool IcmpEchoPermitted();

// Whether a TCP connection to the dotted IPv4 `address` and `port` is accepted within `timeout`
// (closed again at once).
bool TcpConnectsWithin(const std::string& address, int port, std::chrono::milliseconds timeout);

} // namespace platform
