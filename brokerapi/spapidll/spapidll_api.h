/*
 * Declares the binary contract with a price library that is loaded at run time: packed records,
 * callback signatures and function pointer types, with no code of its own. A user looks up each
 * entry point by name, casts it to the matching type, registers callbacks, sets the login data and
 * logs in. Replies and prices then arrive through the callbacks, while lists are read by index or
 * code. Since no library header is compiled in, the static assertions are the only check that the
 * layouts stay as written.
 */
#pragma once

// The older Devir Izedo price library "spapidll" as the market data adapter binds it: the
// records it reads (as this kit version lays them out), the callback types it registers and
// the entry points it looks up by name. The library is loaded at run time as spapidll.so.
//
// Texts are GBK, zero-terminated within their fields; integers are 32-bit.

#include <cstddef>
#include <cstdint>

#pragma pack(push, 1)

// One price update (1088 bytes).
struct SpPriceRecord {
    // Twenty price levels of 8 bytes fill offsets 0 to 159, so the quantities start at 160 and end
    // at 240; 80 reserved bytes then bring askPrice to 320. A change to one field's size must be
    // made up in the reserved bytes beside it.
    double bidPrice[20];
    std::int32_t bidQty[20];
    unsigned char reserved0[80];
    double askPrice[20];
    std::int32_t askQty[20];
    unsigned char reserved1[80];
    // Also twenty values, ending at offset 800; the 168 reserved bytes lead to open at 968.
    double lastPrice[20];
    unsigned char reserved2[168];
    double open;
    double high;
    double low;
    unsigned char reserved3[16];
    double totalVolume;
    unsigned char reserved4[8];
    std::int32_t openInterest;
    // Starts at 1028, right after the 4-byte open interest. With its 16 bytes and the 44 reserved
    // ones the record ends at 1088.
    char productCode[16];
    unsigned char reserved5[44];
};

// One instrument (176 bytes).
struct SpInstrumentRecord {
    unsigned char reserved1[12];
    char marketCode[16];
    char instrumentCode[16];
    unsigned char reserved2[132];
};

// One product (196 bytes).
struct SpProductRecord {
    char productCode[16];
    // A single byte at offset 16, which is why the instrument code further down starts at the odd
    // offset 73: 16 + 1 + 56.
    std::uint8_t productType; // 1: futures
    unsigned char reserved1[56];
    char instrumentCode[16];
    unsigned char reserved2[107];
};

#pragma pack(pop)

// The library writes these records by offset, so a shifted field would still compile and yield
// wrong prices. These assertions turn any shift into a build error.
static_assert(sizeof(SpPriceRecord) == 1088);
static_assert(offsetof(SpPriceRecord, bidQty) == 160);
static_assert(offsetof(SpPriceRecord, askPrice) == 320);
static_assert(offsetof(SpPriceRecord, askQty) == 480);
static_assert(offsetof(SpPriceRecord, lastPrice) == 640);
static_assert(offsetof(SpPriceRecord, open) == 968);
static_assert(offsetof(SpPriceRecord, high) == 976);
static_assert(offsetof(SpPriceRecord, low) == 984);
static_assert(offsetof(SpPriceRecord, totalVolume) == 1008);
static_assert(offsetof(SpPriceRecord, openInterest) == 1024);
static_assert(offsetof(SpPriceRecord, productCode) == 1028);
static_assert(sizeof(SpInstrumentRecord) == 176);
static_assert(offsetof(SpInstrumentRecord, marketCode) == 12);
static_assert(offsetof(SpInstrumentRecord, instrumentCode) == 28);
static_assert(sizeof(SpProductRecord) == 196);
static_assert(offsetof(SpProductRecord, productType) == 16);
static_assert(offsetof(SpProductRecord, instrumentCode) == 73);

inline constexpr std::uint8_t kSpProductTypeFutures = 1;

