#include "platform/instance_lock.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <optional>
#include <thread>
#include <utility>

#include "platform/fd_io.h"
#include "platform/pipe.h"

namespace platform {
namespace {

// A sender that stalls holds the listener no longer than this; a sender waits longer for its
// answer, so one stalled peer before it does not make it fail.
constexpr int kListenerTimeoutMs = 1000;
constexpr int kSenderTimeoutMs = 5000;
constexpr std::size_t kMaxMessage = 64 * 1024;

// The lock is an abstract-namespace socket address: only one process can bind it, and the
// kernel frees it when that process ends, however it ends. The user id keeps users apart.
bool AddressOf(const std::string& name, sockaddr_un& address, socklen_t& length) {
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    const std::string path = "futures-suite/" + std::to_string(getuid()) + "/" + name;
    if (name.empty() || path.size() + 1 > sizeof address.sun_path) return false;
    std::memcpy(address.sun_path + 1, path.data(), path.size());
    length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + path.size());
    return true;
}

void SetTimeouts(int fd, int milliseconds) {
    timeval tv{milliseconds / 1000, (milliseconds % 1000) * 1000};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
}

// A peer that went away gives an error here, never SIGPIPE.
bool SendAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        ssize_t sent = send(fd, data, size, MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR) continue;
        if (sent <= 0) return false;
        data += sent;
        size -= static_cast<std::size_t>(sent);
    }
    return true;
}

// Only processes of the same user may talk to an instance.
bool PeerIsSameUser(int fd) {
    ucred credentials{};
    socklen_t length = sizeof credentials;
    if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0) return false;
    return credentials.uid == getuid();
}

} // namespace

struct InstanceLock::State {
    UniqueFd listener;
    std::optional<Pipe> wake; // written to end the listener thread
    MessageHandler onMessage;
    std::thread thread;

    void Serve(int clientFd) {
        UniqueFd client(clientFd);
        SetTimeouts(client.Get(), kListenerTimeoutMs);
        if (!PeerIsSameUser(client.Get())) return;
        std::string message;
        char buffer[4096];
        while (message.size() <= kMaxMessage) {
            ssize_t got = read(client.Get(), buffer, sizeof buffer);
            if (got < 0 && errno == EINTR) continue;
            if (got < 0) return; // timed out or broken: not a whole message
            if (got == 0) break;
            message.append(buffer, static_cast<std::size_t>(got));
        }
        if (message.size() > kMaxMessage) return;
        const char ack = 1;
        SendAll(client.Get(), &ack, 1);
        if (onMessage) onMessage(message);
    }

    void Listen() {
        pollfd fds[2] = {{listener.Get(), POLLIN, 0}, {wake->ReadFd(), POLLIN, 0}};
        for (;;) {
            if (poll(fds, 2, -1) < 0) {
                if (errno == EINTR) continue;
                return;
            }
            if (fds[1].revents) return;
            if (fds[0].revents & POLLIN) {
                int client = accept4(listener.Get(), nullptr, nullptr, SOCK_CLOEXEC);
                if (client >= 0) Serve(client);
            }
        }
    }
};

std::unique_ptr<InstanceLock> InstanceLock::Acquire(const std::string& name, MessageHandler onMessage) {
    sockaddr_un address;
    socklen_t length;
    if (!AddressOf(name, address, length)) return nullptr;
    auto state = std::make_unique<State>();
    state->listener = UniqueFd(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!state->listener.Valid()) return nullptr;
    if (bind(state->listener.Get(), reinterpret_cast<sockaddr*>(&address), length) != 0) return nullptr;
    if (listen(state->listener.Get(), 8) != 0) return nullptr;
    state->wake = Pipe::Create();
    if (!state->wake) return nullptr;
    state->onMessage = std::move(onMessage);
    State* raw = state.get();
    state->thread = std::thread([raw] { raw->Listen(); });
    return std::unique_ptr<InstanceLock>(new InstanceLock(std::move(state)));
}

bool InstanceLock::SendToRunningInstance(const std::string& name, const std::string& message) {
    sockaddr_un address;
    socklen_t length;
    if (!AddressOf(name, address, length) || message.size() > kMaxMessage) return false;
    UniqueFd peer(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!peer.Valid()) return false;
    SetTimeouts(peer.Get(), kSenderTimeoutMs);
    if (connect(peer.Get(), reinterpret_cast<sockaddr*>(&address), length) != 0) return false;
    if (!PeerIsSameUser(peer.Get())) return false;
    if (!SendAll(peer.Get(), message.data(), message.size())) return false;
    shutdown(peer.Get(), SHUT_WR);
    char ack = 0;
    return FdReadFull(peer.Get(), &ack, 1) == 1 && ack == 1;
}

InstanceLock::InstanceLock(std::unique_ptr<State> state) : state_(std::move(state)) {}

InstanceLock::~InstanceLock() {
    const char stop = 1;
    FdWrite(state_->wake->WriteFd(), &stop, 1);
    state_->thread.join();
}

} // namespace platform
