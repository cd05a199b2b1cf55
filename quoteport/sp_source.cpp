/*
 * Takes prices from a library that calls back on its own and hands them to the host in batches.
 * Start binds the library, registers the handlers and logs in; the handlers find the source
 * through s_running, and price updates wait in raw_ until Poll turns them into ticks for the
 * queues. The instrument and product lists are copied into two maps, which MarketOf joins to name
 * each tick's exchange. Handlers take s_handlerLock first and lock_ second, so code holding lock_
 * must not take s_handlerLock.
 */
#include "quoteport/sp_source.h"

#include <chrono>
#include <vector>

#include "brokerapi/field_text.h"
#include "platform/clock.h"
#include "platform/loaded_library.h"
#include "quoteport/adapter_config.h"
#include "quoteport/adapter_log.h"
#include "quoteport/hq_api.h"

namespace quoteport {
namespace {

// One byte of the field is kept for the terminating zero: a 16-byte field leaves 15 characters.
constexpr std::size_t kKitCodeMaxLength = sizeof(SpProductRecord::productCode) - 1;

// Changes only ASCII a to z, whatever the locale; digits, signs and other bytes pass through as
// they are.
std::string UpperCase(std::string text) {
    for (char& c : text)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return text;
}

// Seconds since the clock's epoch with the milliseconds as the fraction: 1234567 ms gives 1234 +
// 0.567 = 1234.567.
double NowWithMilliseconds() {
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(platform::Now().time_since_epoch()).count();
    return static_cast<double>(ms / 1000) + static_cast<double>(ms % 1000) / 1000.0;
}

} // namespace

std::mutex SPData::s_handlerLock;
SPData* SPData::s_running = nullptr;

SPData::SPData(HqQueues& queues) : queues_(queues) {}

SPData::~SPData() {
    Stop();
}

// True means only that the login call was accepted with 0; loggedIn_ is set by OnLoginReply.
// Missing settings are logged and do not end the start.
bool SPData::Start() {
    // No console prompt inside a loadable module: missing settings stay empty.
    ConnectionSettings settings;
    if (!ReadConnectionSettings(kSpSection, settings))
        AdapterLog("SPData::StartDevirIzedoSource", "[SP Authority Info] 没有 IP\r\n");
    // By full path from the program folder, never through the loader's search path.
    const std::string path = GetProgramFolder() + "spapidll.so";
    const LoadedLibrary* library = LoadedLibrary::Load(path);
    if (!library) {
        AdapterLog("SPData::StartDevirIzedoSource", "加载失败 " + LoadedLibrary::LastError() + "\r\n");
        queues_.PushStatusCode(kHqSpLibraryMissing);
        return false;
    }
    {
        // Set before the binding, because BindEntryPoints already registers the handlers, and a
        // handler that finds no running source drops what it was given.
        std::lock_guard guard(s_handlerLock);
        s_running = this;
    }
    if (!BindEntryPoints(*library)) {
        // Some handlers may be registered by now; with s_running cleared they do nothing.
        std::lock_guard guard(s_handlerLock);
        s_running = nullptr;
        queues_.PushStatusCode(kHqSpLibraryMissing);
        return false;
    }
    if (kit_.Initialize() != 0) return false;
    // Set as soon as the library is initialised, so that Stop logs out and uninitialises it even
    // when the login below fails.
    started_ = true;
    kit_.SetBackgroundPoll(true);
    kit_.SetLoginInfo(settings.IP.data(), PortNumber(settings.Port), settings.User.data(),
                      settings.Password.data());
    return kit_.Login() == 0;
}

// Fills the slots in order and registers each handler once its slot is bound. The first missing
// name ends the work: every later bind returns false without a lookup, so without SPAPI_Login, for
// example, no handler is registered at all.
bool SPData::BindEntryPoints(const LoadedLibrary& library) {
    const char* missing = nullptr;
    auto bind = [&](const char* name, auto& slot) {
        if (missing) return false;
        if (library.Bind(name, slot)) return true;
        missing = name;
        return false;
    };
    // Kinds of callback the price source has no use for.
    auto none = [](auto...) {};

    bind("SPAPI_Initialize", kit_.Initialize);
    bind("SPAPI_Uninitialize", kit_.Uninitialize);
    bind("SPAPI_Poll", kit_.Poll);
    bind("SPAPI_SetBackgroundPoll", kit_.SetBackgroundPoll);
    bind("SPAPI_SetLoginInfo", kit_.SetLoginInfo);
    bind("SPAPI_Login", kit_.Login);
    bind("SPAPI_Logout", kit_.Logout);
    // A registration is called only after its own bind succeeded, since the slot is null
    // otherwise. The empty lambda captures nothing and takes any arguments, so it converts to each
    // callback type it is passed as.
    if (bind("SPAPI_RegisterOrderRequestFailed", kit_.RegisterOrderRequestFailed))
        kit_.RegisterOrderRequestFailed(none);
    if (bind("SPAPI_RegisterLoginReply", kit_.RegisterLoginReply)) kit_.RegisterLoginReply(&OnLoginReply);
    if (bind("SPAPI_RegisterOrderReport", kit_.RegisterOrderReport)) kit_.RegisterOrderReport(none);
    if (bind("SPAPI_RegisterTradeReport", kit_.RegisterTradeReport)) kit_.RegisterTradeReport(none);
    if (bind("SPAPI_RegisterApiPriceUpdate", kit_.RegisterApiPriceUpdate))
        kit_.RegisterApiPriceUpdate(&OnPriceUpdate);
    if (bind("SPAPI_RegisterLogoutReply", kit_.RegisterLogoutReply)) kit_.RegisterLogoutReply(none);
    if (bind("SPAPI_RegisterLoginStatusUpdate", kit_.RegisterLoginStatusUpdate))
        kit_.RegisterLoginStatusUpdate(none);
    if (bind("SPAPI_RegisterLoginAccInfo", kit_.RegisterLoginAccInfo)) kit_.RegisterLoginAccInfo(none);
    if (bind("SPAPI_RegisterTickerUpdate", kit_.RegisterTickerUpdate)) kit_.RegisterTickerUpdate(none);
    if (bind("SPAPI_RegisterPServerLinkStatusUpdate", kit_.RegisterPServerLinkStatusUpdate))
        kit_.RegisterPServerLinkStatusUpdate(none);
    if (bind("SPAPI_RegisterConnectionErrorUpdate", kit_.RegisterConnectionErrorUpdate))
        kit_.RegisterConnectionErrorUpdate(none);
    if (bind("SPAPI_RegisterProductListReply", kit_.RegisterProductListReply))
        kit_.RegisterProductListReply(&OnProductListReply);
    if (bind("SPAPI_RegisterInstrumentListReply", kit_.RegisterInstrumentListReply))
        kit_.RegisterInstrumentListReply(&OnInstrumentListReply);
    if (bind("SPAPI_RegisterPswChangeReply", kit_.RegisterPswChangeReply)) kit_.RegisterPswChangeReply(none);
    if (bind("SPAPI_RegisterProductListByCodeReply", kit_.RegisterProductListByCodeReply))
        kit_.RegisterProductListByCodeReply(none);
    bind("SPAPI_SubscribePrice", kit_.SubscribePrice);
    bind("SPAPI_GetPriceCount", kit_.GetPriceCount);
    bind("SPAPI_GetPrice", kit_.GetPrice);
    bind("SPAPI_GetPriceByCode", kit_.GetPriceByCode);
    bind("SPAPI_GetInstrumentCount", kit_.GetInstrumentCount);
    bind("SPAPI_GetInstrument", kit_.GetInstrument);
    bind("SPAPI_GetInstrumentByCode", kit_.GetInstrumentByCode);
    bind("SPAPI_GetProductCount", kit_.GetProductCount);
    bind("SPAPI_GetProduct", kit_.GetProduct);
    bind("SPAPI_GetProductByCode", kit_.GetProductByCode);
    bind("SPAPI_LoadInstrumentList", kit_.LoadInstrumentList);
    bind("SPAPI_LoadProductInfoList", kit_.LoadProductInfoList);
    // A library without every entry point is not the kit this source was written for.
    if (missing)
        AdapterLog("SPData::StartDevirIzedoSource", std::string("spapidll.so 缺少入口 ") + missing + "\r\n");
    return missing == nullptr;
}

void SPData::Stop() {
    {
        // Handlers hold this lock for their whole run, so taking it waits for one in progress, and
        // later ones find no source. It is released before the library calls below, so a handler
        // that runs during them is not blocked by this thread.
        std::lock_guard guard(s_handlerLock);
        if (s_running == this) s_running = nullptr;
    }
    // Makes a second Stop, such as the destructor's, do nothing more, and keeps unbound slots from
    // being called.
    if (!started_) return;
    started_ = false;
    kit_.Logout();
    kit_.SetBackgroundPoll(false);
    if (kit_.Uninitialize() == 0) loggedIn_ = false;
    // Prices not yet polled are discarded; the instrument and product maps keep their contents.
    std::lock_guard guard(lock_);
    raw_.clear();
}

void SPData::LoadInstrumentList() {
    if (started_) kit_.LoadInstrumentList();
}

void SPData::LoadProductList() {
    if (started_) kit_.LoadProductInfoList();
}

// The codes are copied under lock_ and subscribed after its release, so price handlers needing
// that lock are not held up by the library calls. Before a product list is stored there is nothing
// to subscribe.
void SPData::SubscribeFutures() {
    std::vector<std::string> futures;
    {
        std::lock_guard guard(lock_);
        for (const auto& [code, product] : products_)
            if (product.productType == kSpProductTypeFutures) futures.push_back(UpperCase(code));
    }
    for (std::string& code : futures)
        kit_.SubscribePrice(code.data(), 1);
}

// Only the first dot splits: "X.abc" gives "ABC", "abc" gives "ABC" and "X.a.b" gives "A.B". "X."
// and a part of 16 characters both give an empty string.
std::string SPData::KitCode(const std::string& code) {
    const std::size_t dot = code.find('.');
    std::string part = dot == std::string::npos ? code : code.substr(dot + 1);
    if (part.empty() || part.size() > kKitCodeMaxLength) return {};
    return UpperCase(std::move(part));
}

// True means the request was passed on; the library's own result is not looked at.
bool SPData::ChangeSubscription(const std::string& code, bool on) {
    std::string kitCode = KitCode(code);
    if (kitCode.empty() || !started_) return false;
    kit_.SubscribePrice(kitCode.data(), on ? 1 : 0);
    return true;
}

bool SPData::Subscribe(const std::string& code) {
    return ChangeSubscription(code, true);
}

bool SPData::Unsubscribe(const std::string& code) {
    return ChangeSubscription(code, false);
}

// Goes from product code to instrument code to market code, and returns empty when either step
// finds no match. Poll reaches this with lock_ already held, which is why that mutex is recursive.
std::string SPData::MarketOf(const std::string& productCode) {
    std::lock_guard guard(lock_);
    if (instruments_.empty() || products_.empty()) return {};
    auto product = products_.find(productCode);
    if (product == products_.end()) return {};
    auto instrument = instruments_.find(FieldText(product->second.instrumentCode));
    return instrument == instruments_.end() ? std::string() : FieldText(instrument->second.marketCode);
}

// On false the tick may be partly filled and must be thrown away.
bool SPData::ToTickRecord(const SpPriceRecord& price, TickRecord& tick) {
    tick = {};
    const std::string code = FieldText(price.productCode);
    if (!TickRecord_SetText(tick.exchange, MarketOf(code)) || !TickRecord_SetText(tick.code, code))
        return false;
    tick.last = price.lastPrice[0];
    tick.volume = price.totalVolume;
    tick.openInterest = price.openInterest;
    for (int i = 0; i < 10; ++i) {
        tick.bidPrice[i] = price.bidPrice[i];
        tick.bidVolume[i] = price.bidQty[i];
        tick.askPrice[i] = price.askPrice[i];
        tick.askVolume[i] = price.askQty[i];
    }
    // The time of this conversion, not one carried by the price, so any wait in raw_ is included.
    tick.time = NowWithMilliseconds();
    tick.open = price.open;
    tick.high = price.high;
    tick.low = price.low;
    return true;
}

void SPData::NoteUnfitCode(const SpPriceRecord& price) {
    const std::string code = FieldText(price.productCode);
    // The insertion succeeds only the first time, so a code that fails on every update is logged
    // once.
    if (unfitCodes_.insert(code).second)
        AdapterLog("SPData::PollDevirIzedoSource", "合约代码过长, 行情丢弃 " + code + "\r\n");
}

// True means records are left for another call. With a batch of 30 and 70 waiting, three calls
// leave 40, 10 and 0 and return true, true, false. A record that cannot be converted still uses up
// a place in the batch.
bool SPData::Poll() {
    std::lock_guard guard(lock_);
    if (raw_.empty()) return false;
    std::vector<TickRecord> ticks;
    for (std::size_t n = std::min(kPollBatch, raw_.size()); n > 0; --n) {
        TickRecord tick;
        if (ToTickRecord(raw_.front(), tick))
            ticks.push_back(tick);
        else
            NoteUnfitCode(raw_.front());
        // Removed only after both branches, which read the record in place.
        raw_.pop_front();
    }
    queues_.AppendTicks(ticks);
    return !raw_.empty();
}

void SPData::OnLoginReply(std::int32_t result, char*) {
    std::lock_guard guard(s_handlerLock);
    if (!s_running) return;
    s_running->loggedIn_ = result == 0;
    s_running->queues_.PushStatusCode(result == 0 ? kHqSpLoginOk : kHqSpLoginFailed);
}

void SPData::OnPriceUpdate(const SpPriceRecord* price) {
    std::lock_guard guard(s_handlerLock);
    if (!s_running || !price) return;
    {
        std::lock_guard sourceGuard(s_running->lock_);
        // The record is copied, so nothing here depends on the library's pointer after the handler
        // returns. The wake comes after lock_ is released, so the data thread does not wake just
        // to wait for it.
        s_running->raw_.push_back(*price);
    }
    s_running->queues_.WakeDataThread();
}

void SPData::OnInstrumentListReply(bool ready, char* message) {
    std::lock_guard guard(s_handlerLock);
    if (!s_running) return;
    SPData& source = *s_running;
    // The count, getter and key field are passed in, so one routine stores both lists.
    source.StoreList(ready, message, "SPData::OnInstrumentListReply", source.kit_.GetInstrumentCount,
                     source.kit_.GetInstrument, source.instruments_, &SpInstrumentRecord::instrumentCode,
                     kHqSpInstrumentListLoaded);
}

void SPData::OnProductListReply(bool ready, char* message) {
    std::lock_guard guard(s_handlerLock);
    if (!s_running) return;
    SPData& source = *s_running;
    source.StoreList(ready, message, "SPData::OnProductListReply", source.kit_.GetProductCount,
                     source.kit_.GetProduct, source.products_, &SpProductRecord::productCode,
                     kHqSpProductListLoaded);
}

template <class Record>
void SPData::StoreList(bool ready, const char* message, const char* writer, std::int32_t (*count)(),
                       std::int32_t (*get)(std::int32_t, Record*), std::map<std::string, Record>& list,
                       char (Record::*key)[16], std::int32_t loadedStatus) {
    // A list that is not ready brings no status, so the source stays not ready: say why.
    if (!ready) {
        AdapterLog(writer, "列表未就绪 " + std::string(message ? message : "") + "\r\n");
        return;
    }
    {
        // Held over the whole copy, so MarketOf and SubscribeFutures never see a half-stored list.
        std::lock_guard guard(lock_);
        const std::int32_t n = count();
        for (std::int32_t i = 0; i < n; ++i) {
            Record record{};
            // Records the getter fails on are skipped. A repeated code overwrites the earlier
            // entry, and codes absent from a newer list stay in the map.
            if (get(i, &record) == 0) list[FieldText(record.*key)] = record;
        }
    }
    // Raised after the list is stored and the lock released, so whoever reacts to it finds the
    // list complete; an empty list raises it too.
    queues_.PushStatusCode(loadedStatus);
}

} // namespace quoteport
