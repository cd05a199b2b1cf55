#pragma once

// Extra entry points of the stand-in spapidll.so (not part of the kit) through which a test
// gives the library its account, instruments and products and publishes prices. A test loads
// the same spapidll.so as the adapter and looks these up by name.

#include <cstdint>

#include "brokerapi/spapidll/spapidll_api.h"

extern "C" {

// Back to the state of a fresh load: no account, no lists, nothing subscribed, no thread.
typedef void (*SPSIM_ResetFunc)();
// Only a login with exactly these four values succeeds (result 0); others get result 1.
typedef void (*SPSIM_SetAccountFunc)(const char* host, std::int32_t port, const char* user,
                                     const char* password);
typedef void (*SPSIM_AddInstrumentFunc)(const char* marketCode, const char* instrumentCode);
typedef void (*SPSIM_AddProductFunc)(const char* productCode, std::uint8_t productType,
                                     const char* instrumentCode);
// The ready flag of the next list replies (1 by default).
typedef void (*SPSIM_SetListsReadyFunc)(std::int32_t ready);
// Publishes a price to the adapter when its product is subscribed; 1 when it was sent.
typedef std::int32_t (*SPSIM_PushPriceFunc)(const SpPriceRecord* price);
typedef std::int32_t (*SPSIM_IsSubscribedFunc)(const char* productCode);
typedef std::int32_t (*SPSIM_SubscribedCountFunc)();
// How often SPAPI_LoadInstrumentList was called since the last reset.
typedef std::int32_t (*SPSIM_InstrumentListRequestsFunc)();
// 1 while the library's own polling thread runs.
typedef std::int32_t (*SPSIM_IsPollingFunc)();

} // extern "C"
