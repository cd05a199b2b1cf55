/*
 * Connects the order engine to a CTP front: SendCommand turns commands into API requests, and the
 * API's answers come back as RspMsg events through one callback. Start builds the API, its spi and
 * a flow folder, then starts the connection. Login then runs through callbacks: front connected,
 * login reply, settlement confirmation, and only the last sets the logged-in state. Order returns
 * and trade returns are joined by order reference in m_pendingFills. Sends hold m_lock shared,
 * while Start and Stop take it alone to swap the connection.
 */
#include "trading/ctp/ctp_trader.h"

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <utility>

#include "brokerapi/field_text.h"
#include "foundation/log_writer.h"
#include "foundation/time_helpers.h"
#include "platform/clock.h"
#include "platform/program_dir.h"

namespace {

// Returned when an order did not go out, distinct from the -1 that SendCommand gives for cancels
// and for kinds it does not handle.
constexpr std::int32_t kNotSent = -99999;

// Guards FlowFolders(). Both are function-local statics, so they are built on first use whatever
// the order of static initialisation.
std::mutex& FlowLock() {
    static std::mutex lock;
    return lock;
}
// Flow folders this process made and has not deleted yet.
std::set<std::string>& FlowFolders() {
    static std::set<std::string> folders;
    return folders;
}

// Used both to build folder names and as the prefix that CTP_DeleteDirectory demands, so the two
// must stay the same text.
std::string FlowRoot() {
    return platform::ProgramDir() + "system/temp/";
}

// atoi skips leading blanks, so a padded order reference such as "   42" gives 42; empty text
// gives 0.
std::int32_t Number(const char* text) {
    return static_cast<std::int32_t>(std::atoi(text));
}

// The API may pass no info at all, which counts as success, just as ErrorID 0 does.
bool NoError(const CThostFtdcRspInfoField* info) {
    return !info || info->ErrorID == 0;
}

std::string ErrorText(const CThostFtdcRspInfoField* info) {
    return info ? FieldText(info->ErrorMsg) : std::string();
}

} // namespace

// Maps three families of codes: positive error ids from replies, disconnect reasons (4097 is
// 0x1001, 8193 is 0x2001), and the negative results of a request call. Any other code keeps the
// text given by the caller, which is empty for request results and disconnects.
std::string CTP_ResultText(std::int32_t code, const std::string& given) {
    switch (code) {
    case 3:
        return "CTP : 不合法的登录.密码错误或者账户错误.";
    case 7:
        return "交易所服务器还没准备就绪.";
    case 75:
        return "CTP : 连续登录失败次数超限，登录被禁止";
    case 90:
        return "CTP交易服务器无法相应请求,请稍后重试或切换服务器";
    case 4097:
        return "CTP:断开链接";
    case 4098:
        return "网络写失败";
    case 8193:
        return "接收心跳超时";
    case 8194:
        return "发送心跳失败";
    case 8195:
        return "网络读失败";
    case -1:
        return "因网络原因发送失败";
    case -2:
        return "未处理请求队列总数量超限";
    case -3:
        return "每秒发送请求数量超限。";
    default:
        return given;
    }
}

// Closing sells a long and buys back a short, so the side of a close is the reverse of the
// position: direction '1' with offset '3' is DIR_CLOSE_LONG. Offsets '1', '3' and '4' are close,
// close today and close yesterday; any other pair gives DIR_NONE. Order() writes the same coding
// the other way round.
std::int32_t CTP_CalTradeDirection(char direction, char offset) {
    const bool close = offset == '1' || offset == '3' || offset == '4';
    if (direction == '0' && offset == '0') return DIR_OPEN_LONG;
    if (direction == '1' && close) return DIR_CLOSE_LONG;
    if (direction == '1' && offset == '0') return DIR_OPEN_SHORT;
    if (direction == '0' && close) return DIR_CLOSE_SHORT;
    return DIR_NONE;
}

double CTP_RoundPrice(double price, int decimals) {
    const double scale = std::pow(10.0, decimals);
    return price > 0 ? std::floor(price * scale + 0.5) / scale : std::ceil(price * scale - 0.5) / scale;
}

