/*
 * Probes whether an IPv4 host can be reached, by ICMP echo or TCP connect, and turns host names
 * into the dotted form both probes take. An echo opens a socket, builds and checksums its packet,
 * sends it once, then polls until a reply matches or the deadline passes. Whether the socket is
 * raw travels along, since it decides where the ICMP header starts and whether the identifier is
 * compared. The probes do no name lookup, so a caller with a host name resolves it first. Only the
 * sequence counter outlives a call.
 */
#include "platform/net_probe.h"

#include <arpa/inet.h>
#include <errno.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/ip.h>
#include <netinet/ip_icmp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>

#include "platform/fd_io.h"
#include "platform/tcp_client.h"

namespace platform {
namespace {

using SteadyClock = std::chrono::steady_clock;

// inet_pton takes nothing but four decimal parts, so a host name or empty text gives no address
// and starts no lookup. The port is cut to 16 bits, so a caller must check its range itself: 65616
// would become 80.
std::optional<sockaddr_in> DottedAddress(const std::string& address, int port) {
    sockaddr_in peer{};
    peer.sin_family = AF_INET;
    peer.sin_port = htons(static_cast<std::uint16_t>(port));
    if (inet_pton(AF_INET, address.c_str(), &peer.sin_addr) != 1) return std::nullopt;
    return peer;
}

// Adds the data up as big-endian 16-bit words and returns the complement in network order. The
// bytes 08 00 00 01 00 02 add up to 0x0803 and give 0xF7FC. The packet's checksum field must still
// be zero while this runs.
std::uint16_t InternetChecksum(const unsigned char* data, std::size_t size) {
    std::uint32_t sum = 0;
    for (std::size_t i = 0; i + 1 < size; i += 2)
        sum += static_cast<std::uint32_t>(data[i] << 8 | data[i + 1]);
    // An odd last byte counts as the high half of a word whose low half is zero.
    if (size % 2 != 0) sum += static_cast<std::uint32_t>(data[size - 1] << 8);
    // Carries above 16 bits are added back in until none is left: 0x1FFFE becomes 0xFFFE + 1 =
    // 0xFFFF.
    while (sum >> 16)
        sum = (sum & 0xFFFF) + (sum >> 16);
    return htons(static_cast<std::uint16_t>(~sum));
}

// Identifier and sequence number of the next echo, so concurrent echoes on raw sockets (which
// all see every reply) each pick out their own.
std::uint16_t NextSequence() {
    static std::atomic<std::uint16_t> sequence{0};
    // After 65535 the counter wraps to 0, so a number comes round again only after 65536 echoes.
    return ++sequence;
}

// Errors that mean the socket kind is barred or not offered here. Others, such as running out of
// descriptors, leave the echo's status at kNoAnswer.
bool PermissionRefused(int error) {
    return error == EACCES || error == EPERM || error == EPROTONOSUPPORT || error == EAFNOSUPPORT;
}

// The kinds of ICMP socket in the order they are tried.
struct IcmpSocket {
    UniqueFd fd;
    bool raw = false;
};

// IcmpEcho reads errno after an empty result, so nothing that could change it belongs after the
// raw attempt.
std::optional<IcmpSocket> OpenIcmpSocket() {
    UniqueFd ping(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_ICMP));
    if (ping.Valid()) return IcmpSocket{std::move(ping), false};
    UniqueFd raw(::socket(AF_INET, SOCK_RAW | SOCK_CLOEXEC, IPPROTO_ICMP));
    if (raw.Valid()) return IcmpSocket{std::move(raw), true};
    return std::nullopt;
}

// Finds our echo reply in one received datagram; a raw socket delivers the IP header first,
// a ping socket only the ICMP message (its identifier is the kernel's choice).
bool IsOurReply(const unsigned char* data, std::size_t size, bool raw, std::uint16_t id,
                std::uint16_t sequence, const sockaddr_in& peer, const sockaddr_in& from, int& ttl) {
    if (from.sin_addr.s_addr != peer.sin_addr.s_addr) return false;
    std::size_t offset = 0;
    if (raw) {
        if (size < sizeof(iphdr)) return false;
        // The low four bits of the first byte are the IP header length in 32-bit words: 0x45 means
        // 5 * 4 = 20 bytes, and IP options make it longer.
        offset = static_cast<std::size_t>(data[0] & 0x0F) * 4;
        // Byte 8 of the IP header is its time-to-live; for a ping socket the caller's value from
        // the control message stands.
        ttl = data[8];
    }
    if (size < offset + sizeof(icmphdr)) return false;
    icmphdr header;
    // Copied out because the header may start at an offset not aligned for icmphdr.
    std::memcpy(&header, data + offset, sizeof(header));
    if (header.type != ICMP_ECHOREPLY || ntohs(header.un.echo.sequence) != sequence) return false;
    return !raw || ntohs(header.un.echo.id) == id;
}

// Looks for the time-to-live that IP_RECVTTL makes the kernel attach to a datagram; 0 when none is
// attached.
int TtlFromControl(msghdr& message) {
    for (cmsghdr* c = CMSG_FIRSTHDR(&message); c != nullptr; c = CMSG_NXTHDR(&message, c)) {
        if (c->cmsg_level == IPPROTO_IP && c->cmsg_type == IP_TTL) {
            int ttl = 0;
            std::memcpy(&ttl, CMSG_DATA(c), sizeof(ttl));
            return ttl;
        }
    }
    return 0;
}

} // namespace

