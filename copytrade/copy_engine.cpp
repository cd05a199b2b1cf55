/*
 * Copies the fills of followed accounts as orders of the main account and keeps the state that the
 * windows show. Trade_CallBack1 receives the connections' events and queues them: the copy worker
 * turns fills into orders through CopyFill and applies the main account's answers through
 * ApplyAnswer, the snapshot worker sends queries and refreshes fund rows, and the login worker
 * runs logins and stops in order. Accounts and trade lists are shared under accountLock.
 * Qry_StartCopyEngine must run before fills are copied, and Qry_ReleaseCopyEngine joins the
 * workers before it takes the accounts apart.
 */
#include "copytrade/copy_engine.h"

#include <algorithm>
#include <cctype>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <set>
#include <thread>

#include "copytrade/copy_db.h"
#include "copytrade/copy_rule.h"
#include "foundation/log_writer.h"
#include "foundation/message_box_hook.h"
#include "foundation/pinyin.h"
#include "foundation/server_table.h"
#include "foundation/text_helpers.h"
#include "foundation/time_helpers.h"
#include "foundation/trade_hours.h"
#include "foundation/user_databases.h"
#include "platform/profile.h"
#include "platform/thread_priority.h"
#include "refdata/instrument_info.h"
#include "refdata/server_ticks.h"
#include "refdata/transfer_limits.h"
#include "refdata/user_requests.h"
#include "trading/ctp/ctp_trader.h"

// Raised from several threads when trade records, positions or order lists change; being atomic,
// it needs none of the locks below.
std::atomic<bool> g_bListChanged{true};
// Order lists by account key. Hold the mutex of Qry_AccountOrdersLock while reading, because
// Trade_CallBack1 replaces whole lists.
std::map<std::string, std::vector<EntrustDetailRecord>> g_mapAccountOrders;

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr auto kFundsInterval = 5000ms;
constexpr auto kPositionDelay = 1000ms; // after an order list, within the broker's query pacing

// Guarded by accountLock. The map key is the identifier the account was entered with, while
// strUserId is the one the broker knows; for a product account they can differ. An empty
// strZepUserId marks an account held directly with a broker.
struct CopyAccount {
    // Set by the login event and cleared by Qry_StopMainAccount. Qry_IsAccountLogin asks the
    // connection itself instead.
    bool bLogin = false;
    std::string strZepUserId;
    std::string strUserId;
    std::string strPwd;
    std::string strFront;
    std::string strBrokerId;
    std::vector<PositionDetailRecord> positions;
    RspAccountMsg snapshot;
    // Shared, so a thread can copy the pointer under the lock, release the lock and still use the
    // connection when the account is deleted meanwhile.
    std::shared_ptr<CTPTrader> connection;
    bool bPause = false;
    DtaryUserInfo user;
    // Display cells. Cell 0 stays empty until the first funds snapshot, and Qry_GetAccountRows
    // leaves such rows out.
    AccountRow row;
};

// A query due on the snapshot worker at a time.
struct DueCommand {
    Clock::time_point at;
    std::int32_t kind;
    std::string key;
};

// None of these four locks is taken while another is held, except in StopWorkers, which takes
// three in one step. Keep it so, or two threads may wait for each other.
struct Engine {
    // The account lock: accounts, user ids, the main key, the trade lists and the copy keys.
    std::mutex accountLock;
    std::map<std::string, CopyAccount> accounts;
    // Events carry the broker's user id, so this map is the way from an event to its account.
    std::map<std::string, std::string> userIds; // broker user id -> account key
    std::string mainKey;
    std::vector<CopyTradeRecord> revTradeData, sendTradeData;
    std::set<std::string> copiedFills;             // account|trading day|trade number
    // The values are indexes into sendTradeData. They hold because that list only grows while the
    // copy worker runs and both are cleared together. Orders of an earlier run have no entry, so
    // answers to them are not matched.
    std::map<std::int32_t, std::size_t> sentByRef; // this run's copy orders in sendTradeData
    // A main login raises this to the session's own reference but does not lower it: at 12, a
    // session reporting 5 leaves 12 and one reporting 40 gives 40.
    std::int32_t nextOrderRef = 0;                 // from the main session's login on

    std::mutex fillLock; // the fill queue and the main account's answers; wakes the copy worker
    std::condition_variable fillWake;
    std::deque<RspMsg> fills, answers;

    std::mutex snapshotLock; // the snapshot queue and the due queries; wakes the snapshot worker
    std::condition_variable snapshotWake;
    std::deque<RspAccountMsg> snapshots;
    std::vector<DueCommand> due;
    // Without this flag in the wait's predicate, a query due sooner than the current wake time
    // would be noticed only at that old time.
    bool dueAdded = false; // a query was scheduled since the worker last looked
    Clock::time_point lastFundsQuery{};

    std::mutex loginLock; // the login worker's jobs, in order
    std::condition_variable loginWake;
    std::deque<std::function<void()>> loginJobs;

    // Set to false under the three queue locks, in StopWorkers.
    std::atomic<bool> running{false};
    std::thread copyWorker, snapshotWorker, loginWorker;
};

Engine& E() {
    static Engine engine;
    return engine;
}

std::mutex g_ordersLock;

// The caller holds accountLock, and the pointer is good only as long as it does, since
// Qry_DeleteUser erases entries.
CopyAccount* Find(Engine& e, const std::string& key) {
    auto it = e.accounts.find(key);
    return it == e.accounts.end() ? nullptr : &it->second;
}

// An unknown user gives an empty key, which callers treat as no account. The caller holds
// accountLock.
std::string KeyOfUser(Engine& e, const std::string& userId) {
    auto it = e.userIds.find(userId);
    return it == e.userIds.end() ? std::string() : it->second;
}

