/*
 * Connects the terminal's trade commands and messages to a broker library that is loaded at run
 * time. SendCommand turns commands into library calls, and answers leave as RspMsg objects through
 * one callback. The library answers through free functions, which find the live adapter in
 * g_current under a shared lock and pass the call to its handlers. Login counts as done after four
 * separate steps, and a live fill goes out once an order report and a matching trade report have
 * both arrived. The constructor binds and registers, Init logs in, Stop logs out, and no library
 * call is made unless m_ready is set.
 */
#include "trading/sp/sp_trader.h"

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <shared_mutex>

#include "brokerapi/field_text.h"
#include "foundation/log_writer.h"
#include "foundation/text_helpers.h"
#include "foundation/time_helpers.h"
#include "platform/clock.h"
#include "platform/loaded_library.h"
#include "platform/program_dir.h"
#include "trading/orders/trade_env.h"

namespace {

// Returned by Order in place of the next reference, so a caller can tell an order that never left
// from the plain -1 that SendCommand gives for a cancel.
constexpr std::int32_t kNotSent = -99999;
constexpr int kLoginSteps = 4; // the login reply and the three connections

// The adapter the library's callbacks reach; a callback holds the lock while it runs, so the
// adapter is never destroyed under it.
std::shared_mutex g_currentLock;
SPTrader* g_current = nullptr;

// The lock is shared, so several callbacks may run at once and the handlers still need m_lock for
// their own state. With no adapter the call is dropped. A handler must not destroy the adapter:
// the destructor takes this lock exclusively and would wait on its own thread.
template <class F> void WithCurrent(F f) {
    std::shared_lock guard(g_currentLock);
    if (g_current) f(*g_current);
}

void OnLoginReply(std::int32_t code, char* text) {
    WithCurrent([&](SPTrader& t) { t.LoginReply(code, text); });
}
void OnConnectingReply(std::int32_t host, std::int32_t status) {
    WithCurrent([&](SPTrader& t) { t.ConnectingReply(host, status); });
}
void OnOrderReport(std::int32_t, SPApiOrder* order) {
    WithCurrent([&](SPTrader& t) { t.OrderReport(order); });
}
// Feeds the same handler as a normal report. An order that has no number yet stops early there, so
// this call mostly adds a log entry.
void OnOrderBeforeSend(SPApiOrder* order) {
    WithCurrent([&](SPTrader& t) { t.OrderReport(order); });
}
void OnOrderRequestFailed(std::int8_t action, SPApiOrder* order, std::int32_t code, char* text) {
    WithCurrent([&](SPTrader& t) { t.ApiOrderRequestFailed(action, order, code, text); });
}
void OnTradeReport(std::int32_t, SPApiTrade* trade) {
    WithCurrent([&](SPTrader& t) { t.ApiTradeReport(trade); });
}
void OnLoadTradeReady(std::int32_t, SPApiTrade* trade) {
    WithCurrent([&](SPTrader& t) { t.ApiLoadTradeReadyPush(trade); });
}
// Registered like the others but takes nothing from the call; trading days are worked out from
// trade times in SP_TradingDayText.
void OnBusinessDate(std::int32_t) {}

// The library's functions take char*, not const char*. Callers pass a local copy that outlives the
// call, so the members stay untouched and m_lock need not be held while the library runs.
char* Text(std::string& text) {
    return text.data();
}

// The caller casts the field to unsigned char first, so a signed char of -1 arrives as 255 and
// matches its case. Unknown values give an empty text.
const char* MarginPeriodText(unsigned char period) {
    switch (period) {
    case 2:
        return "即日交易";
    case 1:
        return "隔夜交易";
    case 255:
        return "混合交易";
    case 3:
        return "段落暂停";
    default:
        return "";
    }
}

const char* ControlLevelText(unsigned char level) {
    switch (level) {
    case 0:
        return "正常";
    case 1:
        return "客户交易已暂停";
    case 2:
        return "客户登入与交易已暂停";
    case 3:
        return "冻结户口";
    default:
        return "";
    }
}

// Orders that are over (traded, deleted, reported) are no working orders.
bool IsFinished(int status) {
    // The numbers are those named in SP_OrderStatusName. Status 8, part traded and still working,
    // is not among them, so such an order stays in the working list.
    return status == 9 || status == 10 || status == 20 || status == 21 || status == 28 || status == 29;
}

} // namespace

const char* SP_OrderStatusName(int status) {
    switch (status) {
    case 0:
        return "sending";
    case 1:
        return "working";
    case 2:
        return "inactive";
    case 3:
        return "pending";
    case 4:
        return "adding";
    case 5:
        return "changing";
    case 6:
        return "deleting";
    case 7:
        return "inacting";
    case 8:
        return "parttrd_wrk";
    case 9:
        return "traded";
    case 10:
        return "deleted";
    case 18:
        return "approve wait";
    case 20:
        return "traded & reported";
    case 21:
        return "deleted & reported";
    case 24:
        return "resync abnormal";
    case 28:
        return "partial traded & deleted";
    case 29:
        return "partial traded & reported (deleted)";
    default:
        return "???";
    }
}

