#pragma once

// The Devir Izedo price source: the kit's older price library spapidll.so, loaded from the
// program folder and bound by entry-point name. It logs in with [SP Authority Info], loads the
// instrument and product lists, subscribes every futures product and queues each price update.

#include <atomic>
#include <deque>
#include <map>
#include <mutex>
#include <set>
#include <string>

#include "brokerapi/spapidll/spapidll_api.h"
#include "quoteport/hq_queues.h"
#include "quoteport/hq_source.h"

class LoadedLibrary;

namespace quoteport {

// The 34 entry points the source binds.
struct SpapidllEntryPoints {
    SPAPI_InitializeFunc Initialize = nullptr;
    SPAPI_UninitializeFunc Uninitialize = nullptr;
    SPAPI_PollFunc Poll = nullptr;
    SPAPI_SetBackgroundPollFunc SetBackgroundPoll = nullptr;
    SPAPI_SetLoginInfoFunc SetLoginInfo = nullptr;
    SPAPI_LoginFunc Login = nullptr;
    SPAPI_LogoutFunc Logout = nullptr;
    SPAPI_RegisterOrderRequestFailedFunc RegisterOrderRequestFailed = nullptr;
    SPAPI_RegisterLoginReplyFunc RegisterLoginReply = nullptr;
    SPAPI_RegisterOrderReportFunc RegisterOrderReport = nullptr;
    SPAPI_RegisterTradeReportFunc RegisterTradeReport = nullptr;
    SPAPI_RegisterApiPriceUpdateFunc RegisterApiPriceUpdate = nullptr;
    SPAPI_RegisterLogoutReplyFunc RegisterLogoutReply = nullptr;
    SPAPI_RegisterLoginStatusUpdateFunc RegisterLoginStatusUpdate = nullptr;
    SPAPI_RegisterLoginAccInfoFunc RegisterLoginAccInfo = nullptr;
    SPAPI_RegisterTickerUpdateFunc RegisterTickerUpdate = nullptr;
    SPAPI_RegisterPServerLinkStatusUpdateFunc RegisterPServerLinkStatusUpdate = nullptr;
    SPAPI_RegisterConnectionErrorUpdateFunc RegisterConnectionErrorUpdate = nullptr;
    SPAPI_RegisterProductListReplyFunc RegisterProductListReply = nullptr;
    SPAPI_RegisterInstrumentListReplyFunc RegisterInstrumentListReply = nullptr;
    SPAPI_RegisterPswChangeReplyFunc RegisterPswChangeReply = nullptr;
    SPAPI_RegisterProductListByCodeReplyFunc RegisterProductListByCodeReply = nullptr;
    SPAPI_SubscribePriceFunc SubscribePrice = nullptr;
    SPAPI_GetPriceCountFunc GetPriceCount = nullptr;
    SPAPI_GetPriceFunc GetPrice = nullptr;
    SPAPI_GetPriceByCodeFunc GetPriceByCode = nullptr;
    SPAPI_GetInstrumentCountFunc GetInstrumentCount = nullptr;
    SPAPI_GetInstrumentFunc GetInstrument = nullptr;
    SPAPI_GetInstrumentByCodeFunc GetInstrumentByCode = nullptr;
    SPAPI_GetProductCountFunc GetProductCount = nullptr;
    SPAPI_GetProductFunc GetProduct = nullptr;
    SPAPI_GetProductByCodeFunc GetProductByCode = nullptr;
    SPAPI_LoadInstrumentListFunc LoadInstrumentList = nullptr;
    SPAPI_LoadProductInfoListFunc LoadProductInfoList = nullptr;
};

class SPData final : public HqSource {
public:
    explicit SPData(HqQueues& queues);
    ~SPData() override;

    bool Start() override; // StartDevirIzedoSource
    bool Poll() override;  // PollDevirIzedoSource
    bool Subscribe(const std::string& code) override;
    bool Unsubscribe(const std::string& code) override;
    void Stop() override;

    // The adapter's reactions to statuses 15, 17 and 18, on its message thread.
    void LoadInstrumentList();
    void LoadProductList();
    void SubscribeFutures(); // DevirIzedoSubscribeFutures
    void SetReady() { ready_ = true; }

    bool IsReady() const { return ready_; }
    bool IsLoggedIn() const { return loggedIn_; }

    // DevirIzedoMarketOf: the market of the product's instrument; empty until both lists are in.
    std::string MarketOf(const std::string& productCode);
    // Fills `tick` from a price received now; false when a code does not fit.
    bool ToTickRecord(const SpPriceRecord& price, TickRecord& tick);

    // The product code a host code subscribes: the part after the first ".", in upper case;
    // empty when it does not fit the kit's 16-byte field.
    static std::string KitCode(const std::string& code);

private:
    bool BindEntryPoints(const LoadedLibrary& library);
    bool ChangeSubscription(const std::string& code, bool on);
    void NoteUnfitCode(const SpPriceRecord& price);
    // Copies a list the kit has loaded into `list`, keyed by `key`, and raises `loadedStatus`.
    template <class Record>
    void StoreList(bool ready, const char* message, const char* writer, std::int32_t (*count)(),
                   std::int32_t (*get)(std::int32_t, Record*), std::map<std::string, Record>& list,
                   char (Record::*key)[16], std::int32_t loadedStatus);

    // The kit's callbacks carry no context: they reach the one running source through these.
    static void OnLoginReply(std::int32_t result, char* message);
    static void OnPriceUpdate(const SpPriceRecord* price);
    static void OnInstrumentListReply(bool ready, char* message);
    static void OnProductListReply(bool ready, char* message);
    static std::mutex s_handlerLock;
    static SPData* s_running;

    HqQueues& queues_;
    SpapidllEntryPoints kit_;
    bool started_ = false;      // the library is initialised and its thread may run
    std::recursive_mutex lock_; // the SP lock: guards raw_, instruments_ and products_
    std::deque<SpPriceRecord> raw_;
    std::map<std::string, SpInstrumentRecord> instruments_;
    std::map<std::string, SpProductRecord> products_;
    std::atomic<bool> loggedIn_{false};
    std::atomic<bool> ready_{false};
    std::set<std::string> unfitCodes_; // data thread only
};

} // namespace quoteport