// Trade numbers repeat across exchanges: the exchange is part of a fill's name.
std::string FillKey(const std::string& key, const std::string& tradingDay, const std::string& exchange,
                    const std::string& tradeNo) {
    // The separator keeps neighbouring parts apart: exchange "A1" with number "23" and exchange
    // "A" with number "123" would otherwise give the same key.
    return key + "|" + tradingDay + "|" + exchange + "|" + tradeNo;
}

std::string FillKey(const std::string& key, const RspMsg& fill) {
    return FillKey(key, fill.strTradingDay, fill.strExchangeId, fill.strTradeNo);
}

// Logins and connection stops both go through this queue, so a stop queued after a login runs
// after it. The lock is released before the notify, so the woken worker need not wait for it.
void QueueLoginJob(std::function<void()> job) {
    Engine& e = E();
    {
        std::lock_guard guard(e.loginLock);
        e.loginJobs.push_back(std::move(job));
    }
    e.loginWake.notify_one();
}

void ScheduleCommand(std::int32_t kind, const std::string& key, Clock::duration delay) {
    Engine& e = E();
    {
        std::lock_guard guard(e.snapshotLock);
        e.due.push_back({Clock::now() + delay, kind, key});
        e.dueAdded = true;
    }
    e.snapshotWake.notify_one();
}

// Read anew for each request, so a changed setting applies to the next quote. A missing file, a
// missing entry, zero or a negative number all give 500.
int QuoteWaitMs() {
    const std::string ini = File_GetConfigIniPath();
    const int ms = ini.empty() ? 0 : platform::ProfileGetInt(ini, "CopyTrade", "QuoteWaitMs", 0);
    return ms > 0 ? ms : 500;
}

// The second tick of the contract's latest-tick reply, within the bounded wait.
CopyQuote LatestQuote(const std::string& code) {
    const TransferDeadline deadline{std::chrono::milliseconds(QuoteWaitMs())};
    TickMap ticks;
    Data_GetLastestTickDataList({code}, ticks);
    CopyQuote quote;
    const auto it = ticks.find(code);
    // With fewer than two ticks the quote stays as constructed. FreshQuote takes a time of zero or
    // less as no quote.
    if (it != ticks.end() && it->second.size() >= 2) {
        const TickRecord& tick = it->second[1];
        quote.ask = tick.askPrice[0];
        quote.bid = tick.bidPrice[0];
        quote.upperLimit = tick.upperLimit;
        quote.lowerLimit = tick.lowerLimit;
        quote.time = tick.time;
    }
    return quote;
}

