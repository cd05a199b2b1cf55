// Copy latency: from a followed fill's trade return to the main account's copy order at the
// exchange, both seen by a session one hop from the simulated exchange server (the followed
// trader's own session hears the trade, an observer session of the main account hears the
// order). Beside it a bare copier: a following connection whose callback sends a fixed order
// at once on the main connection, with no rule, quote, record or queue.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "brokerapi/simexchange/sim_exchange.h"
#include "brokerapi/simexchange/sim_server.h"
#include "brokerapi/simexchange/sim_setup.h"
#include "copytrade/copy_engine.h"
#include "foundation/identity.h"
#include "foundation/log_writer.h"
#include "foundation/protected_secret.h"
#include "foundation/request_paths.h"
#include "foundation/server_table.h"
#include "platform/program_dir.h"
#include "refdata/instrument_info.h"
#include "tools/standin/testing/standin.h"
#include "trading/ctp/ctp_trader.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// Also fixes the layout of the stamp array: slots 0 to 19 for the followed traders and slot 20 for
// the observer.
constexpr int kMaxFollowed = 20;

// The time each session heard each trade (by trade number) and each order (by reference).
class Stamps {
public:
    // The clock is read before the lock is taken, so time spent waiting for the lock is not
    // counted as latency. emplace keeps the first time for a key, so a later report of the same
    // order or trade doesn't move its stamp.
    void Add(const RspMsg& msg) {
        const auto now = Clock::now();
        std::lock_guard guard(lock_);
        if (msg.rspMsgType == MSG_TRADER) trades_.emplace(msg.strTradeNo, now);
        // orderCount_ goes up with each order message, even when the reference is already in the
        // map.
        if (msg.rspMsgType == MSG_ENTRUST) orders_.emplace(msg.orderRef, now), ++orderCount_;
        if (msg.rspMsgType == MSG_LOGIN) loginRef_ = msg.orderRef, loggedIn_ = true;
        wake_.notify_all();
    }
    // n is a total since the last ClearOrders, not a number of further orders. When the time runs
    // out it returns false; the benchmarks carry on, and a copy that never came shows up in the
    // "lost" counter.
    bool WaitOrders(std::size_t n, std::chrono::milliseconds timeout = 20s) {
        std::unique_lock guard(lock_);
        return wake_.wait_for(guard, timeout, [&] { return orderCount_ >= n; });
    }
    bool WaitTrades(std::size_t n, std::chrono::milliseconds timeout = 20s) {
        std::unique_lock guard(lock_);
        return wake_.wait_for(guard, timeout, [&] { return trades_.size() >= n; });
    }
    // loggedIn_ is never reset, so once a session has logged in this returns at once.
    bool WaitLogin() {
        std::unique_lock guard(lock_);
        return wake_.wait_for(guard, 20s, [&] { return loggedIn_; });
    }
    // Hands out a copy, so the caller can search it without the lock while callbacks go on adding.
    std::map<std::string, Clock::time_point> Trades() {
        std::lock_guard guard(lock_);
        return trades_;
    }
    std::map<std::int32_t, Clock::time_point> Orders() {
        std::lock_guard guard(lock_);
        return orders_;
    }
    // References repeat across runs (each session goes on from the account's highest).
    void ClearOrders() {
        // As emplace keeps the older time, an entry left from an earlier run would be paired with
        // a new copy of the same reference and give a false latency. The count restarts with the
        // map.
        std::lock_guard guard(lock_);
        orders_.clear();
        orderCount_ = 0;
    }
    std::size_t OrderCount() {
        std::lock_guard guard(lock_);
        return orderCount_;
    }
    std::int32_t LoginRef() {
        std::lock_guard guard(lock_);
        return loginRef_;
    }

private:
    std::mutex lock_;
    std::condition_variable wake_;
    std::map<std::string, Clock::time_point> trades_;
    std::map<std::int32_t, Clock::time_point> orders_;
    std::size_t orderCount_ = 0;
    std::int32_t loginRef_ = 0;
    bool loggedIn_ = false;
};

