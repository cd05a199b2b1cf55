#pragma once

// Broker events of the real account: the adapter callback (broker threads) keeps the query and
// bank replies and queues the rest; the broker-message thread applies queued events to the
// lists, the fills and the position counts, and paces the queries.

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "records/rsp_msg.h"
#include "trading/orders/broker_records.h"
#include "trading/orders/code_position_info.h"

extern std::atomic<std::int32_t> g_msgThreadRun;
extern std::atomic<std::uint8_t> g_bAccountReady;
extern std::atomic<std::uint8_t> g_bFirstAccountReply;
extern std::atomic<double> g_withdrawQuota;

// Copies of the replies the callback keeps, each under its own lock (the funds reply is
// Trade_GetLastAccountReply).
std::vector<PositionDetailRecord> Trade_GetPositionDetailList();
std::vector<LockedProfitRecord> Trade_GetLockProfitList();
std::vector<CodePositionInfo> Trade_GetCodePositionList();
std::vector<EntrustDetailRecord> Trade_GetEntrustDetailList();
ContractBankInfo Trade_GetContractBank();
namespace trading {

// The last bank reply with its own copy of the amount (kind 32) or transfer list (kind 35).
struct BankReplyCopy {
    std::int32_t kind = 0;
    BankReplyRecord record; // record.pData points at amount or transfers, or is null
    bool hasData = false;   // the reply carried an amount or a list
    double amount = 0;
    std::vector<TransferSerialRecord> transfers;
};

} // namespace trading
// `out.record.pData` points at out's own amount or transfers.
void Trade_GetBankReply(trading::BankReplyCopy& out);

// The adapter callback; runs on the broker library's threads.
void Trade_CallBack(RspMsg* msg);
// One turn of the broker-message thread: at most one event, then one pacing step. True when an
// event was handled.
bool Trade_MsgThreadTurn(RspMsg& msg);
// The thread procedure: turns while g_msgThreadRun is set, 10 ms apart when idle. Returns 1.
std::uint32_t Trade_MsgThread(void* unused);
// Sets g_msgThreadRun and starts the thread (a running one is kept); stop clears and joins.
void Trade_StartMsgThread();
void Trade_StopMsgThread();

// Books a fill into the contract's position counts.
void Trade_HandleYesterdayToday(const RspMsg& msg);
