/*
 * Takes the broker adapter's messages in two stages. Trade_CallBack runs on the caller's thread:
 * it stores funds, rates, bank replies and query lists at once, and queues order events and
 * imports. The message thread pops the queue and changes the order lists and the per-contract
 * position counts. Lists pass between the stages through locked values, which are set before the
 * message that announces them is queued. After a login the funds, positions and working orders are
 * asked for, then the day's trades; entrusts and fills are ignored until the account data is
 * ready.
 */
#include "trading/realaccount/broker_messages.h"

#include <algorithm>
#include <chrono>
#include <mutex>
#include <thread>

#include "foundation/event_records.h"
#include "foundation/locked_value.h"
#include "foundation/log_writer.h"
#include "foundation/time_helpers.h"
#include "platform/clock.h"
#include "refdata/instrument_info.h"
#include "trading/books/account_view.h"
#include "trading/books/last_quote.h"
#include "trading/books/trading_core.h"
#include "trading/broker/command_sender.h"
#include "trading/orders/broker_queues.h"
#include "trading/orders/trade_env.h"
#include "trading/realaccount/real_account_session.h"
#include "trading/realaccount/real_order_routing.h"

std::atomic<std::int32_t> g_msgThreadRun{0};
std::atomic<std::uint8_t> g_bAccountReady{0};
std::atomic<std::uint8_t> g_bFirstAccountReply{0};
std::atomic<double> g_withdrawQuota{0};

