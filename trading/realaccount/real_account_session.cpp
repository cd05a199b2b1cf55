/*
 * Runs the real account's broker session from login to logout. Trade_LoginRealAccount keeps the
 * login texts, starts the send and message threads and then the adapter, but only Trade_IsLogin
 * declares the session up, once the adapter is logged in and the account data is ready.
 * Trade_CloseTrade takes it down in the reverse sense: threads first, then queues and books, the
 * adapter last. A reconnection is a close followed by a login with the kept texts, which is why
 * only a deliberate logout wipes the stored password.
 */
#include "trading/realaccount/real_account_session.h"

#include <string.h>

#include <chrono>
#include <mutex>
#include <thread>

#include "foundation/broker_login_flag.h"
#include "foundation/log_writer.h"
#include "trading/books/trading_core.h"
#include "trading/broker/command_sender.h"
#include "trading/broker/trade_base.h"
#include "trading/orders/broker_queues.h"
#include "trading/realaccount/broker_messages.h"
#include "trading/realaccount/real_account_import.h"

// The login texts in it are read and written under LoginTextsLock; the isReal and isDisconnect
// flags are atomic and need no lock.
UserInfoType g_userInfoType;
// Tick count of the last reconnection attempt, or 0 when none is pending. The periodic check
// starts another attempt when this is more than 30000 ms old.
std::atomic<std::uint32_t> g_sendReloginTime{0};
std::atomic<std::int32_t> g_retryReloginNum{0};

namespace {

// A test user's login makes no broker connection; it only looks like one to the windows.
constexpr std::chrono::milliseconds kTestLoginWait{1000};

std::mutex& LoginTextsLock() {
    static std::mutex lock;
    return lock;
}

// Overwrites the characters before dropping them, so no copy of a secret stays behind.
void WipeText(std::string& text) {
    // explicit_bzero is used because a compiler may drop a plain memset before clear(). It must
    // run first, as size() is 0 after clearing.
    explicit_bzero(text.data(), text.size());
    text.clear();
}

// The three views of "the real account is logged in": the session's, the sender's funds
// refresh and the network check's.
void SetLoggedIn(bool loggedIn) {
    g_userInfoType.isReal.store(loggedIn);
    Trade_SetRealAccountLoggedIn(loggedIn);
    Trade_SetBrokerLoggedIn(loggedIn);
}

bool AdapterLoggedIn() {
    TradeBaseClass* adapter = Trade_GetTradeObj();
    return adapter != nullptr && adapter->IsLogin();
}

// T has to be named by the caller, since it cannot be deduced from the lambda. The loop ends at
// the first failed pop, so the threads using the queues are stopped beforehand.
template <typename T, typename Pop> std::size_t DropAll(Pop pop) {
    T item;
    std::size_t dropped = 0;
    while (pop(item))
        ++dropped;
    return dropped;
}

} // namespace

// True means that the connection was started, not that the account is logged in. The texts are
// taken by value, so the password copy can be wiped here on each return path.
bool Trade_LoginRealAccount(std::string front, std::string brokerId, std::string accountId,
                            std::string password, std::string cm) {
    trading::TradingCore& core = Trade_Core();
    if (core.instruments->GetUserId().find("A11") != std::string::npos) {
        File_Log("Trade_LoginRealAccount", "测试用户,不连接期货公司");
        WipeText(password);
        std::this_thread::sleep_for(kTestLoginWait);
        // Makes Trade_IsLogin report true from now on, although this call returns false and no
        // thread or adapter was started.
        g_bTestLogin = 1;
        g_bAccountChanged = 1;
        return false;
    }
    TradeSetEnv(ENV_REAL);
    TradeBaseClass* adapter = Trade_GetTradeObj();
    if (adapter == nullptr) {
        File_Log("Trade_LoginRealAccount", "没有可用的交易接口");
        WipeText(password);
        return false;
    }
    {
        std::lock_guard guard(LoginTextsLock());
        g_userInfoType.strFrontAddr = front;
        g_userInfoType.strBrokerId = brokerId;
        g_userInfoType.strAccountId = accountId;
        // Wiped before the assignment, because a longer new password could move the string to a
        // new buffer and leave the old characters in the freed one.
        WipeText(g_userInfoType.strPassword);
        g_userInfoType.strPassword = password;
        g_userInfoType.strCm = cm;
    }
    SetLoggedIn(false);
    g_userInfoType.isDisconnect.store(false);
    // Set before the adapter starts: its first funds reply may come before Init returns.
    g_bFirstAccountReply.store(1);
    // Both threads run before the callback is installed, so the first replies already find a
    // thread to handle them.
    Trade_StartSendThread();
    Trade_StartMsgThread();
    adapter->SetCallBack(&Trade_CallBack);
    adapter->Init(front, brokerId, accountId, password);
    WipeText(password);
    return true;
}

// More than a query: a confirmed login also sets the three login flags and ends any pending
// reconnection with its retry count. When it is not confirmed, the flags stay as they are and only
// a test login yields true.
bool Trade_IsLogin() {
    if (AdapterLoggedIn() && g_bAccountReady.load() != 0 && Trade_IsAccountDataReady()) {
        SetLoggedIn(true);
        g_userInfoType.isDisconnect.store(false);
        g_sendReloginTime.store(0);
        g_retryReloginNum.store(0);
        return true;
    }
    return g_bTestLogin.load() != 0;
}

std::string Trade_GetLoginAccount() {
    if (!AdapterLoggedIn()) return {};
    std::lock_guard guard(LoginTextsLock());
    return g_userInfoType.strAccountId;
}