// Stamps 0..kMaxFollowed-1: the followed traders' sessions; kMaxFollowed: the main observer.
std::array<Stamps, kMaxFollowed + 1>& AllStamps() {
    static std::array<Stamps, kMaxFollowed + 1> stamps;
    return stamps;
}
// The callback is a plain function pointer with no room for a context, so the slot number is built
// into the function itself: one instance per session.
template <std::size_t N> void StampTo(RspMsg* msg) {
    AllStamps()[N].Add(*msg);
}
template <std::size_t... N>
constexpr std::array<TradeCallBack, sizeof...(N)> Callbacks(std::index_sequence<N...>) {
    return {&StampTo<N>...};
}
// The sequence 0 to 20 becomes 21 function pointers, and kCallbacks[i] writes to AllStamps()[i].
constexpr auto kCallbacks = Callbacks(std::make_index_sequence<kMaxFollowed + 1>{});

// Index 0 is "f1" and index 19 is "f20"; Setup, the engine's logins and the traders' own sessions
// must all use the same ids.
std::string FollowedId(int i) {
    return "f" + std::to_string(i + 1);
}

// The main account m1 comes first without a comma and each followed account brings its own leading
// one, so the joined list of 21 stays valid JSON.
std::string Setup() {
    std::string accounts = R"({"broker": "9999", "user": "m1", "password": "m", "preBalance": 100000000})";
    for (int i = 0; i < kMaxFollowed; ++i)
        accounts += R"(, {"broker": "9999", "user": ")" + FollowedId(i) +
                    R"(", "password": "p", "preBalance": 100000000})";
    return R"({"tradingDay": "20250102", "instruments": [{"code": "rb2505", "exchange": "SHFE", "multiplier": 10,
               "marginRatio": 0.1}], "accounts": [)" +
           accounts + R"(], "prices": [{"code": "rb2505", "price": 3500, "volume": 0}]})";
}

std::string LatestTicks() {
    const std::string tick = "rb2505|SHFE|1735780000|3500|10|200|3499|1|3501|2|3490|3495|3450|0|3300|3700|"
                             "190|350000|3495|3510|3480";
    return "{\"data_list\":[{\"first_data\":\"" + tick + "\",\"secode_data\":\"" + tick + "\"}]}";
}

// Binary mode keeps the "\r\n" of the ini text exactly as written. The stream is a temporary, so
// the file is closed before the function returns and can be read straight away.
void WriteText(const std::string& path, const std::string& text) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// One program folder, business and data server stand-in, exchange server and the followed
// traders' own sessions for the whole process.
class World {
public:
    // Built on the first call and shared by all the benchmarks. The constructor itself calls
    // AllStamps, so the stamps are complete before the World is and are destroyed after it; a
    // callback during teardown still finds them.
    static World& Get() {
        static World world;
        return world;
    }

    // The engine with `followed` accounts and the main account, the quote answered or stalled.
    void StartEngine(int followed, bool quoteAnswers) {
        standin_.Reset(); // stalled answers of an earlier run released
        standin_.Script({standin::Rule::For("/market/get_lastest_tick_data")
                             .StallMs(quoteAnswers ? 0 : 5000)
                             .Body(LatestTicks())});
        // The old engine is released before its database file is overwritten, and the new one
        // starts only afterwards, so each run begins from the template. Latencies is called with a
        // first index of 0 and relies on the sent list holding no copies from an earlier run.
        Qry_ReleaseCopyEngine();
        AllStamps()[kMaxFollowed].ClearOrders();
        std::filesystem::copy_file(COPY_TEMPLATE_DB, folder_ + "user/u1/documentary.db",
                                   std::filesystem::copy_options::overwrite_existing);
        Qry_StartCopyEngine();
        for (int i = 0; i < followed; ++i) {
            DtaryUserInfo u;
            u.strFutCom = "Broker";
            u.strId = FollowedId(i);
            u.strPwd = "p";
            u.emDirection = kDtaryOpenClose;
            Qry_LoginUser(u, true);
        }
        Qry_LoginMainAccount(front_, "9999", "m1", "m");
        // Polls every 5 ms until the main account and all followed ones are logged in, and goes on
        // after 30 seconds either way. The main account is asked for as "u1", the user id set in
        // the constructor, not by its broker login "m1".
        const auto end = Clock::now() + 30s;
        for (bool ready = false; !ready && Clock::now() < end; std::this_thread::sleep_for(5ms)) {
            ready = Qry_IsAccountLogin("u1");
            for (int i = 0; i < followed; ++i)
                ready = ready && Qry_IsAccountLogin(FollowedId(i));
        }
        // The pause is lifted only after the wait for the logins.
        for (int i = 0; i < followed; ++i)
            Qry_SetPause(FollowedId(i), false);
    }

