// The real account's money road as a broker behaves, one table of scenarios run against both
// adapters (CTP and Devir Izedo) on the simulated exchange: a link lost between an order and its
// fills, an exchange restart, repeated returns, part fills, closes that overlap, and other
// connections holding the trade database. After each scenario the books, the position counts,
// the working orders and the fills table agree with what the exchange holds.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <thread>

#include "brokerapi/simexchange/sim_exchange.h"
#include "brokerapi/simexchange/sim_setup.h"
#include "foundation/request_paths.h"
#include "foundation/server_table.h"
#include "foundation/tests/sqlite_test_support.h"
#include "platform/clock.h"
#include "platform/program_dir.h"
#include "tools/testing/test_deadline.h"
#include "tools/testing/waiting_clock.h"
#include "trading/books/trading_core.h"
#include "trading/broker/trade_base.h"
#include "trading/ctp/ctp_trader.h"
#include "trading/orders/broker_queues.h"
#include "trading/orders/tests/fake_instruments.h"
#include "trading/realaccount/broker_messages.h"
#include "trading/realaccount/real_account_session.h"
#include "trading/realaccount/real_order_routing.h"
#include "trading/sp/sp_trader.h"

namespace {

using namespace std::chrono_literals;
using simx::SimEvent;
using simx::SimOp;
using simx::SimRequest;

constexpr const char* kExchangeFront = "tcp://127.0.0.1:41983";
constexpr const char* kSpAddress = "127.0.0.1:41983";
constexpr const char* kCode = "rb2505";

// Both accounts hold 3 long hands from yesterday.
constexpr const char* kSetup = R"({
  "tradingDay": "20250102",
  "instruments": [{"code": "rb2505", "exchange": "SHFE", "multiplier": 10, "marginRatio": 0.1,
                   "openFee": 3, "closeFee": 3, "closeTodayFee": 6, "preSettlement": 3450}],
  "accounts": [{"broker": "9999", "user": "ctp1", "password": "ctp-pw-7", "preBalance": 1000000,
                "positions": [{"code": "rb2505", "direction": "buy", "volume": 3, "price": 3400,
                               "openDate": "20250101"}]},
               {"broker": "", "user": "sp1", "password": "sp-pw-8", "netting": true, "preBalance": 1000000,
                "positions": [{"code": "rb2505", "direction": "buy", "volume": 3, "price": 3400,
                               "openDate": "20250101"}]}]
})";

// The terminal spaces its broker queries by its clock: moved on while the test waits, a login's
// or a reconnection's queries go out as fast as the exchange answers them.
suite_testing::WaitingClock g_clock;

bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout = 20s) {
    return suite_testing::WaitUntil(done, timeout, [] { g_clock.MoveOn(); });
}

enum class Adapter { Ctp, Sp };

// What the exchange holds for the account, asked on a connection of its own.
struct ExchangeState {
    std::int32_t netLong = 0;
    std::set<std::string> workingRefs;
    std::vector<simx::SimTrade> trades;
};

