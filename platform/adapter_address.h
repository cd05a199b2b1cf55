#pragma once

#include <array>
#include <cstdint>
#include <optional>

namespace platform {

// The hardware address of the machine's first network adapter: the first interface by index
// that is not the loopback and has a link-layer address; nothing when there is none.
std::optional<std::array<std::uint8_t, 6>> FirstAdapterAddress();

} // namespace platform