    // Session i places an order that fills at once: open long, then close it today.
    void Trade(int i) {
        TradeCommand c;
        // opened_ outlives a single benchmark, so a run goes on from where the last one stopped.
        // The first call for a session opens and the second closes; the iteration counts
        // registered below are even, so each run ends on a close.
        c.commandType = opened_[i] ? CMD_CLOSE_LONG : CMD_OPEN_LONG;
        c.bCloseToday = 1;
        opened_[i] = !opened_[i];
        c.strCode = "rb2505";
        c.strExchangeId = "SHFE";
        c.volume = 1;
        c.price = 3500;
        // Counts on from the reference reported at login: a login reference of 7 makes the first
        // order 8.
        c.orderRef = ++refs_[i];
        owners_[i]->SendCommand(c);
    }

    CTPTrader& Observer() { return *observer_; }
    const std::string& Front() const { return front_; }

private:
    // The order of the steps matters. The program folder is set before anything reads from it, the
    // exchange server runs before its address goes into ServerData.json, and config.ini is written
    // before File_Init and Data_InitRequestPaths. The process id in the folder name keeps two runs
    // at the same time apart.
    World() {
        folder_ =
            (std::filesystem::temp_directory_path() / ("copy-bench-" + std::to_string(::getpid()))).string() +
            "/";
        for (const char* dir : {"config", "update", "user/u1", "system/error", "keys"})
            std::filesystem::create_directories(folder_ + dir);
        platform::SetProgramDirForTesting(folder_);
        foundation::ProtectedSecret_SetKeyFolder(folder_ + "keys");
        std::string error;
        simx::LoadSetup(Setup(), *exchange_, error);
        // Port 0 leaves the choice of a free port to the system; the number is read back on the
        // next line, and every session connects through front_.
        server_ = std::make_unique<simx::SimServer>(exchange_, 0);
        front_ = "tcp://127.0.0.1:" + std::to_string(server_->Port());
        std::string ini;
        for (const char* section : {"BusinessServer", "MqttServer", "DataServer"})
            ini += std::string("[") + section +
                   "]\r\nIP=127.0.0.1\r\nPort=" + std::to_string(standin_.Port()) + "\r\n";
        WriteText(folder_ + "config/config.ini", ini);
        File_Init();
        Data_InitRequestPaths();
        WriteText(folder_ + "update/ServerData.json", "{\"CTP\": [{\"name\": \"Broker\", \"brokerid\": "
                                                      "\"9999\", \"jyiplist\": [{\"ServerName\": \"a\", "
                                                      "\"ip\": \"" +
                                                          front_ + "\"}]}], \"CTP模拟\": []}");
        // Must be in place before GetAndResolveGoods; it lists rb2505, the one contract that Setup
        // defines and Trade uses.
        WriteText(folder_ + "update/Instrument.json",
                  "{\"SHFE\":{\"name\":\"x\",\"source\":1,\"instrument\":{\"rb\":{\"name\":\"rb\",\"ZL\":"
                  "\"rb2505\","
                  "\"valid_instrument\":[\"rb2505\"],\"minchange\":\"1\",\"tradeunit\":\"10\"}}}}");
        CFuturesInstrumentInfo::SetUserId("u1", "", "1.88", 0, "");
        CFuturesInstrumentInfo::GetAndResolveGoods();
        for (int i = 0; i < kMaxFollowed; ++i) {
            owners_[i] = std::make_unique<CTPTrader>();
            // The callback is set before Init so that the login message cannot be missed. LoginRef
            // is read only after WaitLogin, because the reference and the flag are set together
            // under one lock.
            owners_[i]->SetCallBack(kCallbacks[i]);
            owners_[i]->Init(front_, "9999", FollowedId(i), "p");
            AllStamps()[i].WaitLogin();
            refs_[i] = AllStamps()[i].LoginRef();
        }
        observer_ = std::make_unique<CTPTrader>();
        observer_->SetCallBack(kCallbacks[kMaxFollowed]);
        observer_->Init(front_, "9999", "m1", "m");
        AllStamps()[kMaxFollowed].WaitLogin();
    }