ExchangeState AskExchange(simx::SimExchange& exchange, Adapter adapter) {
    struct Replies {
        std::mutex lock;
        std::condition_variable wake;
        std::map<std::int32_t, SimEvent> byRequest;
    };
    auto replies = std::make_shared<Replies>();
    const int connection = exchange.Connect([replies](const SimEvent& e) {
        if (e.requestId == 0) return;
        std::lock_guard guard(replies->lock);
        replies->byRequest[e.requestId] = e;
        replies->wake.notify_all();
    });
    std::int32_t next = 1;
    const auto ask = [&](SimRequest request) {
        request.requestId = next++;
        exchange.Handle(connection, request);
        std::unique_lock guard(replies->lock);
        replies->wake.wait_for(guard, suite_testing::Scaled(5s),
                               [&] { return replies->byRequest.count(request.requestId) != 0; });
        return replies->byRequest[request.requestId];
    };
    SimRequest login;
    login.op = SimOp::Login;
    login.brokerId = adapter == Adapter::Ctp ? "9999" : "";
    login.userId = adapter == Adapter::Ctp ? "ctp1" : "sp1";
    login.password = adapter == Adapter::Ctp ? "ctp-pw-7" : "sp-pw-8";
    ask(login);
    ExchangeState state;
    SimRequest query;
    if (adapter == Adapter::Ctp) {
        query.op = SimOp::QryPositions;
        for (const simx::SimPositionLine& line : ask(query).positions)
            if (line.code == kCode)
                state.netLong += line.side == simx::kLong ? line.position : -line.position;
    } else {
        query.op = SimOp::QryNetPositions;
        for (const simx::SimNetPosition& p : ask(query).netPositions)
            if (p.code == kCode)
                state.netLong += (p.prevSide == 'B' ? p.prevQty : -p.prevQty) + p.longQty - p.shortQty;
    }
    query.op = SimOp::QryOrders;
    for (const simx::SimOrder& o : ask(query).orders)
        if (o.status == simx::kStatusPartQueueing || o.status == simx::kStatusNoTradeQueueing)
            state.workingRefs.insert(o.orderRef);
    query.op = SimOp::QryTrades;
    state.trades = ask(query).trades;
    exchange.Disconnect(connection);
    return state;
}

// The trade number as the adapter reports it.
std::string TradeNumber(const simx::SimTrade& t, Adapter adapter) {
    return adapter == Adapter::Ctp ? t.tradeId : SP_TradeNumberText(t.tradeNo);
}

// What the terminal holds for the account.
struct TerminalState {
    std::int32_t booksNetLong = 0;
    std::int32_t countsNetLong = 0;
    std::int32_t longUsable = 0, longFrozen = 0, longHeld = 0;
    std::set<std::string> workingRefs;
    std::multiset<std::string> storedTradeNos;
};

TerminalState AskTerminal(const std::string& fillsFile) {
    TerminalState state;
    trading::TradingCore& core = Trade_Core();
    std::vector<PositionClass> sides;
    core.books.ReadCodePositionData(ENV_REAL, kCode, sides);
    for (const PositionClass& side : sides)
        state.booksNetLong += side.direction == DIR_OPEN_LONG ? side.vol : -side.vol;
    const CodePositionInfo counts = Trade_GetCodePositionInfo(kCode);
    state.longHeld = counts.todayLongPosition + counts.yesterdayLongPosition;
    state.countsNetLong = state.longHeld - counts.todayShortPosition - counts.yesterdayShortPosition;
    state.longUsable = counts.todayLongCanUsePosition + counts.yesterdayLongCanUsePosition;
    std::vector<TradeListClass> working;
    core.books.ReadOrderData(working, "");
    for (const TradeListClass& entry : working) {
        state.workingRefs.insert(std::to_string(entry.OrderRef));
        if (entry.m_tradeVar.tradeDirection == DIR_CLOSE_LONG) state.longFrozen += entry.SurplusVolume;
    }
    sqlite3* db = nullptr;
    const std::string path = platform::ProgramDir() + fillsFile;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(db, "select strTradeNo from RealTradeList", -1, &stmt, nullptr) == SQLITE_OK)
            while (sqlite3_step(stmt) == SQLITE_ROW)
                state.storedTradeNos.insert(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)));
        sqlite3_finalize(stmt);
    }
    sqlite3_close(db);
    return state;
}

// One step of a scenario.
struct Step {
    enum What {
        Price,         // the last price and the hands it offers (0: any)
        Order,         // an order of the terminal; `expected` is the result it must get
        Settle,        // waits until the terminal agrees with the exchange
        LinkDown,      // the front drops every connection and stays away
        LinkUp,        // the front is back: the adapter reconnects by itself
        Restart,       // the exchange restarts: what it had working is gone
        Relogin,       // the reconnection check's forced login: close, reload, log in again
        RepeatReturns, // the broker sends every trade return of the day again
        ReaderHolds,   // another connection keeps a read open on the trade database
        WriterHolds,   // another connection writes to the trade database for a moment
        Release,       // the other connection lets go
    } what;
    std::int32_t direction = 0;
    std::int32_t volume = 0;
    double price = 0;
    std::int32_t expected = TRADE_OK;
};