std::string CTP_CreateFlowDir() {
    // Connections made in the same second each get a folder of their own: the API keeps its
    // session files there.
    static std::atomic<std::uint32_t> sequence{0};
    // The trailing slash belongs to the name: the API puts its file names directly behind this
    // path, and FlowFolders() is searched for the exact text.
    const std::string folder =
        FlowRoot() + std::to_string(platform::NowSeconds()) + "-" + std::to_string(++sequence) + "/";
    std::error_code error;
    std::filesystem::create_directories(FlowRoot(), error);
    // False also when the folder already existed. Such a folder is still returned for use but not
    // remembered, so CTP_DeleteDirectory will refuse it.
    const bool made = std::filesystem::create_directory(folder, error);
    File_Log("CTPTrader::CreateFlowDir", "建立流目录=%s 建立返回值=%d", folder.c_str(), made ? 1 : 0);
    std::lock_guard guard(FlowLock());
    if (made) FlowFolders().insert(folder);
    return folder;
}

// Deletes one level only and gives up at the first failure. The folder is forgotten only after it
// is gone, so a failed call can be repeated with the same text.
bool CTP_DeleteDirectory(const std::string& folder) {
    namespace fs = std::filesystem;
    {
        // A remembered text alone never decides what is deleted: only a folder made here.
        std::lock_guard guard(FlowLock());
        // The lock covers just this check; the file work below runs without it.
        if (!FlowFolders().count(folder) || folder.rfind(FlowRoot(), 0) != 0) return false;
    }
    File_Log("CTPTrader::DeleteDirectory", "删除流目录=%s", folder.c_str());
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, error)) {
        // Files, links (as links, never followed) and empty subfolders; a full subfolder stops it.
        if (!fs::remove(entry.path(), error) || error) return false;
    }
    if (error || !fs::remove(folder, error)) return false;
    {
        std::lock_guard guard(FlowLock());
        FlowFolders().erase(folder);
    }
    File_Log("CTPTrader::DeleteDirectory", "删除流目录 结束=%s", folder.c_str());
    return true;
}

// ---------------------------------------------------------------------------------------------
// CTPTraderSpi: login, orders and returns

CTPTraderSpi::CTPTraderSpi(CThostFtdcTraderApi* api, TradeCallBack callback)
    : m_callback(callback), m_api(api) {}

CTPTraderSpi::~CTPTraderSpi() = default;

// Must run before the API's Init, since OnFrontConnected reads these on the API's thread. The
// password is kept because a reconnect logs in again with it.
void CTPTraderSpi::SetLoginTexts(const std::string& front, const std::string& brokerId,
                                 const std::string& userId, const std::string& password) {
    m_front = front;
    m_brokerId = brokerId;
    m_userId = userId;
    m_password = password;
}

// Starts a message with the user id, so that the receiver can tell which account it concerns.
RspMsg CTPTraderSpi::Report(std::int32_t kind) const {
    RspMsg msg;
    msg.rspMsgType = kind;
    msg.strUserId = m_userId;
    return msg;
}

// The message lives in the caller's frame, so the receiver must copy what it wants to keep.
void CTPTraderSpi::Deliver(RspMsg& msg) const {
    if (m_callback) m_callback(&msg);
}

// The common end of requests and error replies: true for code 0, otherwise one message of the
// given kind is delivered. Code 0 is logged but not delivered, so callers may pass a result on
// without testing it first.
bool CTPTraderSpi::CTPResultInfo(std::int32_t kind, std::int32_t code, const std::string& text,
                                 const char* caller, std::int32_t orderRef) {
    RspMsg msg = Report(kind);
    msg.orderRef = orderRef;
    msg.strMsg = CTP_ResultText(code, text);
    // The API reconnects by itself and each connect logs in again. After a wrong password (3) or
    // code 90, that would repeat a failing login, so OnFrontConnected stays idle from here on.
    if (code == 3 || code == 90) m_bStopRelogin.store(true);
    File_Log("CTPTraderSpi::CTPResultInfo", " rspMsg.rspMsgType=%d  rspMsg.strMsg=%s strFunName=%s", kind,
             msg.strMsg.c_str(), caller);
    if (code != 0) Deliver(msg);
    return code == 0;
}