std::string ResolveIpv4(const std::string& host) {
    if (host.empty()) return {};
    if (DottedAddress(host, 0)) return host;
    addrinfo hints{};
    hints.ai_family = AF_INET;
    // Naming one socket type keeps the resolver from listing each address once per type.
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || found == nullptr) return {};
    // Frees the whole resolver list on each return below.
    std::unique_ptr<addrinfo, decltype(&freeaddrinfo)> list(found, &freeaddrinfo);
    char text[INET_ADDRSTRLEN] = {};
    const auto* address = reinterpret_cast<const sockaddr_in*>(list->ai_addr);
    if (inet_ntop(AF_INET, &address->sin_addr, text, sizeof(text)) == nullptr) return {};
    return text;
}

IcmpEchoReply IcmpEcho(const std::string& address, std::string_view payload, int ttl,
                       std::chrono::milliseconds timeout) {
    IcmpEchoReply reply;
    const std::optional<sockaddr_in> peer = DottedAddress(address, 0);
    if (!peer) return reply;
    std::optional<IcmpSocket> icmp = OpenIcmpSocket();
    if (!icmp) {
        if (PermissionRefused(errno)) reply.status = IcmpEchoStatus::kNotPermitted;
        return reply;
    }
    const int fd = icmp->fd.Get();
    ::setsockopt(fd, IPPROTO_IP, IP_TTL, &ttl, sizeof(ttl));
    const int on = 1;
    ::setsockopt(fd, IPPROTO_IP, IP_RECVTTL, &on, sizeof(on));

    const std::uint16_t sequence = NextSequence();
    const auto id = static_cast<std::uint16_t>(::getpid());
    std::string packet(sizeof(icmphdr), '\0');
    icmphdr header{};
    header.type = ICMP_ECHO;
    header.un.echo.id = htons(id);
    header.un.echo.sequence = htons(sequence);
    std::memcpy(packet.data(), &header, sizeof(header));
    packet.append(payload);
    // Computed over header and payload together while the checksum field is still zero, then
    // patched in without htons, as it is already in network order.
    const std::uint16_t checksum =
        InternetChecksum(reinterpret_cast<const unsigned char*>(packet.data()), packet.size());
    std::memcpy(packet.data() + offsetof(icmphdr, checksum), &checksum, sizeof(checksum));

    const SteadyClock::time_point start = SteadyClock::now();
    if (::sendto(fd, packet.data(), packet.size(), 0, reinterpret_cast<const sockaddr*>(&*peer),
                 sizeof(*peer)) < 0)
        return reply;
    const SteadyClock::time_point deadline = start + timeout;
    // A longer reply is cut off here, which does no harm: matching needs only the headers.
    unsigned char buffer[1500];
    // Aligned because the CMSG macros read cmsghdr structures straight out of these bytes.
    alignas(cmsghdr) unsigned char control[64];
    // Each pass works out the time left afresh, so foreign datagrams and interruptions do not
    // extend the wait. With a time-out of 0 the request is sent but no reply is awaited.
    for (SteadyClock::time_point now = start; now < deadline; now = SteadyClock::now()) {
        pollfd wait{fd, POLLIN, 0};
        // Rounded up: with 0.4 ms left, rounding down would give poll a time-out of 0 and make the
        // loop spin until the deadline.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - now);
        const int ready = ::poll(&wait, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) break;
        sockaddr_in from{};
        iovec io{buffer, sizeof(buffer)};
        msghdr message{};
        message.msg_name = &from;
        message.msg_namelen = sizeof(from);
        message.msg_iov = &io;
        message.msg_iovlen = 1;
        message.msg_control = control;
        message.msg_controllen = sizeof(control);
        const ssize_t got = ::recvmsg(fd, &message, 0);
        if (got < 0) continue;
        int replyTtl = TtlFromControl(message);
        if (!IsOurReply(buffer, static_cast<std::size_t>(got), icmp->raw, id, sequence, *peer, from,
                        replyTtl))
            continue;
        reply.status = IcmpEchoStatus::kAnswered;
        reply.ttl = replyTtl;
        // Cut to whole milliseconds, so an answer after 0.7 ms is reported as 0.
        reply.roundTripMs = static_cast<int>(
            std::chrono::duration_cast<std::chrono::milliseconds>(SteadyClock::now() - start).count());
        return reply;
    }
    return reply;
}

bool IcmpEchoPermitted() {
    return OpenIcmpSocket().has_value();
}

bool TcpConnectsWithin(const std::string& address, int port, std::chrono::milliseconds timeout) {
    const std::optional<sockaddr_in> peer = DottedAddress(address, port);
    // The port is tested in its original form, since the copy in the address has already been cut
    // to 16 bits.
    if (!peer || port <= 0 || port > 65535) return false;
    // Non-blocking, so that connect returns at once and the wait can be bounded by the time-out.
    UniqueFd fd(::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    if (!fd.Valid()) return false;
    return ConnectWithin(fd.Get(), reinterpret_cast<const sockaddr*>(&*peer), sizeof(*peer), timeout);
}

} // namespace platform