namespace {

// These are written by Trade_CallBack and read by the message thread or through the getters below.
// A new reply replaces the whole value.
foundation::LockedValue<std::vector<PositionDetailRecord>> g_positionDetailList;
foundation::LockedValue<std::vector<LockedProfitRecord>> g_lockProfitList;
foundation::LockedValue<std::vector<CodePositionInfo>> g_codePositionList;
foundation::LockedValue<std::vector<EntrustDetailRecord>> g_entrustDetailList;
foundation::LockedValue<std::vector<RspMsg>> g_tradeQueryList;
foundation::LockedValue<ContractBankInfo> g_contractBank;
foundation::LockedValue<trading::BankReplyCopy> g_bankReply;

// Without a payload the caller gets a shared empty record, so list replies can be read without a
// null test. The cast is unchecked: T must be the type that the message kind carries.
template <typename T> const T& Data(const RspMsg& msg) {
    static const T empty{};
    return msg.pData ? *static_cast<const T*>(msg.pData) : empty;
}

void KeepBankReply(const RspMsg& msg) {
    trading::BankReplyCopy copy;
    copy.kind = msg.rspMsgType;
    if (msg.pData) {
        copy.record = Data<BankReplyRecord>(msg);
        // Noted before the pointer is cleared below, since it is how Trade_GetBankReply knows that
        // there was a payload to point at.
        copy.hasData = copy.record.pData != nullptr;
        // The message kind decides the payload's type: one double for a balance, a vector for the
        // transfer serials. For the other kinds just its presence is kept.
        if (copy.record.pData && msg.rspMsgType == MSG_BANK_BALANCE)
            copy.amount = *static_cast<const double*>(copy.record.pData);
        if (copy.record.pData && msg.rspMsgType == MSG_TRANSFER_SERIAL)
            copy.transfers = *static_cast<const std::vector<TransferSerialRecord>*>(copy.record.pData);
        // The adapter's storage is gone after the call; the reader re-points at its own copy.
        copy.record.pData = nullptr;
    }
    g_bankReply.Set(copy);
}

void MarkListsChanged() {
    g_bMoneyCurveChanged.store(1);
    g_bTradeListChanged.store(1);
}

void QueueFundsQuery() {
    Trade_QueueQueryCommand("", CMD_QRY_ACCOUNT);
}

bool ImportsDone() {
    return Trade_IsAccountDataReady();
}

// The order leaves the working state; a close's frozen rest goes back to its part's usable count.
void EndWorkingOrder(const RspMsg& msg) {
    TradeListManager& books = Trade_Core().books;
    TradeListClass entry;
    // Copied before OrderCancel runs, because the test below needs the state the order had until
    // now. Read afterwards, an order just cancelled would look like one that had ended long ago
    // and its frozen lots would not come back.
    const bool known = books.GetTradeListObj(g_tradeEnv.load(), msg.orderRef, "", entry);
    books.OrderCancel(msg.orderRef, msg.strReportNo);
    // An order already cancelled or filled gives nothing back, so a repeated cancel return cannot
    // raise the usable count twice.
    if (!known || entry.tradeStatus == STATUS_CANCELLED || entry.tradeStatus == STATUS_FILLED) return;
    const std::int32_t direction = entry.m_tradeVar.tradeDirection;
    if (!Trade_IsClose(direction)) return;
    // Only the unfilled rest is returned: a close of 5 lots with SurplusVolume 3 gives 3 back, to
    // the today or yesterday part that isCloseToday names.
    const std::int32_t rest = entry.SurplusVolume;
    Trade_ChangeCodePositionInfo(entry.strCode, [&](CodePositionInfo& info) {
        Trade_RestoreYesterdayTodayVol(info, rest, direction, entry.isCloseToday != 0);
    });
    File_Log("Trade_MsgThread", "撤单/拒单恢复可用 orderRef=%d direction=%d vol=%d isToday=%d", msg.orderRef,
             direction, rest, entry.isCloseToday);
}

void HandleEntrust(const RspMsg& msg) {
    if (!ImportsDone()) return;
    const std::string time = Fun_TimeToString(msg.msgTime, kTimeLog);
    File_Log("Trade_MsgThread", "MSG_ENTRUST 合约=%s orderRef=%d 委托号=%s 时间=%s", msg.strCode.c_str(),
             msg.orderRef, msg.strReportNo.c_str(), time.c_str());
    trading::TradingCore& core = Trade_Core();
    const auto closeToday = static_cast<std::uint8_t>(msg.isCloseToday);
    // False means that no entry could take the report, as with an order placed outside this
    // terminal. An entry is then built from the message and the same call is made again, so that
    // it gets its report number and time.
    if (!core.books.SetEntrustData(msg.tradePrice, msg.orderRef, msg.strReportNo, time, msg.direction,
                                   closeToday)) {
        File_Log("Trade_MsgThread", "建立不了委托单,应该是外部操作了");
        Trade_QryCodeRate(msg.strCode);
        TradeVar order;
        order.strCode = msg.strCode;
        InstrumentRecord instrument;
        if (core.instruments->GetInstrument(msg.strCode, instrument))
            order.strCodeChName = instrument.displayName;
        order.tradeDirection = msg.direction;
        order.vol = msg.orderVolume;
        order.price = msg.tradePrice;
        core.books.AddData(g_tradeEnv.load(), order, msg.orderRef, true);
        core.books.SetEntrustData(msg.tradePrice, msg.orderRef, msg.strReportNo, time, msg.direction,
                                  closeToday);
    }
    MarkListsChanged();
    QueueFundsQuery();
}

// What makes a trade unique at the broker: CTP numbers its trades per exchange and trading day.
// The netting broker's reports name no exchange, and two exchanges may give one number: its
// product (listed at one exchange) stands in.
std::string FillKeyOf(const RspMsg& msg) {
    // With no exchange, contract X1, day D and number 77 give "X1|D|77". HandleFill and
    // StoreQueriedTrades must both build the key here, or a queried trade would not match the same
    // fill booked live.
    return Trade_FillKey(msg.strExchangeId.empty() ? msg.strCode : msg.strExchangeId, msg.strTradingDay,
                         msg.strTradeNo);
}

void HandleFill(const RspMsg& msg) {
    File_Log("Trade_MsgThread", "MSG_TRADER 合约=%s orderRef=%d 成交=%d 剩余=%d 成交号=%s",
             msg.strCode.c_str(), msg.orderRef, msg.dealVolume, msg.surplusVolume, msg.strTradeNo.c_str());
    // A fill that comes too early is not counted here; it can still reach the fills table through
    // the trade query that ImportWorkingOrders queues.
    if (!ImportsDone()) return;
    const std::string time = Fun_TimeToString(msg.msgTime, kTimeLog);
    BarRecord bar;
    Trade_GetLastQuote(bar, msg.strCode);
    // The counts follow the books: a repeated return, or one of an order the books do not hold,
    // must not move the hands the close split reads.
    if (!Trade_DealHandle(bar, msg.orderRef, msg.dealVolume, msg.surplusVolume, time, msg.strTradeNo,
                          msg.tradePrice, FillKeyOf(msg))) {
        File_Log("Trade_MsgThread", "MSG_TRADER 重复或无主的成交 成交号=%s", msg.strTradeNo.c_str());
        return;
    }
    Trade_HandleYesterdayToday(msg);
    MarkListsChanged();
    File_Log("Trade_MsgThread", "MSG_TRADER 成交通知处理完成!");
    QueueFundsQuery();
}

void HandleCancel(const RspMsg& msg) {
    // Done before Trade_CancelAndReOrder, so that the old order has left the working state and its
    // frozen lots are back by the time a new one may be made.
    EndWorkingOrder(msg);
    File_Log("Trade_MsgThread", "MSG_CANCEL orderRef=%d direction=%d orderVolume=%d closeToday=%d",
             msg.orderRef, msg.direction, msg.orderVolume, msg.isCloseToday ? 1 : 0);
    MarkListsChanged();
    QueueFundsQuery();
    Trade_CancelAndReOrder(msg.orderRef, "Trade_MsgThread");
}

void HandleCancelFailed(const RspMsg& msg) {
    File_Log("Trade_MsgThread", "CTP撤单失败,恢复撤单状态!");
    Trade_Core().books.ChangeEntry(g_tradeEnv.load(), msg.orderRef, [](TradeListClass& entry) {
        // Only the flag goes back. The status and the frozen lots stay as they are, because a
        // failed cancel ends nothing.
        if (entry.cancelFlag == 1 || entry.cancelFlag == 2) entry.cancelFlag = 0;
    });
}

void HandleRefused(const RspMsg& msg) {
    File_Log("Trade_MsgThread", "报单失败 orderRef=%d %s", msg.orderRef, msg.strMsg.c_str());
    // A refused order is ended like a cancelled one, frozen lots included, but no new order and no
    // funds query follow.
    EndWorkingOrder(msg);
    Event_AddMessage("交易事件", msg.strMsg, Fun_TimeToString(platform::NowSeconds(), kTimeLog), 2);
    MarkListsChanged();
}

void HandleCodePositions() {
    for (const CodePositionInfo& record : g_codePositionList.Get()) {
        if (!CFuturesInstrumentInfo::IsShfeContract(record.strCode)) continue;
        Trade_ChangeCodePositionInfo(record.strCode, [&](CodePositionInfo& info) {
            // The first record of a contract is taken whole, code included, and the later ones are
            // added to it: today long 3 followed by yesterday long 2 ends as one record holding
            // both.
            if (info.strCode.empty()) {
                info = record;
                return;
            }
            // One record per side and day: only one of its quantities is set.
            if (record.todayLongPosition != 0)
                info.todayLongPosition += record.todayLongPosition;
            else if (record.yesterdayLongPosition != 0)
                info.yesterdayLongPosition += record.yesterdayLongPosition;
            else if (record.todayShortPosition != 0)
                info.todayShortPosition += record.todayShortPosition;
            else if (record.yesterdayShortPosition != 0)
                info.yesterdayShortPosition += record.yesterdayShortPosition;
        });
    }
    for (const CodePositionInfo& record : g_codePositionList.Get()) {
        const CodePositionInfo info = Trade_GetCodePositionInfo(record.strCode);
        File_Log("Trade_MsgThread",
                 "持仓统计 合约=%s todayLongPosition=%d yesterdayLongPosition=%d todayShortPosition=%d "
                 "yesterdayShortPosition=%d",
                 info.strCode.c_str(), info.todayLongPosition, info.yesterdayLongPosition,
                 info.todayShortPosition, info.yesterdayShortPosition);
    }
    MarkListsChanged();
}

// The imports book what the broker already holds: no fill row is stored or uploaded, no sound.
// The switches come back as they were, so an import cannot turn on what the terminal had off.
class ImportGuard {
public:
    ImportGuard() : m_save(g_bSaveTradeRecords.exchange(0)), m_notify(g_bTradeNotify.exchange(0)) {}
    // Runs on every way out of the scope, an exception included.
    ~ImportGuard() {
        g_bSaveTradeRecords = m_save;
        g_bTradeNotify = m_notify;
    }
    ImportGuard(const ImportGuard&) = delete;
    ImportGuard& operator=(const ImportGuard&) = delete;

private:
    const std::uint8_t m_save;
    const std::uint8_t m_notify;
};

// The funds figures again after an import, from the last funds reply.
void RetakeLastFunds() {
    // A local copy is needed because SetRealAccountInfo may write PreBalance into its argument.
    // The false keeps the closed profit that the books hold.
    RspAccountMsg account = Trade_GetLastAccountReply();
    Trade_Core().books.SetRealAccountInfo(ENV_REAL, account, false);
}

void ImportPositions() {
    ImportGuard quiet;
    // Emptied before the books are rebuilt, so that no count from before the import survives it.
    Trade_ClearCodePositionInfo();
    File_Log("Trade_MsgThread", "查询持仓成功");
    TradeListManager& books = Trade_Core().books;
    books.PositionDataToTradeList();
    if (!Trade_GetPositionDetailList().empty()) Trade_PushDrawLineCommand(DRAW_POSITION_LINES);
    RetakeLastFunds();
}

void ImportWorkingOrders() {
    {
        ImportGuard quiet;
        File_Log("Trade_MsgThread", "查询委托成功");
        TradeListManager& books = Trade_Core().books;
        books.EntrustDataToTradeList();
        RetakeLastFunds();
        MarkListsChanged();
        // Comes after the funds were retaken: that step assigns the money totals outright and
        // would wipe out anything added to them earlier.
        books.AddLockProfitLoss_Sp();
    }
    // The day's trades last: the fills table learns those it missed while no link was up.
    Trade_QueueQueryCommand("", CMD_QRY_TRADE);
}

// A login again on a session whose account was imported (the adapter reconnected by itself, or
// the exchange restarted): what the books hold may be stale. They are emptied, and the imports
// that the login queued rebuild them from what the broker holds now. The armed conditional orders
// are the terminal's own, not the broker's: they stay listed and armed.
void ResyncAfterRelogin() {
    File_Log("Trade_MsgThread", "重新登录,清空实盘数据后重新导入");
    Trade_ClearEnvKeepingOptions(ENV_REAL);
    Trade_ClearCodePositionInfo();
    Trade_ReloadStrategyLists();
}

TradeListClass QueriedFillRow(const RspMsg& trade, const std::string& key) {
    TradeListClass fill;
    fill.strCode = trade.strCode;
    fill.m_tradeVar.strCode = trade.strCode;
    fill.m_tradeVar.tradeDirection = trade.direction;
    fill.OrderRef = trade.orderRef;
    // The row stands for one fill, so both volumes are the lots of this trade and not the size of
    // the order. An order for 10 filled as 4 and 6 gives two rows, of 4 and 6.
    fill.TradedVolume = trade.dealVolume;
    fill.vol = trade.dealVolume;
    fill.transactionPrice = fill.openPrice = trade.tradePrice;
    fill.strTradeTime = Fun_TimeToString(trade.msgTime, kTimeLog);
    fill.strReportNo = trade.strReportNo;
    fill.strTradeNo = trade.strTradeNo;
    fill.strFillKey = key;
    fill.tradeStatus = STATUS_FILLED;
    fill.isCloseToday = trade.isCloseToday ? 1 : 0;
    return fill;
}

// The trades of the day after the imports: the positions and working orders already hold what
// they did, so they only go into the fills table (which skips the ones it has) and are marked
// booked, so that a late repeat of one of their returns cannot count it again.
void StoreQueriedTrades() {
    trading::TradingCore& core = Trade_Core();
    const std::int32_t env = g_tradeEnv.load();
    std::size_t stored = 0;
    for (const RspMsg& trade : g_tradeQueryList.Get()) {
        const std::string key = FillKeyOf(trade);
        // Fills booked from live returns carry the same key and are passed over, so only trades
        // the books have not seen go on to the table.
        if (core.books.IsFillBooked(env, key)) continue;
        core.books.MarkFillBooked(env, key);
        TradeListClass fill = QueriedFillRow(trade, key);
        // Counts the rows for which the save reported success; when there are none, the windows
        // are not told to refresh.
        if (core.db.DbSaveOneTradeRecord(fill)) ++stored;
    }
    File_Log("Trade_MsgThread", "查询成交成功 补记成交=%zu", stored);
    if (stored > 0) MarkListsChanged();
}

void HandleEvent(const RspMsg& msg) {
    switch (msg.rspMsgType) {
    case MSG_LOGIN: // queued only for a login again
        ResyncAfterRelogin();
        break;
    case MSG_QRY_TRADE:
        StoreQueriedTrades();
        break;
    case MSG_ENTRUST:
        HandleEntrust(msg);
        break;
    case MSG_TRADER:
        HandleFill(msg);
        break;
    case MSG_CANCEL:
        HandleCancel(msg);
        break;
    case MSG_CANCEL_FAIL:
        HandleCancelFailed(msg);
        break;
    case MSG_SUBMIT_FAIL:
    case MSG_SEND_FAIL: // never reached the broker: as refused
        HandleRefused(msg);
        break;
    case MSG_DISCONNECT:
        // Only this exact text marks the account as disconnected; any other disconnect message is
        // passed over. The literal must match the adapter's byte for byte, encoding included.
        if (msg.strMsg == "CTP:断开链接") {
            Trade_MarkRealAccountDisconnected();
            File_Log("Trade_MsgThread", "用户退出或者是CTP退出登录了 %s", msg.strMsg.c_str());
        }
        break;
    case MSG_QRY_POSITION:
        ImportPositions();
        break;
    case MSG_QRY_ENTRUST:
        ImportWorkingOrders();
        break;
    case MSG_QRY_CODE_POSITION_INFO:
        HandleCodePositions();
        break;
    default:
        File_Log("Trade_MsgThread", "返回消息id=%d 详细=%s", msg.rspMsgType, msg.strMsg.c_str());
        break;
    }
}

// Guards the thread object below, which may be touched only while this lock is held.
std::mutex& MsgThreadLock() {
    static std::mutex lock;
    return lock;
}
std::thread& MsgThread() {
    static std::thread thread;
    return thread;
}

} // namespace

