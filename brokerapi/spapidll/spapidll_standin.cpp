// The stand-in spapidll.so: the kit's price library with a loopback price server behind it.
// Replies and prices are handed to the registered callbacks on the library's polling thread
// (SPAPI_SetBackgroundPoll(1)) or inside SPAPI_Poll, as the kit does.

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "brokerapi/field_text.h"
#include "brokerapi/spapidll/spapidll_control.h"

namespace {

// Building a std::string from a null pointer is undefined, so a null text from the caller is taken
// as an empty one.
const char* OrEmpty(const char* text) {
    return text ? text : "";
}

struct Account {
    std::string host;
    std::int32_t port = 0;
    std::string user;
    std::string password;
    // The defaulted comparison covers all four members; a login is accepted only when the given
    // account equals the expected one.
    bool operator==(const Account&) const = default;
};

// Holds all the library's state behind one mutex. The entry points lock it themselves to use the
// public fields, while queued events run with it released, so a callback may call back into the
// library. The mutex is not recursive: Post expects it held, but the other public methods take it
// and must be called without it.
class Kit {
public:
    // Destroying a std::thread that is still joinable ends the process, so the poller is joined
    // first.
    ~Kit() { StopPolling(); }

    std::mutex lock;
    bool initialised = false;
    bool loggedIn = false;
    bool listsReady = true;
    int instrumentListRequests = 0;
    Account expected;
    Account given;
    std::vector<SpInstrumentRecord> instruments;
    std::vector<SpProductRecord> products;
    std::set<std::string> subscribed;
    SpLoginReplyFunc loginReply = nullptr;
    SpLogoutReplyFunc logoutReply = nullptr;
    SpPriceUpdateFunc priceUpdate = nullptr;
    SpListReplyFunc instrumentListReply = nullptr;
    SpListReplyFunc productListReply = nullptr;

    // Queues an event for the polling thread (or SPAPI_Poll); call with `lock` held.
    void Post(std::function<void()> event) {
        events_.push_back(std::move(event));
        wake_.notify_all();
    }

    void StartPolling() {
        std::lock_guard guard(lock);
        // A second call while the poller runs does nothing, so there is at most one polling thread
        // and events keep their order.
        if (poller_.joinable()) return;
        // Cleared before the thread starts, since StopPolling leaves it set and the new loop would
        // end at once.
        stopping_ = false;
        poller_ = std::thread([this] { PollLoop(); });
    }

    void StopPolling() {
        std::thread poller;
        {
            std::lock_guard guard(lock);
            stopping_ = true;
            // The handle is moved out so that the join below happens without the lock; the poller
            // needs the lock to finish its current event, and joining while holding it would
            // deadlock. Once moved, poller_ is no longer joinable, so IsPolling reports false. A
            // thread cannot join itself, so the call belongs on a thread other than the poller.
            poller = std::move(poller_);
        }
        wake_.notify_all();
        if (poller.joinable()) poller.join();
    }

    bool IsPolling() {
        std::lock_guard guard(lock);
        return poller_.joinable();
    }

    // Runs the events queued so far on the calling thread.
    void RunPending() {
        std::unique_lock guard(lock);
        std::deque<std::function<void()>> pending;
        // Taking the whole queue at once means that events posted by these callbacks wait for the
        // next call, so one poll ends even if each callback asks for more.
        pending.swap(events_);
        // Released before the events run: the login event locks the same mutex, and callbacks may
        // call any entry point that does.
        guard.unlock();
        for (auto& event : pending)
            event();
    }

    void ClearEvents() {
        std::lock_guard guard(lock);
        events_.clear();
    }

private:
    void PollLoop() {
        std::unique_lock guard(lock);
        // Checked between events, so a stop lets the running event finish and leaves the rest in
        // the queue, where SPAPI_Poll or a later start picks them up.
        while (!stopping_) {
            if (events_.empty()) {
                // Waits without a condition of its own; the loop tests stopping_ and the queue
                // again after every wake, so a spurious one does no harm.
                wake_.wait(guard);
                continue;
            }
            // Taken off the queue while the lock is held, because Post and ClearEvents may change
            // the deque as soon as it is released.
            auto event = std::move(events_.front());
            events_.pop_front();
            guard.unlock();
            event();
            guard.lock();
        }
    }