// The latest quote not older than the fill (to the second; a fill stamped ahead of this clock
// counts from now), asked for again until `wait` has passed; false when none came.
bool FreshQuote(const RspMsg& fill, std::chrono::seconds wait, CopyQuote& quote) {
    const double now = static_cast<double>(Fun_GetCurTime());
    // Example: for a fill at 100, a quote at 99.5 passes because 100.5 > 100, and one at 99 fails
    // because 100 > 100 is false. A fill stamped 105 while the clock says 100 is measured against
    // 100; a fill without a time is measured against the clock.
    const double bound = fill.msgTime > 0 ? std::min(static_cast<double>(fill.msgTime), now) : now;
    const auto deadline = Clock::now() + wait;
    // The quote is requested at least once, as the deadline is tested after the request. The
    // running test lets a stopping engine leave the wait early.
    for (;;) {
        quote = LatestQuote(fill.strCode);
        if (quote.time > 0 && quote.time + 1 > bound) return true;
        if (Clock::now() >= deadline || !E().running) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
}

InstrumentRecord InstrumentOf(const std::string& code) {
    InstrumentRecord record;
    CFuturesInstrumentInfo::GetInstrumentInfo(code, record);
    return record;
}

// Translates command kinds into the direction codes that trade records use; any other kind gives
// 0.
std::int32_t AsFillDirection(std::int32_t kind) {
    switch (kind) {
    case CMD_OPEN_LONG:
        return DIR_OPEN_LONG;
    case CMD_CLOSE_LONG:
        return DIR_CLOSE_LONG;
    case CMD_OPEN_SHORT:
        return DIR_OPEN_SHORT;
    case CMD_CLOSE_SHORT:
        return DIR_CLOSE_SHORT;
    default:
        return 0;
    }
}

const char* DirectionText(std::int32_t emDirection) {
    switch (emDirection) {
    case kDtaryOpenOnly:
        return "只跟开仓";
    case kDtaryCloseOnly:
        return "只跟平仓";
    case kDtaryOpenClose:
        return "开平全跟";
    default:
        // No text: UpdateRowLocked then leaves the direction cell as it was.
        return nullptr;
    }
}

// Hands the command to the account's connection when it is logged in; snapshot worker only.
void SendNow(std::int32_t kind, const std::string& key) {
    Engine& e = E();
    std::shared_ptr<CTPTrader> connection;
    {
        std::lock_guard guard(e.accountLock);
        const CopyAccount* a = Find(e, key);
        if (!a || !a->bLogin || !a->connection) return;
        // The send happens on a copy of the pointer after the lock is released, so it does not
        // hold up callbacks and windows that need the accounts.
        connection = a->connection;
    }
    TradeCommand command;
    command.commandType = kind;
    connection->SendCommand(command);
}

// The caller holds accountLock. Cells without an assignment here keep their content.
void UpdateRowLocked(const std::string& key, CopyAccount& a) {
    const RspAccountMsg& s = a.snapshot;
    auto money = [](double value) { return Fun_DoubleToString(2, value); };
    a.row[0] = key;
    a.row[1] = money(s.Available);
    // Current equity: with 100000 from the day before, 500 position profit, -200 closed profit and
    // 30 commission the cell shows 100270.00.
    a.row[2] = money(s.PreBalance + s.PositionProfit + s.CloseProfit - s.Commission);
    a.row[3] = money(s.PreBalance);
    a.row[5] = money(s.CloseProfit + s.PositionProfit);
    a.row[6] = money(s.CurrMargin);
    a.row[11] = money(s.PreBalance);
    a.row[12] = money(s.Commission);
    a.row[22] = money(s.CloseProfit);
    a.row[23] = money(s.PositionProfit);
    if (const char* text = DirectionText(a.user.emDirection)) a.row[17] = text;
}

// Makes the account's connection when it has none and starts its login with the given texts;
// false when the account is gone (deleted while the job waited). Login worker only.
bool StartRealTrade(const std::string& key, const std::string& productId, const std::string& front,
                    const std::string& brokerId, const std::string& userId, const std::string& password) {
    Engine& e = E();
    File_Log("Qry_StartRealTrade", "strZepUserId=%s userId=%s front=%s", key.c_str(), userId.c_str(),
             front.c_str());
    std::shared_ptr<CTPTrader> connection;
    {
        std::lock_guard guard(e.accountLock);
        CopyAccount* a = Find(e, key);
        if (!a) return false;
        // These login texts are kept so that Qry_Relogin can repeat the login without the company
        // lookup.
        a->strZepUserId = productId;
        a->strUserId = userId;
        a->strPwd = password;
        a->strFront = front;
        a->strBrokerId = brokerId;
        // An existing connection is used again. A new one gets its callback before Init, so the
        // login event cannot arrive without a receiver.
        if (!a->connection) {
            a->connection = std::make_shared<CTPTrader>();
            // A followed connection hears the fills its owner makes in other sessions.
            a->connection->SetReportAllTrades(key != e.mainKey);
            a->connection->SetCallBack(&Trade_CallBack1);
        }
        connection = a->connection;
    }
    // Called without the lock, because the events of the login reach Trade_CallBack1, which takes
    // it.
    connection->Init(front, brokerId, userId, password);
    return true;
}

// The firm login of a product account and the company's first trade front, then the login.
void LoginFollowed(const DtaryUserInfo& user) {
    std::string productId, userId = user.strId, company = user.strFutCom;
    // A product account is entered with its product id. The firm login is given userId and company
    // to fill in, and the front lookup below goes by the resulting company. userId is cleared
    // first, so the product id is not mistaken for a broker user.
    if (company == kProductCompany) {
        productId = user.strId;
        userId.clear();
        Data_FirmLogin(productId, userId, company);
    }
    std::vector<std::string> names;
    ServerTree tree;
    CFuturesInstrumentInfo::GetServerList(names, tree);
    std::string front, brokerId;
    if (auto c = tree.find(company); c != tree.end())
        if (auto list = c->second.find("jyiplist"); list != c->second.end() && !list->second.empty()) {
            // Only the first entry of the list is used; a company without one leaves front and
            // broker id empty.
            front = list->second[0].ip;
            brokerId = list->second[0].brokerid;
        }
    Engine& e = E();
    {
        std::lock_guard guard(e.accountLock);
        // The account may have been deleted while its job waited. Otherwise the broker id is
        // mapped to the account key: product account P with broker id 88 gives 88 -> P, a direct
        // account 77 gives 77 -> 77.
        if (!Find(e, user.strId)) return;
        // Known before the login, so that its first event finds the account.
        e.userIds[userId] = productId.empty() ? userId : productId;
    }
    StartRealTrade(user.strId, productId, front, brokerId, userId, user.strPwd);
}

// Finds the copy order by its reference and moves its status on. References unknown to this run,
// such as those of orders placed elsewhere, are ignored.
void ApplyAnswer(const RspMsg& answer) {
    Engine& e = E();
    CopyTradeRecord stored;
    {
        std::lock_guard guard(e.accountLock);
        auto it = e.sentByRef.find(answer.orderRef);
        if (it == e.sentByRef.end()) return;
        CopyTradeRecord& r = e.sendTradeData[it->second];
        // A trade sets the status to filled from any state. An acceptance arriving after it finds
        // a status other than kCopySent and changes nothing, and a cancel after a trade is dropped
        // as well, so events out of order do not undo a fill.
        switch (answer.rspMsgType) {
        case MSG_ENTRUST:
            if (r.nStatus != kCopySent) return; // a later state is not taken back
            r.nStatus = kCopyAccepted;
            break;
        case MSG_TRADER:
            r.nStatus = kCopyFilled;
            break;
        case MSG_CANCEL:
            if (r.nStatus == kCopyFilled) return;
            r.nStatus = kCopyCancelled;
            break;
        default: // refused or not sent
            r.nStatus = kCopyRefused;
            break;
        }
        r.strStatusMsg = answer.strMsg;
        // A copy is taken so that the database write runs without accountLock. It carries the
        // rowId that the update needs.
        stored = r;
    }
    g_bListChanged = true;
    Qry_UpdateSendStatus(stored);
}

// Works in three steps: test the fill under the lock, price it without the lock because that may
// wait for a quote, then take the lock again to claim and record it. Records, database rows and
// the reference entry all exist before the order is sent, so its first answer finds them.
void CopyFill(const RspMsg& fill) {
    Engine& e = E();
    std::string key;
    {
        std::lock_guard guard(e.accountLock);
        key = KeyOfUser(e, fill.strUserId);
        const CopyAccount* main = Find(e, e.mainKey);
        const CopyAccount* a = Find(e, key);
        if (!a || key == e.mainKey || !main || !main->bLogin || !main->connection || a->bPause) return;
        // Rows of an older file were stored without their exchange.
        if (e.copiedFills.count(FillKey(key, fill)) ||
            e.copiedFills.count(FillKey(key, fill.strTradingDay, "", fill.strTradeNo))) {
            File_Log("Qry_CopyThread", "成交已跟过 key=%s tradeNo=%s", key.c_str(), fill.strTradeNo.c_str());
            return;
        }
    }
    TradeCommand command;
    std::string notSent;
    // An empty notSent means the account is gone or its settings drop the fill: nothing is
    // recorded. With a text in it the fill goes on and is recorded as refused.
    if (!MsgToCommand(fill, command, &notSent) && notSent.empty()) return;

    CopyTradeRecord send, rev;
    std::shared_ptr<CTPTrader> connection;
    {
        std::lock_guard guard(e.accountLock);
        CopyAccount* main = Find(e, e.mainKey);
        // Tested again because the lock was free during the quote wait. The insert claims the fill
        // and comes last in the condition, so a missing main account does not use the fill up; a
        // key already present ends the copy here.
        if (!main || !main->connection || !e.copiedFills.insert(FillKey(key, fill)).second) return;
        connection = main->connection;
        // Taken under the lock, so no two orders share a reference. A copy that will not be sent
        // gets -1 and uses up no number.
        command.orderRef = notSent.empty() ? e.nextOrderRef++ : -1;
        // The account key is stored, not the broker's user id: Qry_StartCopyEngine rebuilds the
        // duplicate keys from this field, and they must match those of FillKey.
        send.strUserId = rev.strUserId = key;
        send.strCode = command.strCode;
        send.direction = AsFillDirection(command.commandType);
        send.strTradeNo = rev.strTradeNo = fill.strTradeNo;
        send.tradePrice = command.price;
        send.tradedVolume = command.volume;
        // The sent record carries this computer's time, the received one below the time the broker
        // gave.
        send.tradeTime = Fun_GetCurTimeString(kTimeLog);
        send.strTradingDay = rev.strTradingDay = fill.strTradingDay;
        send.strExchangeId = rev.strExchangeId = fill.strExchangeId;
        send.nOrderRef = command.orderRef;
        if (!notSent.empty()) {
            send.nStatus = kCopyRefused;
            send.strStatusMsg = notSent;
        }
        rev.strCode = fill.strCode;
        rev.direction = fill.direction;
        rev.tradePrice = fill.tradePrice;
        rev.tradedVolume = Copy_FillVolume(fill);
        rev.tradeTime = fill.strMsgTime;
    }
    // Both rows are stored before the order goes out, so a restart never copies the fill again.
    Qry_AddDataToSendTradeData(send);
    // rev becomes the row in RevTradeData from which the next start learns that this fill was
    // handled.
    Qry_AddDataToRevTradeData(rev);
    {
        // The size before push_back is the index of the new record: with three records stored, the
        // reference maps to 3. Both steps stay under one lock, so that ApplyAnswer cannot meet an
        // index without its record.
        std::lock_guard guard(e.accountLock);
        if (notSent.empty()) e.sentByRef[send.nOrderRef] = e.sendTradeData.size();
        e.sendTradeData.push_back(send);
        e.revTradeData.push_back(rev);
    }
    g_bListChanged = true;
    // Without a quote of its time the copy stays a record of what was not sent.
    if (!notSent.empty()) return;
    // Not sent at all: the connection reports it (kind 21) with the reference, as a refusal.
    connection->SendCommand(command);
}

// The oldest entry of a queue guarded by `lock`; false when it is empty.
template <typename T> bool PopOldest(std::mutex& lock, std::deque<T>& queue, T& out) {
    // The lock is held for one pop only, so callbacks can go on queueing while the entry is worked
    // on.
    std::lock_guard guard(lock);
    if (queue.empty()) return false;
    out = std::move(queue.front());
    queue.pop_front();
    return true;
}

// A broker event queued for the copy worker, without the adapter's pointers.
void QueueForCopy(std::deque<RspMsg>& queue, const RspMsg& msg) {
    Engine& e = E();
    {
        std::lock_guard guard(e.fillLock);
        queue.push_back(msg);
        // The message outlives the callback in this queue, while what the pointers refer to
        // belongs to the caller, so the copy must not keep them.
        queue.back().pData = queue.back().pData2 = nullptr;
    }
    e.fillWake.notify_one();
}

void Qry_CopyThread() {
    Engine& e = E();
    platform::SetCurrentThreadPriority(platform::ThreadPriority::kHighest);
    platform::SetCurrentThreadName("copy");
    while (e.running) {
        {
            std::unique_lock guard(e.fillLock);
            // The predicate includes the stop flag; otherwise a worker with empty queues would
            // sleep on through StopWorkers.
            e.fillWake.wait(guard, [&] { return !e.running || !e.fills.empty() || !e.answers.empty(); });
        }
        // Answers first: they only mark records the copies before them made.
        RspMsg msg;
        // All waiting answers are applied, then one fill is copied, so answers that arrive during
        // a slow fill come before the next one. On a stop, fills still queued are left uncopied.
        while (PopOldest(e.fillLock, e.answers, msg))
            ApplyAnswer(msg);
        if (e.running && Qry_PopFill(msg)) CopyFill(msg);
    }
}

void Qry_SnapshotThread() {
    Engine& e = E();
    platform::SetCurrentThreadName("copy-funds");
    while (e.running) {
        std::vector<DueCommand> ready;
        bool fundsDue = false;
        Clock::time_point now;
        {
            std::unique_lock guard(e.snapshotLock);
            // The worker sleeps until the next funds round or the earliest scheduled query,
            // whichever comes first.
            Clock::time_point wake = e.lastFundsQuery + kFundsInterval;
            for (const DueCommand& d : e.due)
                wake = std::min(wake, d.at);
            e.snapshotWake.wait_until(guard, wake,
                                      [&] { return !e.running || !e.snapshots.empty() || e.dueAdded; });
            e.dueAdded = false;
            now = Clock::now();
            // Queries still in the future move to the front and keep their order; the due ones
            // behind them are taken out. At time 10, entries due at 8, 12 and 9 become 12 | 8, 9,
            // so 8 and 9 are sent. They are sent below, after the lock is released.
            auto split = std::stable_partition(e.due.begin(), e.due.end(),
                                               [now](const DueCommand& d) { return d.at > now; });
            ready.assign(split, e.due.end());
            e.due.erase(split, e.due.end());
            fundsDue = now - e.lastFundsQuery >= kFundsInterval;
        }
        if (!e.running) break;
        RspAccountMsg snapshot;
        // One snapshot a round. If more are waiting, the predicate is already true and the next
        // wait returns at once.
        const bool haveSnapshot = Qry_PopSnapshot(snapshot);
        if (haveSnapshot) {
            std::string key;
            {
                std::lock_guard guard(e.accountLock);
                key = KeyOfUser(e, snapshot.AccountID);
                CopyAccount* a = Find(e, key);
                if (!a)
                    key.clear();
                else
                    a->snapshot = snapshot;
            }
            // Called after the lock is released, since Qry_UpdateAccountRow takes the same
            // non-recursive mutex.
            if (!key.empty()) Qry_UpdateAccountRow(key);
        }
        for (const DueCommand& d : ready)
            SendNow(d.kind, d.key);
        // A round that handled a snapshot puts the funds queries off. lastFundsQuery stays
        // unchanged then, so they remain due and follow once the snapshots are used up.
        if (fundsDue && !haveSnapshot) Qry_CheckSession(now);
    }
}

void LoginThread() {
    Engine& e = E();
    platform::SetCurrentThreadName("copy-login");
    for (;;) {
        std::function<void()> job;
        {
            std::unique_lock guard(e.loginLock);
            e.loginWake.wait(guard, [&] { return !e.running || !e.loginJobs.empty(); });
            // The worker ends only with an empty queue: jobs queued before the stop, among them
            // the stops of deleted connections, still run.
            if (e.loginJobs.empty()) return;
            job = std::move(e.loginJobs.front());
            e.loginJobs.pop_front();
        }
        job();
    }
}

// Can be called twice, as from Qry_StopCopyEngine and then Qry_ReleaseCopyEngine, because joined
// threads are skipped. No worker may call it, since it would wait for itself. Joining the login
// worker includes its remaining jobs.
void StopWorkers() {
    Engine& e = E();
    {
        // Under each lock, so that no worker misses the wake between its test and its wait.
        std::scoped_lock guard(e.fillLock, e.snapshotLock, e.loginLock);
        e.running = false;
    }
    e.fillWake.notify_all();
    e.snapshotWake.notify_all();
    e.loginWake.notify_all();
    for (std::thread* t : {&e.copyWorker, &e.snapshotWorker, &e.loginWorker})
        if (t->joinable()) t->join();
}

} // namespace

