/*
 * Opens TCP connections with a bounded connect and bounded i/o, and wraps send and receive so that
 * interrupted calls are repeated. TcpConnect resolves the host, connects a non-blocking socket
 * through ConnectWithin, makes it blocking again and sets the i/o time-outs; the descriptor is
 * handed out only when all of that succeeded.
 */
#include "platform/tcp_client.h"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <netdb.h>
#include <poll.h>
#include <sys/time.h>
#include <unistd.h>

#include <memory>

namespace platform {
namespace {

timeval ToTimeval(std::chrono::milliseconds time) {
    timeval value{};
    value.tv_sec = static_cast<time_t>(time.count() / 1000);
    // The remainder becomes microseconds: 1500 ms gives 1 s and 500000 us.
    value.tv_usec = static_cast<suseconds_t>(time.count() % 1000 * 1000);
    return value;
}

// Clears only the one flag and keeps the others. The socket time-outs set afterwards bound
// blocking calls only, so they need this.
bool SetBlocking(int fd) {
    const int flags = fcntl(fd, F_GETFL);
    return flags >= 0 && fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == 0;
}

} // namespace

bool ConnectWithin(int fd, const sockaddr* peer, socklen_t length, std::chrono::milliseconds timeout) {
    if (::connect(fd, peer, length) == 0) return true;
    // EINPROGRESS means that the attempt goes on in the background; any other error is final.
    if (errno != EINPROGRESS) return false;
    pollfd wait{fd, POLLOUT, 0};
    int ready;
    do {
        ready = ::poll(&wait, 1, static_cast<int>(timeout.count()));
    } while (ready < 0 && errno == EINTR);
    if (ready <= 0) return false;
    int error = 0;
    socklen_t size = sizeof(error);
    // Writability only tells that the attempt has ended, also when it was refused; SO_ERROR holds
    // its outcome.
    return ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) == 0 && error == 0;
}

TcpConnection TcpConnect(const std::string& host, int port, std::chrono::milliseconds connectTimeout,
                         std::chrono::milliseconds ioTimeout) {
    TcpConnection connection;
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    const std::string service = std::to_string(port);
    if (host.empty() || getaddrinfo(host.c_str(), service.c_str(), &hints, &found) != 0 || found == nullptr) {
        connection.status = TcpConnectStatus::kNoAddress;
        return connection;
    }
    std::unique_ptr<addrinfo, decltype(&freeaddrinfo)> list(found, &freeaddrinfo);
    UniqueFd fd(::socket(found->ai_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    // A failure here or at the time-outs below returns the default status, kNotConnected, with no
    // descriptor.
    if (!fd.Valid() || !ConnectWithin(fd.Get(), found->ai_addr, found->ai_addrlen, connectTimeout) ||
        !SetBlocking(fd.Get()))
        return connection;
    const timeval io = ToTimeval(ioTimeout);
    if (::setsockopt(fd.Get(), SOL_SOCKET, SO_RCVTIMEO, &io, sizeof(io)) != 0 ||
        ::setsockopt(fd.Get(), SOL_SOCKET, SO_SNDTIMEO, &io, sizeof(io)) != 0)
        return connection;
    connection.status = TcpConnectStatus::kConnected;
    connection.fd = std::move(fd);
    return connection;
}

bool TcpSendAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t sent = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR) continue;
        if (sent <= 0) return false;
        // send() may take only part of the bytes: with 4 of 10 sent, the next round offers the
        // remaining 6. An empty view succeeds without a call.
        bytes.remove_prefix(static_cast<std::size_t>(sent));
    }
    return true;
}

std::ptrdiff_t TcpReceive(int fd, void* buffer, std::size_t size) {
    ssize_t received;
    do {
        received = ::recv(fd, buffer, size, 0);
    } while (received < 0 && errno == EINTR);
    return received;
}

std::string LocalHostName() {
    char name[HOST_NAME_MAX + 1] = {};
    // A name that was cut may come back unterminated; the last byte is left out of the call and
    // stays zero.
    if (::gethostname(name, sizeof(name) - 1) != 0) return {};
    return name;
}

} // namespace platform