// Also runs after an automatic reconnect, so it may log in several times during one connection
// object's life.
void CTPTraderSpi::OnFrontConnected() {
    if (m_bStopRelogin.load()) return;
    File_Log("CTPTraderSpi::OnFrontConnected", "登录操作  front=%s \r\nbroker=%s \r\nuserId=%s  \r\n",
             m_front.c_str(), m_brokerId.c_str(), m_userId.c_str());
    CThostFtdcReqUserLoginField login{};
    CopyFieldText(login.BrokerID, m_brokerId);
    CopyFieldText(login.UserID, m_userId);
    CopyFieldText(login.Password, m_password);
    // A result of 0 means only that the request was sent; OnRspUserLogin brings the outcome.
    const int result = m_api->ReqUserLogin(&login, NextRequest());
    // Wipes the request's copy only; m_password stays for the next connect.
    std::fill(std::begin(login.Password), std::end(login.Password), '\0');
    CTPResultInfo(MSG_LOGIN_FAIL, result, "", "OnFrontConnected");
}

void CTPTraderSpi::OnRspUserLogin(CThostFtdcRspUserLoginField* reply, CThostFtdcRspInfoField* info, int,
                                  bool last) {
    // A reply with no front, no session and no order reference does not count as a login.
    const bool valid =
        reply && (reply->FrontID != 0 || reply->SessionID != 0 || reply->MaxOrderRef[0] != '\0');
    if (!(last && NoError(info) && valid)) {
        CTPResultInfo(MSG_LOGIN_FAIL, info ? info->ErrorID : 0, ErrorText(info), "OnRspUserLogin");
        return;
    }
    // Front and session id are kept because Order_Cancle names an order by them together with its
    // reference.
    m_frontId.store(reply->FrontID);
    m_sessionId.store(reply->SessionID);
    // For example front 1, session 500 and last reference "12" give 513, which the login message
    // hands to the order engine as its starting reference.
    m_currentOrderRef.store(reply->FrontID + reply->SessionID + Number(reply->MaxOrderRef));
    File_Log("CTPTraderSpi::OnRspUserLogin", "登录成功 m_max_ref=%d", m_currentOrderRef.load());
    CThostFtdcSettlementInfoConfirmField confirm{};
    CopyFieldText(confirm.BrokerID, m_brokerId);
    CopyFieldText(confirm.InvestorID, m_userId);
    // Orders are accepted only after the settlement is confirmed, so the login is not announced
    // yet.
    m_api->ReqSettlementInfoConfirm(&confirm, NextRequest());
    File_Log("CTPTraderSpi::OnRspUserLogin", "投资者结算结果确认");
}

void CTPTraderSpi::OnRspSettlementInfoConfirm(CThostFtdcSettlementInfoConfirmField*,
                                              CThostFtdcRspInfoField* info, int, bool last) {
    if (info)
        File_Log("CTPTraderSpi::OnRspSettlementInfoConfirm", "投资者结算消息=%s", ErrorText(info).c_str());
    if (!last || !NoError(info)) return;
    // Set before the message goes out, so a receiver that sends an order from within the callback
    // finds the login done.
    m_bLogin.store(true);
    RspMsg msg = Report(MSG_LOGIN);
    msg.orderRef = m_currentOrderRef.load();
    msg.strMsg = ErrorText(info);
    Deliver(msg);
}

void CTPTraderSpi::OnRspUserLogout(CThostFtdcUserLogoutField*, CThostFtdcRspInfoField* info, int, bool) {
    m_bLogin.store(false);
    RspMsg msg = Report(MSG_LOGOUT);
    msg.orderRef = 0;
    msg.strMsg = ErrorText(info);
    Deliver(msg);
}

// Leaves m_bStopRelogin alone, so the API's own reconnect logs in again. The reason is non-zero on
// a lost connection and therefore reaches the receiver as MSG_DISCONNECT.
void CTPTraderSpi::OnFrontDisconnected(int reason) {
    File_Log("CTPTraderSpi::OnFrontDisconnected",
             "=================OnFrontDisconnected===================nReason=%d", reason);
    m_bLogin.store(false);
    CTPResultInfo(MSG_DISCONNECT, reason, "", "OnFrontDisconnected");
}