// The getters return copies, so a caller can walk a list while Trade_CallBack stores a newer one.
std::vector<PositionDetailRecord> Trade_GetPositionDetailList() {
    return g_positionDetailList.Get();
}
std::vector<LockedProfitRecord> Trade_GetLockProfitList() {
    return g_lockProfitList.Get();
}
std::vector<CodePositionInfo> Trade_GetCodePositionList() {
    return g_codePositionList.Get();
}
std::vector<EntrustDetailRecord> Trade_GetEntrustDetailList() {
    return g_entrustDetailList.Get();
}
ContractBankInfo Trade_GetContractBank() {
    return g_contractBank.Get();
}
void Trade_GetBankReply(trading::BankReplyCopy& out) {
    out = g_bankReply.Get();
    // The pointer is aimed at a member of out itself, so it is valid only as long as out lives,
    // and a plain copy of out would still point into the first one.
    if (out.kind == MSG_BANK_BALANCE && out.hasData) out.record.pData = &out.amount;
    if (out.kind == MSG_TRANSFER_SERIAL && out.hasData) out.record.pData = &out.transfers;
}

void Trade_CallBack(RspMsg* msgPtr) {
    if (!msgPtr) return;
    const RspMsg& msg = *msgPtr;
    trading::TradingCore& core = Trade_Core();
    if (msg.rspMsgType != MSG_QRY_ACCOUNT)
        File_Log("Trade_CallBack", "合约=%s 消息=%s 类型=%d 成交量=%d 本次成交=%d", msg.strCode.c_str(),
                 msg.strMsg.c_str(), msg.rspMsgType, msg.tradedVolume, msg.dealVolume);
    switch (msg.rspMsgType) {
    case MSG_LOGIN:
        File_Log("Trade_CallBack", "登录成功,orderref=%d", msg.orderRef);
        core.books.SetOrderRef(g_tradeEnv.load(), msg.orderRef);
        // The gates of the imports open again at once, so that the replies to the queries below
        // are taken; the books are emptied by the message thread before those replies land.
        if (core.books.ResetImports()) {
            File_Log("Trade_CallBack", "重新登录,重新导入账户数据");
            RspMsg resync = msg;
            resync.pData = resync.pData2 = nullptr;
            Trade_PushRspMsg(resync);
        }
        // Funds are asked for first and without queueing, because both imports finish by taking
        // the figures of the last funds reply. Positions come before working orders, and the order
        // import then asks for the trades.
        Trade_SendQueryCommandNow("", CMD_QRY_ACCOUNT);
        Trade_QueueQueryCommand("", CMD_QRY_POSITION_DETAIL);
        Trade_QueueQueryCommand("", CMD_QRY_ENTRUST);
        break;
    case MSG_LOGIN_FAIL:
    case MSG_RSP_ERROR:
        Trade_PushBrokerNotice({2, msg.strMsg});
        File_Log("Trade_CallBack", "%s", msg.strMsg.c_str());
        break;
    case MSG_QRY_ACCOUNT: {
        // Copied because the message is const here, while SetRealAccountInfo may fill in
        // PreBalance.
        RspAccountMsg reply = Data<RspAccountMsg>(msg);
        // An empty account id, which is also what a reply without payload gives, counts as not
        // ready.
        g_bAccountReady.store(!reply.AccountID.empty());
        core.books.SetAccountCloseProfit(reply.CloseProfit);
        // The flag is read here and cleared on the next line, so the closed profit is taken from
        // the first reply alone and later replies leave the books' own figure standing.
        core.books.SetRealAccountInfo(ENV_REAL, reply, g_bFirstAccountReply.load() != 0);
        g_bFirstAccountReply.store(0);
        g_withdrawQuota.store(reply.WithdrawQuota);
        g_bBankReply.store(1);
        g_bQueryInFlight.store(0);
        g_bAccountChanged.store(1);
        break;
    }
    case MSG_QRY_POSITION:
        // MarkPositionsImported both tests and sets the mark, and it is reached only while the
        // account data is not ready. A second detail reply is therefore refused until a new login
        // calls ResetImports.
        if (ImportsDone() || !core.books.MarkPositionsImported()) {
            File_Log("Trade_CallBack", "已经进行过一次持仓计算了,不在重新计算了");
            // The query has been answered even though its data is not used, so the mark must fall
            // here too.
            g_bQueryInFlight.store(0);
            break;
        }
        // Stored before the message is queued, since ImportPositions works from this list.
        g_positionDetailList.Set(Data<std::vector<PositionDetailRecord>>(msg));
        File_Log("Trade_CallBack", "持仓明细条数=%zu", Data<std::vector<PositionDetailRecord>>(msg).size());
        if (core.instruments->BrokerKind() == 1 && msg.pData2)
            g_lockProfitList.Set(*static_cast<const std::vector<LockedProfitRecord>*>(msg.pData2));
        g_bQueryInFlight.store(0);
        Trade_PushRspMsg(msg);
        break;
    case MSG_QRY_CODE_POSITION_INFO:
        g_codePositionList.Set(Data<std::vector<CodePositionInfo>>(msg));
        g_bQueryInFlight.store(0);
        Trade_PushRspMsg(msg);
        g_bAccountChanged.store(1);
        break;
    case MSG_QRY_ENTRUST:
        g_entrustDetailList.Set(Data<std::vector<EntrustDetailRecord>>(msg));
        g_bQueryInFlight.store(0);
        Trade_PushRspMsg(msg);
        g_bAccountChanged.store(1);
        break;
    case MSG_QRY_TRADE: {
        g_tradeQueryList.Set(Data<std::vector<RspMsg>>(msg));
        g_bQueryInFlight.store(0);
        RspMsg queued = msg;
        queued.pData = queued.pData2 = nullptr;
        Trade_PushRspMsg(queued);
        break;
    }
    case MSG_QRY_COMMISION:
        if (msg.pData) {
            const CommissionRate& rate = Data<CommissionRate>(msg);
            core.books.SetCommissionRate(rate.InstrumentID, rate);
        }
        g_bQueryInFlight.store(0);
        g_bAccountChanged.store(1);
        break;
    case MSG_QRY_MARGIN:
        if (msg.pData) {
            const MarginRate& rate = Data<MarginRate>(msg);
            // The rate is stored first because UpdateCodeMargin is handed only the contract id,
            // not the new rate.
            Trade_SetMarginRate(rate);
            core.books.UpdateCodeMargin(rate.InstrumentID);
        }
        g_bAccountChanged.store(1);
        g_bQueryInFlight.store(0);
        break;
    case MSG_NO_BANK_ACCOUNT:
        g_bNoBankAccount.store(1);
        g_bBankReply.store(1);
        break;
    case MSG_BANK_ACCOUNT:
        g_bBankAccount.store(1);
        g_bBankReply.store(1);
        break;
    case MSG_CONTRACT_BANK:
        // Without a payload the former bank record stays, but the flags below still tell a waiting
        // reader that the answer has come.
        if (msg.pData) g_contractBank.Set(Data<ContractBankInfo>(msg));
        g_bContractBank.store(1);
        g_bBankReply.store(1);
        break;
    case MSG_BANK_BALANCE:
    case MSG_BANK_TO_FUTURE:
    case MSG_FUTURE_TO_BANK:
    case MSG_TRANSFER_SERIAL:
    case MSG_USER_PASSWORD:
    case MSG_ACCOUNT_PASSWORD:
        // Kept before the flag is raised, so that whoever sees the flag finds this reply and not
        // the one before it.
        KeepBankReply(msg);
        g_bBankReply.store(1);
        break;
    default: {
        // The queued copy must not follow the adapter's storage.
        RspMsg queued = msg;
        queued.pData = queued.pData2 = nullptr;
        Trade_PushRspMsg(queued);
        break;
    }
    }
}

