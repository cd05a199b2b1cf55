/*
 * Walks the system's interface list once and keeps the six-byte link-layer address with the lowest
 * interface index.
 */
#include "platform/adapter_address.h"

#include <ifaddrs.h>
#include <linux/if_packet.h>
#include <net/if.h>

#include <climits>
#include <cstring>

namespace platform {

std::optional<std::array<std::uint8_t, 6>> FirstAdapterAddress() {
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return std::nullopt;
    std::optional<std::array<std::uint8_t, 6>> found;
    int bestIndex = INT_MAX;
    for (const ifaddrs* entry = list; entry != nullptr; entry = entry->ifa_next) {
        // An entry may come without an address, so null is tested before the family is read.
        if (entry->ifa_addr == nullptr || entry->ifa_addr->sa_family != AF_PACKET) continue;
        if ((entry->ifa_flags & IFF_LOOPBACK) != 0) continue;
        const auto* link = reinterpret_cast<const sockaddr_ll*>(entry->ifa_addr);
        // The list's order does not matter: indexes 3, 2, 5 end with the address of 2.
        if (link->sll_halen != 6 || link->sll_ifindex >= bestIndex) continue;
        std::array<std::uint8_t, 6> bytes{};
        std::memcpy(bytes.data(), link->sll_addr, bytes.size());
        found = bytes;
        bestIndex = link->sll_ifindex;
    }
    freeifaddrs(list);
    return found;
}

} // namespace platform
