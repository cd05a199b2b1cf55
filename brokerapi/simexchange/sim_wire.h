#pragma once

// The exchange server's wire format: each record is a frame of a 4-byte little-endian length
// and that many bytes; the body is one byte ('Q' request, 'E' event) and the record's fields
// in their Fields() order (integers as 8 bytes little-endian, doubles as their 8 bytes, texts
// and lists as a 4-byte count and their bytes or items). A frame that does not parse whole is
// refused.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "brokerapi/simexchange/sim_records.h"

namespace simx {

// The largest body accepted; a longer length marks a broken stream.
inline constexpr std::uint32_t kMaxFrameBody = 16u << 20;

std::string EncodeRequest(const SimRequest& request); // whole frame
std::string EncodeEvent(const SimEvent& event);       // whole frame

// Bodies (without the length) back into records; nullopt when the body is malformed.
std::optional<SimRequest> DecodeRequest(std::string_view body);
std::optional<SimEvent> DecodeEvent(std::string_view body);

// Cuts the frames off the front of `buffer` one at a time: true with the body when one is
// whole; false when more bytes are needed. `broken` is set when the length is impossible.
bool TakeFrame(std::string& buffer, std::string& body, bool& broken);

} // namespace simx