// Handles at most one message and then runs the pacing step in any case, so a long run of messages
// does not hold up the waiting queries. Returns false when the queue was empty.
bool Trade_MsgThreadTurn(RspMsg& msg) {
    const bool handled = Trade_PopRspMsg(msg);
    if (handled) HandleEvent(msg);
    Trade_QueryPacingStep();
    return handled;
}

std::uint32_t Trade_MsgThread(void* /*unused*/) {
    RspMsg msg;
    // The pause comes only after an empty turn, so a backlog is worked off without delay. The run
    // flag is read between turns: a stop lets the current message finish and leaves the rest in
    // the queue.
    while (g_msgThreadRun.load() != 0)
        if (!Trade_MsgThreadTurn(msg)) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return 1;
}

void Trade_StartMsgThread() {
    std::lock_guard guard(MsgThreadLock());
    // Joinable means started and not yet joined, so a second start does nothing.
    if (MsgThread().joinable()) return;
    // Set before the thread exists; otherwise its loop could read 0 and end at once.
    g_msgThreadRun.store(1);
    MsgThread() = std::thread([] { Trade_MsgThread(nullptr); });
}

void Trade_StopMsgThread() {
    std::lock_guard guard(MsgThreadLock());
    g_msgThreadRun.store(0);
    // The join happens with the lock held, so nothing running on the message thread may call start
    // or stop. Afterwards the object is no longer joinable and a new start works.
    if (MsgThread().joinable()) MsgThread().join();
}

