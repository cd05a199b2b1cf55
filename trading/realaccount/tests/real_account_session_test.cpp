// The real account's session: login against the simulated exchange with the funds, position and
// working-order imports, a fill afterwards, a dropped front reconnected by the periodic check;
// the check's windows, forced logins, weekends, retries and delivery warnings on a recording
// adapter; the import rules on hand-made broker replies.
#include "trading/realaccount/real_account_session.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>
#include <ctime>
#include <functional>
#include <thread>

#include "brokerapi/simexchange/sim_exchange.h"
#include "brokerapi/simexchange/sim_setup.h"
#include "foundation/event_records.h"
#include "foundation/network_check.h"
#include "foundation/server_table.h"
#include "foundation/tests/sqlite_test_support.h"
#include "foundation/text_helpers.h"
#include "platform/clock.h"
#include "tools/testing/test_deadline.h"
#include "trading/books/account_view.h"
#include "trading/books/strategy_seam.h"
#include "trading/books/trading_core.h"
#include "trading/broker/command_sender.h"
#include "trading/ctp/ctp_trader.h"
#include "trading/orders/broker_queues.h"
#include "trading/orders/tests/fake_instruments.h"
#include "trading/realaccount/broker_messages.h"
#include "trading/realaccount/real_account_import.h"
#include "trading/realaccount/real_account_relogin.h"
#include "trading/realaccount/real_order_routing.h"

namespace {

using namespace std::chrono_literals;

// The login address is also the key under which RealAccountSession registers its in-process
// exchange, so registering, logging in and unregistering must all use this one constant.
constexpr const char* kFront = "tcp://127.0.0.1:41977";
// Has to equal the account's password in kAccountSetup, where it is written out a second time
// inside the JSON text.
constexpr const char* kPassword = "ctp-secret-9";

// Thursday 2 January 2025 unless another day is given; local time.
std::chrono::system_clock::time_point Local(int hour, int minute, int second = 0, int day = 2) {
    std::tm t{};
    t.tm_year = 2025 - 1900;
    t.tm_mon = 0;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    // A negative value lets mktime decide whether daylight saving time applies, so the hour passed
    // in is the local wall-clock hour.
    t.tm_isdst = -1;
    return std::chrono::system_clock::from_time_t(std::mktime(&t));
}

// The optional step goes on to the shared helper; the dropped-front test uses it to move the fake
// clock while it waits.
bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout = 15s,
               const std::function<void()>& step = {}) {
    return suite_testing::WaitUntil(done, timeout, step);
}

class DeliveryInstruments : public FakeInstruments {
public:
    // Two days put rb2501 near its last day, and INT32_MAX keeps every other contract far away, so
    // the delivery test can tell a contract that must be warned about from one that must not.
    std::int32_t DaysToLastDate(const std::string& code) const override {
        return code == "rb2501" ? 2 : INT32_MAX;
    }
};