void Qry_ReadDb() {
    std::vector<DtaryUserRow> rows;
    Qry_ReadUserRows(rows);
    Engine& e = E();
    for (const DtaryUserRow& row : rows) {
        // Not added to the database, where it comes from. Qry_LoginUser starts every account
        // paused, so the stored flag is put back afterwards.
        Qry_LoginUser(row.user, false);
        std::lock_guard guard(e.accountLock);
        if (CopyAccount* a = Find(e, row.user.strId)) a->bPause = row.bPause;
    }
}

std::mutex& Qry_AccountOrdersLock() {
    return g_ordersLock;
}

void Qry_StartCopyEngine() {
    Engine& e = E();
    if (e.running) return;
    // Set before any thread starts, because the worker loops test it and would end at once.
    e.running = true;
    g_bAccountChanged = true;
    g_bListChanged = true;
    // The login worker first: the stored accounts queue their logins on it.
    e.loginWorker = std::thread(LoginThread);
    // A damaged file has to be replaced before the open below, which then finds the new one.
    if (const std::string kept = Qry_RenewDamagedCopyDb(); !kept.empty())
        Sys_ShowMessageBox(File_SetAsideNotice(kept));
    // A failed open does not end the start: the reads below then return -1 and leave the lists
    // empty.
    if (!Qry_OpenCopyDb()) Sys_ShowMessageBox("跟单数据库初始化失败!");
    Qry_ReadDb();
    std::vector<CopyTradeRecord> rev, send;
    Qry_ReadTradeData(rev, kRevTradeData);
    Qry_ReadTradeData(send, kSendTradeData);
    {
        // Loaded before the copy worker starts. Logins may already be running, but their fills
        // wait in the queue until the keys of earlier copies are known. No order reference points
        // into sendTradeData yet, so the list can be replaced.
        std::lock_guard guard(e.accountLock);
        for (const CopyTradeRecord& r : rev)
            e.copiedFills.insert(FillKey(r.strUserId, r.strTradingDay, r.strExchangeId, r.strTradeNo));
        e.revTradeData = std::move(rev);
        e.sendTradeData = std::move(send);
    }
    // Puts the first regular funds round one interval after the start; each login asks for its own
    // account's funds sooner.
    e.lastFundsQuery = Clock::now();
    e.copyWorker = std::thread(Qry_CopyThread);
    e.snapshotWorker = std::thread(Qry_SnapshotThread);
}