extern "C" {

// Callbacks; the library calls them on its own thread.
typedef void (*SpLoginReplyFunc)(std::int32_t result, char* message);
typedef void (*SpLogoutReplyFunc)(std::int32_t result, char* message);
typedef void (*SpPriceUpdateFunc)(const SpPriceRecord* price);
typedef void (*SpListReplyFunc)(bool ready, char* message); // instrument and product lists
typedef void (*SpListByCodeReplyFunc)(char* instrumentCode, bool ready, char* message);
// Order, trade, account and ticker records have no layout in this header and come as untyped
// pointers. Reading one would first need its record declared and checked as above.
typedef void (*SpOrderRequestFailedFunc)(std::int32_t action, const void* order, std::int32_t errorCode,
                                         char* message);
typedef void (*SpOrderReportFunc)(std::int32_t recordNo, const void* order);
typedef void (*SpTradeReportFunc)(std::int32_t recordNo, const void* trade);
typedef void (*SpLoginStatusFunc)(std::int32_t status);
typedef void (*SpAccountInfoFunc)(const void* account);
typedef void (*SpTickerFunc)(const void* ticker);
typedef void (*SpLinkStatusFunc)(std::int32_t host, std::int32_t status);
typedef void (*SpPasswordChangeReplyFunc)(std::int32_t result, char* message);

// Entry points. Results of 0 mean success.
typedef std::int32_t (*SPAPI_InitializeFunc)();
typedef std::int32_t (*SPAPI_UninitializeFunc)();
typedef std::int32_t (*SPAPI_PollFunc)();
typedef void (*SPAPI_SetBackgroundPollFunc)(bool on);
// The texts are non-const char pointers, so string literals do not convert; callers pass writable,
// zero-terminated buffers.
typedef void (*SPAPI_SetLoginInfoFunc)(char* host, std::int32_t port, char* user, char* password);
// A result of 0 only says that the request was taken. Whether the login succeeded comes later,
// through the SpLoginReplyFunc callback.
typedef std::int32_t (*SPAPI_LoginFunc)();
typedef std::int32_t (*SPAPI_LogoutFunc)();
typedef void (*SPAPI_RegisterOrderRequestFailedFunc)(SpOrderRequestFailedFunc);
typedef void (*SPAPI_RegisterLoginReplyFunc)(SpLoginReplyFunc);
typedef void (*SPAPI_RegisterOrderReportFunc)(SpOrderReportFunc);
typedef void (*SPAPI_RegisterTradeReportFunc)(SpTradeReportFunc);
typedef void (*SPAPI_RegisterApiPriceUpdateFunc)(SpPriceUpdateFunc);
typedef void (*SPAPI_RegisterLogoutReplyFunc)(SpLogoutReplyFunc);
typedef void (*SPAPI_RegisterLoginStatusUpdateFunc)(SpLoginStatusFunc);
typedef void (*SPAPI_RegisterLoginAccInfoFunc)(SpAccountInfoFunc);
typedef void (*SPAPI_RegisterTickerUpdateFunc)(SpTickerFunc);
typedef void (*SPAPI_RegisterPServerLinkStatusUpdateFunc)(SpLinkStatusFunc);
typedef void (*SPAPI_RegisterConnectionErrorUpdateFunc)(SpLinkStatusFunc);
typedef void (*SPAPI_RegisterProductListReplyFunc)(SpListReplyFunc);
typedef void (*SPAPI_RegisterInstrumentListReplyFunc)(SpListReplyFunc);
typedef void (*SPAPI_RegisterPswChangeReplyFunc)(SpPasswordChangeReplyFunc);
typedef void (*SPAPI_RegisterProductListByCodeReplyFunc)(SpListByCodeReplyFunc);
typedef std::int32_t (*SPAPI_SubscribePriceFunc)(char* productCode, std::int32_t mode); // 1 on, 0 off
typedef std::int32_t (*SPAPI_GetPriceCountFunc)();
// Indexes run from 0 to the count minus 1, and the caller supplies the record to fill. The same
// pattern holds for instruments and products.
typedef std::int32_t (*SPAPI_GetPriceFunc)(std::int32_t index, SpPriceRecord* price);
typedef std::int32_t (*SPAPI_GetPriceByCodeFunc)(char* productCode, SpPriceRecord* price);
typedef std::int32_t (*SPAPI_GetInstrumentCountFunc)();
typedef std::int32_t (*SPAPI_GetInstrumentFunc)(std::int32_t index, SpInstrumentRecord* instrument);
typedef std::int32_t (*SPAPI_GetInstrumentByCodeFunc)(char* instrumentCode, SpInstrumentRecord* instrument);
typedef std::int32_t (*SPAPI_GetProductCountFunc)();
typedef std::int32_t (*SPAPI_GetProductFunc)(std::int32_t index, SpProductRecord* product);
typedef std::int32_t (*SPAPI_GetProductByCodeFunc)(char* productCode, SpProductRecord* product);
// Asks for the list; the answer comes through the registered SpListReplyFunc, after which the
// count and get functions read the entries.
typedef std::int32_t (*SPAPI_LoadInstrumentListFunc)();
typedef std::int32_t (*SPAPI_LoadProductInfoListFunc)();

} // extern "C"
