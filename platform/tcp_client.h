#pragma once

#include <sys/socket.h>

#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>

#include "platform/fd_io.h"

namespace platform {

enum class TcpConnectStatus {
    kConnected,
    kNoAddress,    // the host name gives no address
    kNotConnected, // refused, unreachable or not accepted within the time-out
};

struct TcpConnection {
    TcpConnectStatus status = TcpConnectStatus::kNotConnected;
    UniqueFd fd; // a blocking socket whose sends and receives give up after the i/o time-out
};

// Connects to the first address of `host` (a name or a dotted address) at `port`, waiting at
// most `connectTimeout`.
TcpConnection TcpConnect(const std::string& host, int port, std::chrono::milliseconds connectTimeout,
                         std::chrono::milliseconds ioTimeout);

// Connects the non-blocking socket `fd` to `peer`, waiting at most `timeout`: true when connected.
bool ConnectWithin(int fd, const sockaddr* peer, socklen_t length, std::chrono::milliseconds timeout);

// Sends every byte (a peer that went away is an error, never a signal): false on an error or
// the i/o time-out.
bool TcpSendAll(int fd, std::string_view bytes);

// One receive: the count read, 0 when the peer closed, -1 on an error or the i/o time-out.
std::ptrdiff_t TcpReceive(int fd, void* buffer, std::size_t size);

// This computer's host name; empty when it has none.
std::string LocalHostName();

} // namespace platform