void Qry_StopCopyEngine() {
    StopWorkers();
}

// The order matters: workers are joined first, then connections are stopped, then queues are
// emptied. A connection still running could add to a queue that had just been cleared.
void Qry_ReleaseCopyEngine() {
    StopWorkers();
    Engine& e = E();
    std::vector<std::shared_ptr<CTPTrader>> connections;
    {
        std::lock_guard guard(e.accountLock);
        // Moving the pointers out leaves the accounts free to be erased while the connections live
        // on until they are stopped below.
        for (auto& [key, a] : e.accounts)
            if (a.connection) connections.push_back(std::move(a.connection));
        e.accounts.clear();
        e.userIds.clear();
        e.mainKey.clear();
        e.revTradeData.clear();
        e.sendTradeData.clear();
        e.copiedFills.clear();
        e.sentByRef.clear();
        e.nextOrderRef = 0;
    }
    // Outside the lock: a stop waits for the connection's callbacks, which take it.
    for (const auto& connection : connections)
        connection->Stop();
    connections.clear();
    {
        std::lock_guard guard(e.fillLock);
        e.fills.clear();
        e.answers.clear();
    }
    {
        std::lock_guard guard(e.snapshotLock);
        e.snapshots.clear();
        e.due.clear();
    }
    {
        std::lock_guard guard(e.loginLock);
        e.loginJobs.clear();
    }
    {
        std::lock_guard guard(g_ordersLock);
        g_mapAccountOrders.clear();
    }
    // No worker is left to write at this point, so the database can close.
    Qry_CloseCopyDb();
    g_bAccountChanged = true;
    g_bListChanged = true;
}