// The trading core over fixed contracts, a trade database and a config whose data server
// answers every echo.
class SessionTest : public DatabaseTest {
protected:
    // The order counts: the database template and config are in place before File_Init, the user
    // id is set before the core and the message database are opened, and the session is installed
    // on a finished core.
    void SetUp() override {
        DatabaseTest::SetUp();
        CopyBuilt("resource/Template/tradeData.db");
        WriteFile("config/config.ini", "[BusinessServer]\nIP=127.0.0.1\nPort=1\n[MqttServer]\nIP=m\nPort=1\n"
                                       "[DataServer]\nIP=127.0.0.1\nPort=1\n");
        ASSERT_TRUE(File_Init());
        // Every echo is answered, so the network check never stands in the way of a reconnection
        // unless a test replaces this function.
        SysPing_SetEchoForTesting([](const std::string&) {
            return platform::IcmpEchoReply{platform::IcmpEchoStatus::kAnswered, 1, 64};
        });
        instruments->userId = "K1001";
        Trade_InstallCore(instruments);
        Trade_Init();
        ASSERT_TRUE(Trade_Core().db.IsOpen());
        ASSERT_EQ(Event_InitMessageDb(instruments->userId), 1);
        g_bTradeNotify = 0;
        Trade_ClearCodePositionInfo();
        Trade_InstallRealOrderRouting();
        Trade_InstallRealAccountSession();
        Trade_ReleaseTradeObj();
        // These globals outlive a test. A reconnection left pending or a retry count left over
        // from an earlier one would change what the next check does.
        g_sendReloginTime = 0;
        g_retryReloginNum = 0;
        g_bAccountReady = 0;
        g_bTestLogin = 0;
    }
    // Trading is closed first, while the adapter, the echo function and the message database it
    // may still use exist; these are taken away afterwards.
    void TearDown() override {
        Trade_CloseTrade();
        platform::SetClockForTesting(nullptr);
        Trade_ReleaseTradeObj();
        Trade_SetTradeObjFactory(0, {}); // a fixture's factory must not outlive it
        SysPing_SetEchoForTesting({});
        Trade_SetStrategyHooks({});
        Event_CloseMessageDb();
        Trade_ClearCodePositionInfo();
        g_tradeEnv = ENV_NONE;
        g_bSaveTradeRecords = 0;
        g_bTestLogin = 0;
        // A fresh core ends the use of this test's books, trade database and instruments.
        Trade_InstallCore(std::make_shared<FakeInstruments>());
    }
    // The descriptions of the event rows (stored as UTF-8), in the program's own text.
    static std::vector<std::string> Events() {
        // The rows are read through a second, read-only connection, so events still waiting to be
        // written have to be flushed first.
        Event_FlushMessages();
        std::vector<std::string> rows;
        sqlite3* db = nullptr;
        if (sqlite3_open_v2(Event_GetDbPath().c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
            sqlite3_stmt* stmt = nullptr;
            if (sqlite3_prepare_v2(db, "select description from message order by id", -1, &stmt, nullptr) ==
                SQLITE_OK)
                while (sqlite3_step(stmt) == SQLITE_ROW)
                    rows.push_back(
                        Fun_Utf8ToGbk(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0))));
            sqlite3_finalize(stmt);
        }
        // SQLite may hand back a handle even when opening fails, so the close stands outside the
        // branch; closing a null handle does nothing.
        sqlite3_close(db);
        return rows;
    }
    // The volume of the long side of rb2505 in the real account's books, or 0 when the contract
    // has no long side.
    static std::int32_t LongHands() {
        std::vector<PositionClass> sides;
        Trade_Core().books.ReadCodePositionData(ENV_REAL, "rb2505", sides);
        for (const PositionClass& side : sides)
            if (side.direction == DIR_OPEN_LONG) return side.vol;
        return 0;
    }
    // Looks the order up afresh and returns a copy on each call, so a WaitUntil condition can poll
    // it while the session changes the books.
    static TradeListClass Entry(std::int32_t ref) {
        TradeListClass entry;
        Trade_Core().books.GetTradeListObj(ENV_REAL, ref, "", entry);
        return entry;
    }

    std::shared_ptr<DeliveryInstruments> instruments = std::make_shared<DeliveryInstruments>();
};

// ---- End to end against the simulated exchange ----------------------------------------------

constexpr const char* kAccountSetup = R"({
  "tradingDay": "20250102",
  "instruments": [{"code": "rb2505", "exchange": "SHFE", "multiplier": 10, "marginRatio": 0.1,
                   "openFee": 3, "closeFee": 3, "closeTodayFee": 6, "preSettlement": 3450}],
  "accounts": [{"broker": "9999", "user": "ctp1", "password": "ctp-secret-9", "preBalance": 1000000,
                "positions": [{"code": "rb2505", "direction": "buy", "volume": 3, "price": 3400,
                               "openDate": "20250101"},
                              {"code": "rb2505", "direction": "buy", "volume": 2, "price": 3460,
                               "openDate": "20250102"}]}]
})";

// The other client sends its order under this reference, and the session's import must file it
// under the same one, which is how the test finds it again.
constexpr std::int32_t kWorkingRef = 7;

class RealAccountSession : public SessionTest {
protected:
    // The exchange must be loaded and registered before any adapter connects to kFront. The
    // working order is placed before the session logs in, so the session can learn of it only
    // through its import.
    void SetUp() override {
        SessionTest::SetUp();
        std::string error;
        ASSERT_TRUE(simx::LoadSetup(kAccountSetup, *exchange, error)) << error;
        simx::RegisterInProcess(kFront, exchange);
        PlaceWorkingOrder();
        Trade_RegisterCtpTrader();
    }
    // The base class stops the session first, while its front is still registered.
    void TearDown() override {
        SessionTest::TearDown();
        simx::UnregisterInProcess(kFront);
    }
    // A buy of 1 at 3300 from another client of the same investor, left working.
    void PlaceWorkingOrder() {
        // Static, so the callback needs no capture and refers to nothing on this stack frame; it
        // therefore has to be reset for each test that places the order.
        static std::atomic<int> entrusted{0};
        entrusted = 0;
        CTPTrader other;
        other.SetCallBack([](RspMsg* msg) {
            if (msg->rspMsgType == MSG_ENTRUST) entrusted = 1;
        });
        other.Init(kFront, "9999", "ctp1", kPassword);
        ASSERT_TRUE(WaitUntil([&] { return other.IsLogin(); }));
        TradeCommand buy;
        buy.commandType = CMD_OPEN_LONG;
        buy.orderRef = kWorkingRef;
        buy.strCode = "rb2505";
        buy.strExchangeId = "SHFE";
        buy.volume = 1;
        // Below the 3450 pre-settlement price, so the buy rests unfilled until a test moves the
        // price down to 3300.
        buy.price = 3300;
        other.SendCommand(buy);
        // Stopping before the exchange has confirmed the order could leave nothing for the session
        // to import.
        ASSERT_TRUE(WaitUntil([] { return entrusted.load() != 0; }));
        other.Stop();
    }

