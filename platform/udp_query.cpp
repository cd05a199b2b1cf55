/*
 * Sends one UDP request and blocks for one answer, on a fresh IPv4 socket for each call; no step
 * is retried.
 */
#include "platform/udp_query.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>

#include <cstdint>

#include "platform/fd_io.h"

namespace platform {

std::optional<std::string> UdpQuery(const std::string& address, int port, std::string_view request,
                                    std::size_t maxReply, std::chrono::milliseconds timeout) {
    sockaddr_in peer{};
    peer.sin_family = AF_INET;
    peer.sin_port = htons(static_cast<std::uint16_t>(port));
    // The cast above turns 65536 into 0, so the original int is checked here, before peer is used.
    // inet_pton takes no host names.
    if (port <= 0 || port > 65535 || inet_pton(AF_INET, address.c_str(), &peer.sin_addr) != 1)
        return std::nullopt;
    UniqueFd fd(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
    if (!fd.Valid()) return std::nullopt;
    timeval wait{};
    wait.tv_sec = static_cast<time_t>(timeout.count() / 1000);
    // 1500 ms becomes 1 s and 500000 us.
    wait.tv_usec = static_cast<suseconds_t>(timeout.count() % 1000 * 1000);
    ::setsockopt(fd.Get(), SOL_SOCKET, SO_SNDTIMEO, &wait, sizeof(wait));
    ::setsockopt(fd.Get(), SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof(wait));
    if (::connect(fd.Get(), reinterpret_cast<const sockaddr*>(&peer), sizeof(peer)) != 0) return std::nullopt;
    if (::send(fd.Get(), request.data(), request.size(), 0) != static_cast<ssize_t>(request.size()))
        return std::nullopt;
    std::string reply(maxReply, '\0');
    const ssize_t got = ::recv(fd.Get(), reply.data(), reply.size(), 0);
    // An empty datagram gives 0, which is an empty reply and not a failure.
    if (got < 0) return std::nullopt;
    reply.resize(static_cast<std::size_t>(got));
    return reply;
}

} // namespace platform