void Qry_LoginMainAccount(const std::string& front, const std::string& brokerId, const std::string& userId,
                          const std::string& password) {
    if (userId.empty()) return;
    Engine& e = E();
    const std::string key = CFuturesInstrumentInfo::GetUserId();
    {
        std::lock_guard guard(e.accountLock);
        // Set before the login is queued: StartRealTrade compares with it to choose which trades
        // the connection reports, and the lists use it to leave this account out.
        e.mainKey = key;
        // Creates the entry when it is missing and keeps an existing one, with its connection, for
        // a repeated login.
        e.accounts[key];
        e.userIds[userId] = key;
    }
    // Captured by value, because the job runs after this call has returned.
    QueueLoginJob([=] { StartRealTrade(key, key, front, brokerId, userId, password); });
}

bool Qry_LoginUser(const DtaryUserInfo& user, bool addToDb) {
    Engine& e = E();
    {
        std::lock_guard guard(e.accountLock);
        // The main account's key is in the same map, so it cannot be added as a followed account
        // once it is known.
        if (e.accounts.count(user.strId)) return false;
        CopyAccount& a = e.accounts[user.strId];
        a.user = user;
        a.strZepUserId = user.strFutCom == kProductCompany ? user.strId : std::string();
        a.strUserId = user.strId;
        // Stored as not paused; it copies only once started from the window.
        a.bPause = true;
    }
    if (addToDb) Qry_AddOneRecord(user, false);
    // Queued even when the row could not be stored; the account then lives for this run only.
    QueueLoginJob([user] { LoginFollowed(user); });
    return true;
}

bool Qry_GetUserInfo(const std::string& key, DtaryUserInfo& user) {
    Engine& e = E();
    std::lock_guard guard(e.accountLock);
    const CopyAccount* a = Find(e, key);
    // The main account is not a followed one and has no copy settings to show.
    if (!a || key == e.mainKey) return false;
    user = a->user;
    return true;
}

bool Qry_ModifyUser(const DtaryUserInfo& user) {
    Engine& e = E();
    bool paused = false;
    {
        std::lock_guard guard(e.accountLock);
        CopyAccount* a = Find(e, user.strId);
        if (!a || user.strId == e.mainKey) return false;
        // Used from the next fill on, since MsgToCommand copies the settings for each fill. The
        // login texts kept by StartRealTrade are not touched.
        a->user = user;
        paused = a->bPause;
    }
    Qry_ModifyOneRecord(user, paused);
    return true;
}

void Qry_StopMainAccount() {
    // A job of the login worker: it runs after the main account's login job and finds the
    // connection that job made.
    QueueLoginJob([] {
        Engine& e = E();
        std::shared_ptr<CTPTrader> connection;
        {
            std::lock_guard guard(e.accountLock);
            CopyAccount* a = Find(e, e.mainKey);
            if (!a) return;
            // Moved out of the account, so a later main login makes a new connection instead of
            // using the stopped one.
            connection = std::move(a->connection);
            a->bLogin = false;
        }
        if (connection) connection->Stop();
        g_bAccountChanged = true;
    });
}

// Repeats the login with the texts of the last one. An account without a connection has not come
// that far, so nothing is done.
void Qry_Relogin(const std::string& key) {
    Engine& e = E();
    std::shared_ptr<CTPTrader> connection;
    std::string front, brokerId, userId, password;
    {
        std::lock_guard guard(e.accountLock);
        CopyAccount* a = Find(e, key);
        if (!a || !a->connection) return;
        connection = a->connection;
        front = a->strFront;
        brokerId = a->strBrokerId;
        userId = a->strUserId;
        password = a->strPwd;
    }
    File_Log("Qry_Relogin", "strRealUserId=%s", key.c_str());
    // The job holds its own share of the connection. If the account is deleted meanwhile, the stop
    // is queued behind this login and the object lives until then.
    QueueLoginJob([=] { connection->Init(front, brokerId, userId, password); });
}

void Qry_DeleteUser(const std::string& key) {
    Engine& e = E();
    std::shared_ptr<CTPTrader> connection;
    {
        std::lock_guard guard(e.accountLock);
        auto it = e.accounts.find(key);
        if (it == e.accounts.end()) return;
        it->second.bPause = true;
        connection = std::move(it->second.connection);
        // The userIds entry remains, so a late event can still lead to this key; code that looks
        // up the account must be ready for a null result.
        e.accounts.erase(it);
    }
    Qry_DelOneRecord(key);
    // Stopped after any login still queued for it, its callbacks drained, then freed.
    if (connection)
        QueueLoginJob([connection]() mutable {
            connection->Stop();
            connection.reset();
        });
}

// Changes the running state only; the stored flag is written when Qry_ModifyUser saves the
// account.
void Qry_SetPause(const std::string& key, bool paused) {
    Engine& e = E();
    std::lock_guard guard(e.accountLock);
    if (CopyAccount* a = Find(e, key)) a->bPause = paused;
}

void Qry_SetPauseProductAccounts(bool paused) {
    Engine& e = E();
    std::lock_guard guard(e.accountLock);
    // The main account also has strZepUserId set once its login has run, so its flag may change
    // here. That has no effect, as the flag is tested for followed accounts alone.
    for (auto& [key, a] : e.accounts)
        if (!a.strZepUserId.empty()) a.bPause = paused;
}

void Qry_SetPauseBrokerAccounts(bool paused) {
    Engine& e = E();
    std::lock_guard guard(e.accountLock);
    for (auto& [key, a] : e.accounts)
        if (a.strZepUserId.empty()) a.bPause = paused;
}

