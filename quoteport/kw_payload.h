#pragma once

// The quote server's message: one tick as 21 fields separated by "|" (fields after the 21st
// are ignored), numbers in decimal text, an empty number field meaning 0.

#include <string_view>

#include "records/tick_record.h"

namespace quoteport {

enum class PayloadFault {
    kNone,
    kTooFewFields,
    kNotANumber, // a number field holding anything but a finite decimal number
    kNoCode,
    kCodeTooLong,
    kExchangeTooLong,
};

inline constexpr int kPayloadFields = 21;

// Builds the tick of a payload; on a fault `tick` is not to be used.
PayloadFault KW_ParsePayload(std::string_view payload, TickRecord& tick);

const char* KW_PayloadFaultText(PayloadFault fault);

} // namespace quoteport
