#pragma once

// The scripted market data adapter of the terminal's tests, built as a module with the
// adapter's entry points. A test loads the same file the terminal loads and drives it through
// the functions below; the adapter delivers what it is given on a data thread of its own,
// holding its tick lock while it calls the host, as the real adapter does.

#include <cstdint>

#include "records/tick_record.h"

extern "C" {

// What the next Hq_Init answers (true until told otherwise).
typedef void (*HqScript_SetInitResultFunc)(bool result);
// Queues ticks for delivery, in order.
typedef void (*HqScript_ReplayFunc)(const TickRecord* ticks, std::int32_t count);
// Ticks handed to the host so far, and whether the adapter runs (between Hq_Init and Hq_Delete).
typedef std::int32_t (*HqScript_DeliveredFunc)();
typedef bool (*HqScript_RunningFunc)();
// The subscriptions the host holds now ("a,b,c"); the buffer is the caller's.
typedef void (*HqScript_SubscribedFunc)(char* out, std::int32_t size);
}
