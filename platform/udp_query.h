#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// Sends `request` in one UDP datagram to the dotted IPv4 `address` and `port` and waits up to
// `timeout` (for the send and again for the answer) for one datagram of at most `maxReply`
// bytes. The socket is connected to the peer, so a datagram from any other address or port is
// never taken for the answer. Nothing on any failure (a refused port, a time-out).
std::optional<std::string> UdpQuery(const std::string& address, int port, std::string_view request,
                                    std::size_t maxReply, std::chrono::milliseconds timeout);

} // namespace platform