    std::string folder_;
    standin::StandinServer standin_;
    std::shared_ptr<simx::SimExchange> exchange_ = std::make_shared<simx::SimExchange>();
    std::unique_ptr<simx::SimServer> server_;
    std::string front_;
    std::array<std::unique_ptr<CTPTrader>, kMaxFollowed> owners_;
    // The last order reference each session used; Trade raises it before sending.
    std::array<std::int32_t, kMaxFollowed> refs_{};
    std::array<bool, kMaxFollowed> opened_{};
    std::unique_ptr<CTPTrader> observer_;
};

// Takes the samples by value because it sorts them. The index is q times the size, cut to a whole
// number and capped at the last element: 300 samples give indexes 150 and 297, while 20 give 10
// and 19, so there p99 is simply the slowest copy. No samples give 0.
void Report(benchmark::State& state, std::vector<double> ms, std::size_t expected) {
    std::sort(ms.begin(), ms.end());
    auto at = [&](double q) {
        return ms.empty() ? 0.0 : ms[std::min(ms.size() - 1, std::size_t(q * ms.size()))];
    };
    state.counters["p50_ms"] = at(0.50);
    state.counters["p99_ms"] = at(0.99);
    // The min keeps the unsigned subtraction from wrapping round when there are more samples than
    // expected.
    state.counters["lost"] = static_cast<double>(expected - std::min(expected, ms.size()));
}

// The copy order's latency for each fill of the session, matched through the copy records.
std::vector<double> Latencies(const std::vector<int>& sessions, std::size_t firstSent) {
    // A copy record links the two sides: its trade number finds when the followed trader heard the
    // fill, its order reference when the observer heard the order. The sessions' trades are merged
    // into one map because the lookup goes by trade number alone.
    std::vector<CopyTradeRecord> sent;
    Qry_GetSendTradeData(sent);
    const auto orders = AllStamps()[kMaxFollowed].Orders();
    std::map<std::string, Clock::time_point> trades;
    for (int i : sessions) {
        const auto t = AllStamps()[i].Trades();
        trades.insert(t.begin(), t.end());
    }
    std::vector<double> ms;
    for (std::size_t k = firstSent; k < sent.size(); ++k) {
        const auto order = orders.find(sent[k].nOrderRef);
        const auto trade = trades.find(sent[k].strTradeNo);
        // A copy with only one of its two stamps has no latency; leaving it out makes it count as
        // lost in Report.
        if (order == orders.end() || trade == trades.end()) continue;
        // Both stamps come from the same steady clock in one process, so they can be subtracted
        // directly.
        ms.push_back(std::chrono::duration<double, std::milli>(order->second - trade->second).count());
    }
    return ms;
}

// Only one fill is under way at a time: the next trade waits until the observer has heard another
// order or 20 seconds have passed. The figures of interest are the counters from Report; the
// loop's own time also covers placing the followed order.
void CopyOneFill(benchmark::State& state, bool quoteAnswers) {
    World& world = World::Get();
    world.StartEngine(1, quoteAnswers);
    std::size_t orders = AllStamps()[kMaxFollowed].OrderCount();
    for (auto _ : state) {
        world.Trade(0);
        AllStamps()[kMaxFollowed].WaitOrders(++orders); // the copy of this fill
    }
    Report(state, Latencies({0}, 0), static_cast<std::size_t>(state.iterations()));
    Qry_ReleaseCopyEngine();
}

void BM_CopyQuoteAnswered(benchmark::State& state) {
    CopyOneFill(state, true);
}
void BM_CopyQuoteNeverAnswered(benchmark::State& state) {
    CopyOneFill(state, false);
}

void BM_CopyBurstOf20Accounts(benchmark::State& state) {
    World& world = World::Get();
    world.StartEngine(kMaxFollowed, true);
    std::vector<int> sessions(kMaxFollowed);
    for (int i = 0; i < kMaxFollowed; ++i)
        sessions[i] = i;
    std::size_t orders = AllStamps()[kMaxFollowed].OrderCount();
    for (auto _ : state) {
        for (int i = 0; i < kMaxFollowed; ++i)
            world.Trade(i);
        // The wait is for the running total, so the first round waits for 20 orders beyond the
        // starting count and the second for 40. All twenty fills are sent before any wait, which
        // makes the copies compete with each other.
        orders += kMaxFollowed;
        AllStamps()[kMaxFollowed].WaitOrders(orders);
    }
    Report(state, Latencies(sessions, 0), static_cast<std::size_t>(state.iterations()) * kMaxFollowed);
    Qry_ReleaseCopyEngine();
}

