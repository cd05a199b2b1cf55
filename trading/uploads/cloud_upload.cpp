#include "trading/uploads/cloud_upload.h"

#include <optional>

#include "foundation/log_writer.h"
#include "foundation/network_check.h"
#include "foundation/request_paths.h"
#include "foundation/text_helpers.h"
#include "foundation/time_helpers.h"
#include "refdata/instrument_info.h"
#include "refdata/user_requests.h"
#include "trading/books/account_view.h"
#include "trading/books/trading_core.h"
#include "trading/broker/command_sender.h"
#include "trading/orders/broker_queues.h"
#include "trading/orders/trade_env.h"
#include "trading/uploads/server_sync.h"

std::atomic<std::uint8_t> g_bSimAccountSynced{0};

namespace {

constexpr const char* kTag = "Trade_UpdateTradeDataToCloud";
constexpr std::uint32_t kSummaryIntervalMs = 3000;
// How long a queue rests after its server could not be reached: long enough not to hammer a
// dead server from the 2 ms loop, short enough that the backlog leaves soon after it is back.
constexpr std::uint32_t kUnreachableWaitMs = 5000;

// A queue's pause after an unreachable server.
struct RetryWait {
    bool waiting = false;
    std::uint32_t since = 0;

    bool Ready(std::uint32_t now) const { return !waiting || now - since >= kUnreachableWaitMs; }
};

// Touched by the network thread only.
struct UploadState {
    bool summaryStarted = false;
    std::uint32_t summaryTick = 0;
    RetryWait fills, added, deleted, modified;
};

UploadState& State() {
    static UploadState state;
    return state;
}

// What a send of one text came to.
enum class SendResult { Done, Unreachable };

// Sends the queue's texts in order until it is empty or the server cannot be reached; the text
// that could not be sent goes back to the head, so nothing is lost or reordered.
template <typename Send> void DrainQueue(LockedQueue<std::string>& queue, RetryWait& wait, Send send) {
    if (!wait.Ready(Trade_TickCount())) return;
    std::string text;
    while (queue.TryPop(text)) {
        if (send(text) == SendResult::Unreachable) {
            queue.PushFront(text);
            wait = {true, Trade_TickCount()};
            return;
        }
    }
    wait.waiting = false;
}

// The server's answer is not needed: the record is sent again with the next summary.
void SendAccountRecord() {
    std::string record;
    Data_SendUserRequest(kRequestUserWin, Trade_FormatAccountRecord(record));
}

// The fill path's placeholder takes the whole text, however long its memo: the request is built
// as a string of its own size and sent whole.
SendResult SendFill(const std::string& text) {
    const std::optional<std::int32_t> reply = Data_TrySendUserRequest(kRequestRecOrder, text);
    if (!reply) return SendResult::Unreachable;
    // The server has it, taken or refused: the file no longer keeps it for a restart.
    Trade_Core().db.FillUploadSent(text);
    if (*reply == 0) {
        File_Log(kTag, "********************成交数据上传云失败*********************！");
        return SendResult::Done;
    }
    File_Log(kTag, "^^^^^^^^^^^^成交数据上传云成功^^^^^^^^^^^^^！");
    SendAccountRecord();
    return SendResult::Done;
}

// A row answered with anything but 1 is dropped: the server has seen and refused it.
auto RowSender(std::uint32_t kind, const char* successFormat) {
    return [kind, successFormat](const std::string& text) {
        const std::optional<std::int32_t> reply = Data_TrySendUserRequest(kind, text);
        if (!reply) return SendResult::Unreachable;
        if (*reply == 1) File_Log(kTag, successFormat, text.c_str());
        return SendResult::Done;
    };
}

// True once more than the interval has passed since the last step; the first call starts the timer.
bool SummaryDue() {
    UploadState& state = State();
    const std::uint32_t now = Trade_TickCount();
    if (!state.summaryStarted) {
        state.summaryStarted = true;
        state.summaryTick = now;
    }
    if (now - state.summaryTick <= kSummaryIntervalMs) return false;
    state.summaryTick = now;
    return true;
}

} // namespace

void Trade_UpdateTradeDataToCloud() {
    if (g_tradeEnv.load() == ENV_HIS_SIM) return;
    Trade_UploadAccountSummary();
    UploadState& state = State();
    DrainQueue(Trade_CloudTradeQueue(), state.fills, SendFill);
    DrainQueue(Trade_CloudAddQueue(), state.added,
               RowSender(kRequestRecOrderMa, "~~~~~~%s 数据上传云成功~~~~~~~！"));
    DrainQueue(Trade_CloudDeleteQueue(), state.deleted,
               RowSender(kRequestUpdateOrderMa, "~~~~~~%s 数据上传云成功~~~~~~~！"));
    DrainQueue(Trade_CloudModifyQueue(), state.modified,
               RowSender(kRequestModifyOrderMa, "~~~~~~%s 修改数据上传云成功~~~~~~~！"));
}

void Trade_UploadAccountSummary() {
    const std::int32_t env = g_tradeEnv.load();
    if (env != ENV_REAL_SIM && env != ENV_REAL) return;
    if (!SummaryDue()) return;
    const std::string now = Fun_GetCurTimeString(kTimeCompactClock);
    if (now > "155000" && now < "155500") {
        // Settlement: the simulation account takes the day's money from the server once.
        if (env != ENV_REAL && !g_bSimAccountSynced.load() && CFuturesInstrumentInfo::ReadAccuntInfoInit()) {
            g_bSimAccountSynced = 1;
            Trade_SetSimAccountFromServer();
        }
        return;
    }
    if (!SysNetSpace::Sys_CheckNetInTradeTime(now)) return;
    if (env == ENV_REAL_SIM || Trade_IsRealAccountLoggedIn()) {
        SendAccountRecord();
        g_bSimAccountSynced = 0;
    }
}

std::string& Trade_FormatAccountRecord(std::string& out) {
    RealAccountInfo info;
    const bool foreign = Trade_Core().instruments->BrokerKind() == 1;
    if (foreign)
        Trade_SpAccountView(info);
    else
        Trade_CtpAccountView(info);
    out = info.strBuyPower + "|" + info.strNetAsset + "|" + info.strClosedPL + "|" + info.strBaseMargin +
          "|" + info.strKeepMargin + "|" + info.strCashBalance + "|" + info.strCommission + "|" +
          info.strFloatingPL;
    Fun_ReplaceAll(out, Data_MoneyUnit(foreign ? 1 : 0), "");
    return out;
}

void Trade_ResetCloudUploadForTesting() {
    State() = UploadState{};
    g_bSimAccountSynced = 0;
}