void Qry_SendCommand(std::int32_t kind, const std::string& key) {
    // Sent by the snapshot worker: the window's thread makes no network call.
    ScheduleCommand(kind, key, Clock::duration::zero());
}

bool Qry_IsAccountLogin(const std::string& key) {
    Engine& e = E();
    std::shared_ptr<CTPTrader> connection;
    {
        std::lock_guard guard(e.accountLock);
        const CopyAccount* a = Find(e, key);
        if (!a || !a->connection) return false;
        // The connection is asked outside the lock, on a pointer that keeps it alive.
        connection = a->connection;
    }
    return connection->IsLogin();
}

bool Qry_IsUserLogin(const std::string& userId) {
    std::string key;
    {
        Engine& e = E();
        std::lock_guard guard(e.accountLock);
        key = KeyOfUser(e, userId);
    }
    // The lock is released before this call, because Qry_IsAccountLogin takes it again.
    return !key.empty() && Qry_IsAccountLogin(key);
}

void Qry_GetAccountLists(std::vector<CopyAccountEntry>& productList,
                         std::vector<CopyAccountEntry>& brokerList) {
    Engine& e = E();
    std::lock_guard guard(e.accountLock);
    for (const auto& [key, a] : e.accounts) {
        if (key.empty() || key == e.mainKey) continue;
        if (!a.strZepUserId.empty())
            productList.push_back({a.strZepUserId, a.bLogin, a.bPause});
        else
            brokerList.push_back({a.strUserId, a.bLogin, a.bPause});
    }
}

// Accounts without a funds snapshot so far have an empty cell 0 and are left out.
void Qry_GetAccountRows(std::vector<AccountRow>& rows) {
    Engine& e = E();
    std::lock_guard guard(e.accountLock);
    for (const auto& [key, a] : e.accounts)
        if (key != e.mainKey && !a.row[0].empty()) rows.push_back(a.row);
}

void Qry_GetPositionRows(std::vector<PositionRow>& rows, const std::string& key) {
    if (key.empty()) return;
    std::vector<PositionDetailRecord> positions;
    {
        Engine& e = E();
        std::lock_guard guard(e.accountLock);
        const CopyAccount* a = Find(e, key);
        if (!a) return;
        positions = a->positions;
    }
    // The catalogue is asked outside the account lock.
    for (const PositionDetailRecord& p : positions) {
        // Positions with no volume left are not shown.
        if (p.volume == 0) continue;
        const InstrumentRecord instrument = InstrumentOf(p.strCode);
        PositionRow row;
        row[0] = p.strCode;
        row[1] = instrument.displayName;
        row[2] = p.direction == DIR_OPEN_LONG ? "多" : "空";
        row[3] = std::to_string(p.volume);
        row[5] = Fun_DoubleToString(instrument.decimals, p.price);
        // Each record falls wholly on one side: a volume of 3 opened today gives "0" here and "3"
        // in the next cell; one opened earlier gives the reverse.
        row[10] = p.bOpenToday ? "0" : std::to_string(p.volume);
        row[11] = p.bOpenToday ? std::to_string(p.volume) : "0";
        row[13] = Fun_DoubleToString(instrument.decimals, p.openPrice);
        rows.push_back(std::move(row));
    }
}

void Qry_GetRevTradeData(std::vector<CopyTradeRecord>& list) {
    Engine& e = E();
    std::lock_guard guard(e.accountLock);
    list = e.revTradeData;
}

void Qry_GetSendTradeData(std::vector<CopyTradeRecord>& list) {
    Engine& e = E();
    std::lock_guard guard(e.accountLock);
    list = e.sendTradeData;
}

void Qry_GetCompanyIndex(std::map<std::string, std::vector<std::string>>& index) {
    std::vector<std::string> names;
    ServerTree tree;
    CFuturesInstrumentInfo::GetServerList(names, tree);
    for (const std::string& name : names) {
        // Companies are grouped by the first letter of their pinyin in upper case, so "zhong" goes
        // under "Z"; a name without pinyin is left out. The cast to unsigned char is needed
        // because toupper is undefined for negative values.
        const std::string pinyin = Sys_GbkToPinyin(name);
        if (pinyin.empty()) continue;
        index[std::string(1, static_cast<char>(std::toupper(static_cast<unsigned char>(pinyin[0]))))]
            .push_back(name);
    }
    // The leading space sorts before the letters, so the product entry comes first in the map.
    index[std::string(" ") + kProductCompany] = {kProductCompany};
}