// The flag keeps a later reconnect from logging in again. The shown code does not clear it on this
// object; Start makes a new one.
void CTPTraderSpi::Logout() {
    CThostFtdcUserLogoutField logout{};
    CopyFieldText(logout.BrokerID, m_brokerId);
    CopyFieldText(logout.UserID, m_userId);
    m_api->ReqUserLogout(&logout, NextRequest());
    m_bStopRelogin.store(true);
}

// Sends a limit order valid for the day under the reference that SendCommand stored just before.
// Returns that reference once the request is out, else kNotSent; a refusal by the broker comes
// later through OnRspOrderInsert or OnRtnOrder.
std::int32_t CTPTraderSpi::Order(const std::string& code, std::int32_t direction, std::int32_t volume,
                                 bool closeToday, double price, int decimals) {
    const std::int32_t ref = m_currentOrderRef.load();
    if (!m_bLogin.load()) {
        // The order engine marks the entry refused only when it hears of it.
        RspMsg msg = Report(MSG_SEND_FAIL);
        msg.orderRef = ref;
        msg.strCode = code;
        msg.strMsg = "CTP未登录,报单未发送";
        Deliver(msg);
        return kNotSent;
    }
    File_Log("CTPTraderSpi::Order", "Order 下单 InstrumentID=%s  flag=%d Price=%.2f count=%d m_max_ref=%d",
             code.c_str(), direction, price, volume, ref);
    CThostFtdcInputOrderField order{};
    CopyFieldText(order.BrokerID, m_brokerId);
    CopyFieldText(order.InvestorID, m_userId);
    CopyFieldText(order.InstrumentID, code);
    CopyFieldText(order.OrderRef, std::to_string(ref));
    // '2' is a limit price, so LimitPrice must hold a price on the instrument's tick.
    order.OrderPriceType = '2';
    // Opening a long and closing a short both buy. Closing a short opened today thus goes out as
    // direction '0' with offset '3', which CTP_CalTradeDirection reads back as DIR_CLOSE_SHORT.
    const bool buy = direction == DIR_CLOSE_SHORT || direction == DIR_OPEN_LONG;
    order.Direction = buy ? '0' : '1';
    const bool close = direction == DIR_CLOSE_SHORT || direction == DIR_CLOSE_LONG;
    order.CombOffsetFlag[0] = !close ? '0' : closeToday ? '3' : '1';
    order.CombHedgeFlag[0] = '1';
    order.LimitPrice = CTP_RoundPrice(price, decimals);
    order.VolumeTotalOriginal = volume;
    // Good for the day, filled in any volume from 1 up, and active at once without a trigger;
    // hence partial fills, which OnRtnTrade has to add up.
    order.TimeCondition = '3';
    order.VolumeCondition = '1';
    order.MinVolume = 1;
    order.ContingentCondition = '1';
    order.ForceCloseReason = '0';
    const int result = m_api->ReqOrderInsert(&order, NextRequest());
    if (!CTPResultInfo(MSG_SEND_FAIL, result, "", "Order", ref)) return kNotSent;
    File_Log("CTPTraderSpi::Order", "Order 下单结束  m_max_ref=%d", ref);
    return ref;
}

// Names the order in both ways the API knows: front, session and reference, or exchange and system
// number. True means the request went out; the cancel itself shows as order status '5' in
// OnRtnOrder, a refusal in OnRspOrderAction.
bool CTPTraderSpi::Order_Cancle(std::int32_t orderRef, const std::string& orderSysId, const std::string& code,
                                const std::string& exchangeId) {
    File_Log("CTPTraderSpi::Order_Cancle", " Order_Cancle 撤单");
    CThostFtdcInputOrderActionField action{};
    CopyFieldText(action.BrokerID, m_brokerId);
    CopyFieldText(action.InvestorID, m_userId);
    CopyFieldText(action.OrderRef, std::to_string(orderRef));
    action.FrontID = m_frontId.load();
    action.SessionID = m_sessionId.load();
    CopyFieldText(action.ExchangeID, exchangeId);
    CopyFieldText(action.OrderSysID, orderSysId);
    action.ActionFlag = '0';
    CopyFieldText(action.UserID, m_userId);
    CopyFieldText(action.InstrumentID, code);
    const int result = m_api->ReqOrderAction(&action, NextRequest());
    return CTPResultInfo(MSG_CANCEL_FAIL, result, "", "Order_Cancle", orderRef);
}