// The bare copier: the fill's callback sends the order itself.
CTPTrader* g_bareMain = nullptr;
std::int32_t g_bareRef = 0;
// Pairs each bare copy with its fill, the part the copy records play for the engine. BareCopy
// writes it and BM_BareCopier reads it, both under g_bareLock.
std::map<std::int32_t, std::string> g_bareTradeOfRef;
std::mutex g_bareLock;
void BareCopy(RspMsg* msg) {
    // Fills are ignored while no main connection is set, which covers the time before the
    // benchmark sets it and after it clears it.
    if (msg->rspMsgType != MSG_TRADER || !g_bareMain) return;
    TradeCommand c;
    // Whatever is not an open long is treated as a close long, which is enough because Trade only
    // alternates between those two.
    c.commandType = msg->direction == DIR_OPEN_LONG ? CMD_OPEN_LONG : CMD_CLOSE_LONG;
    c.bCloseToday = 1;
    c.strCode = msg->strCode;
    c.volume = 1;
    c.price = 3501;
    {
        // The pairing is stored before the order leaves, and the lock is dropped before the send
        // so that it covers only the bookkeeping.
        std::lock_guard guard(g_bareLock);
        c.orderRef = ++g_bareRef;
        g_bareTradeOfRef[c.orderRef] = msg->strTradeNo;
    }
    g_bareMain->SendCommand(c);
}
void IgnoreEvent(RspMsg*) {}

void BM_BareCopier(benchmark::State& state) {
    World& world = World::Get();
    // With the engine released, only BareCopy answers the fills, so no engine orders are mixed
    // into the observer's count.
    Qry_ReleaseCopyEngine();
    AllStamps()[kMaxFollowed].ClearOrders();
    CTPTrader main, follower;
    main.SetCallBack(&IgnoreEvent);
    main.Init(world.Front(), "9999", "m1", "m");
    while (!main.IsLogin())
        std::this_thread::sleep_for(5ms);
    // BareCopy counts up before use, so the first copy carries 1000001. Both globals are set
    // before the follower connects, since its callback reads them.
    g_bareRef = 1000000;
    g_bareMain = &main;
    // The follower is a second session of f1, and the fills it has to hear come from orders placed
    // by World's own session of that account.
    follower.SetReportAllTrades(true);
    follower.SetCallBack(&BareCopy);
    follower.Init(world.Front(), "9999", FollowedId(0), "p");
    while (!follower.IsLogin())
        std::this_thread::sleep_for(5ms);
    std::size_t orders = AllStamps()[kMaxFollowed].OrderCount();
    for (auto _ : state) {
        world.Trade(0);
        AllStamps()[kMaxFollowed].WaitOrders(++orders);
    }
    // The source of fills is stopped first, then the pointer is cleared, and only then is the main
    // connection stopped, so BareCopy isn't left sending on a connection that is going away.
    follower.Stop();
    g_bareMain = nullptr;
    main.Stop();
    const auto seen = AllStamps()[kMaxFollowed].Orders();
    // The start time is taken from World's session of f1, not from the follower, so the bare
    // figures begin at the same point as the engine's.
    const auto trades = AllStamps()[0].Trades();
    std::vector<double> ms;
    std::lock_guard guard(g_bareLock);
    for (const auto& [ref, tradeNo] : g_bareTradeOfRef) {
        const auto order = seen.find(ref);
        const auto trade = trades.find(tradeNo);
        if (order != seen.end() && trade != trades.end())
            ms.push_back(std::chrono::duration<double, std::milli>(order->second - trade->second).count());
    }
    Report(state, ms, static_cast<std::size_t>(state.iterations()));
    // Emptied so that a repeated run doesn't pair old references with new stamps.
    g_bareTradeOfRef.clear();
}

// Fixed iteration counts make the sample sizes known in advance: 300 for a single account, and 30
// rounds of 20 fills, or 600, for the burst.
BENCHMARK(BM_BareCopier)->Iterations(300)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CopyQuoteAnswered)->Iterations(300)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CopyBurstOf20Accounts)->Iterations(30)->Unit(benchmark::kMillisecond);
// Last: its stalled answers (10 times the bound) keep the stand-in's threads a while.
BENCHMARK(BM_CopyQuoteNeverAnswered)->Iterations(20)->Unit(benchmark::kMillisecond);

} // namespace