// Unlike the account, the company is returned even when the adapter is not logged in.
std::string Trade_GetLoginCompany() {
    std::lock_guard guard(LoginTextsLock());
    return g_userInfoType.strCm;
}

bool Trade_Logout() {
    // A test login started nothing, so clearing its flag is the whole logout.
    if (g_bTestLogin.load() != 0) {
        g_bTestLogin = 0;
        return true;
    }
    Trade_CloseTrade();
    // Trade_CloseTrade does not do this itself, so a reconnection does not pass through this
    // release.
    Trade_UnSubAccountCodes();
    TradeSetEnv(ENV_REAL_SIM);
    // Logged out on purpose: nothing is to reconnect, and the password is no longer needed.
    g_sendReloginTime.store(0);
    g_retryReloginNum.store(0);
    g_userInfoType.isDisconnect.store(false);
    std::lock_guard guard(LoginTextsLock());
    // With the password empty, Trade_ReconnectRealAccount returns early, so no later check can log
    // the account in again.
    WipeText(g_userInfoType.strPassword);
    return true;
}

void Trade_CloseTrade() {
    File_Log("Trade_CloseTrade", "Trade_CloseTrade");
    // Joined, not slept on: neither thread may touch the lists emptied below.
    Trade_StopSendThread();
    Trade_StopMsgThread();
    File_Log("Trade_CloseTrade", "Trade_CloseTrade1");
    // Orders and queries of the ended session must never go out at the next login.
    const std::size_t commands =
        DropAll<TradeCommand>([](TradeCommand& c) { return Trade_CommandQueue().TryPop(c); });
    const std::size_t queries =
        DropAll<TradeCommand>([](TradeCommand& c) { return Trade_DelayedQueryQueue().TryPop(c); });
    const std::size_t events = DropAll<RspMsg>([](RspMsg& m) { return Trade_PopRspMsg(m); });
    // The reply to a query still under way belongs to the ended session, so the next one starts
    // with none pending.
    g_bQueryInFlight.store(0);
    File_Log("Trade_CloseTrade", "Trade_CloseTrade2 丢弃命令=%zu 查询=%zu 消息=%zu", commands, queries,
             events);
    trading::TradingCore& core = Trade_Core();
    core.books.ClearEnvData(ENV_REAL);
    File_Log("Trade_CloseTrade", "Trade_CloseTrade3");
    core.managers[ENV_REAL]->ClearOptionLists();
    File_Log("Trade_CloseTrade", "Trade_CloseTrade4");
    SetLoggedIn(false);
    if (TradeBaseClass* adapter = Trade_GetTradeObj()) adapter->Stop();
    File_Log("Trade_CloseTrade", "Trade_CloseTrade5");
}

void Trade_ReconnectRealAccount() {
    std::string front, brokerId, accountId, password, cm;
    {
        // Copied out and unlocked at once: Trade_LoginRealAccount takes the same non-recursive
        // lock, so holding it across that call would deadlock.
        std::lock_guard guard(LoginTextsLock());
        front = g_userInfoType.strFrontAddr;
        brokerId = g_userInfoType.strBrokerId;
        accountId = g_userInfoType.strAccountId;
        password = g_userInfoType.strPassword;
        cm = g_userInfoType.strCm;
    }
    if (accountId.empty() || password.empty()) {
        File_Log("Trade_ReconnectRealAccount", "没有保留的登录信息,不重登");
        return;
    }
    Trade_CloseTrade();
    // Trade_CloseTrade has just emptied the option lists, so they are read back from the database
    // before the new login.
    Trade_ReadDbOptionList(ENV_REAL);
    Trade_ReloadStrategyLists();
    Trade_LoginRealAccount(front, brokerId, accountId, password, cm);
    WipeText(password);
    // 0 means "none pending".
    const std::uint32_t now = Trade_TickCount();
    // Stored whatever the login returned, so a start that failed is retried as well. A tick count
    // of exactly 0 is stored as 1.
    g_sendReloginTime.store(now == 0 ? 1 : now);
}

void Trade_ReloadStrategyLists() {
    if (g_tradeEnv.load() != ENV_HIS_SIM) {
        trading::TradingCore& core = Trade_Core();
        std::vector<records::CurvePoint> points;
        core.db.ReadRecordFromProfitAndLossCurve(points);
        // An empty curve leaves the books' figures alone; the two change flags below are raised in
        // any case.
        if (!points.empty()) core.books.SetOneTradeProfitLoss(points);
    }
    g_bMoneyCurveChanged = 1;
    g_bTradeListChanged = 1;
}

// Leaves the flags in the state in which the periodic check reconnects: disconnected, not real,
// inside a trading window and with the adapter not logged in.
void Trade_MarkRealAccountDisconnected() {
    SetLoggedIn(false);
    g_userInfoType.isDisconnect.store(true);
}

void Trade_InstallRealAccountSession() {
    // Starts from the hooks already installed, so those not set here are kept.
    trading::RealAccountHooks hooks = Trade_GetRealAccountHooks();
    hooks.closeTrade = &Trade_CloseTrade;
    hooks.unSubAccountCodes = &Trade_UnSubAccountCodes;
    hooks.isLogin = &Trade_IsLogin;
    hooks.loginAccount = &Trade_GetLoginAccount;
    hooks.loginCompany = &Trade_GetLoginCompany;
    Trade_SetRealAccountHooks(hooks);
}