Step SetPrice(double price, std::int32_t hands = 0) {
    return {Step::Price, 0, hands, price};
}
Step Place(std::int32_t direction, std::int32_t volume, double price, std::int32_t expected = TRADE_OK) {
    return {Step::Order, direction, volume, price, expected};
}
Step Do(Step::What what) {
    return {what};
}

struct Scenario {
    const char* name;
    std::vector<Step> steps;
};

const Scenario kScenarios[] = {
    {"PartFills",
     {SetPrice(3500, 1), Place(DIR_OPEN_LONG, 3, 3500), Do(Step::Settle), SetPrice(3500, 2),
      Do(Step::Settle)}},
    {"LinkLostBetweenOrderAndFill",
     {SetPrice(3600), Place(DIR_OPEN_LONG, 2, 3500), Do(Step::Settle), Do(Step::LinkDown), SetPrice(3500),
      Do(Step::LinkUp), Do(Step::Settle)}},
    {"LinkLostDuringPartFills",
     {SetPrice(3500, 1), Place(DIR_OPEN_LONG, 3, 3500), Do(Step::Settle), Do(Step::LinkDown),
      SetPrice(3500, 1), Do(Step::LinkUp), Do(Step::Settle), SetPrice(3500, 1), Do(Step::Settle)}},
    {"ForcedLoginAfterAFillWhileAway",
     {SetPrice(3600), Place(DIR_OPEN_LONG, 2, 3500), Do(Step::Settle), Do(Step::LinkDown), SetPrice(3500),
      Do(Step::Relogin), Do(Step::LinkUp), Do(Step::Settle)}},
    {"ExchangeRestartForgetsWorkingOrders",
     {SetPrice(3600), Place(DIR_OPEN_LONG, 1, 3500), Do(Step::Settle), Do(Step::Restart), Do(Step::Settle)}},
    {"RepeatedReturns",
     {SetPrice(3500, 1), Place(DIR_OPEN_LONG, 2, 3500), SetPrice(3500), Do(Step::Settle),
      Do(Step::RepeatReturns), Do(Step::Settle)}},
    {"ClosesOverlapAPartFilledClose",
     {SetPrice(3500, 1), Place(DIR_CLOSE_LONG, 2, 3500), Do(Step::Settle), Place(DIR_OPEN_LONG, 1, 3500),
      SetPrice(3500, 1), Do(Step::Settle), Place(DIR_CLOSE_LONG, 3, 3600), Do(Step::Settle), SetPrice(3600),
      Do(Step::Settle)}},
    {"AReaderHoldsTheDatabase",
     {Do(Step::ReaderHolds), SetPrice(3500), Place(DIR_OPEN_LONG, 1, 3500), Do(Step::Settle),
      Place(DIR_CLOSE_LONG, 1, 3500), Do(Step::Settle), Do(Step::Release)}},
    {"AWriterHoldsTheDatabaseForAMoment",
     {Do(Step::WriterHolds), SetPrice(3500), Place(DIR_OPEN_LONG, 1, 3500), Do(Step::Release),
      Do(Step::Settle)}},
};