// Called with the connections' events. It copies what it needs out of the message, holds locks
// briefly and leaves quotes, orders and database writes to the workers.
void Trade_CallBack1(RspMsg* msg) {
    if (!msg) return;
    Engine& e = E();
    std::string key;
    bool isMain = false;
    {
        std::lock_guard guard(e.accountLock);
        key = KeyOfUser(e, msg->strUserId);
        // An insert refusal names no investor; only the main account places orders.
        if (key.empty() && msg->strUserId.empty() &&
            (msg->rspMsgType == MSG_SUBMIT_FAIL || msg->rspMsgType == MSG_SEND_FAIL))
            key = e.mainKey;
        isMain = !key.empty() && key == e.mainKey;
    }
    if (key.empty()) return;
    switch (msg->rspMsgType) {
    case MSG_LOGIN: {
        {
            std::lock_guard guard(e.accountLock);
            CopyAccount* a = Find(e, key);
            if (!a) return;
            File_Log("Trade_CallBack1", "strRealUserId=%s 登陆成功", key.c_str());
            a->bLogin = true;
            // References go on from the session's own, never back.
            if (isMain) e.nextOrderRef = std::max(e.nextOrderRef, msg->orderRef);
        }
        // The first funds query is due at once, so the account's row fills without waiting for the
        // regular round.
        ScheduleCommand(CMD_QRY_ACCOUNT, key, Clock::duration::zero());
        g_bAccountChanged = true;
        break;
    }
    case MSG_TRADER:
        if (isMain) { // a copy order traded
            QueueForCopy(e.answers, *msg);
            break;
        }
        {
            std::lock_guard guard(e.accountLock);
            // Fills that arrive while the account is paused or the main account is logged out are
            // dropped, not kept for later. CopyFill tests the same again, as the state can change
            // while a fill is queued.
            const CopyAccount* main = Find(e, e.mainKey);
            const CopyAccount* a = Find(e, key);
            if (!main || !main->bLogin || !a || a->bPause) return;
        }
        Qry_PushFill(*msg);
        break;
    case MSG_ENTRUST:
    case MSG_CANCEL:
    case MSG_SUBMIT_FAIL:
    case MSG_SEND_FAIL:
        // Order events of followed accounts need no action; their trades alone are copied.
        if (isMain) QueueForCopy(e.answers, *msg);
        break;
    case MSG_QRY_ACCOUNT:
        if (msg->pData) Qry_PushSnapshot(*static_cast<const RspAccountMsg*>(msg->pData));
        break;
    case MSG_QRY_POSITION: {
        if (!msg->pData) return;
        {
            std::lock_guard guard(e.accountLock);
            CopyAccount* a = Find(e, key);
            if (!a) return;
            // The whole list is replaced, so positions missing from the new reply disappear.
            a->positions = *static_cast<const std::vector<PositionDetailRecord>*>(msg->pData);
        }
        g_bListChanged = true;
        break;
    }
    case MSG_QRY_ENTRUST:
        if (!msg->pData) return;
        {
            std::lock_guard guard(g_ordersLock);
            g_mapAccountOrders[key] = *static_cast<const std::vector<EntrustDetailRecord>*>(msg->pData);
        }
        g_bListChanged = true;
        ScheduleCommand(CMD_QRY_POSITION_DETAIL, key, kPositionDelay);
        break;
    case MSG_RSP_ERROR:
        File_Log("Trade_CallBack1", "错误消息MSG_UNKNOW_MSG msg=%s", msg->strMsg.c_str());
        break;
    default:
        break;
    }
}

// Three results: true with a command ready to send; false with a text in notSent when the fill
// should be copied but no fresh quote came, the command still filled in for the record; false with
// notSent untouched when the account is unknown or its settings drop the fill.
bool MsgToCommand(const RspMsg& fill, TradeCommand& command, std::string* notSent) {
    File_Log("MsgToCommand", "正常开平仓 tradeVar.strCode=%s tradeVar.vol=%d", fill.strCode.c_str(),
             Copy_FillVolume(fill));
    DtaryUserInfo settings;
    {
        Engine& e = E();
        std::lock_guard guard(e.accountLock);
        const CopyAccount* a = Find(e, KeyOfUser(e, fill.strUserId));
        if (!a) return false;
        // Copied, so both calls of Copy_MakeCommand use the same settings even when the user
        // changes them during the quote wait.
        settings = a->user;
    }
    // A fill the filters drop costs no quote request.
    if (!Copy_MakeCommand(fill, settings, CopyQuote{}, 0)) return false;
    const InstrumentRecord instrument = InstrumentOf(fill.strCode);
    // nCancel gives the wait in seconds, with a floor of one: 10 waits up to ten seconds, 0 waits
    // one. An outdated quote is not used for the price; an empty one takes its place.
    CopyQuote quote;
    // Waiting longer than an unfilled copy would stand makes no sense.
    const bool fresh = FreshQuote(fill, std::chrono::seconds(std::max(settings.nCancel, 1)), quote);
    const std::optional<TradeCommand> made =
        Copy_MakeCommand(fill, settings, fresh ? quote : CopyQuote{}, instrument.minChange);
    if (!made) return false;
    command = *made;
    // Clamped before it is narrowed to eight bits: -1 becomes 0 and 12 becomes 8, where a plain
    // cast would turn -1 into 255.
    command.priceDecimals = static_cast<std::uint8_t>(std::clamp(instrument.decimals, 0, 8));
    if (fresh) return true;
    File_Log("MsgToCommand", "%s 没有不早于成交的行情, 不跟单 tradeNo=%s", fill.strCode.c_str(), fill.strTradeNo.c_str());
    if (notSent) *notSent = "没有最新行情,未发送";
    return false;
}

void Qry_PushFill(const RspMsg& fill) {
    QueueForCopy(E().fills, fill);
}

bool Qry_PopFill(RspMsg& fill) {
    Engine& e = E();
    return PopOldest(e.fillLock, e.fills, fill);
}

void Qry_PushSnapshot(const RspAccountMsg& snapshot) {
    Engine& e = E();
    {
        std::lock_guard guard(e.snapshotLock);
        e.snapshots.push_back(snapshot);
    }
    e.snapshotWake.notify_one();
}

bool Qry_PopSnapshot(RspAccountMsg& snapshot) {
    Engine& e = E();
    return PopOldest(e.snapshotLock, e.snapshots, snapshot);
}

// Outside trading hours no query goes out, but the time of the round is still moved on; otherwise
// the snapshot worker would find it due again at once and spin.
void Qry_CheckSession(Clock::time_point now) {
    Engine& e = E();
    if (Sys_IsInTradeTime()) {
        // Keys are gathered first because SendNow takes accountLock itself. It also skips accounts
        // that are not logged in.
        std::vector<std::string> keys;
        {
            std::lock_guard guard(e.accountLock);
            for (const auto& [key, a] : e.accounts)
                if (!key.empty() && key != e.mainKey) keys.push_back(key);
        }
        for (const std::string& key : keys)
            SendNow(CMD_QRY_ACCOUNT, key);
    }
    std::lock_guard guard(e.snapshotLock);
    e.lastFundsQuery = now;
}

void Qry_UpdateAccountRow(const std::string& key) {
    Engine& e = E();
    std::lock_guard guard(e.accountLock);
    if (CopyAccount* a = Find(e, key)) UpdateRowLocked(key, *a);
}
