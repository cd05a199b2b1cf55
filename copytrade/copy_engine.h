#pragma once

// The copy engine of the copy-trading program: one main account and the followed accounts,
// each on a CTP connection of its own; every fill a running followed account's connection
// reports becomes one limit order of the main account by that account's copy rule.
//
// Threads: the window's (the calls below), the connections' broker threads (Trade_CallBack1,
// which only queues), the copy worker (the rule, the quote, the records and the order), the
// snapshot worker (funds rows and the paced queries) and the login worker (firm logins,
// connection starts and stops), so that no network call runs under the account lock or on the
// window's thread.

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "copytrade/copy_records.h"
#include "records/rsp_msg.h"
#include "trading/orders/broker_records.h"
#include "trading/orders/trade_env.h"
#include "trading/orders/trade_var.h"

// Start and stop (window thread).
void Qry_StartCopyEngine();
// Ends the workers; the connections stay (they end with the process or Qry_ReleaseCopyEngine).
void Qry_StopCopyEngine();
// Ends the workers, then stops every connection (its callbacks drained) before it is freed and
// empties every table and list; the database is closed.
void Qry_ReleaseCopyEngine();

// Every row of the copy database's User table registered (logins started) in table order, each
// paused as its row says.
void Qry_ReadDb();

// Accounts.
void Qry_LoginMainAccount(const std::string& front, const std::string& brokerId, const std::string& userId,
                          const std::string& password);
// Registers a followed account (paused) and starts its login on the login worker; with addToDb
// its row is inserted. False, nothing changed, when the account is registered already.
bool Qry_LoginUser(const DtaryUserInfo& user, bool addToDb);
// The settings of a registered followed account; false when there is none.
bool Qry_GetUserInfo(const std::string& key, DtaryUserInfo& user);
// Replaces the settings of the account user.strId and rewrites its row; its connection keeps
// the login texts it started with. False when the account is not registered.
bool Qry_ModifyUser(const DtaryUserInfo& user);
// Stops the main account's connection (after any login still queued), so that no copy starts
// from a login the user gave up on.
void Qry_StopMainAccount();
void Qry_Relogin(const std::string& key);
void Qry_DeleteUser(const std::string& key);
void Qry_SetPause(const std::string& key, bool paused);
void Qry_SetPauseProductAccounts(bool paused);
void Qry_SetPauseBrokerAccounts(bool paused);
// Hands a command of `kind` (6 funds, 8 position details, 9 orders) to a logged-in account,
// through the snapshot worker.
void Qry_SendCommand(std::int32_t kind, const std::string& key);
bool Qry_IsAccountLogin(const std::string& key);
bool Qry_IsUserLogin(const std::string& userId);

// Views (copies).
void Qry_GetAccountLists(std::vector<CopyAccountEntry>& productList,
                         std::vector<CopyAccountEntry>& brokerList);
void Qry_GetAccountRows(std::vector<AccountRow>& rows);
using PositionRow = std::array<std::string, 15>;
void Qry_GetPositionRows(std::vector<PositionRow>& rows, const std::string& key);
void Qry_GetRevTradeData(std::vector<CopyTradeRecord>& list);
void Qry_GetSendTradeData(std::vector<CopyTradeRecord>& list);
// Company names by the first letter of their pinyin; " 雀弓账号" lists the product account.
void Qry_GetCompanyIndex(std::map<std::string, std::vector<std::string>>& index);

// The window's change flags: raised by the engine, taken by the window's timers. The account
// flag is the trading core's g_bAccountChanged (trading/orders/trade_env.h), whose books do not
// run in this program; both are raised when the engine starts.
extern std::atomic<bool> g_bListChanged;
// Each account's order list as its connection last delivered it, under Qry_AccountOrdersLock.
extern std::map<std::string, std::vector<EntrustDetailRecord>> g_mapAccountOrders;
std::mutex& Qry_AccountOrdersLock();

// Every connection's callback (broker threads).
void Trade_CallBack1(RspMsg* msg);

// The copy rule for a queued fill: the fill's account's settings and the contract's latest
// quote (each request bounded by [CopyTrade] QuoteWaitMs of config.ini, 500 ms by default), one
// not older than the fill, asked for again up to the account's cancel time; false when the fill
// is not copied. Without such a quote `command` is priced as without one, the answer is false
// and `notSent` (when given) says why the copy is not sent.
bool MsgToCommand(const RspMsg& fill, TradeCommand& command, std::string* notSent = nullptr);

void Qry_PushFill(const RspMsg& fill);
bool Qry_PopFill(RspMsg& fill);
void Qry_PushSnapshot(const RspAccountMsg& snapshot);
bool Qry_PopSnapshot(RspAccountMsg& snapshot);
// The funds query of every followed account inside the trading hours.
void Qry_CheckSession(std::chrono::steady_clock::time_point now);
// The account's funds texts from its last funds reply.
void Qry_UpdateAccountRow(const std::string& key);