class MoneyRoad : public DatabaseTest,
                  public ::testing::WithParamInterface<std::tuple<Adapter, std::size_t>> {
protected:
    void SetUp() override {
        DatabaseTest::SetUp();
        platform::SetClockForTesting(&g_clock);
        adapter_ = std::get<0>(GetParam());
        CopyBuilt("resource/Template/tradeData.db");
        CopyBuilt("spapidllm32.so");
        WriteFile("config/config.ini", "[BusinessServer]\nIP=127.0.0.1\nPort=1\n[MqttServer]\nIP=m\nPort=1\n"
                                       "[DataServer]\nIP=127.0.0.1\nPort=1\n");
        ASSERT_TRUE(File_Init());
        instruments_->userId = userId_;
        instruments_->brokerKind = adapter_ == Adapter::Ctp ? 0 : 1;
        Data_SetMarketEdition(instruments_->brokerKind);
        Trade_InstallCore(instruments_);
        Trade_Init();
        ASSERT_TRUE(Trade_Core().db.IsOpen());
        g_bTradeNotify = 0;
        std::string leftover; // upload texts of an earlier test in this process
        while (Trade_CloudTradeQueue().TryPop(leftover)) {
        }
        Trade_ClearCodePositionInfo();
        Trade_InstallRealOrderRouting();
        Trade_InstallRealAccountSession();
        Trade_ReleaseTradeObj();
        if (adapter_ == Adapter::Ctp)
            Trade_RegisterCtpTrader();
        else
            Trade_RegisterSpTrader();
        exchange_ = NewExchange();
        simx::RegisterInProcess(kExchangeFront, exchange_);
    }
    void TearDown() override {
        Release();
        Trade_CloseTrade();
        simx::UnregisterInProcess(kExchangeFront);
        Trade_ReleaseTradeObj();
        Trade_SetTradeObjFactory(0, {});
        Trade_SetTradeObjFactory(1, {});
        Data_SetMarketEdition(0);
        Trade_ClearCodePositionInfo();
        g_tradeEnv = ENV_NONE;
        g_bSaveTradeRecords = 0;
        Trade_InstallCore(std::make_shared<FakeInstruments>());
        platform::SetClockForTesting(nullptr);
    }

    static std::shared_ptr<simx::SimExchange> NewExchange() {
        auto exchange = std::make_shared<simx::SimExchange>();
        std::string error;
        EXPECT_TRUE(simx::LoadSetup(kSetup, *exchange, error)) << error;
        return exchange;
    }

    void Login() {
        if (adapter_ == Adapter::Ctp)
            ASSERT_TRUE(Trade_LoginRealAccount(kExchangeFront, "9999", "ctp1", "ctp-pw-7", ""));
        else
            ASSERT_TRUE(Trade_LoginRealAccount(kSpAddress, "", "sp1", "sp-pw-8", ""));
        ASSERT_TRUE(WaitUntil([] { return Trade_IsLogin(); }));
    }

    // What differs between the terminal and the exchange; empty when they agree.
    std::string Disagreement() {
        const ExchangeState held = AskExchange(*exchange_, adapter_);
        const TerminalState seen = AskTerminal(FillsFile());
        std::multiset<std::string> traded;
        for (const simx::SimTrade& t : held.trades)
            traded.insert(TradeNumber(t, adapter_));
        std::string text;
        const auto differ = [&text](bool same, const std::string& what) {
            if (!same) text += what + "; ";
        };
        differ(Trade_IsLogin(), "not logged in");
        std::size_t unacknowledged = 0;
        for (std::int32_t ref : placed_) {
            TradeListClass entry;
            if (Trade_Core().books.GetTradeListObj(ENV_REAL, ref, "", entry) &&
                entry.tradeStatus == STATUS_WORKING)
                ++unacknowledged;
        }
        differ(unacknowledged == 0, std::to_string(unacknowledged) + " orders not yet acknowledged");
        differ(seen.booksNetLong == held.netLong, "books hold " + std::to_string(seen.booksNetLong) +
                                                      " long, the exchange " + std::to_string(held.netLong));
        differ(seen.countsNetLong == held.netLong, "the counts hold " + std::to_string(seen.countsNetLong) +
                                                       " long, the exchange " + std::to_string(held.netLong));
        differ(seen.workingRefs == held.workingRefs,
               std::to_string(seen.workingRefs.size()) + " orders working in the books, " +
                   std::to_string(held.workingRefs.size()) + " at the exchange");
        differ(seen.storedTradeNos == traded, std::to_string(seen.storedTradeNos.size()) +
                                                  " fill rows stored, " + std::to_string(traded.size()) +
                                                  " trades at the exchange");
        // Usable long hands are what is held less what working closes froze (CTP's close split).
        differ(adapter_ == Adapter::Sp || seen.longUsable == seen.longHeld - seen.longFrozen,
               std::to_string(seen.longUsable) + " long hands usable of " + std::to_string(seen.longHeld) +
                   " held with " + std::to_string(seen.longFrozen) + " closing");
        return text;
    }

    // Every broker event queued so far has been applied: a marker event queued behind them has
    // been taken by the message thread, which handles one event at a time.
    static bool Drained() {
        RspMsg marker;
        marker.rspMsgType = MSG_LOGOUT;
        marker.strMsg = "scenario marker";
        Trade_PushRspMsg(marker);
        return WaitUntil([] { return Trade_PendingRspMsgCount() == 0; });
    }

    void ExpectAgreement(const std::string& after) {
        std::string text;
        WaitUntil([&] { return Drained() && (text = Disagreement()).empty(); });
        EXPECT_EQ(text, "") << "after " << after;
    }

    void Run(const Step& step, std::size_t index) {
        const std::string after = "step " + std::to_string(index);
        switch (step.what) {
        case Step::Price:
            exchange_->SetPrice(kCode, step.price, step.volume);
            break;
        case Step::Order: {
            TradeVar order;
            order.strCode = kCode;
            order.tradeDirection = step.direction;
            order.vol = step.volume;
            order.price = step.price;
            order.conditionType = kConditionImmediate;
            order.strMemo = "场景单";
            const std::int32_t first = Trade_Core().books.GetOrderRef(ENV_REAL);
            EXPECT_EQ(TradeOrder(order), step.expected) << after;
            // A close split into parts placed one entry per part.
            for (std::int32_t ref = first; ref < Trade_Core().books.GetOrderRef(ENV_REAL); ++ref)
                placed_.push_back(ref);
            break;
        }
        case Step::Settle:
            ExpectAgreement(after);
            break;
        case Step::LinkDown:
            // Away first, so that the adapter's reconnection finds no front.
            simx::UnregisterInProcess(kExchangeFront);
            exchange_->DropConnections(4097);
            ASSERT_TRUE(WaitUntil([this] { return exchange_->ConnectionCount() == 0; })) << after;
            break;
        case Step::LinkUp:
            simx::RegisterInProcess(kExchangeFront, exchange_);
            break;
        case Step::Relogin:
            Trade_ReconnectRealAccount();
            break;
        case Step::Restart: {
            simx::UnregisterInProcess(kExchangeFront);
            exchange_->DropConnections(4097);
            exchange_ = NewExchange();
            simx::RegisterInProcess(kExchangeFront, exchange_);
            break;
        }
        case Step::RepeatReturns:
            for (const simx::SimTrade& t : AskExchange(*exchange_, adapter_).trades) {
                RspMsg again;
                again.rspMsgType = MSG_TRADER;
                again.strCode = t.code;
                again.orderRef = std::atoi(t.orderRef.c_str());
                again.direction = t.direction == simx::kBuy ? DIR_OPEN_LONG : DIR_CLOSE_LONG;
                again.isCloseToday = t.offset == simx::kOffsetCloseToday;
                again.dealVolume = t.volume;
                again.tradePrice = t.price;
                again.strTradeNo = TradeNumber(t, adapter_);
                if (adapter_ == Adapter::Ctp) {
                    again.strExchangeId = t.exchangeId;
                    again.strTradingDay = t.tradeDate;
                } else {
                    again.strTradingDay = SP_TradingDayText(t.timestamp);
                }
                Trade_CallBack(&again);
            }
            break;
        case Step::ReaderHolds:
        case Step::WriterHolds: {
            const std::string path = platform::ProgramDir() + FillsFile();
            ASSERT_EQ(sqlite3_open(path.c_str(), &other_), SQLITE_OK);
            const char* sql = step.what == Step::ReaderHolds
                                  ? "begin; select count(*) from RealTradeList;"
                                  : "begin immediate; insert into TradeCode(tradeId,strCode) "
                                    "values(99,'zz');";
            ASSERT_EQ(sqlite3_exec(other_, sql, nullptr, nullptr, nullptr), SQLITE_OK) << after;
            if (step.what == Step::WriterHolds) {
                // The fill arrives while the write is open; it is let go a moment later.
                holding_ = std::thread([this] {
                    std::this_thread::sleep_for(500ms);
                    sqlite3_exec(other_, "commit", nullptr, nullptr, nullptr);
                });
            }
            break;
        }
        case Step::Release:
            Release();
            break;
        }
    }

    void Release() {
        if (holding_.joinable()) holding_.join();
        if (other_ != nullptr) {
            sqlite3_exec(other_, "commit", nullptr, nullptr, nullptr);
            sqlite3_close(other_);
            other_ = nullptr;
        }
    }

    void RunScenario() {
        Login();
        ExpectAgreement("login");
        const Scenario& scenario = kScenarios[std::get<1>(GetParam())];
        for (std::size_t i = 0; i < scenario.steps.size(); ++i) {
            Run(scenario.steps[i], i);
            if (HasFatalFailure()) return;
        }
        ExpectAgreement("the end");
    }

    std::string FillsFile() const { return "system/user/" + userId_ + "/tradeData.db"; }

    std::string userId_ = "K1001"; // an account whose real-account fills go to the server too
    Adapter adapter_ = Adapter::Ctp;
    std::shared_ptr<FakeInstruments> instruments_ = std::make_shared<FakeInstruments>();
    std::shared_ptr<simx::SimExchange> exchange_;
    sqlite3* other_ = nullptr;
    std::thread holding_;
    std::vector<std::int32_t> placed_; // references of the orders the scenario placed
};