    std::shared_ptr<simx::SimExchange> exchange = std::make_shared<simx::SimExchange>();
    // Outlives the threads, which TearDown stops before it restores the system clock.
    platform::FakeClock clock;
};

TEST_F(RealAccountSession, realaccount_LoginImportsTheAccountAndAFillUpdatesIt) {
    ASSERT_TRUE(Trade_LoginRealAccount(kFront, "9999", "ctp1", kPassword, "期货公司"));
    EXPECT_EQ(g_tradeEnv.load(), ENV_REAL);
    // The login call returning true only means that the login was started. Trade_IsLogin turns
    // true later, and the import results are read straight after it, without further waiting.
    ASSERT_TRUE(WaitUntil([] { return Trade_IsLogin(); }));
    EXPECT_TRUE(g_userInfoType.isReal.load());
    EXPECT_EQ(Trade_GetLoginAccount(), "ctp1");

    trading::TradingCore& core = Trade_Core();
    EXPECT_DOUBLE_EQ(core.books.GetMoney(ENV_REAL).startMoney, 1000000);
    EXPECT_EQ(Trade_GetLastAccountReply().AccountID, "ctp1");

    // Yesterday's 3 hands sit before today's 2, each detail under counter + 9999 + i.
    EXPECT_EQ(LongHands(), 5);
    std::vector<PositionClass> sides;
    core.books.ReadCodePositionData(ENV_REAL, "rb2505", sides);
    for (const PositionClass& side : sides)
        if (side.direction == DIR_OPEN_LONG) {
            // The starts count details and not hands: the 3 hands of yesterday are one detail at
            // index 0, so today's begin at index 1, not 3.
            EXPECT_EQ(side.yesterdayStart, 0);
            EXPECT_EQ(side.todayStart, 1);
        }
    std::vector<TradeListClass> fills;
    core.books.ReadFillData(ENV_REAL, fills);
    ASSERT_EQ(fills.size(), 2u);
    EXPECT_EQ(fills[0].isToday, 0);
    EXPECT_EQ(fills[0].TradedVolume, 3);
    EXPECT_EQ(fills[1].isToday, 1);
    EXPECT_EQ(fills[1].OrderRef, fills[0].OrderRef + 1);
    EXPECT_EQ(fills[0].OrderRef, core.books.GetOrderRef(ENV_REAL) + 9999);

    const CodePositionInfo counts = Trade_GetCodePositionInfo("rb2505");
    EXPECT_EQ(counts.yesterdayLongPosition, 3);
    EXPECT_EQ(counts.yesterdayLongCanUsePosition, 3);
    EXPECT_EQ(counts.todayLongPosition, 2);
    EXPECT_EQ(counts.todayLongCanUsePosition, 2);

    const TradeListClass working = Entry(kWorkingRef);
    EXPECT_EQ(working.tradeStatus, STATUS_ENTRUSTED);
    EXPECT_EQ(working.SurplusVolume, 1);
    EXPECT_FALSE(working.strReportNo.empty());
    EXPECT_FALSE(core.books.GetAccountCodes().at("rb2505").empty());
    EXPECT_EQ(core.db.ReadTradeDataNum(), 0); // the imports are not new fills

    // Reaching the limit price fills the resting buy of 1: today's long goes from 2 to 3, the
    // whole long side from 5 to 6, and the trade database gets its first record.
    exchange->SetPrice("rb2505", 3300);
    ASSERT_TRUE(WaitUntil([] { return Entry(kWorkingRef).tradeStatus == STATUS_FILLED; }));
    // The status and the position counts are waited for separately, because seeing the order
    // filled does not prove that the counts have moved yet.
    ASSERT_TRUE(WaitUntil([] { return Trade_GetCodePositionInfo("rb2505").todayLongPosition == 3; }));
    EXPECT_EQ(LongHands(), 6);
    EXPECT_EQ(core.db.ReadTradeDataNum(), 1);

    // Logged out on purpose: the password is gone and nothing reconnects.
    EXPECT_TRUE(Trade_Logout());
    EXPECT_EQ(g_tradeEnv.load(), ENV_REAL_SIM);
    EXPECT_TRUE(g_userInfoType.strPassword.empty());
    EXPECT_EQ(Trade_GetLoginAccount(), "");
    // The contract stays in the account's code set after the logout, since at() would throw
    // otherwise; only its subscription key is emptied.
    EXPECT_TRUE(core.books.GetAccountCodes().at("rb2505").empty());
}