    std::condition_variable wake_;
    std::deque<std::function<void()>> events_;
    bool stopping_ = false;
    std::thread poller_;
};

Kit& TheKit() {
    // Created on first use and shared by the whole process. This is why a test that loads the same
    // library as the adapter acts on the same state.
    static Kit kit;
    return kit;
}

// A registered callback, kept under the kit's lock.
template <class Callback> void Store(Callback Kit::*slot, Callback callback) {
    std::lock_guard guard(TheKit().lock);
    TheKit().*slot = callback;
}

// The kit's lists, read under the kit's lock.
template <class Record> std::int32_t CountOf(std::vector<Record> Kit::*list) {
    std::lock_guard guard(TheKit().lock);
    return static_cast<std::int32_t>((TheKit().*list).size());
}

template <class Record> std::int32_t CopyAt(std::vector<Record> Kit::*list, std::int32_t index, Record* out) {
    std::lock_guard guard(TheKit().lock);
    const auto& records = TheKit().*list;
    // The negative test must come before the cast, which would turn -1 into a huge index. With two
    // records, indexes 0 and 1 are valid and 2 gives -1 with out untouched.
    if (!out || index < 0 || static_cast<std::size_t>(index) >= records.size()) return -1;
    *out = records[static_cast<std::size_t>(index)];
    return 0;
}

// Searches in the order the records were added, so with duplicate codes the first one wins. The
// key selects which 16-byte text field is compared.
template <class Record>
std::int32_t CopyByCode(std::vector<Record> Kit::*list, char (Record::*key)[16], const char* code,
                        Record* out) {
    if (!code || !out) return -1;
    std::lock_guard guard(TheKit().lock);
    for (const auto& record : TheKit().*list) {
        if (FieldText(record.*key) != code) continue;
        *out = record;
        return 0;
    }
    return -1;
}

// Call with the lock held. The ready flag and the callback are read now and carried in the event,
// so changing either later does not affect a reply already queued.
void PostListReply(Kit& kit, SpListReplyFunc Kit::*reply) {
    bool ready = kit.listsReady;
    SpListReplyFunc callback = kit.*reply;
    kit.Post([callback, ready] {
        // A local array, because the callback takes a non-const char pointer and a literal does
        // not convert to one.
        char message[] = "";
        if (callback) callback(ready, message);
    });
}

} // namespace