TEST_P(MoneyRoad, TheTerminalAgreesWithTheExchange) {
    RunScenario();
}

std::string Name(const ::testing::TestParamInfo<MoneyRoad::ParamType>& info) {
    return std::string(std::get<0>(info.param) == Adapter::Ctp ? "Ctp_" : "Sp_") +
           kScenarios[std::get<1>(info.param)].name;
}

INSTANTIATE_TEST_SUITE_P(BothAdapters, MoneyRoad,
                         ::testing::Combine(::testing::Values(Adapter::Ctp, Adapter::Sp),
                                            ::testing::Range<std::size_t>(0, std::size(kScenarios))),
                         Name);

// An account whose real-account fills the business server does not take (its id begins with
// neither 'K' nor 'A'): the fills table still holds each of the exchange's trades once, those
// of the day's trades imported at a login again included, and none is queued for upload.
class UnuploadedMoneyRoad : public MoneyRoad {
protected:
    UnuploadedMoneyRoad() { userId_ = "M1001"; }
};

TEST_P(UnuploadedMoneyRoad, TheTerminalAgreesWithTheExchange) {
    RunScenario();
    EXPECT_TRUE(Trade_Core().db.PendingFillUploads(ENV_REAL).empty());
    EXPECT_EQ(Trade_CloudTradeQueue().Size(), 0u);
}