void Trade_HandleYesterdayToday(const RspMsg& msg) {
    File_Log("Trade_HandleYesterdayToday", "orderRef=%d", msg.orderRef);
    const bool netted = Trade_Core().instruments->BrokerKind() == 1;
    const std::int32_t v = msg.dealVolume;
    Trade_ChangeCodePositionInfo(msg.strCode, [&](CodePositionInfo& info) {
        // The first fill of a contract without a record creates it.
        if (info.strCode.empty()) info.strCode = msg.strCode;
        // A close froze its hands when it was routed: the fill takes them from the position and
        // leaves the usable count alone, unless the close came from elsewhere and froze none.
        // An open adds its hands to both. The usable count never exceeds the position.
        auto close = [v](std::int32_t& position, std::int32_t& canUse) {
            position -= v;
            // Take position 5 with 2 lots frozen, usable 3: a fill of 2 leaves 3 and min(3, 3) =
            // 3. A close made elsewhere froze nothing, so usable 5 is cut to min(5, 3) = 3.
            canUse = std::min(canUse, position);
        };
        auto open = [v](std::int32_t& position, std::int32_t& canUse) {
            position += v;
            canUse += v;
        };
        switch (msg.direction) {
        case DIR_CLOSE_LONG:
            // The flag chooses which day's part gives up the lots; the two parts are counted
            // separately.
            if (msg.isCloseToday)
                close(info.todayLongPosition, info.todayLongCanUsePosition);
            else
                close(info.yesterdayLongPosition, info.yesterdayLongCanUsePosition);
            break;
        case DIR_CLOSE_SHORT:
            if (msg.isCloseToday)
                close(info.todayShortPosition, info.todayShortCanUsePosition);
            else
                close(info.yesterdayShortPosition, info.yesterdayShortCanUsePosition);
            break;
        case DIR_OPEN_LONG:
            // At a netting broker an opening fill may offset lots of the other side, so simply
            // adding it to today's part could leave both sides too high.
            if (netted)
                Trade_NetOpenCounts(info, msg.direction, v);
            else
                open(info.todayLongPosition, info.todayLongCanUsePosition);
            break;
        case DIR_OPEN_SHORT:
            if (netted)
                Trade_NetOpenCounts(info, msg.direction, v);
            else
                open(info.todayShortPosition, info.todayShortCanUsePosition);
            break;
        default:
            return;
        }
        File_Log("Trade_HandleYesterdayToday", "合约=%s direction=%d vol=%d 今多=%d 昨多=%d 今空=%d 昨空=%d",
                 info.strCode.c_str(), msg.direction, v, info.todayLongPosition, info.yesterdayLongPosition,
                 info.todayShortPosition, info.yesterdayShortPosition);
    });
}