// Turns an order's state change into at most one message. Traded states are not delivered here but
// stored, because the price and volume of a fill come with OnRtnTrade.
void CTPTraderSpi::OnRtnOrder(CThostFtdcOrderField* order) {
    if (!order) return;
    File_Log("CTPTraderSpi::OnRtnOrder",
             "交易消息=%s  报单号=%s orderRef=%s LimitPrice=%.2f VolumeTotalOriginal=%d VolumeTraded=%d "
             "VolumeTotal=%d pOrder->OrderSubmitStatus=%c pOrder->OrderStatus=%c RequestID=%d "
             "今昨仓标志判断CombOffsetFlag[0]=%c 时间=%s %s",
             FieldText(order->StatusMsg).c_str(), FieldText(order->OrderSysID).c_str(),
             FieldText(order->OrderRef).c_str(), order->LimitPrice, order->VolumeTotalOriginal,
             order->VolumeTraded, order->VolumeTotal, order->OrderSubmitStatus, order->OrderStatus,
             order->RequestID, order->CombOffsetFlag[0], FieldText(order->InsertDate).c_str(),
             FieldText(order->InsertTime).c_str());
    RspMsg msg = Report(0);
    msg.isCloseToday = false;
    msg.strReportNo = FieldText(order->OrderSysID);
    if (msg.strReportNo.empty()) {
        // Without a system number the exchange has not taken the order. Only submit status '4',
        // insert rejected, is worth a message then; the earlier stages are passed over.
        if (order->OrderSubmitStatus != '4') return;
        msg.rspMsgType = MSG_SUBMIT_FAIL;
        msg.orderRef = Number(order->OrderRef);
        msg.strCode = FieldText(order->InstrumentID);
        msg.strMsg = FieldText(order->StatusMsg);
        Deliver(msg);
        return;
    }
    const char offset = order->CombOffsetFlag[0];
    File_Log("CTPTraderSpi::CalTradeDirection", "计算方向 pOrder->Direction=%c pOrder->CombOffsetFlag[0]=%c",
             order->Direction, offset);
    msg.direction = CTP_CalTradeDirection(order->Direction, offset);
    msg.orderRef = Number(order->OrderRef);
    msg.strCode = FieldText(order->InstrumentID);
    msg.tradePrice = order->LimitPrice;
    msg.orderVolume = order->VolumeTotalOriginal;
    msg.tradedVolume = order->VolumeTraded;
    msg.surplusVolume = order->VolumeTotal;
    msg.msgTime = Fun_ParseDateTimeSpaced(FieldText(order->InsertDate) + " " + FieldText(order->InsertTime));
    msg.strMsgTime = Fun_TimeToString(msg.msgTime, kTimeLog);
    msg.strMsg = FieldText(order->StatusMsg);
    msg.isCloseToday = offset == '3';
    const char status = order->OrderStatus;
    // All traded, or partly traded and still queued or not. The entry's report is replaced by the
    // newest state, while its trade ids and reported volume stay, so earlier fills remain counted.
    if (status == '0' || status == '1' || status == '2') {
        msg.rspMsgType = MSG_TRADER;
        PendingFill& pending = m_pendingFills[msg.orderRef];
        pending.report = msg;
        return;
    }
    // Submitted, or accepted and queued without a trade, counts as entrusted. Status '5' is a
    // cancel; other combinations give no message.
    if (order->OrderSubmitStatus == '0' || (order->OrderSubmitStatus == '3' && status == '3')) {
        msg.rspMsgType = MSG_ENTRUST;
        Deliver(msg);
    } else if (status == '5') {
        msg.rspMsgType = MSG_CANCEL;
        Deliver(msg);
    }
}