INSTANTIATE_TEST_SUITE_P(BothAdapters, UnuploadedMoneyRoad,
                         ::testing::Combine(::testing::Values(Adapter::Ctp, Adapter::Sp),
                                            ::testing::Values<std::size_t>(2, 3, 5)),
                         Name);

// Armed conditional orders of the real account across a restart of the exchange and the login
// again it forces, then across the close, reload and login of a restart of the terminal.
class ConditionalOrdersRoad : public MoneyRoad {
protected:
    static TradeVar Conditional(std::int32_t type, double trigger, const std::string& memo) {
        TradeVar order;
        order.strCode = kCode;
        order.tradeDirection = DIR_OPEN_LONG;
        order.vol = 1;
        order.price = 3000;
        order.conditionType = type;
        order.dVar1 = trigger;
        order.strMemo = memo;
        return order;
    }
    // The memo of each listed conditional order by its GUID, and the same of the manager.
    static std::map<std::string, std::string> Listed() {
        std::vector<TradeListClass> entries;
        Trade_Core().books.ReadLimitOrderData(entries);
        std::map<std::string, std::string> listed;
        for (const TradeListClass& entry : entries)
            listed[entry.strGuid] = entry.strMemo;
        return listed;
    }
    static std::map<std::string, std::string> Armed() {
        std::map<std::string, std::string> armed;
        for (const TradeVar& order : Trade_Core().managers[ENV_REAL]->AllOptionOrders())
            armed[order.strGuid] = order.strMemo;
        return armed;
    }
    static void Tick(double time) {
        TickRecord tick{};
        TickRecord_SetText(tick.code, kCode);
        tick.time = time;
        tick.last = tick.bidPrice[0] = tick.askPrice[0] = 3500;
        tick.bidVolume[0] = tick.askVolume[0] = 100;
        Trade_OnTick(tick);
    }
    std::size_t ExchangeTrades() { return AskExchange(*exchange_, adapter_).trades.size(); }
};