TEST_F(RealAccountSession, realaccount_ADroppedFrontIsReconnectedInsideAWindowOnly) {
    ASSERT_TRUE(Trade_LoginRealAccount(kFront, "9999", "ctp1", kPassword, ""));
    ASSERT_TRUE(WaitUntil([] { return Trade_IsLogin(); }));
    // The adapter's own reconnection is refused, so the session stays down.
    exchange->FailNextLogins(1, 100, "拒绝登录");
    exchange->DropConnections(4097);
    ASSERT_TRUE(WaitUntil([] { return g_userInfoType.isDisconnect.load(); }));
    BrokerNotice notice;
    ASSERT_TRUE(WaitUntil([&] { return Trade_PopBrokerNotice(notice); }));
    EXPECT_FALSE(g_userInfoType.isReal.load());
    // The baseline, taken once the drop and its notice have come through: the checks outside the
    // windows must leave it unchanged, and the one on Monday must add exactly one.
    const int logins = exchange->LoginCount();

    clock.Set(Local(16, 0));
    platform::SetClockForTesting(&clock);
    trading::ReloginCheck check;
    check.Run(); // arms the five-minute gate
    // One millisecond more than five minutes (300000 ms), so the gate is open and only the time of
    // day can hold the reconnection back.
    clock.Advance(300001ms);
    check.Run(); // 16:05, between the windows
    clock.Set(Local(10, 0, 0, 4));
    check.Run(); // Saturday
    EXPECT_EQ(g_sendReloginTime.load(), 0u);
    EXPECT_EQ(exchange->LoginCount(), logins);

    clock.Set(Local(10, 0, 0, 6)); // Monday, inside the morning window
    check.Run();
    EXPECT_NE(g_sendReloginTime.load(), 0u);
    // The fake clock stands still unless moved, so each step of the wait advances it by 100 ms;
    // anything the session times on it would otherwise never elapse.
    ASSERT_TRUE(WaitUntil([] { return Trade_IsLogin(); }, 20s, [&] { clock.Advance(100ms); }));
    EXPECT_EQ(exchange->LoginCount(), logins + 1);
    EXPECT_EQ(g_sendReloginTime.load(), 0u);
    EXPECT_FALSE(g_userInfoType.isDisconnect.load());
    // Still 5 and 3 hands, not 10 and 6: the second login's import replaces the positions of the
    // first instead of adding to them.
    EXPECT_EQ(LongHands(), 5);
    EXPECT_EQ(Trade_GetCodePositionInfo("rb2505").yesterdayLongPosition, 3);
}

// ---- The reconnection check on a recording adapter ------------------------------------------

class RecordingAdapter final : public TradeBaseClass {
public:
    // Counts the login attempt and keeps its password instead of connecting. Whether the adapter
    // then looks logged in is up to the test, through loggedIn.
    void Init(const std::string&, const std::string&, const std::string&,
              const std::string& password) override {
        ++inits;
        lastPassword = password;
    }
    bool ReadConfig() override { return false; }
    void Stop() override {}
    void ClearData() override {}
    std::int32_t SendCommand(const TradeCommand&) override { return 0; }
    void SetCallBack(TradeCallBack) override {}
    bool IsLogin() override { return loggedIn; }

    std::atomic<int> inits{0};
    std::atomic<bool> loggedIn{false};
    std::string lastPassword;
};

// Starts each test with one login already made on the recording adapter, so inits stands at 1
// before the first check.
class ReloginTest : public SessionTest {
protected:
    void SetUp() override {
        SessionTest::SetUp();
        // The raw pointer lets the tests watch an adapter that the session owns. Reconnections
        // call Init on this same object again, which is why its count can climb to 32 in the retry
        // test.
        Trade_SetTradeObjFactory(0, [this] {
            auto made = std::make_unique<RecordingAdapter>();
            adapter = made.get();
            return made;
        });
        platform::SetClockForTesting(&clock);
        g_tradeEnv = ENV_REAL; // the login's switch then has nothing to wait for
        ASSERT_TRUE(Trade_LoginRealAccount(kFront, "9999", "ctp1", kPassword, ""));
        ASSERT_EQ(adapter->inits.load(), 1);
        EXPECT_EQ(adapter->lastPassword, kPassword);
    }
    // Runs a check at each time; the inits they caused.
    int ChecksAt(std::initializer_list<std::chrono::system_clock::time_point> times) {
        const int before = adapter->inits.load();
        for (auto t : times) {
            clock.Set(t);
            check.Run();
        }
        return adapter->inits.load() - before;
    }
    // The same pair of flags that the session shows after a real drop in the dropped-front test.
    void Disconnected() {
        g_userInfoType.isReal = false;
        g_userInfoType.isDisconnect = true;
    }

