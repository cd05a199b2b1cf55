#pragma once

// The copy engine against the simulated exchange server (over TCP, several sessions per
// investor): a main account m1, followed broker account f1 and followed product account P100
// (the firm login gives broker account f2), the business and data servers as a stand-in
// (firm login, latest ticks), the server list, the catalogue and documentary.db made from the
// build's template.

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <ctime>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "brokerapi/simexchange/sim_exchange.h"
#include "brokerapi/simexchange/sim_server.h"
#include "brokerapi/simexchange/sim_setup.h"
#include "copytrade/copy_db.h"
#include "copytrade/copy_engine.h"
#include "foundation/identity.h"
#include "foundation/protected_secret.h"
#include "foundation/request_paths.h"
#include "foundation/tests/sqlite_test_support.h"
#include "refdata/instrument_info.h"
#include "tools/standin/testing/standin.h"
#include "trading/ctp/ctp_trader.h"

namespace copytest {

using namespace std::chrono_literals;

inline constexpr const char* kF1Password = "pa'ss 1";

inline constexpr const char* kSetup = R"({
  "tradingDay": "20250102",
  "instruments": [{"code": "rb2505", "exchange": "SHFE", "multiplier": 10, "marginRatio": 0.1,
                   "upperLimit": 3800, "lowerLimit": 3100, "preSettlement": 3450},
                  {"code": "rb2510", "exchange": "SHFE", "multiplier": 10, "marginRatio": 0.1},
                  {"code": "rb2601", "exchange": "SHFE", "multiplier": 10, "marginRatio": 0.1}],
  "accounts": [{"broker": "9999", "user": "m1", "password": "main-pw"},
               {"broker": "9999", "user": "f1", "password": "pa'ss 1"},
               {"broker": "9999", "user": "f2", "password": "f2-pw",
                "positions": [{"code": "rb2505", "direction": "buy", "volume": 5, "price": 3400,
                               "openDate": "20250101"}]}],
  "prices": [{"code": "rb2505", "price": 3500, "volume": 0}, {"code": "rb2510", "price": 3500, "volume": 0},
             {"code": "rb2601", "price": 3500, "volume": 0}]
})";

// A tick text of the data server: code, exchange, time, last, volume, open interest, bid, bid
// volume, ask, ask volume, pre-close, open, pre-settlement, settlement, lower and upper limit,
// previous open interest, turnover, open, high, low.
// The ticks are stamped a day ahead: the static reply stays newer than every fill of a test.
inline std::string TickText(const std::string& code, double bid, double ask, double lower, double upper) {
    auto n = [](double v) { return std::to_string(static_cast<long long>(v)); };
    return code + "|SHFE|" + std::to_string(std::time(nullptr) + 86400) + "|3500|10|200|" + n(bid) + "|1|" + n(ask) +
           "|2|3490|3495|3450|0|" + n(lower) + "|" + n(upper) + "|190|350000|3495|3510|3480";
}

// rb2505 quotes 3499/3501 with limits 3300/3900 (above the exchange's own 3800); rb2510 has
// no quote; rb2601 quotes a 0 ask.
inline std::string LatestTicks() {
    const std::string rb2505 = TickText("rb2505", 3499, 3501, 3300, 3900);
    const std::string rb2601 = TickText("rb2601", 3499, 0, 0, 0);
    return "{\"data_list\":[{\"first_data\":\"" + rb2505 + "\",\"secode_data\":\"" + rb2505 +
           "\"},{\"first_data\":\"" + rb2601 + "\",\"secode_data\":\"" + rb2601 + "\"}]}";
}

inline bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout = 30s) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(5ms);
    }
    return true;
}