// Order puts this text into the order's Ref field, and OrderReport hands Ref back as strMsg. That
// keeps the open or close intent, which the library's buy or sell flag alone cannot carry.
const char* SP_DirectionRef(std::int32_t direction) {
    switch (direction) {
    case DIR_OPEN_SHORT:
        return "@开空沽出";
    case DIR_CLOSE_SHORT:
        return "@平空买入";
    case DIR_OPEN_LONG:
        return "@开多买入";
    case DIR_CLOSE_LONG:
        return "@平多沽出";
    default:
        return "";
    }
}

// Writes the number as upper-case hex with a colon after the first eight digits: 4294967296 is
// 100000000 in hex and becomes "10000000:0", while 255 becomes "FF:", keeping the colon. A 64-bit
// value has at most 16 hex digits, so the buffer is large enough. Live fills and queried trades
// both use this form, so the same trade gets the same text either way.
std::string SP_TradeNumberText(std::int64_t number) {
    char hex[20];
    std::snprintf(hex, sizeof hex, "%" PRIX64, static_cast<std::uint64_t>(number));
    const std::string text = hex;
    return text.substr(0, 8) + ":" + (text.size() > 8 ? text.substr(8, 15) : std::string());
}

// Gives the calendar day as YYYYMMDD in the machine's local time zone. A trade made just after
// local midnight therefore carries the new date, even if its session began the evening before.
std::string SP_TradingDayText(std::int64_t tradeTime) {
    const auto when = static_cast<std::time_t>(tradeTime);
    std::tm local{};
    localtime_r(&when, &local);
    char day[16];
    std::strftime(day, sizeof day, "%Y%m%d", &local);
    return day;
}

