#pragma once

// The boundary of the market data adapter Quoteport.so: six plain C functions that a host
// looks up by name, the two callbacks it hands in, and the status codes it receives.

#include <cstdint>

#include "records/tick_record.h"

// Status codes that reach the host's message callback.
enum HqStatusCode : std::int32_t {
    kHqCtpLoginOk = 1,
    kHqCtpLoginFailed = 2,
    kHqCtpOutsideSession = 3,
    kHqCtpLogout = 4,
    kHqCtpContractFileError = 5,
    kHqCtpErrorReply = 6,
    kHqQuoteServerConnected = 12,
    kHqSpLibraryMissing = 14,
    kHqSpLoginOk = 15,
    kHqSpLoginFailed = 16,
    kHqSpInstrumentListLoaded = 17,
    kHqSpProductListLoaded = 18,
};

// The six exports are the module's only visible symbols.
#define HQ_EXPORT __attribute__((visibility("default")))

extern "C" {

// Both callbacks get a pointer the adapter owns, valid only during the call. The data
// callback runs on the adapter's data thread with the adapter's tick lock held: it must not
// call Hq_Delete nor wait for the adapter.
typedef void (*HqDataCallback)(const TickRecord* tick);
typedef void (*HqMsgCallback)(const std::int32_t* statusCode);

// Starts the sources enabled in config/config.ini; true when one came up within about
// 100 ms. `host` and `port` are the quote server's, used when [MqttServer] names none.
HQ_EXPORT bool Hq_Init(HqDataCallback dataCallback, HqMsgCallback msgCallback, const char* host,
                       std::int32_t port);
// Stops the sources and both delivery threads; nothing of the adapter runs afterwards.
HQ_EXPORT void Hq_Delete();
HQ_EXPORT void Hq_SetDataFun(HqDataCallback dataCallback);
HQ_EXPORT void Hq_SetMsgFun(HqMsgCallback msgCallback);
// Subscribes (unsubscribes) one contract at exactly one source.
HQ_EXPORT bool Hq_Sub_Code(const char* code);
HQ_EXPORT bool Hq_UnSub_Code(const char* code);

// The types a host binds the exports with.
typedef bool (*Hq_InitFunc)(HqDataCallback, HqMsgCallback, const char*, std::int32_t);
typedef void (*Hq_DeleteFunc)();
typedef void (*Hq_SetDataFunFunc)(HqDataCallback);
typedef void (*Hq_SetMsgFunFunc)(HqMsgCallback);
typedef bool (*Hq_Sub_CodeFunc)(const char*);
typedef bool (*Hq_UnSub_CodeFunc)(const char*);

} // extern "C"