extern "C" {

std::int32_t SPAPI_Initialize() {
    std::lock_guard guard(TheKit().lock);
    TheKit().initialised = true;
    return 0;
}

std::int32_t SPAPI_Uninitialize() {
    Kit& kit = TheKit();
    // Both this and ClearEvents take the lock themselves, so they run before the guard below.
    // Stopping first also makes sure that no callback is still running while the state is cleared.
    // The account and the lists are kept.
    kit.StopPolling();
    kit.ClearEvents();
    std::lock_guard guard(kit.lock);
    kit.initialised = false;
    kit.loggedIn = false;
    kit.subscribed.clear();
    return 0;
}

std::int32_t SPAPI_Poll() {
    // Callbacks run on the caller's thread and have finished when this returns. An empty queue is
    // no error.
    TheKit().RunPending();
    return 0;
}

void SPAPI_SetBackgroundPoll(bool on) {
    if (on)
        TheKit().StartPolling();
    else
        TheKit().StopPolling();
}

void SPAPI_SetLoginInfo(char* host, std::int32_t port, char* user, char* password) {
    std::lock_guard guard(TheKit().lock);
    // Only stored here. The comparison with the expected account happens when the login event
    // runs.
    TheKit().given = {OrEmpty(host), port, OrEmpty(user), OrEmpty(password)};
}

std::int32_t SPAPI_Login() {
    Kit& kit = TheKit();
    std::lock_guard guard(kit.lock);
    // Without SPAPI_Initialize the call fails at once and no reply follows.
    if (!kit.initialised) return -1;
    // The outcome is worked out when the event runs, not when SPAPI_Login is called, so loggedIn
    // stays as it was until the queue is polled.
    kit.Post([&kit] {
        SpLoginReplyFunc reply;
        std::int32_t result;
        {
            // The lock is free at this point because events run without it. It is released again
            // before the reply, so the callback can subscribe prices straight away.
            std::lock_guard inner(kit.lock);
            result = kit.given == kit.expected ? 0 : 1;
            kit.loggedIn = result == 0;
            reply = kit.loginReply;
        }
        char ok[] = "";
        char refused[] = "登录失败";
        if (reply) reply(result, result == 0 ? ok : refused);
    });
    return 0;
}

std::int32_t SPAPI_Logout() {
    Kit& kit = TheKit();
    std::lock_guard guard(kit.lock);
    // Takes effect at once, before the reply is delivered: a price pushed from here on is refused.
    // The subscriptions are kept.
    kit.loggedIn = false;
    SpLogoutReplyFunc reply = kit.logoutReply;
    kit.Post([reply] {
        char message[] = "";
        if (reply) reply(0, message);
    });
    return 0;
}

void SPAPI_RegisterLoginReply(SpLoginReplyFunc callback) {
    Store(&Kit::loginReply, callback);
}

void SPAPI_RegisterLogoutReply(SpLogoutReplyFunc callback) {
    Store(&Kit::logoutReply, callback);
}

void SPAPI_RegisterApiPriceUpdate(SpPriceUpdateFunc callback) {
    Store(&Kit::priceUpdate, callback);
}

void SPAPI_RegisterInstrumentListReply(SpListReplyFunc callback) {
    Store(&Kit::instrumentListReply, callback);
}

void SPAPI_RegisterProductListReply(SpListReplyFunc callback) {
    Store(&Kit::productListReply, callback);
}

// The loopback server sends nothing of these kinds.
void SPAPI_RegisterOrderRequestFailed(SpOrderRequestFailedFunc) {}
void SPAPI_RegisterOrderReport(SpOrderReportFunc) {}
void SPAPI_RegisterTradeReport(SpTradeReportFunc) {}
void SPAPI_RegisterLoginStatusUpdate(SpLoginStatusFunc) {}
void SPAPI_RegisterLoginAccInfo(SpAccountInfoFunc) {}
void SPAPI_RegisterTickerUpdate(SpTickerFunc) {}
void SPAPI_RegisterPServerLinkStatusUpdate(SpLinkStatusFunc) {}
void SPAPI_RegisterConnectionErrorUpdate(SpLinkStatusFunc) {}
void SPAPI_RegisterPswChangeReply(SpPasswordChangeReplyFunc) {}
void SPAPI_RegisterProductListByCodeReply(SpListByCodeReplyFunc) {}

std::int32_t SPAPI_SubscribePrice(char* productCode, std::int32_t mode) {
    if (!productCode) return -1;
    std::lock_guard guard(TheKit().lock);
    // Any nonzero mode subscribes. The codes form a set, so subscribing twice counts once and one
    // call removes it; removing an unknown code still returns 0. The code is not checked against
    // the product list.
    if (mode)
        TheKit().subscribed.insert(productCode);
    else
        TheKit().subscribed.erase(productCode);
    return 0;
}

// The loopback server keeps no price cache.
std::int32_t SPAPI_GetPriceCount() {
    return 0;
}
std::int32_t SPAPI_GetPrice(std::int32_t, SpPriceRecord*) {
    return -1;
}
std::int32_t SPAPI_GetPriceByCode(char*, SpPriceRecord*) {
    return -1;
}

std::int32_t SPAPI_GetInstrumentCount() {
    return CountOf(&Kit::instruments);
}

std::int32_t SPAPI_GetInstrument(std::int32_t index, SpInstrumentRecord* instrument) {
    return CopyAt(&Kit::instruments, index, instrument);
}

std::int32_t SPAPI_GetInstrumentByCode(char* instrumentCode, SpInstrumentRecord* instrument) {
    return CopyByCode(&Kit::instruments, &SpInstrumentRecord::instrumentCode, instrumentCode, instrument);
}

std::int32_t SPAPI_GetProductCount() {
    return CountOf(&Kit::products);
}

std::int32_t SPAPI_GetProduct(std::int32_t index, SpProductRecord* product) {
    return CopyAt(&Kit::products, index, product);
}

std::int32_t SPAPI_GetProductByCode(char* productCode, SpProductRecord* product) {
    return CopyByCode(&Kit::products, &SpProductRecord::productCode, productCode, product);
}

std::int32_t SPAPI_LoadInstrumentList() {
    Kit& kit = TheKit();
    std::lock_guard guard(kit.lock);
    // Counts requests, not replies, so it rises even while no thread polls.
    ++kit.instrumentListRequests;
    PostListReply(kit, &Kit::instrumentListReply);
    return 0;
}

#ifndef SPAPIDLL_WITHOUT_PRODUCT_LIST
// A build without this entry point stands in for an incomplete kit library.
std::int32_t SPAPI_LoadProductInfoList() {
    Kit& kit = TheKit();
    std::lock_guard guard(kit.lock);
    PostListReply(kit, &Kit::productListReply);
    return 0;
}
#endif

void SPSIM_Reset() {
    Kit& kit = TheKit();
    // The same order as in SPAPI_Uninitialize: end the thread, drop its queued events, then lock
    // and clear. An event left over from one test could otherwise run in the next.
    kit.StopPolling();
    kit.ClearEvents();
    std::lock_guard guard(kit.lock);
    kit.initialised = false;
    kit.loggedIn = false;
    kit.listsReady = true;
    kit.instrumentListRequests = 0;
    kit.expected = {};
    kit.given = {};
    kit.instruments.clear();
    kit.products.clear();
    kit.subscribed.clear();
}

void SPSIM_SetAccount(const char* host, std::int32_t port, const char* user, const char* password) {
    std::lock_guard guard(TheKit().lock);
    TheKit().expected = {OrEmpty(host), port, OrEmpty(user), OrEmpty(password)};
}

void SPSIM_AddInstrument(const char* marketCode, const char* instrumentCode) {
    // Zero-initialised so that the reserved bytes handed out by the get functions have a known
    // value.
    SpInstrumentRecord record{};
    CopyFieldText(record.marketCode, OrEmpty(marketCode));
    CopyFieldText(record.instrumentCode, OrEmpty(instrumentCode));
    std::lock_guard guard(TheKit().lock);
    TheKit().instruments.push_back(record);
}

void SPSIM_AddProduct(const char* productCode, std::uint8_t productType, const char* instrumentCode) {
    SpProductRecord record{};
    CopyFieldText(record.productCode, OrEmpty(productCode));
    record.productType = productType;
    CopyFieldText(record.instrumentCode, OrEmpty(instrumentCode));
    std::lock_guard guard(TheKit().lock);
    TheKit().products.push_back(record);
}

void SPSIM_SetListsReady(std::int32_t ready) {
    std::lock_guard guard(TheKit().lock);
    TheKit().listsReady = ready != 0;
}

std::int32_t SPSIM_PushPrice(const SpPriceRecord* price) {
    if (!price) return 0;
    Kit& kit = TheKit();
    std::lock_guard guard(kit.lock);
    // Login and subscription are judged at the moment of the push. A price already queued is still
    // delivered if its product is unsubscribed afterwards.
    if (!kit.loggedIn || !kit.subscribed.count(FieldText(price->productCode))) return 0;
    SpPriceUpdateFunc callback = kit.priceUpdate;
    // The event may run after the caller's record is gone, so it carries its own copy. The pointer
    // the callback gets refers to that copy and is valid only during the call.
    SpPriceRecord copy = *price;
    kit.Post([callback, copy] {
        if (callback) callback(&copy);
    });
    // 1 means queued for delivery; the callback may not have run yet, and the result is the same
    // when none is registered.
    return 1;
}

std::int32_t SPSIM_IsSubscribed(const char* productCode) {
    if (!productCode) return 0;
    std::lock_guard guard(TheKit().lock);
    return TheKit().subscribed.count(productCode) ? 1 : 0;
}

std::int32_t SPSIM_SubscribedCount() {
    std::lock_guard guard(TheKit().lock);
    // Counts distinct product codes, since repeated subscriptions collapse in the set.
    return static_cast<std::int32_t>(TheKit().subscribed.size());
}

std::int32_t SPSIM_InstrumentListRequests() {
    std::lock_guard guard(TheKit().lock);
    return TheKit().instrumentListRequests;
}

std::int32_t SPSIM_IsPolling() {
    // IsPolling takes the lock itself, so unlike its neighbours this function must not hold it.
    return TheKit().IsPolling() ? 1 : 0;
}

} // extern "C"