// Joins a trade with the order state stored by OnRtnOrder. A trade whose reference has no stored
// state is dropped here, unless all trades are wanted, where the trade alone is enough.
void CTPTraderSpi::OnRtnTrade(CThostFtdcTradeField* trade) {
    if (!trade) return;
    const std::int32_t ref = Number(trade->OrderRef);
    const std::string tradeId = FieldText(trade->TradeID);
    File_Log("CTPTraderSpi::OnRtnTrade", "CTP成交通知 orderRef=%d pTrade->TradeID=%s pTrade->Volume=%d", ref,
             tradeId.c_str(), trade->Volume);
    if (m_reportAllTrades) return ReportInvestorTrade(*trade);
    auto it = m_pendingFills.find(ref);
    if (it == m_pendingFills.end()) return;
    PendingFill& pending = it->second;
    // Each trade is reported once, with its own volume and price; the order's last traded
    // status stays for the next trade of the order.
    if (!pending.tradeIds.insert(tradeId).second) return;
    // A copy, so that the stored state keeps the order's own price and volumes for the next trade,
    // and the erase below cannot touch what is delivered.
    RspMsg msg = pending.report;
    File_Log("CTPTraderSpi::OnRtnTrade",
             "CTP成交通知 是否对应 rspMsg.orderRef=%d orderVolume=%d realTradeVolume=%d surplusVolume=%d",
             msg.orderRef, msg.orderVolume, msg.tradedVolume, msg.surplusVolume);
    // dealVolume is this trade alone, while tradedVolume and surplusVolume remain the order's
    // totals from its last traded state.
    msg.dealVolume = trade->Volume;
    msg.strTradeNo = tradeId;
    msg.strExchangeId = FieldText(trade->ExchangeID);
    msg.strTradingDay = FieldText(trade->TradingDay);
    msg.tradePrice = trade->Price;
    pending.reportedVolume += trade->Volume;
    // For an order of 5 filled by 2 and then 3, the sum is 2 and the entry stays, then 5 and it
    // goes. The iterator and the reference into the entry are invalid afterwards.
    if (pending.reportedVolume >= msg.orderVolume) m_pendingFills.erase(it);
    Deliver(msg);
}

void CTPTraderSpi::ReportInvestorTrade(const CThostFtdcTradeField& trade) {
    // Another session's order shares this session's order references, so the trade speaks for
    // itself; a front that sends it again (a resumed flow) is not heard twice.
    RspMsg msg = Report(MSG_TRADER);
    msg.strExchangeId = FieldText(trade.ExchangeID);
    msg.strTradeNo = FieldText(trade.TradeID);
    // The exchange is part of the key, so equal trade numbers from two exchanges count as two
    // trades.
    if (!m_reportedTrades.insert(msg.strExchangeId + "|" + msg.strTradeNo).second) return;
    msg.strCode = FieldText(trade.InstrumentID);
    msg.direction = CTP_CalTradeDirection(trade.Direction, trade.OffsetFlag);
    msg.isCloseToday = trade.OffsetFlag == '3';
    msg.orderRef = Number(trade.OrderRef);
    msg.strReportNo = FieldText(trade.OrderSysID);
    msg.strTradingDay = FieldText(trade.TradingDay);
    msg.tradePrice = trade.Price;
    msg.dealVolume = trade.Volume;
    // There is no order state to take totals from, so the trade's own volume fills both fields and
    // orderVolume is left unset.
    msg.tradedVolume = trade.Volume;
    msg.msgTime = Fun_ParseDateTimeSpaced(FieldText(trade.TradeDate) + " " + FieldText(trade.TradeTime));
    msg.strMsgTime = Fun_TimeToString(msg.msgTime, kTimeLog);
    Deliver(msg);
}

// Reports refusals only; an order that was taken shows up through OnRtnOrder.
void CTPTraderSpi::OnRspOrderInsert(CThostFtdcInputOrderField* input, CThostFtdcRspInfoField* info, int,
                                    bool last) {
    if (!last || !info || info->ErrorID == 0) return;
    File_Log("CTPTraderSpi::OnRspOrderInsert", "报单错误HandleError id=%d rspMsgType=%s", MSG_SUBMIT_FAIL,
             ErrorText(info).c_str());
    RspMsg msg;
    msg.rspMsgType = MSG_SUBMIT_FAIL;
    msg.strMsg = ErrorText(info);
    // The order reference lets the lists mark the very order refused.
    if (input) {
        msg.orderRef = Number(input->OrderRef);
        msg.strCode = FieldText(input->InstrumentID);
    }
    Deliver(msg);
}