SPTrader::SPTrader() {
    const std::string path = platform::ProgramDir() + "spapidllm32.so";
    // The pointer is neither kept nor released here, yet the entry points bound from it are used
    // until the destructor ends, so the library has to stay loaded for that long.
    const LoadedLibrary* library = LoadedLibrary::Load(path);
    File_Log("SPTrader::SPTrader", "hInst=%d", library ? 1 : 0);
    if (!library) File_Log("SPTrader::SPTrader", "%s: %s", path.c_str(), LoadedLibrary::LastError().c_str());
    if (library) {
        // Runs at once and yields true only if every bound entry point was found. Binding goes on
        // after a miss, so one start logs all the missing names instead of the first alone.
        m_ready = [&] {
            bool all = true;
            auto bind = [&](const char* name, auto& slot) {
                if (library->Bind(name, slot)) return;
                all = false;
                File_Log("SPTrader::SPTrader", "spapidllm32.so 缺少入口 %s", name);
            };
            bind("SPAPI_RegisterLoginReply", m_api.RegisterLoginReply);
            bind("SPAPI_RegisterConnectingReply", m_api.RegisterConnectingReply);
            bind("SPAPI_RegisterOrderReport", m_api.RegisterOrderReport);
            bind("SPAPI_RegisterOrderRequestFailed", m_api.RegisterOrderRequestFailed);
            bind("SPAPI_RegisterOrderBeforeSendReport", m_api.RegisterOrderBeforeSendReport);
            bind("SPAPI_RegisterTradeReport", m_api.RegisterTradeReport);
            bind("SPAPI_RegisterLoadTradeReadyPush", m_api.RegisterLoadTradeReadyPush);
            bind("SPAPI_RegisterBusinessDateReply", m_api.RegisterBusinessDateReply);
            bind("SPAPI_GetDllVersion", m_api.GetDllVersion);
            bind("SPAPI_SetLanguageId", m_api.SetLanguageId);
            bind("SPAPI_Initialize", m_api.Initialize);
            bind("SPAPI_Uninitialize", m_api.Uninitialize);
            bind("SPAPI_SetLoginInfo", m_api.SetLoginInfo);
            bind("SPAPI_Login", m_api.Login);
            bind("SPAPI_Logout", m_api.Logout);
            bind("SPAPI_AddOrder", m_api.AddOrder);
            bind("SPAPI_DeleteOrderBy", m_api.DeleteOrderBy);
            bind("SPAPI_GetAccInfo", m_api.GetAccInfo);
            bind("SPAPI_GetPosCount", m_api.GetPosCount);
            bind("SPAPI_GetAllPosByArray", m_api.GetAllPosByArray);
            bind("SPAPI_GetOrderCount", m_api.GetOrderCount);
            bind("SPAPI_GetOrdersByArray", m_api.GetOrdersByArray);
            bind("SPAPI_GetTradeCount", m_api.GetTradeCount);
            bind("SPAPI_GetAllTradesByArray", m_api.GetAllTradesByArray);
            // Looked up only, as the kit's full surface; a missing one is logged, not needed.
#define SP_LOOK_UP(name)                                                                                     \
    if (!library->EntryPoint(#name)) File_Log("SPTrader::SPTrader", "spapidllm32.so 缺少入口 %s", #name);
            SPAPIDLLM32_UNUSED_ENTRY_POINTS(SP_LOOK_UP)
#undef SP_LOOK_UP
            return all;
        }();
    }
    if (m_ready) {
        // A library without an entry point the adapter calls is not used at all.
        m_api.RegisterLoginReply(OnLoginReply);
        m_api.RegisterConnectingReply(OnConnectingReply);
        m_api.RegisterOrderReport(OnOrderReport);
        m_api.RegisterOrderRequestFailed(OnOrderRequestFailed);
        m_api.RegisterOrderBeforeSendReport(OnOrderBeforeSend);
        m_api.RegisterTradeReport(OnTradeReport);
        m_api.RegisterLoadTradeReadyPush(OnLoadTradeReady);
        m_api.RegisterBusinessDateReply(OnBusinessDate);
        char version[32] = {}, release[32] = {}, date[32] = {};
        m_api.GetDllVersion(version, release, date);
        File_Log("SPTrader::SPTrader", "SP dll 版本信息 Rel Ver: %s  Dll Dat: %s  ", release, date);
        m_api.SetLanguageId(2);
        // The callbacks are registered before this call, so they are in place before the library
        // can start any work. Until g_current is set below, a callback finds no adapter and is
        // dropped.
        const std::int32_t result = m_api.Initialize();
        File_Log("SPTrader::SPTrader", "\nInitialize Result %s\n", result == 0 ? "Succeed" : "Fail");
    }
    // The exclusive lock waits for running callbacks to finish before the pointer changes. The
    // adapter built last is the one that receives callbacks.
    std::unique_lock guard(g_currentLock);
    g_current = this;
}

// The order matters. Stop logs out while callbacks can still reach this object; then g_current is
// cleared, which waits for callbacks in progress; only then is the library shut down. The lock is
// released before Uninitialize, so a callback made during it can still take the lock, find nothing
// and return.
SPTrader::~SPTrader() {
    Stop();
    {
        std::unique_lock guard(g_currentLock);
        // Compared first because an adapter built later may already have taken the place, and its
        // pointer must survive the end of this one.
        if (g_current == this) g_current = nullptr;
    }
    if (m_ready) {
        std::string user = m_userId;
        m_api.Uninitialize(Text(user));
        File_Log("SPTrader::~SPTrader", "\nUninitialize DLL\n");
    }
    ClearData();
}

void SPTrader::Deliver(RspMsg& msg) const {
    // The pointer is loaded once, so the test and the call use the same value even if another
    // thread changes it between them. The message belongs to the caller's stack, so the receiver
    // has to copy whatever it wants to keep.
    if (TradeCallBack callback = m_callback.load()) callback(&msg);
}

void SPTrader::LoginFailure(const std::string& text) {
    RspMsg msg;
    msg.rspMsgType = MSG_LOGIN_FAIL;
    msg.strMsg = text;
    Deliver(msg);
}

// Expects the address as "host:port" and ignores the separate second argument. Anything that does
// not split into exactly two pieces is answered with a login failure, and no state changes. A
// successful call only starts the login; the outcome comes later through LoginReply and
// ConnectingReply.
void SPTrader::Init(const std::string& address, const std::string&, const std::string& user,
                    const std::string& password) {
    std::vector<std::string> pieces;
    Fun_SplitString(address, ":", pieces);
    if (pieces.size() != 2) {
        LoginFailure("登录的域名错误");
        return;
    }
    std::string host, userId, secret;
    std::int32_t port = 0;
    {
        // Everything the library needs is copied out under the lock, and the lock is released
        // before Login. Login callbacks take the same lock in OnLogin, so holding it across the
        // call could block them.
        std::lock_guard guard(m_lock);
        m_host = pieces[0];
        m_port = static_cast<std::int32_t>(std::atoi(pieces[1].c_str()));
        m_userId = user;
        m_password = password;
        // A new attempt has to count its four steps from zero; steps left over from an unfinished
        // attempt would announce the login too early.
        m_loginSteps = 0;
        host = m_host;
        port = m_port;
        userId = m_userId;
        secret = m_password;
    }
    m_loggedIn.store(false);
    if (!m_ready) return;
    m_api.SetLoginInfo(Text(host), port, Text(userId), Text(secret));
    // Set before Login, so a Stop from another thread during the call already knows there is a
    // login to call off.
    m_loginStarted.store(true);
    m_api.Login();
}

bool SPTrader::ReadConfig() {
    if (!Trade_ReadConnectionSection(kTradeConfigSection, m_settings)) return false;
    // Init ignores the Port setting, so the IP setting must itself hold both host and port, joined
    // by a colon.
    Init(m_settings.IP, m_settings.Port, m_settings.User, m_settings.Password);
    return true;
}

void SPTrader::Stop() {
    // A login still under way is called off too: the library keeps trying its host until the
    // logout, and would log in behind a terminal that closed the account.
    const bool started = m_loginStarted.exchange(false);
    if (!m_ready || (!started && !m_loggedIn.load())) return;
    std::string user;
    {
        std::lock_guard guard(m_lock);
        user = m_userId;
    }
    const std::int32_t result = m_api.Logout(Text(user));
    File_Log("SPTrader::Stop", " Logout Req[userid:%s], return:%d", user.c_str(), result);
    // Logged out is logged out: the sender must not keep handing orders to the library.
    m_loggedIn.store(false);
}

// Puts the session state back to its start: no counter, no fills awaiting trades, no position
// list. The two locks are taken one after the other, never nested, so no lock order arises here.
void SPTrader::ClearData() {
    m_counter.store(-1);
    {
        std::lock_guard guard(m_lock);
        m_pendingFills.clear();
    }
    {
        std::lock_guard guard(m_listLock);
        m_positionDetails.clear();
    }
    m_loggedIn.store(false);
}

// Code 0 is only one of the four login steps, so success is not announced here. Any other code is
// passed on at once as a login failure with the library's text, or an empty text if there is none.
void SPTrader::LoginReply(std::int32_t code, const char* text) {
    File_Log("SPTrader::LoginReply", "\nLoginReply: Ret code: %d, Ret msg: %s\r\n\r\n", code,
             code == 0 ? "OK" : (text ? text : ""));
    if (code != 0) {
        LoginFailure(text ? text : "");
        return;
    }
    OnLogin();
}

// The host type picks the log text and marks the trade link (80 or 81). A connected status counts
// as a login step whatever the host type; other statuses matter only when they end a login on the
// trade link.
void SPTrader::ConnectingReply(std::int32_t hostType, std::int32_t status) {
    if (hostType == 80 || hostType == 81)
        File_Log("SPTrader::ConnectingReply", " 连接状态:[%d][%d]交易连接... Please wait!\r\n\r\n", hostType,
                 status);
    else if (hostType == 83)
        File_Log("SPTrader::ConnectingReply", "连接状态:[%d][%d]一般价格连接... Please wait\r\n\r\n",
                 hostType, status);
    else if (hostType == 88)
        File_Log("SPTrader::ConnectingReply", "连接状态:[%d][%d]一般资讯连接... Please wait!\r\n\r\n",
                 hostType, status);
    if (status == kSpLinkConnected) {
        OnLogin();
        return;
    }
    // The trade link is lost: not logged in until the library's four login steps come again
    // (the account panel redraws to say so, as it does when the CTP front drops).
    if ((hostType == 80 || hostType == 81) && m_loggedIn.exchange(false)) {
        {
            // The exchange above lets only the first loss after a login in here, so repeated
            // notices neither reset the count again nor ask for another redraw. Counting restarts
            // at zero so that the full set of steps is needed for the next login.
            std::lock_guard guard(m_lock);
            m_loginSteps = 0;
        }
        g_bAccountChanged = 1;
    }
}

// Called once for each step, in whatever order the steps arrive. Calls one to three only count;
// the fourth resets the count for a later reconnect, marks the session logged in and sends
// MSG_LOGIN.
void SPTrader::OnLogin() {
    {
        std::lock_guard guard(m_lock);
        if (++m_loginSteps < kLoginSteps) return;
        m_loginSteps = 0;
    }
    File_Log("SPTrader::OnLogin", "SP登录成功\r\n\r\n");
    // Order references start from the current time in seconds, so a later session normally begins
    // above the references of an earlier one. The receiver gets this starting value in orderRef.
    m_counter.store(static_cast<std::int32_t>(static_cast<std::uint32_t>(platform::NowSeconds())));
    m_loggedIn.store(true);
    g_bAccountChanged = 1; // the panel says the link is back
    RspMsg msg;
    msg.rspMsgType = MSG_LOGIN;
    msg.orderRef = m_counter.load();
    msg.strMsg = "SP登录成功";
    // Sent after m_lock is released, so the receiver may call back into the adapter, for example
    // to query the account, without blocking on that lock.
    Deliver(msg);
}

// The result depends on the command. An order returns the next free reference or kNotSent, a query
// returns 1 whether or not it produced data, and a cancel or unknown command returns -1. Query
// data does not come back through the return value; it is delivered through the callback.
std::int32_t SPTrader::SendCommand(const TradeCommand& command) {
    m_counter.store(command.orderRef);
    switch (command.commandType) {
    case CMD_OPEN_LONG:
        File_Log("SPTrader::SendCommand", "===============开多===============");
        return Order(command, DIR_OPEN_LONG);
    case CMD_CLOSE_LONG:
        File_Log("SPTrader::SendCommand", "===============平多===============");
        return Order(command, DIR_CLOSE_LONG);
    case CMD_OPEN_SHORT:
        File_Log("SPTrader::SendCommand", "===============开空===============");
        return Order(command, DIR_OPEN_SHORT);
    case CMD_CLOSE_SHORT:
        File_Log("SPTrader::SendCommand", "===============平空===============");
        return Order(command, DIR_CLOSE_SHORT);
    case CMD_CANCEL:
        File_Log("SPTrader::SendCommand", "===============撤单===============");
        Cancel(command);
        return -1;
    case CMD_QRY_ACCOUNT:
        ReqQryTradingAccount();
        return 1;
    case CMD_QRY_POSITION_DETAIL:
        File_Log("SPTrader::SendCommand", "===============详细持仓查询===============");
        ReqPositionDetail();
        return 1;
    case CMD_QRY_ENTRUST:
        ReqWorkingOrders();
        return 1;
    case CMD_QRY_TRADE:
        ReqTrades();
        return 1;
    default:
        return -1;
    }
}

// Sends one order and returns ref + 1, the next reference to use: an order with reference 100
// returns 101. An adapter that is not ready counts as a failed send, so the caller still gets
// MSG_SEND_FAIL and kNotSent.
std::int32_t SPTrader::Order(const TradeCommand& command, std::int32_t direction) {
    const std::int32_t ref = command.orderRef;
    std::string user;
    {
        std::lock_guard guard(m_lock);
        user = m_userId;
    }
    SPApiOrder order{};
    CopyFieldText(order.AccNo, user);
    CopyFieldText(order.Initiator, user);
    CopyFieldText(order.ProdCode, command.strCode);
    CopyFieldText(order.Ref, SP_DirectionRef(direction));
    CopyFieldText(order.Ref2, "ZEPTRADER");
    // The reference travels as text in ClOrderId. Reports carry it back, and OrderReport and
    // ApiTradeReport turn it into a number again to find the order, so this must stay a plain
    // decimal number.
    CopyFieldText(order.ClOrderId, std::to_string(ref));
    order.Qty = command.volume;
    order.Price = command.price;
    // The count of decimals goes in as a number, not as a digit character: 2 is stored as byte
    // value 2.
    order.DecInPrice = static_cast<char>(command.priceDecimals);
    order.OrderOptions = command.bNextSession ? 1 : 0;
    // Opening a long and closing a short both buy; the other two directions sell. Closing a long
    // is therefore sent as 'S', just like opening a short.
    order.BuySell = direction == DIR_OPEN_LONG || direction == DIR_CLOSE_SHORT ? 'B' : 'S';
    const std::int32_t result = m_ready ? m_api.AddOrder(&order) : -1;
    if (result != 0) {
        File_Log("SPTrader::Order", "Order 下单失败  m_max_ref=%d", ref);
        // Reported, so the lists release the order that never left.
        RspMsg msg;
        msg.rspMsgType = MSG_SEND_FAIL;
        msg.orderRef = ref;
        msg.strCode = command.strCode;
        msg.strMsg = "报单未发送";
        Deliver(msg);
        return kNotSent;
    }
    m_counter.store(ref + 1);
    File_Log("SPTrader::Order", "Order 下单结束  m_max_ref=%d", ref + 1);
    return ref + 1;
}

// Returns nothing about the outcome: a deleted status reaches OrderReport later and becomes
// MSG_CANCEL, while a refusal comes through ApiOrderRequestFailed. strOrderSysId must hold the
// library's order number in decimal, as ReqWorkingOrders writes it.
void SPTrader::Cancel(const TradeCommand& command) {
    if (!m_ready) return;
    std::string user;
    {
        std::lock_guard guard(m_lock);
        user = m_userId;
    }
    std::string account = user, code = command.strCode, ref = std::to_string(command.orderRef);
    m_api.DeleteOrderBy(Text(user), Text(account), std::atoi(command.strOrderSysId.c_str()), Text(code),
                        Text(ref));
}

// Turns one status change into at most one message. Working and deleted orders are passed on at
// once, traded ones are parked until ApiTradeReport brings the trade, and other statuses are only
// logged.
void SPTrader::OrderReport(const SPApiOrder* order) {
    if (!order) return;
    // Going through unsigned char keeps status values above 127 from turning negative where char
    // is signed.
    const int status = static_cast<unsigned char>(order->Status);
    File_Log("SPTrader::OrderReport",
             "Order Report [acc_no:%s]:Status:%s[%d] , Order#%ld, ProdCode=%s , Price=%.2f , Qty=%ld, "
             "TradedQty=%ld, TotalQty=%ld, ClOrderId=%s  BuySell=%c",
             FieldText(order->AccNo).c_str(), SP_OrderStatusName(status), status,
             static_cast<long>(order->IntOrderNo), FieldText(order->ProdCode).c_str(), order->Price,
             static_cast<long>(order->Qty), static_cast<long>(order->TradedQty),
             static_cast<long>(order->TotalQty), FieldText(order->ClOrderId).c_str(),
             order->BuySell ? order->BuySell : ' ');
    RspMsg msg;
    msg.orderRef = std::atoi(FieldText(order->ClOrderId).c_str());
    msg.strCode = FieldText(order->ProdCode);
    // Without an order number the order has not been accepted, so the only status worth passing on
    // is the one that means it was refused; the rest have been logged already.
    if (order->IntOrderNo == 0) {
        if (status != kSpOrderStatusInacting) return;
        // The order reference lets the lists mark the very order refused.
        msg.rspMsgType = MSG_SUBMIT_FAIL;
        Deliver(msg);
        return;
    }
    msg.strReportNo = std::to_string(order->IntOrderNo);
    // The flag only tells buy from sell, so a buy that closes a short is also reported as
    // DIR_OPEN_LONG. The real intent is in the Ref text, passed on as strMsg.
    msg.direction = order->BuySell == 'B' ? DIR_OPEN_LONG : order->BuySell == 'S' ? DIR_OPEN_SHORT : DIR_NONE;
    msg.tradePrice = order->Price;
    msg.orderVolume = order->TotalQty;
    msg.tradedVolume = order->TradedQty;
    msg.dealVolume = order->TradedQty;
    msg.surplusVolume = order->Qty;
    msg.msgTime = order->TimeStamp;
    msg.strMsgTime = Fun_TimeToString(msg.msgTime, kTimeLog);
    msg.strMsg = FieldText(order->Ref);
    msg.isCloseToday = true;
    switch (status) {
    case kSpOrderStatusPartTradedWorking:
    case kSpOrderStatusTraded: {
        // A part-traded status waits for its trade report as a full one does.
        msg.rspMsgType = MSG_TRADER;
        std::lock_guard guard(m_lock);
        // A later report for the same order replaces the stored message but leaves the trade
        // numbers and the volume already counted, so trades passed on earlier are not sent twice.
        // The lock is needed because order and trade callbacks may run at the same time.
        m_pendingFills[msg.orderRef].report = msg;
        return;
    }
    case kSpOrderStatusWorking:
        msg.rspMsgType = MSG_ENTRUST;
        Deliver(msg);
        return;
    case kSpOrderStatusDeleted:
        msg.rspMsgType = MSG_CANCEL;
        Deliver(msg);
        return;
    default:
        return;
    }
}

// Completes a fill parked by OrderReport: the order-level message is copied, then price, volume,
// trade number and day are replaced by those of this trade. A trade whose order has no parked
// report is logged and goes no further.
void SPTrader::ApiTradeReport(const SPApiTrade* trade) {
    if (!trade) return;
    const std::time_t when = trade->TradeTime;
    std::tm local{};
    localtime_r(&when, &local);
    const int status = static_cast<unsigned char>(trade->Status);
    File_Log(
        "SPTrader::ApiTradeReport",
        "Trade Report [acc_no:%s]:Status:%s[%d], ProdCode:%s, Order#%ld , trade_no=%lld, trade_price=%lf, "
        "avg_price=%lf, trade_qty=%ld, ClOrderId=%s, Time=%02d:%02d:%02d",
        FieldText(trade->AccNo).c_str(), SP_OrderStatusName(status), status,
        FieldText(trade->ProdCode).c_str(), static_cast<long>(trade->IntOrderNo),
        static_cast<long long>(trade->TradeNo), trade->Price, trade->AvgPrice, static_cast<long>(trade->Qty),
        FieldText(trade->ClOrderId).c_str(), local.tm_hour, local.tm_min, local.tm_sec);
    RspMsg msg;
    {
        std::lock_guard guard(m_lock);
        auto it = m_pendingFills.find(std::atoi(FieldText(trade->ClOrderId).c_str()));
        if (it == m_pendingFills.end()) return;
        PendingFill& pending = it->second;
        // Each trade once, with its own hands and its own number: one order's trades share the
        // order-level number.
        if (!pending.tradeNumbers.insert(trade->TradeNo).second) return;
        msg = pending.report;
        msg.strTradeNo = SP_TradeNumberText(trade->TradeNo);
        msg.strTradingDay = SP_TradingDayText(trade->TradeTime);
        msg.tradePrice = trade->Price;
        msg.dealVolume = trade->Qty;
        pending.reportedVolume += trade->Qty;
        // The entry goes once the trades cover the whole order. For an order of 5 filled by 2 and
        // then 3, the sum is 2 and the entry stays, then 5 and it is erased. The message was
        // copied before this, and neither the iterator nor the reference may be used afterwards.
        if (pending.reportedVolume >= msg.orderVolume) m_pendingFills.erase(it);
    }
    // Outside the lock on purpose: a receiver that answers a fill with a new order reaches Order,
    // which takes m_lock itself.
    Deliver(msg);
}

void SPTrader::ApiOrderRequestFailed(std::int8_t action, const SPApiOrder* order, std::int32_t code,
                                     const char* text) {
    File_Log("SPTrader::ApiOrderRequestFailed",
             " Order Request Failed:Order#%ld [%ld (%s)], Action=%d, ClorderId=%s",
             order ? static_cast<long>(order->IntOrderNo) : 0L, static_cast<long>(code), text ? text : "",
             action, order ? FieldText(order->ClOrderId).c_str() : "");
    File_Log("SPTrader::ApiOrderRequestFailed", "报单错误HandleError id=%d rspMsgType=%s", MSG_SUBMIT_FAIL,
             text ? text : "");
    RspMsg msg;
    msg.rspMsgType = MSG_SUBMIT_FAIL;
    msg.strMsg = text ? text : "";
    // A refused add names its order so the lists release it; a refused delete leaves the order
    // working, so it names none.
    if (order && action == 1) {
        msg.orderRef = std::atoi(FieldText(order->ClOrderId).c_str());
        msg.strCode = FieldText(order->ProdCode);
    }
    Deliver(msg);
}

// Only logs. Trades loaded by the library reach the terminal when ReqTrades is asked for them, so
// they are not announced here as new fills.
void SPTrader::ApiLoadTradeReadyPush(const SPApiTrade* trade) {
    if (!trade) return;
    const std::time_t when = trade->TradeTime;
    std::tm local{};
    localtime_r(&when, &local);
    const int status = static_cast<unsigned char>(trade->Status);
    File_Log("SPTrader::ApiLoadTradeReadyPush",
             "Load Trade Ready [acc_no:%s]:Status:%s[%d], ProdCode:%s, Order#%ld , trade_no=%lld, "
             "trade_price=%lf, "
             "avg_price=%lf, trade_qty=%ld, ClOrderId=%s, Time=%02d:%02d:%02d",
             FieldText(trade->AccNo).c_str(), SP_OrderStatusName(status), status,
             FieldText(trade->ProdCode).c_str(), static_cast<long>(trade->IntOrderNo),
             static_cast<long long>(trade->TradeNo), trade->Price, trade->AvgPrice,
             static_cast<long>(trade->Qty), FieldText(trade->ClOrderId).c_str(), local.tm_hour, local.tm_min,
             local.tm_sec);
}

void SPTrader::PrintErrorCode(std::int32_t code, const char* caller) {
    File_Log("SPTrader::PrintErrorCode", "%s errorCode=%d strErrorMsg=%s", caller, code,
             code == -2 ? "取得 AccInfo 信息为空" : "");
}

// Asks the library directly and delivers the answer before returning. If the library reports an
// error, it is logged and no message goes out, so the receiver keeps what it had.
void SPTrader::ReqQryTradingAccount() {
    if (!m_ready) return;
    std::string user;
    {
        std::lock_guard guard(m_lock);
        user = m_userId;
    }
    SPApiAccInfo info{};
    const std::int32_t result = m_api.GetAccInfo(Text(user), &info);
    if (result != 0) {
        PrintErrorCode(result, "ReqQryTradingAccount");
        return;
    }
    RspAccountMsg account;
    account.AccountID = FieldText(info.ClientId);
    account.AEId = FieldText(info.AEId);
    account.PreDeposit = info.CashBal;
    account.PreBalance = info.CashBal;
    account.CurrMargin = info.IMargin;
    account.Commission = info.TotalFee;
    account.CloseProfit = info.CommodityPL;
    account.Balance = info.NAV;
    account.Available = info.BuyingPower;
    // TradingDay carries the margin period text here, not a date.
    account.TradingDay = MarginPeriodText(static_cast<unsigned char>(info.MarginPeriod));
    account.CurrencyID = FieldText(info.BaseCcy);
    account.ExchangeMargin = info.MMargin;
    account.CreditLimit = info.CreditLimit;
    account.MarginClass = FieldText(info.MarginClass);
    account.MaxMargin = info.MaxMargin;
    account.ControlLevel = ControlLevelText(static_cast<unsigned char>(info.CtrlLevel));
    RspMsg msg;
    msg.rspMsgType = MSG_QRY_ACCOUNT;
    msg.strMsg = "账户资金查询";
    // Points at a local variable, so it is valid only during the callback; the receiver has to
    // copy the record.
    msg.pData = &account;
    Deliver(msg);
}

// Fetches all positions and nets each product into at most one record, plus an entry in
// m_lockedProfits where both sides are held. An error with positions present leaves the earlier
// lists as they were; an account without positions still delivers empty lists.
void SPTrader::ReqPositionDetail() {
    if (!m_ready) return;
    std::string user;
    {
        std::lock_guard guard(m_lock);
        user = m_userId;
    }
    // Held until the callback returns, because the message points straight at the member lists and
    // ClearData or another query could otherwise change them while they are being read.
    std::lock_guard guard(m_listLock);
    const std::int32_t count = m_api.GetPosCount(Text(user));
    std::vector<SPApiPos> positions(count > 0 ? static_cast<std::size_t>(count) : 0);
    const std::int32_t result =
        m_api.GetAllPosByArray(Text(user), positions.empty() ? nullptr : positions.data());
    if (count > 0 && result != 0) {
        PrintErrorCode(result, "ReqPositionDetail");
        return;
    }
    m_positionDetails.clear();
    m_lockedProfits.clear();
    for (const SPApiPos& p : positions) {
        if (p.Qty == 0 && p.LongQty == 0 && p.ShortQty == 0) continue;
        std::int32_t totalLong = p.LongQty, totalShort = p.ShortQty;
        double longAmount = p.LongTotalAmt, shortAmount = p.ShortTotalAmt;
        double longAverage = 0, shortAverage = 0;
        const bool prevLong = p.LongShort == 'B';
        if (p.Qty != 0) {
            if (prevLong) {
                // Qty is the position carried over, and LongShort says which side it is on, so it
                // joins that side's quantity and amount. With 5 carried long for 500 and 2 more
                // bought for 210, the long side is 7 for 710, an average of about 101.43.
                totalLong += p.Qty;
                longAmount = p.TotalAmt + p.LongTotalAmt;
                longAverage = longAmount / totalLong;
                if (p.ShortQty != 0) shortAverage = p.ShortTotalAmt / p.ShortQty;
            } else {
                totalShort += p.Qty;
                shortAmount = p.TotalAmt + p.ShortTotalAmt;
                shortAverage = shortAmount / totalShort;
                if (p.LongQty != 0) longAverage = p.LongTotalAmt / p.LongQty;
            }
        }
        // A product whose sides cancel out has no net position and gets no record. The test also
        // keeps record.volume above zero, and the prices below are divided by it.
        if (totalLong != totalShort) {
            PositionDetailRecord record;
            record.strCode = FieldText(p.ProdCode);
            record.volume = std::abs(totalLong - totalShort);
            if (totalLong < p.ShortQty) {
                record.direction = DIR_OPEN_SHORT;
                record.price = (p.ShortTotalAmt - longAmount) / record.volume;
                if (p.Qty != 0 && !prevLong) record.yesterdayVolume = p.Qty;
            } else if (totalLong > 0) {
                record.direction = DIR_OPEN_LONG;
                record.price = (longAmount - p.ShortTotalAmt) / record.volume;
                if (p.Qty != 0 && prevLong) {
                    // Sells use up the carried-over long first, and what remains of the net counts
                    // as today's. With 5 carried, 2 bought and 3 sold, the net is 4: 2 from
                    // yesterday and 2 from today. With 5 carried, 4 bought and 6 sold, the net of
                    // 3 is all today's.
                    record.yesterdayVolume = p.ShortQty <= p.Qty ? p.Qty - p.ShortQty : 0;
                    record.todayVolume = record.volume - record.yesterdayVolume;
                }
            } else {
                record.direction = DIR_OPEN_SHORT;
                record.price = (shortAmount - p.LongTotalAmt) / record.volume;
                if (p.Qty != 0 && !prevLong) record.yesterdayVolume = p.Qty;
            }
            record.openPrice = record.price;
            record.strOpenTime = "0000-00-00 00:00:00";
            File_Log("SPTrader::ReqPositionDetail",
                     "持仓均价为0, 总长价=%2.f 总短价=%.2f  长总价=%.2f  短总价=%.2f 总长数=%d 总短数=%d "
                     "长仓数=%d  "
                     "短仓数=%d totalLongNum=%d  totalShortNum=%d",
                     longAverage, shortAverage, longAmount, shortAmount, p.LongQty, p.ShortQty, p.LongQty,
                     p.ShortQty, totalLong, totalShort);
            m_positionDetails.push_back(record);
        }
        // This does not depend on the net record: 3 long against 3 short adds an entry here
        // although no position record was made.
        if (totalLong != 0 && totalShort != 0)
            m_lockedProfits.push_back(
                {FieldText(p.ProdCode), std::min(totalLong, totalShort) * (shortAverage - longAverage)});
    }
    RspMsg msg;
    msg.rspMsgType = MSG_QRY_POSITION;
    msg.strMsg = "持仓查询";
    msg.pData = &m_positionDetails;
    msg.pData2 = &m_lockedProfits;
    Deliver(msg);
}

// Delivers the account's trades as a vector of MSG_TRADER messages inside one MSG_QRY_TRADE. The
// vector is local, so the receiver must copy it during the callback. A count of zero or less still
// delivers an empty list.
void SPTrader::ReqTrades() {
    if (!m_ready) return;
    std::string user;
    {
        std::lock_guard guard(m_lock);
        user = m_userId;
    }
    std::string account = user;
    const std::int32_t count = m_api.GetTradeCount(Text(user), Text(account));
    std::vector<SPApiTrade> trades(count > 0 ? static_cast<std::size_t>(count) : 0);
    if (!trades.empty()) m_api.GetAllTradesByArray(Text(user), Text(account), trades.data());
    std::vector<RspMsg> reports;
    for (const SPApiTrade& t : trades) {
        if (t.Qty < 1) continue;
        RspMsg trade;
        trade.rspMsgType = MSG_TRADER;
        trade.strCode = FieldText(t.ProdCode);
        trade.direction = t.BuySell == 'B' ? DIR_OPEN_LONG : DIR_OPEN_SHORT;
        trade.isCloseToday = true;
        trade.orderRef = std::atoi(FieldText(t.ClOrderId).c_str());
        trade.strReportNo = std::to_string(t.IntOrderNo);
        trade.strTradeNo = SP_TradeNumberText(t.TradeNo);
        trade.strTradingDay = SP_TradingDayText(t.TradeTime);
        trade.tradePrice = t.Price;
        // Both volumes are those of this single trade, whereas a live fill keeps the order's
        // running total in tradedVolume.
        trade.dealVolume = trade.tradedVolume = t.Qty;
        trade.msgTime = t.TradeTime;
        trade.strMsgTime = Fun_TimeToString(trade.msgTime, kTimeLog);
        reports.push_back(std::move(trade));
    }
    RspMsg msg;
    msg.rspMsgType = MSG_QRY_TRADE;
    msg.strMsg = "成交查询";
    msg.pData = &reports;
    Deliver(msg);
}

void SPTrader::ReqWorkingOrders() {
    if (!m_ready) return;
    std::string user;
    {
        std::lock_guard guard(m_lock);
        user = m_userId;
    }
    std::string account = user;
    // Covers the rebuilding of m_entrusts and its delivery, since pData points at the member
    // itself and a second query would clear it under the reader.
    std::lock_guard guard(m_listLock);
    m_entrusts.clear();
    const std::int32_t count = m_api.GetOrderCount(Text(user), Text(account));
    std::vector<SPApiOrder> orders(count > 0 ? static_cast<std::size_t>(count) : 0);
    if (!orders.empty()) m_api.GetOrdersByArray(Text(user), Text(account), orders.data());
    for (const SPApiOrder& o : orders) {
        // Only orders still working: traded and deleted ones are no longer at the exchange.
        if (IsFinished(static_cast<unsigned char>(o.Status))) continue;
        EntrustDetailRecord record;
        record.strCode = FieldText(o.ProdCode);
        // A sell of the netting market is a plain sell (1), never a close of a short.
        record.direction = o.BuySell == 'B' ? DIR_OPEN_LONG : DIR_OPEN_SHORT;
        record.bCloseToday = 1;
        record.price = o.Price;
        record.totalVolume = o.TotalQty;
        record.tradedVolume = o.TradedQty;
        record.surplusVolume = o.Qty;
        record.strOrderSysId = std::to_string(o.IntOrderNo);
        record.strEntrustTime = Fun_TimeToString(o.TimeStamp, kTimeLog);
        record.strStatus = "未成交";
        const std::string ref = FieldText(o.ClOrderId);
        // An order without a client reference falls back to the library's order number, so its
        // record still has a reference of its own. A reference that is not a number becomes 0.
        record.orderRef = ref.empty() ? o.IntOrderNo : std::atoi(ref.c_str());
        m_entrusts.push_back(record);
    }
    RspMsg msg;
    msg.rspMsgType = MSG_QRY_ENTRUST;
    msg.strMsg = "委托单查询";
    msg.pData = &m_entrusts;
    Deliver(msg);
}

// Has to run before trade object type 1 is asked for. Each call of the factory builds a fresh
// adapter, and the constructor makes that one the target of the library's callbacks.
void Trade_RegisterSpTrader() {
    Trade_SetTradeObjFactory(1, [] { return std::make_unique<SPTrader>(); });
}
