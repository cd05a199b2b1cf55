/*
 * Gives a client one connection to the exchange, either as direct calls or over a socket.
 * ConnectLink looks for a registered in-process exchange first and opens a loopback TCP connection
 * when it finds none. With the first, Send runs the exchange's handler on the caller's own thread;
 * with the second, it writes a frame, and a reader thread turns arriving frames into sink calls.
 * Both kinds set a closed flag before the sink hears of a disconnect, and Send returns false from
 * then on.
 */
#include "brokerapi/simexchange/sim_link.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <charconv>
#include <mutex>
#include <thread>

#include "brokerapi/simexchange/sim_wire.h"

namespace simx {
namespace {

constexpr std::int32_t kReadFailedReason = 4097;

SimEvent Lost() {
    SimEvent event;
    event.op = SimOp::Disconnected;
    event.reason = kReadFailedReason;
    return event;
}

class InProcessLink final : public SimLink {
public:
    InProcessLink(std::shared_ptr<SimExchange> exchange, SimExchange::Sink sink)
        : exchange_(std::move(exchange)), closed_(std::make_shared<std::atomic<bool>>(false)) {
        // The callback holds the flag through its own shared pointer and not through the link, so
        // it needs neither a live link nor `id_`, which is still 0 while Connect runs.
        id_ = exchange_->Connect([closed = closed_, sink = std::move(sink)](const SimEvent& event) {
            if (event.op == SimOp::Disconnected) closed->store(true);
            sink(event);
        });
    }
    ~InProcessLink() override { exchange_->Disconnect(id_); }

    bool Send(const SimRequest& request) override {
        if (closed_->load()) return false;
        exchange_->Handle(id_, request);
        return true;
    }

private:
    std::shared_ptr<SimExchange> exchange_;
    std::shared_ptr<std::atomic<bool>> closed_;
    int id_ = 0;
};

class TcpLink final : public SimLink {
public:
    TcpLink(int fd, SimExchange::Sink sink) : fd_(fd), sink_(std::move(sink)) {
        reader_ = std::thread([this] { Read(); });
    }
    ~TcpLink() override {
        // Set before the shutdown, so that the reader it wakes does not report this intended close
        // as a lost connection.
        stopping_.store(true);
        ::shutdown(fd_, SHUT_RDWR);
        // Joined before the close; otherwise the descriptor's number could be reused while the
        // reader still calls recv on it.
        reader_.join();
        ::close(fd_);
    }

    bool Send(const SimRequest& request) override {
        if (closed_.load()) return false;
        const std::string frame = EncodeRequest(request);
        // Held for the whole frame: send may take it in pieces, and the pieces of two threads must
        // not mix.
        std::lock_guard guard(writeLock_);
        std::size_t done = 0;
        while (done < frame.size()) {
            const ssize_t n = ::send(fd_, frame.data() + done, frame.size() - done, MSG_NOSIGNAL);
            if (n <= 0) return false;
            done += static_cast<std::size_t>(n);
        }
        return true;
    }

private:
    void Read() {
        std::string buffer, body;
        char chunk[65536];
        bool told = false;
        while (!told) {
            const ssize_t n = ::recv(fd_, chunk, sizeof chunk, 0);
            if (n <= 0) break;
            buffer.append(chunk, static_cast<std::size_t>(n));
            bool broken = false;
            // One recv may bring several frames or part of one; an unfinished frame waits in
            // `buffer` for the next recv.
            while (TakeFrame(buffer, body, broken)) {
                auto event = DecodeEvent(body);
                if (!event) {
                    broken = true;
                    break;
                }
                if (event->op == SimOp::Disconnected) {
                    // Closed before anyone hears of it: a send after the news must fail.
                    told = true;
                    closed_.store(true);
                }
                sink_(*event);
                if (told) break;
            }
            if (broken) break;
        }
        closed_.store(true);
        // A Disconnected frame has already told the sink, and a link being destroyed tells it
        // nothing; other endings, a frame that does not decode included, become one Lost event.
        if (!told && !stopping_.load()) sink_(Lost());
    }

    int fd_;
    SimExchange::Sink sink_;
    std::mutex writeLock_;
    std::atomic<bool> closed_{false};
    std::atomic<bool> stopping_{false};
    std::thread reader_;
};

} // namespace

bool ParseLoopbackAddress(const std::string& address, std::string& host, int& port) {
    std::string rest = address;
    if (rest.rfind("tcp://", 0) == 0) rest.erase(0, 6);
    const auto colon = rest.rfind(':');
    if (colon == std::string::npos || colon == 0) return false;
    host = rest.substr(0, colon);
    const std::string portText = rest.substr(colon + 1);
    auto [end, error] = std::from_chars(portText.data(), portText.data() + portText.size(), port);
    // from_chars stops at the first non-digit, so `end` must be the end of the text: "41205x" is
    // refused, as are "0" and "65536".
    if (error != std::errc() || end != portText.data() + portText.size() || port <= 0 || port > 65535)
        return false;
    if (host == "localhost") host = "127.0.0.1";
    in_addr parsed{};
    if (::inet_pton(AF_INET, host.c_str(), &parsed) != 1) return false;
    return (ntohl(parsed.s_addr) >> 24) == 127;
}

std::unique_ptr<SimLink> ConnectLink(const std::string& address, SimExchange::Sink sink) {
    std::string host;
    int port = 0;
    const bool parsed = ParseLoopbackAddress(address, host, port);
    auto exchange = FindInProcess(address);
    if (!exchange && parsed) exchange = FindInProcess("tcp://" + host + ":" + std::to_string(port));
    if (exchange) return std::make_unique<InProcessLink>(std::move(exchange), std::move(sink));
    if (!parsed) return nullptr;
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return nullptr;
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<std::uint16_t>(port));
    ::inet_pton(AF_INET, host.c_str(), &to.sin_addr);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
        ::close(fd);
        return nullptr;
    }
    int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    return std::make_unique<TcpLink>(fd, std::move(sink));
}

} // namespace simx