// Passes on the text alone, so the message names no order.
void CTPTraderSpi::OnErrRtnOrderAction(CThostFtdcOrderActionField*, CThostFtdcRspInfoField* info) {
    File_Log("CTPTraderSpi::OnErrRtnOrderAction", "交易错误消息=%s", ErrorText(info).c_str());
    if (!info || info->ErrorID == 0) return;
    RspMsg msg;
    msg.rspMsgType = MSG_SUBMIT_FAIL;
    msg.strMsg = ErrorText(info);
    Deliver(msg);
}

// A refused cancel. It has its own kind, MSG_CANCEL_FAIL, so it is not mistaken for a refused
// order, and carries the reference when the API returns the request.
void CTPTraderSpi::OnRspOrderAction(CThostFtdcInputOrderActionField* action, CThostFtdcRspInfoField* info,
                                    int, bool last) {
    File_Log("CTPTraderSpi::OnRspOrderAction", "交易错误消息=%s", ErrorText(info).c_str());
    if (!last || !info || info->ErrorID == 0) return;
    RspMsg msg = Report(MSG_CANCEL_FAIL);
    msg.strMsg = ErrorText(info);
    if (action) msg.orderRef = Number(action->OrderRef);
    Deliver(msg);
}

// Goes through CTPResultInfo, so known codes get their fixed text and codes 3 and 90 stop further
// logins here too. A null info counts as code 0 and is only logged.
void CTPTraderSpi::OnRspError(CThostFtdcRspInfoField* info, int, bool) {
    File_Log("CTPTraderSpi::OnRspError", "交易错误消息=%s id=%d", ErrorText(info).c_str(),
             info ? info->ErrorID : 0);
    CTPResultInfo(MSG_RSP_ERROR, info ? info->ErrorID : 0, ErrorText(info), "OnRspError");
}

// ---------------------------------------------------------------------------------------------
// CTPTrader

CTPTrader::CTPTrader() = default;

// Releases the API while the members its callbacks reach still exist.
CTPTrader::~CTPTrader() {
    Stop();
}

void CTPTrader::Init(const std::string& front, const std::string& broker, const std::string& user,
                     const std::string& password) {
    Start(front, broker, user, password);
}

// False when the section gives no user; a connection already running is then left as it is.
bool CTPTrader::ReadConfig() {
    if (!Trade_ReadConnectionSection(kTradeConfigSection, m_settings)) return false;
    Start(m_settings.IP, m_settings.Port, m_settings.User, m_settings.Password);
    return true;
}

// Returning says nothing about the login: that is decided later, on the API's thread. Stop runs
// first and takes m_lock itself, so this must not be called with the lock held.
void CTPTrader::Start(const std::string& front, const std::string& brokerId, const std::string& userId,
                      const std::string& password) {
    Stop(); // one connection at a time
    File_Log("CTPTrader::Start", "启动登录 front=%s \r\nbroker=%s \r\nuserId=%s  \r\n", front.c_str(),
             brokerId.c_str(), userId.c_str());
    const std::string flow = CTP_CreateFlowDir();
    CThostFtdcTraderApi* api = CThostFtdcTraderApi::CreateFtdcTraderApi(flow.c_str());
    auto spi = std::make_unique<CTPTraderSpi>(api, m_callback.load());
    // Set before Init, so the first trade return already finds the right mode.
    spi->SetReportAllTrades(m_reportAllTrades.load());
    api->RegisterSpi(spi.get());
    api->SubscribePrivateTopic(THOST_TERT_QUICK);
    api->SubscribePublicTopic(THOST_TERT_QUICK);
    spi->SetLoginTexts(front, brokerId, userId, password);
    // RegisterFront takes a writable char*, hence the local copy.
    char address[256];
    CopyFieldText(address, front);
    api->RegisterFront(address);
    {
        // The members are in place before Init, because callbacks can start as soon as it runs and
        // their receiver may call IsLogin or SendCommand.
        std::unique_lock guard(m_lock);
        m_api = api;
        m_spi = std::move(spi);
        m_flowFolder = flow;
    }
    api->Init();
}

