/*
 * Runs an exchange behind a loopback TCP port with a single poll loop. The loop reads request
 * frames, hands the decoded requests to the exchange and writes out what the sinks have queued. A
 * sink may run on another thread, so it appends to the client's buffer under `lock` and wakes the
 * loop through an eventfd. Sinks take `lock` while the exchange's own lock is held, so Connect,
 * Disconnect and Handle are called here without `lock`; the opposite order could deadlock.
 */
#include "brokerapi/simexchange/sim_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <map>
#include <mutex>
#include <vector>

#include "brokerapi/simexchange/sim_wire.h"

namespace simx {

struct SimServer::State {
    struct Client {
        int fd = -1;
        int exchangeId = 0;
        std::string in;
        std::string out;      // guarded by lock
        bool closing = false; // guarded by lock: close once `out` is written
    };

    std::shared_ptr<SimExchange> exchange;
    int listenFd = -1;
    int wakeFd = -1;
    std::mutex lock;
    bool stopping = false;
    std::map<int, Client> clients; // by fd

    void Wake() {
        const std::uint64_t one = 1;
        [[maybe_unused]] ssize_t n = ::write(wakeFd, &one, sizeof one);
    }

    void Accept() {
        const int fd = ::accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0) return;
        {
            // The entry exists before Connect, because an event sent during that call would
            // otherwise find no client and be dropped.
            std::lock_guard guard(lock);
            clients[fd].fd = fd;
        }
        // The sink runs under the exchange's lock: it only queues the frame for this thread.
        const int id = exchange->Connect([this, fd](const SimEvent& event) {
            {
                std::lock_guard guard(lock);
                auto it = clients.find(fd);
                if (it == clients.end()) return;
                it->second.out += EncodeEvent(event);
                if (event.op == SimOp::Disconnected) it->second.closing = true;
            }
            Wake();
        });
        std::lock_guard guard(lock);
        clients[fd].exchangeId = id;
    }

    void Close(int fd) {
        int id = 0;
        {
            std::lock_guard guard(lock);
            auto it = clients.find(fd);
            if (it == clients.end()) return;
            id = it->second.exchangeId;
            // Erased before Disconnect, so an event that arrives in between finds no entry and is
            // dropped.
            clients.erase(it);
        }
        exchange->Disconnect(id);
        ::close(fd);
    }

    // Reads what arrived; false when the connection ended or sent a broken frame.
    bool Read(int fd) {
        std::string in;
        int id = 0;
        {
            std::lock_guard guard(lock);
            auto it = clients.find(fd);
            if (it == clients.end()) return false;
            id = it->second.exchangeId;
        }
        char chunk[65536];
        const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
        if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) return false;
        if (n < 0) return true;
        // Requests are decoded under the lock but handled after it, since Handle may call the sink
        // on this very thread, and the sink locks the same mutex. A broken frame returns before
        // any request of this read is handled.
        std::vector<SimRequest> requests;
        {
            std::lock_guard guard(lock);
            std::string& buffer = clients[fd].in;
            buffer.append(chunk, static_cast<std::size_t>(n));
            std::string body;
            bool broken = false;
            while (TakeFrame(buffer, body, broken)) {
                auto request = DecodeRequest(body);
                if (!request) return false;
                requests.push_back(std::move(*request));
            }
            if (broken) return false;
        }
        for (const SimRequest& request : requests)
            exchange->Handle(id, request);
        return true;
    }

    // Writes what is queued; false when the connection is to be closed.
    bool Write(int fd) {
        std::lock_guard guard(lock);
        auto it = clients.find(fd);
        if (it == clients.end()) return false;
        Client& c = it->second;
        while (!c.out.empty()) {
            const ssize_t n = ::send(fd, c.out.data(), c.out.size(), MSG_NOSIGNAL);
            // The socket's buffer is full or a signal came; the rest stays queued, and Loop asks
            // for POLLOUT while it does.
            if (n < 0 && (errno == EAGAIN || errno == EINTR)) return true;
            if (n <= 0) return false;
            c.out.erase(0, static_cast<std::size_t>(n));
        }
        // A closing client is kept until its queue is empty, so the Disconnected frame is sent
        // before the socket closes.
        return !c.closing;
    }

    void Loop() {
        for (;;) {
            std::vector<pollfd> fds{{listenFd, POLLIN, 0}, {wakeFd, POLLIN, 0}};
            {
                std::lock_guard guard(lock);
                if (stopping) break;
                // POLLOUT is asked for only with bytes to write or a close to finish; an idle
                // socket is nearly always writable and would make poll return at once.
                for (auto& [fd, c] : clients)
                    fds.push_back({fd, static_cast<short>(POLLIN | (c.out.empty() && !c.closing ? 0 : POLLOUT)), 0});
            }
            if (::poll(fds.data(), fds.size(), 1000) < 0) continue;
            // Reading sets the eventfd's counter back to 0, however many Wake calls added to it;
            // left unread, it would make poll return at once.
            if (fds[1].revents & POLLIN) {
                std::uint64_t count;
                [[maybe_unused]] ssize_t n = ::read(wakeFd, &count, sizeof count);
            }
            if (fds[0].revents & POLLIN) Accept();
            for (std::size_t i = 2; i < fds.size(); ++i) {
                const int fd = fds[i].fd;
                bool keep = true;
                if (fds[i].revents & (POLLIN | POLLHUP | POLLERR)) keep = Read(fd);
                // Tried even without POLLOUT, so replies queued by the Read above go out in the
                // same round.
                if (keep) keep = Write(fd);
                if (!keep) Close(fd);
            }
        }
        // Close takes the lock itself and erases from `clients`, so the descriptors are copied
        // first.
        std::vector<int> open;
        {
            std::lock_guard guard(lock);
            for (auto& [fd, c] : clients)
                open.push_back(fd);
        }
        for (int fd : open)
            Close(fd);
    }
};

SimServer::SimServer(std::shared_ptr<SimExchange> exchange, int port) : state_(std::make_shared<State>()) {
    state_->exchange = std::move(exchange);
    state_->wakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int one = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_port = htons(static_cast<std::uint16_t>(port));
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof at;
    // A failure leaves `port_` at 0 and starts no thread. For port 0 the system picks a free one,
    // and getsockname puts its number into `at`.
    if (fd < 0 || state_->wakeFd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&at), sizeof at) != 0 ||
        ::listen(fd, 16) != 0 || ::getsockname(fd, reinterpret_cast<sockaddr*>(&at), &size) != 0) {
        if (fd >= 0) ::close(fd);
        return;
    }
    state_->listenFd = fd;
    port_ = ntohs(at.sin_port);
    loop_ = std::thread([state = state_] { state->Loop(); });
}

SimServer::~SimServer() {
    if (loop_.joinable()) {
        {
            std::lock_guard guard(state_->lock);
            state_->stopping = true;
        }
        // Without this the loop would see `stopping` only once poll returns, up to a second later.
        state_->Wake();
        loop_.join();
    }
    // Closed after the join, because the loop polls both descriptors until it ends.
    if (state_->listenFd >= 0) ::close(state_->listenFd);
    if (state_->wakeFd >= 0) ::close(state_->wakeFd);
}

} // namespace simx
