#pragma once

// The trading core of a real-account user on an in-process simulated exchange (the CTP and
// Devir Izedo adapters), the business server as a stand-in (firm login, server list) and a
// recording dialog seam.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <thread>

#include "brokerapi/simexchange/sim_exchange.h"
#include "brokerapi/simexchange/sim_setup.h"
#include "foundation/identity.h"
#include "foundation/request_paths.h"
#include "foundation/tests/sqlite_test_support.h"
#include "refdata/instrument_info.h"
#include "terminal/brokerlogin/broker_login_dlg.h"
#include "tools/standin/testing/standin.h"
#include "tools/testing/test_deadline.h"
#include "tools/testing/waiting_clock.h"
#include "trading/books/trading_core.h"
#include "trading/broker/command_sender.h"
#include "trading/broker/trade_base.h"
#include "trading/ctp/ctp_trader.h"
#include "trading/orders/broker_queues.h"
#include "trading/orders/tests/fake_instruments.h"
#include "trading/orders/trade_env.h"
#include "trading/realaccount/broker_messages.h"
#include "trading/realaccount/real_account_session.h"
#include "trading/realaccount/real_order_routing.h"
#include "trading/sp/sp_trader.h"
#include "ui/recording_seam.h"
#include "ui/testing.h"
#include "ui/wnd.h"

namespace brokerlogin_test {

using namespace std::chrono_literals;

inline constexpr const char* kFront = "tcp://127.0.0.1:41931";
inline constexpr const char* kSpFront = "127.0.0.1:41931";

inline constexpr const char* kSetup = R"({
  "tradingDay": "20250102",
  "instruments": [{"code": "rb2505", "exchange": "SHFE", "multiplier": 10, "marginRatio": 0.1,
                   "preSettlement": 3450}],
  "accounts": [{"broker": "9999", "user": "ctp1", "password": "trade-pw", "preBalance": 1000000,
                "accountPassword": "fund-pw",
                "bank": {"bankId": "1", "bankBranchId": "0001", "bankName": "ICBC", "bankAccount": "6222000011112222",
                         "password": "bank-pw", "balance": 50000}},
               {"broker": "", "user": "sp1", "password": "trade-pw", "preBalance": 1000000,
                "netting": true}]
})";

// The server list: one broker per edition, each with one trade front.
inline constexpr const char* kServerData = R"({
  "CTP": [{"name": "CtpBroker", "brokerid": "9999",
           "jyiplist": [{"ServerName": "front-1", "ip": "tcp://127.0.0.1:41931"}]}],
  "CTP模拟": [],
  "SP": [{"name": "SpBroker", "brokerid": "",
          "jyiplist": [{"ServerName": "front-1", "ip": "127.0.0.1:41931"}]}],
  "SP模拟": []
})";

// The terminal spaces its broker queries by its clock: moved on while a test waits, a login's
// queries go out as fast as the exchange answers them.
inline suite_testing::WaitingClock g_clock;

inline bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout = 15s) {
    return suite_testing::WaitUntil(done, timeout, [] { g_clock.MoveOn(); });
}

// A window that keeps the login/logout kinds posted to it.
class LoginParent : public ui::Wnd {
public:
    LoginParent() {
        ui::test::EnsureApplication();
        MapMessage(kMsgHandleLoginOut, [this](std::intptr_t kind) { kinds.push_back(kind); });
        Create({}, 0, QRect(0, 0, 100, 100), nullptr);
    }
    std::vector<std::intptr_t> kinds;
};

class BrokerTest : public DatabaseTest {
protected:
    void SetUp() override {
        ui::test::EnsureApplication();
        DatabaseTest::SetUp();
        platform::SetClockForTesting(&g_clock);
        CopyBuilt("resource/Template/tradeData.db");
        CopyBuilt("spapidllm32.so");
        UseServersAt(server_.Port());
        server_.Reset();
        UserIdentity::SetUserId("K1001", "login-pw", "", 0, "");
        instruments_->userId = "K1001";
        Trade_InstallCore(instruments_);
        Trade_Init();
        Trade_InstallRealOrderRouting();
        Trade_InstallRealAccountSession();
        Trade_ReleaseTradeObj();
        Trade_RegisterCtpTrader();
        Trade_RegisterSpTrader();
        std::string error;
        ASSERT_TRUE(simx::LoadSetup(kSetup, *exchange_, error)) << error;
        simx::RegisterInProcess(kFront, exchange_);
        g_bNoBankAccount = 0;
        g_bContractBank = 0;
        g_bBankReply = 0;
        BrokerNotice stale;
        while (Trade_PopBrokerNotice(stale)) {
        }
        UseBroker(0, "CtpBroker|ctp1|0");
    }
    void TearDown() override {
        Trade_CloseTrade();
        simx::UnregisterInProcess(kFront);
        Trade_ReleaseTradeObj();
        Trade_SetTradeObjFactory(0, {});
        Trade_SetTradeObjFactory(1, {});
        Data_SetMarketEdition(0);
        CFuturesInstrumentInfo::ResetForTesting();
        g_tradeEnv = ENV_NONE;
        Trade_InstallCore(std::make_shared<FakeInstruments>());
        platform::SetClockForTesting(nullptr);
    }
    // The firm login's reply and the edition (0 CTP, 1 Devir Izedo) for the next dialog.
    void UseBroker(int edition, const std::string& firmReply) {
        Data_SetMarketEdition(edition);
        instruments_->brokerKind = edition;
        CFuturesInstrumentInfo::ResetForTesting();
        Trade_ReleaseTradeObj();
        WriteFile("update/ServerData.json", kServerData);
        server_.Script({standin::Rule::For("/login/firmLogin.ashx").Body(firmReply),
                        standin::Rule::For("/user/RecFuturescompany.ashx").Body("1")});
    }
    // Logs ctp1 in directly, as the login dialog would.
    void LoginCtp() {
        ASSERT_TRUE(Trade_LoginRealAccount(kFront, "9999", "ctp1", "trade-pw", "CtpBroker"));
        ASSERT_TRUE(WaitUntil([] { return Trade_IsLogin(); }));
        BrokerLogin_AskBankAccount();
    }

    standin::StandinServer server_;
    std::shared_ptr<simx::SimExchange> exchange_ = std::make_shared<simx::SimExchange>();
    std::shared_ptr<FakeInstruments> instruments_ = std::make_shared<FakeInstruments>();
    ui::RecordingSeam seam_;
};

} // namespace brokerlogin_test