TEST_P(ConditionalOrdersRoad, ArmedOrdersOutliveARestartOfTheExchangeAndFireOnce) {
    Login();
    ExpectAgreement("login");
    const double due = static_cast<double>(platform::NowSeconds() + 600);
    TradeVar timed = Conditional(kConditionTimed, due, "定时单");
    TradeVar priced = Conditional(0, 3000, "价格单"); // fires only below 3000
    ASSERT_EQ(TradeOrder(timed), TRADE_OK);
    ASSERT_EQ(TradeOrder(priced), TRADE_OK);
    const std::map<std::string, std::string> before = Listed();
    ASSERT_EQ(before.size(), 2u);
    ASSERT_EQ(Armed(), before);
    ASSERT_EQ(Trade_Core().db.ReadOptionListNum(), 2);

    Run(Do(Step::Restart), 0);
    // The login again empties the books and lists the conditional orders under new GUIDs.
    ASSERT_TRUE(WaitUntil([&] { return Trade_IsAccountDataReady() && Listed() != before; }));
    ExpectAgreement("the login again");
    exchange_->SetPrice(kCode, 3500); // the restarted exchange fills what comes at 3500
    const std::map<std::string, std::string> after = Listed();
    std::multiset<std::string> memos;
    for (const auto& [guid, memo] : after)
        memos.insert(memo);
    EXPECT_EQ(memos, (std::multiset<std::string>{"定时单", "价格单"}));
    EXPECT_EQ(Armed(), after);

    // Its time come, the timed order sends one order, however many ticks follow.
    Tick(due - 1);
    EXPECT_EQ(Listed().size(), 2u);
    Tick(due);
    Tick(due + 1);
    // The fired order travels through the command sender to the exchange and back.
    EXPECT_TRUE(WaitUntil([&] { return ExchangeTrades() >= 1 && Listed().size() == 1; }))
        << "the timed order reached the exchange";
    ExpectAgreement("the timed order fired");
    EXPECT_EQ(ExchangeTrades(), 1u);
    EXPECT_EQ(Trade_Core().db.ReadOptionListNum(), 1);
    ASSERT_EQ(Listed().size(), 1u);
    EXPECT_EQ(Listed().begin()->second, "价格单");
    EXPECT_EQ(Armed(), Listed());

    // The terminal's restart reads the stored rows back: the timed order is not among them.
    Run(Do(Step::Relogin), 1);
    ASSERT_TRUE(WaitUntil([] { return Trade_IsLogin() && Trade_IsAccountDataReady(); }));
    ExpectAgreement("the restart");
    ASSERT_EQ(Listed().size(), 1u);
    EXPECT_EQ(Listed().begin()->second, "价格单");
    EXPECT_EQ(Armed(), Listed());
    Tick(due + 2);
    ExpectAgreement("a tick after the restart");
    EXPECT_EQ(ExchangeTrades(), 1u);
}

INSTANTIATE_TEST_SUITE_P(BothAdapters, ConditionalOrdersRoad,
                         ::testing::Combine(::testing::Values(Adapter::Ctp, Adapter::Sp),
                                            ::testing::Values<std::size_t>(0)),
                         [](const ::testing::TestParamInfo<MoneyRoad::ParamType>& info) {
                             return std::string(std::get<0>(info.param) == Adapter::Ctp ? "Ctp" : "Sp");
                         });

} // namespace