    // Thursday 08:00, before the morning window opens at 08:49. It has to be installed before the
    // login so that all times come from the same clock.
    platform::FakeClock clock{Local(8, 0)};
    trading::ReloginCheck check;
    RecordingAdapter* adapter = nullptr;
};

TEST_F(ReloginTest, TheFirstCheckAfterAForcedInstantLogsInAgainEvenWhenConnected) {
    // Both flags say connected, so a login seen in this test can only come from a forced instant.
    adapter->loggedIn = true;
    g_userInfoType.isReal = true;
    // The very first check of a run has no previous time: never forced.
    EXPECT_EQ(ChecksAt({Local(8, 44), Local(8, 49, 10)}), 0);
    // 301 seconds after 08:49:10, just past the five-minute gate, so the check really runs and
    // finds no new forced instant. The next time is 301 seconds later again, and 08:55 lies
    // between the two.
    EXPECT_EQ(ChecksAt({Local(8, 54, 11)}), 0); // 08:49 already passed at the previous check
    EXPECT_EQ(ChecksAt({Local(8, 59, 12)}), 1); // 08:55 passed since
    EXPECT_NE(g_sendReloginTime.load(), 0u);
}

TEST_F(ReloginTest, ADisconnectionIsReconnectedOnlyInsideAWindow) {
    struct Case {
        const char* name;
        // The first time only arms the five-minute gate; the second comes 301 seconds later and is
        // the one that decides.
        std::chrono::system_clock::time_point first, second;
        int reconnects;
    };
    // Weekday and hour are judged together: 10:00 reconnects on Thursday but not on Saturday,
    // while Saturday 01:00 still counts because Friday's night session runs past midnight.
    const Case cases[] = {
        {"02:00 night session", Local(1, 55), Local(2, 0, 1), 1},
        {"03:00 no session", Local(2, 55), Local(3, 0, 1), 0},
        {"16:00 no session", Local(15, 55), Local(16, 0, 1), 0},
        {"10:00 morning", Local(9, 55), Local(10, 0, 1), 1},
        {"Saturday 01:00, Friday's night", Local(0, 55, 0, 4), Local(1, 0, 1, 4), 1},
        {"Saturday 10:00", Local(9, 55, 0, 4), Local(10, 0, 1, 4), 0},
        {"Sunday 10:00", Local(9, 55, 0, 5), Local(10, 0, 1, 5), 0},
    };
    for (const Case& c : cases) {
        // The cases jump back and forth in time, so the previous check's time must not carry over.
        // The pending time is cleared too, or a reconnection from the case before would be handled
        // as one awaiting its retry.
        trading::ReloginCheck fresh;
        check = fresh;
        g_sendReloginTime = 0;
        Disconnected();
        EXPECT_EQ(ChecksAt({c.first, c.second}), c.reconnects) << c.name;
    }
    // Noticed at 03:00: the check in the window opening at 08:49 reconnects.
    g_sendReloginTime = 0;
    check = trading::ReloginCheck{};
    Disconnected();
    // The check at 03:00:01 leaves the disconnection standing. By 08:49:02 the window is open and
    // the forced instant 08:49 has passed as well, yet only one login results.
    EXPECT_EQ(ChecksAt({Local(2, 55), Local(3, 0, 1), Local(8, 49, 2)}), 1);
}

TEST_F(ReloginTest, NoReconnectionWithoutTheNetwork) {
    SysPing_SetEchoForTesting([](const std::string&) {
        return platform::IcmpEchoReply{platform::IcmpEchoStatus::kNoAnswer, 0, 0};
    });
    Disconnected();
    // The same two times give one reconnection in the 10:00 case above, so the unanswered echo
    // alone makes the difference.
    EXPECT_EQ(ChecksAt({Local(9, 55), Local(10, 0, 1)}), 0);
}