// Keeps a copy of every report of one session.
class Recorder {
public:
    void Add(const RspMsg& msg) {
        RspMsg copy = msg;
        copy.pData = copy.pData2 = nullptr;
        std::lock_guard guard(lock_);
        all_.push_back(std::move(copy));
        wake_.notify_all();
    }
    std::vector<RspMsg> WaitFor(std::int32_t kind, std::size_t n, std::chrono::milliseconds timeout = 30s) {
        std::unique_lock guard(lock_);
        std::vector<RspMsg> found;
        wake_.wait_for(guard, timeout, [&] {
            found.clear();
            for (const RspMsg& m : all_)
                if (m.rspMsgType == kind) found.push_back(m);
            return found.size() >= n;
        });
        return found;
    }
    void Clear() {
        std::lock_guard guard(lock_);
        all_.clear();
    }

private:
    std::mutex lock_;
    std::condition_variable wake_;
    std::vector<RspMsg> all_;
};

inline Recorder& RecorderOf(int n) {
    static Recorder recorders[3];
    return recorders[n];
}
template <int N> void RecordTo(RspMsg* msg) {
    RecorderOf(N).Add(*msg);
}

// A session of an investor outside the engine: the followed traders' own and an observer of
// the main account.
class Session {
public:
    template <int N>
    void LogIn(const std::string& front, const std::string& user, const std::string& password) {
        RecorderOf(N).Clear();
        trader_.SetCallBack(&RecordTo<N>);
        trader_.Init(front, "9999", user, password);
        ASSERT_EQ(RecorderOf(N).WaitFor(MSG_LOGIN, 1).size(), 1u) << user;
        ref_ = RecorderOf(N).WaitFor(MSG_LOGIN, 1)[0].orderRef;
    }
    void Order(std::int32_t kind, const std::string& code, std::int32_t volume, double price,
               bool closeToday = false) {
        TradeCommand c;
        c.bCloseToday = closeToday ? 1 : 0;
        c.commandType = kind;
        c.strCode = code;
        c.strExchangeId = "SHFE";
        c.volume = volume;
        c.price = price;
        c.orderRef = ++ref_;
        trader_.SendCommand(c);
    }
    void Stop() { trader_.Stop(); }

private:
    CTPTrader trader_;
    std::int32_t ref_ = 0;
};

class CopyEngineTest : public DatabaseTest {
protected:
    void SetUp() override {
        DatabaseTest::SetUp();
        foundation::ProtectedSecret_SetKeyFolder(PathOf("keys"));
        std::string error;
        ASSERT_TRUE(simx::LoadSetup(kSetup, *exchange_, error)) << error;
        simServer_ = std::make_unique<simx::SimServer>(exchange_, 0);
        ASSERT_NE(simServer_->Port(), 0);
        front_ = "tcp://127.0.0.1:" + std::to_string(simServer_->Port());
        UseServersAt(standin_.Port(), "[CopyTrade]\r\nQuoteWaitMs=2000\r\n");
        Data_InitRequestPaths();
        standin_.Reset();
        standin_.Script({standin::Rule::For("/login/firmLogin.ashx").Body("银河期货|f2|1"),
                         standin::Rule::For("/market/get_lastest_tick_data").Body(LatestTicks())});
        CFuturesInstrumentInfo::ResetForTesting();
        CFuturesInstrumentInfo::SetUserId("u1", "", "1.88", 0, "");
        WriteFile("update/ServerData.json", "{\"CTP\": [{\"name\": \"银河期货\", \"brokerid\": \"9999\", "
                                            "\"jyiplist\": [{\"ServerName\": \"front-1\", \"ip\": \"" +
                                                front_ + "\"}]}], \"CTP模拟\": []}");
        WriteFile(
            "update/Instrument.json",
            "{\"SHFE\":{\"name\":\"上海期货交易所\",\"source\":1,\"instrument\":{\"rb\":{\"name\":\"螺纹钢\","
            "\"ZL\":\"rb2505\",\"valid_instrument\":[\"rb2505\",\"rb2510\",\"rb2601\"],\"minchange\":\"1\","
            "\"tradeunit\":\"10\",\"margin\":\"0.1\"}}}}");
        CFuturesInstrumentInfo::GetAndResolveGoods();
        CopyBuiltTo("resource/Template/documentary.db", "user/u1/documentary.db");
        for (int i = 0; i < 3; ++i)
            RecorderOf(i).Clear();
    }
    void TearDown() override {
        Qry_ReleaseCopyEngine();
        owner1_.Stop();
        owner2_.Stop();
        observer_.Stop();
        simServer_.reset();
        foundation::ProtectedSecret_SetKeyFolder("");
        CFuturesInstrumentInfo::ResetForTesting();
    }