// Harmless when nothing runs or when called twice: the first call empties the members under the
// lock, the second finds no API and returns. The release happens outside the lock, so a callback
// waiting for m_lock in SendCommand can finish.
void CTPTrader::Stop() {
    CThostFtdcTraderApi* api;
    std::unique_ptr<CTPTraderSpi> spi;
    std::string folder;
    {
        std::unique_lock guard(m_lock);
        api = m_api;
        m_api = nullptr;
        spi = std::move(m_spi);
        folder = std::exchange(m_flowFolder, std::string());
    }
    if (!api) return;
    // Taken out first: a callback still running may call SendCommand, which then finds nothing.
    api->RegisterSpi(nullptr);
    api->Release();
    // The spi outlives the API that calls it, and the folder goes last because the API keeps its
    // session files there.
    spi.reset();
    if (!folder.empty()) CTP_DeleteDirectory(folder);
}

bool CTPTrader::IsLogin() {
    std::shared_lock guard(m_lock);
    return m_spi && m_spi->IsLoggedIn();
}

// Returns the order reference or kNotSent for orders, -1 for cancels and unknown kinds, 1 for
// queries and logout. The shared lock is held throughout, so Stop cannot take the spi away midway.
// Messages delivered from here run under it, so their receiver must not call Start or Stop.
std::int32_t CTPTrader::SendCommand(const TradeCommand& command) {
    std::shared_lock guard(m_lock);
    const std::int32_t kind = command.commandType;
    // Indexed by the command kind, so the texts must keep the order of the command values, with an
    // unused entry at 0.
    static const char* const kOrderLog[] = {"",
                                            "===============开多===============",
                                            "===============平多===============",
                                            "===============开空===============",
                                            "===============平空===============",
                                            "===============撤单==============="};
    if (kind >= CMD_OPEN_LONG && kind <= CMD_CANCEL) {
        File_Log("CTPTrader::SendCommand", "%s", kOrderLog[kind]);
        if (!m_spi) {
            if (kind == CMD_CANCEL) return -1;
            // No spi exists to report the failure, so the message is built here; without it the
            // order engine would not learn that the order was dropped.
            RspMsg msg;
            msg.rspMsgType = MSG_SEND_FAIL;
            msg.orderRef = command.orderRef;
            msg.strCode = command.strCode;
            msg.strMsg = "CTP未登录,报单未发送";
            if (TradeCallBack callback = m_callback.load()) callback(&msg);
            return kNotSent;
        }
        // Order() takes no reference parameter and reads this one back, so it must be set before
        // the switch.
        m_spi->SetCurrentOrderRef(command.orderRef);
    }
    // Finer ticks than 0.01 (bond futures) keep the decimals the order entry gives.
    const int decimals = command.priceDecimals > 2 ? command.priceDecimals : 2;
    switch (kind) {
    case CMD_OPEN_LONG:
        return m_spi->Order(command.strCode, DIR_OPEN_LONG, command.volume, command.bCloseToday,
                            command.price, decimals);
    case CMD_CLOSE_LONG:
        return m_spi->Order(command.strCode, DIR_CLOSE_LONG, command.volume, command.bCloseToday,
                            command.price, decimals);
    case CMD_OPEN_SHORT:
        return m_spi->Order(command.strCode, DIR_OPEN_SHORT, command.volume, command.bCloseToday,
                            command.price, decimals);
    case CMD_CLOSE_SHORT:
        return m_spi->Order(command.strCode, DIR_CLOSE_SHORT, command.volume, command.bCloseToday,
                            command.price, decimals);
    case CMD_CANCEL:
        m_spi->Order_Cancle(command.orderRef, command.strOrderSysId, command.strCode, command.strExchangeId);
        // The reference in the command already names the order, so nothing new is returned; a
        // failed request is reported by Order_Cancle as MSG_CANCEL_FAIL.
        return -1;
    default:
        break;
    }
    if (kind < CMD_QRY_ACCOUNT || kind > CMD_ACCOUNT_PASSWORD) return -1;
    if (m_spi) {
        if (kind == CMD_LOGOUT)
            m_spi->Logout();
        else
            m_spi->Query(command);
    }
    // Says that the kind is handled here, not that it was sent: without a connection the result is
    // 1 as well.
    return 1;
}

// Only stores how the adapter is made; the first Trade_GetTradeObj under edition 0 makes it. Until
// this has run, that call returns null.
void Trade_RegisterCtpTrader() {
    Trade_SetTradeObjFactory(0, [] { return std::make_unique<CTPTrader>(); });
}