TEST_F(ReloginTest, AnUnconfirmedReconnectionIsRetriedThirtyTimesThenWarned) {
    Disconnected();
    ASSERT_EQ(ChecksAt({Local(9, 55), Local(10, 0, 1)}), 1);
    // 29 seconds stay below the 30-second timeout of an unconfirmed reconnection.
    clock.Advance(29s);
    check.Run();
    EXPECT_EQ(adapter->inits.load(), 2); // login + first reconnection: not yet timed out
    for (int retry = 1; retry <= 30; ++retry) {
        // Just over 30 seconds each time gives exactly one retry per check. These steps are far
        // shorter than five minutes, so the gate does not hold back a reconnection that is already
        // pending.
        clock.Advance(30001ms);
        check.Run();
        ASSERT_EQ(g_retryReloginNum.load(), retry);
    }
    // One login, one reconnection and 30 retries make 32.
    EXPECT_EQ(adapter->inits.load(), 32);
    EXPECT_TRUE(Events().empty());
    // The next timeout finds the retries used up: no further login is sent, the count and the
    // pending time go back to zero, and a single warning is written. Its 31 equals the
    // reconnection plus the 30 retries.
    clock.Advance(30001ms);
    check.Run();
    EXPECT_EQ(adapter->inits.load(), 32);
    EXPECT_EQ(g_retryReloginNum.load(), 0);
    EXPECT_EQ(g_sendReloginTime.load(), 0u);
    EXPECT_EQ(Events(), std::vector<std::string>{"重登CTP次数超过限定次数31,请查看网络或交易账号是否异常"});

    // A confirmed login clears a pending reconnection.
    Trade_ReconnectRealAccount();
    ASSERT_NE(g_sendReloginTime.load(), 0u);
    adapter->loggedIn = true;
    // The recording adapter never sends replies, so the arrival of funds, positions and orders is
    // marked by hand.
    g_bAccountReady = 1;
    Trade_Core().books.SetPositionsLoaded(true);
    Trade_Core().books.SetOrdersLoaded(true);
    // Asking is enough to settle the matter: the pending time is zero after this call although no
    // check has run in between.
    EXPECT_TRUE(Trade_IsLogin());
    EXPECT_EQ(g_sendReloginTime.load(), 0u);
}

TEST_F(ReloginTest, AfterALogoutNothingReconnects) {
    Disconnected();
    ASSERT_EQ(ChecksAt({Local(9, 55), Local(10, 0, 1)}), 1);
    EXPECT_TRUE(Trade_Logout());
    EXPECT_TRUE(g_userInfoType.strPassword.empty());
    // Past the 30-second timeout, so the pending reconnection would be retried here had the logout
    // not ended it. The direct call below is refused too, and the count stays at login plus one
    // reconnection.
    clock.Advance(31s);
    check.Run();
    Trade_ReconnectRealAccount();
    EXPECT_EQ(adapter->inits.load(), 2);
}

TEST_F(ReloginTest, StrategiesNearDeliveryAreWarnedOncePerContract) {
    trading::StrategyHooks hooks;
    hooks.getAllData = [](std::vector<trading::AutoTradeModel>& out) {
        out.clear();
        // Both strategies trade the same contract, so only the first is named in the warning and
        // the second adds none.
        for (const char* name : {"均线", "突破"}) {
            trading::AutoTradeModel model;
            model.strCode = "rb2501"; // two days left
            model.strPolicyModel = name;
            out.push_back(model);
        }
        trading::AutoTradeModel far;
        far.strCode = "rb2505";
        far.strPolicyModel = "远月";
        out.push_back(far);
    };
    Trade_SetStrategyHooks(hooks);
    // 08:50 arms the gate and 08:56 is the first check that runs, still before 09:00.
    ChecksAt({Local(8, 50), Local(8, 56)});
    EXPECT_EQ(Events(), std::vector<std::string>{
                            "均线策略交易的rb2501合约还有2天就要交割,请再交割前切换合约,以免交易出错."});
    ChecksAt({Local(9, 1, 1)}); // after 09:00 no warning
    EXPECT_EQ(Events().size(), 1u);
}

TEST_F(ReloginTest, TheLoginAccountNeedsTheAdapterLoggedIn) {
    // The fixture has already logged in as ctp1, yet the account stays empty until the adapter
    // reports itself logged in.
    EXPECT_EQ(Trade_GetLoginAccount(), "");
    adapter->loggedIn = true;
    EXPECT_EQ(Trade_GetLoginAccount(), "ctp1");
    EXPECT_EQ(g_userInfoType.strAccountId, "ctp1");
}