    static DtaryUserInfo F1() {
        DtaryUserInfo u;
        u.strFutCom = "银河期货";
        u.strId = "f1";
        u.strPwd = kF1Password;
        u.emDirection = kDtaryOpenClose;
        u.emOperate = kDtarySameSide;
        u.emDtaryPrice = kDtaryOpponentPrice;
        u.emType = kDtaryFixedVolume;
        u.nHandnum = 1;
        u.nJump = 2;
        return u;
    }
    static DtaryUserInfo P100() {
        DtaryUserInfo u;
        u.strFutCom = kProductCompany;
        u.strId = "P100";
        u.strPwd = "f2-pw";
        u.emDirection = kDtaryOpenOnly;
        u.emOperate = kDtaryOppositeSide;
        u.emDtaryPrice = kDtaryLimitPrice;
        u.emType = kDtaryTimesVolume;
        u.nTimesHandnum = 3;
        return u;
    }

    // The engine with both followed accounts (stored, logged in, started) and the main account.
    void StartWithAccounts(bool withMain = true) {
        Qry_StartCopyEngine();
        ASSERT_TRUE(Qry_LoginUser(F1(), true));
        ASSERT_TRUE(Qry_LoginUser(P100(), true));
        ASSERT_TRUE(WaitUntil([] { return Qry_IsAccountLogin("f1") && Qry_IsAccountLogin("P100"); }));
        Qry_SetPause("f1", false);
        Qry_SetPause("P100", false);
        if (withMain) LoginMain();
    }
    void LoginMain() {
        g_bAccountChanged = false; // raised once the engine has taken the login
        Qry_LoginMainAccount(front_, "9999", "m1", "main-pw");
        ASSERT_TRUE(WaitUntil([] { return Qry_IsAccountLogin("u1") && g_bAccountChanged.load(); }));
    }
    void StartSessions() {
        owner1_.LogIn<0>(front_, "f1", kF1Password);
        owner2_.LogIn<1>(front_, "f2", "f2-pw");
        observer_.LogIn<2>(front_, "m1", "main-pw");
    }
    // The orders the main account's sessions were told of, oldest first.
    static std::vector<RspMsg> MainOrders(std::size_t n, std::chrono::milliseconds timeout = 30s) {
        return RecorderOf(2).WaitFor(MSG_ENTRUST, n, timeout);
    }
    // Rows of documentary.db read beside the engine's connection, waiting out its writes.
    static std::vector<std::string> StoredRows(const std::string& sql) {
        std::vector<std::string> rows;
        sqlite3* db = nullptr;
        if (sqlite3_open_v2(PathOf("user/u1/documentary.db").c_str(), &db, SQLITE_OPEN_READONLY, nullptr) ==
            SQLITE_OK) {
            sqlite3_busy_timeout(db, 10000);
            sqlite3_stmt* stmt = nullptr;
            if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) == SQLITE_OK) {
                while (sqlite3_step(stmt) == SQLITE_ROW) {
                    std::string row;
                    for (int i = 0; i < sqlite3_column_count(stmt); ++i) {
                        const auto* text = sqlite3_column_text(stmt, i);
                        row += (i ? "|" : "") + std::string(text ? reinterpret_cast<const char*>(text) : "");
                    }
                    rows.push_back(row);
                }
            }
            sqlite3_finalize(stmt);
        }
        sqlite3_close(db);
        return rows;
    }
    static std::vector<CopyTradeRecord> Sent() {
        std::vector<CopyTradeRecord> list;
        Qry_GetSendTradeData(list);
        return list;
    }

    standin::StandinServer standin_;
    std::shared_ptr<simx::SimExchange> exchange_ = std::make_shared<simx::SimExchange>();
    std::unique_ptr<simx::SimServer> simServer_;
    std::string front_;
    Session owner1_, owner2_, observer_;
};

} // namespace copytest