TEST_F(SessionTest, realaccount_ATestUserLogsInWithoutABroker) {
    instruments->userId = "XA11001";
    const auto start = std::chrono::steady_clock::now();
    // With this user id the call returns false and the environment stays ENV_NONE, but
    // Trade_IsLogin is true afterwards, so false is not a failure here. The login takes at least a
    // real second, hence the steady clock.
    EXPECT_FALSE(Trade_LoginRealAccount(kFront, "9999", "ctp1", kPassword, ""));
    EXPECT_GE(std::chrono::steady_clock::now() - start, 1000ms);
    EXPECT_EQ(g_tradeEnv.load(), ENV_NONE);
    EXPECT_TRUE(Trade_IsLogin());
    EXPECT_TRUE(Trade_Logout());
    EXPECT_EQ(g_bTestLogin.load(), 0);
    EXPECT_FALSE(Trade_IsLogin());
    EXPECT_EQ(g_msgThreadRun.load(), 0);
}

// ---- The import rules on hand-made replies ----------------------------------------------------

class ImportTest : public SessionTest {
protected:
    void SetUp() override {
        SessionTest::SetUp();
        // The environment and a counter of 100 are fixed by hand, since no login sets them here;
        // the expected references are worked out from that 100.
        g_tradeEnv = ENV_REAL;
        Trade_Core().books.SetOrderRef(ENV_REAL, 100);
    }
    // Passes one reply through the callback, then handles the queued messages on the test's own
    // thread until none is left. The results can be checked right after the return, and the
    // caller's data needs to live only that long.
    static void Deliver(std::int32_t kind, void* data, void* data2 = nullptr) {
        RspMsg msg;
        msg.rspMsgType = kind;
        msg.pData = data;
        msg.pData2 = data2;
        Trade_CallBack(&msg);
        RspMsg turn;
        while (Trade_MsgThreadTurn(turn)) {
        }
    }
    static PositionDetailRecord Detail(const char* tradeId, std::int32_t volume, bool today,
                                       double price = 3500) {
        PositionDetailRecord d;
        d.strCode = "rb2505";
        d.direction = DIR_OPEN_LONG;
        d.price = d.openPrice = price;
        d.volume = volume;
        d.strTradeId = tradeId;
        // The open time and the today flag must agree, so both are derived from the same argument.
        d.strOpenTime = today ? "2025-01-02 00:00:00" : "2025-01-01 00:00:00";
        d.bOpenToday = today ? 1 : 0;
        return d;
    }
};

TEST_F(ImportTest, PositionDetailsBecomeFillsOlderFirst) {
    std::vector<PositionDetailRecord> details = {Detail("A", 5, false), Detail("B", 2, true),
                                                 Detail("C", 1, false)};
    Deliver(MSG_QRY_POSITION, &details);
    // With the counter at 100 the references run 10099, 10100, 10101. Both of yesterday's details,
    // C and A, come before B of today, although B was delivered between them.
    EXPECT_TRUE(Entry(100 + 9999).strTradeNo == "C");
    EXPECT_TRUE(Entry(100 + 10000).strTradeNo == "A");
    EXPECT_TRUE(Entry(100 + 10001).strTradeNo == "B");
    // Numbering the imported details does not use up the counter, which new orders go on from.
    EXPECT_EQ(Trade_Core().books.GetOrderRef(ENV_REAL), 100);
    const CodePositionInfo counts = Trade_GetCodePositionInfo("rb2505");
    EXPECT_EQ(counts.yesterdayLongPosition, 6);
    EXPECT_EQ(counts.yesterdayLongCanUsePosition, 6);
    EXPECT_EQ(counts.todayLongPosition, 2);
    EXPECT_EQ(LongHands(), 8);
}

TEST_F(ImportTest, WorkingOrdersKeepTheirFillsTheCodeSetAndTheCounter) {
    // The position comes first, so rb2505 is already in the code set when the orders for cu2501
    // arrive.
    std::vector<PositionDetailRecord> details = {Detail("A", 1, false)};
    Deliver(MSG_QRY_POSITION, &details);
    EntrustDetailRecord late;
    late.strCode = "cu2501";
    late.direction = DIR_OPEN_SHORT;
    late.price = 70000;
    late.totalVolume = 5;
    late.tradedVolume = 2;
    late.surplusVolume = 3;
    late.strOrderSysId = "S1";
    late.orderRef = 120;
    EntrustDetailRecord early = late;
    early.strOrderSysId = "S2";
    early.orderRef = 110;
    early.tradedVolume = 0;
    early.surplusVolume = 5;
    // The higher reference is delivered first. A counter that simply followed the last order would
    // end at 111; it must end at 121, one past the highest.
    std::vector<EntrustDetailRecord> orders = {late, early};
    Deliver(MSG_QRY_ENTRUST, &orders);
    EXPECT_EQ(Entry(120).SurplusVolume, 3);
    EXPECT_EQ(Entry(120).TradedVolume, 2);
    EXPECT_EQ(Entry(110).SurplusVolume, 5);
    EXPECT_EQ(Trade_Core().books.GetOrderRef(ENV_REAL), 121); // past both, never back
    const auto codes = Trade_Core().books.GetAccountCodes();
    EXPECT_EQ(codes.size(), 2u); // the position's contract stays with the orders'
    EXPECT_TRUE(codes.count("rb2505") && codes.count("cu2501"));

    // The reply repeated after the broker's own reconnection adds nothing.
    std::vector<TradeListClass> before;
    Trade_Core().books.ReadOrderData(before, "");
    Deliver(MSG_QRY_ENTRUST, &orders);
    std::vector<TradeListClass> after;
    Trade_Core().books.ReadOrderData(after, "");
    EXPECT_EQ(after.size(), before.size());

    // Unsubscribing empties the keys but leaves the contracts in the set.
    Trade_UnSubAccountCodes();
    for (const auto& [code, key] : Trade_Core().books.GetAccountCodes())
        EXPECT_TRUE(key.empty()) << code;
}

TEST_F(ImportTest, FundsReplies) {
    RspAccountMsg account;
    account.AccountID = "ctp1";
    // With no previous balance the 80000 of MortgageableFund is used as the start money, and the
    // stored reply is filled in with it as well.
    account.PreBalance = 0;
    account.MortgageableFund = 80000;
    account.Commission = 12;
    account.Balance = 90000;
    account.CloseProfit = 300;
    account.PositionProfit = -50;
    for (const int kind : {0, 1}) {
        instruments->brokerKind = kind;
        TradeListManager::MoneyFigures money;
        // Marker values that differ from the reply's 300 and -50, so it shows whether the profit
        // figures were overwritten or left alone.
        money.totalProfitLoss = 7;
        money.dynamicProfitLoss = 8;
        Trade_Core().books.SetMoney(ENV_REAL, money);
        // Set again on each pass, so that both broker kinds handle their reply as the first one.
        g_bFirstAccountReply = 1;
        Deliver(MSG_QRY_ACCOUNT, &account);
        const auto got = Trade_Core().books.GetMoney(ENV_REAL);
        EXPECT_DOUBLE_EQ(got.startMoney, 80000) << kind;
        EXPECT_DOUBLE_EQ(Trade_GetLastAccountReply().PreBalance, 80000) << kind;
        EXPECT_DOUBLE_EQ(got.totalCommision, 12) << kind;
        EXPECT_DOUBLE_EQ(got.totalMoney, 90000) << kind;
        // Devir Izedo leaves the profit figures to the books.
        EXPECT_DOUBLE_EQ(got.totalProfitLoss, kind == 0 ? 300 : 7) << kind;
        EXPECT_DOUBLE_EQ(got.dynamicProfitLoss, kind == 0 ? -50 : 8) << kind;
    }
    instruments->brokerKind = 0;
}

// 3 long at 100 and 1 short at 110 arrive netted as 2 long at 95 with 10 points locked: the
// locked profit is booked once, the position keeps the long average.
TEST_F(ImportTest, DevirIzedoLockedProfitCountsOnce) {
    instruments->brokerKind = 1;
    // The net price is (3 x 100 - 1 x 110) / 2 = 95. Spreading the 10 locked points over the 2
    // hands gives 95 + 10 / 2 = 100, the long average again.
    PositionDetailRecord d = Detail("", 2, false, 95);
    d.yesterdayVolume = 2;
    std::vector<PositionDetailRecord> details = {d};
    std::vector<LockedProfitRecord> locked = {{"rb2505", 10}};
    Deliver(MSG_QRY_POSITION, &details, &locked);
    std::vector<EntrustDetailRecord> none;
    Deliver(MSG_QRY_ENTRUST, &none);
    std::int32_t result = 0;
    Trade_Core().books.UpdatePositionInfo(ENV_REAL, "rb2505", 110, result);
    const auto money = Trade_Core().books.GetMoney(ENV_REAL);
    EXPECT_DOUBLE_EQ(money.totalProfitLoss, 100);   // 10 points x 10
    // Kept at 95, the position would show (110 - 95) x 2 x 10 = 300, which already contains the
    // locked 100; booking that as well would count it twice. 100 + 200 is the right total.
    EXPECT_DOUBLE_EQ(money.dynamicProfitLoss, 200); // (110 - 100) x 2 x 10
    EXPECT_EQ(Trade_GetCodePositionInfo("rb2505").yesterdayLongPosition, 2);
    instruments->brokerKind = 0;
}

} // namespace
