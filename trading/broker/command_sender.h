#pragma once

// How commands of the real account reach the broker adapter: the sender thread draining the
// command queue, immediate sends for the transfer and password dialogs, queries sent at once
// or released one at a time from the delayed query queue, and the periodic funds refresh.

#include <atomic>
#include <cstdint>
#include <string>

#include "trading/orders/trade_var.h"

extern std::atomic<std::int32_t> g_sendThreadRun;
extern std::atomic<std::uint8_t> g_bQueryInFlight;
extern std::atomic<std::uint8_t> g_bNoBankAccount; // kind 29 came; stays set for the process
extern std::atomic<std::uint8_t> g_bBankAccount;   // kind 30 came
extern std::atomic<std::uint8_t> g_bContractBank;  // kind 31 came
extern std::atomic<std::uint8_t> g_bBankReply;     // a reply of kinds 29-37 came
extern std::atomic<std::uint32_t> g_lastFundsRefreshTick;

// Milliseconds of the platform clock, cut to 32 bits as a tick count; compare by unsigned
// difference so the wrap does no harm.
std::uint32_t Trade_TickCount();

// The sender thread's procedure: while g_sendThreadRun is set, hands every queued command to
// the adapter's SendCommand at once, sleeping 10 ms only when the queue is empty.
std::uint32_t Trade_SendCommandThread(void* unused);
// Sets g_sendThreadRun and starts the thread; a running one is kept.
void Trade_StartSendThread();
// Clears g_sendThreadRun and joins the thread. What is still queued stays queued.
void Trade_StopSendThread();

// Sends at once, bypassing the queue, when the adapter is logged in; nothing after kind 29.
void Trade_SendCommandNow(TradeCommand command);
// Sends the query at once (logged in only) and marks it in flight. The text is the contract
// of kinds 11 and 12 and ignored for every other kind.
void Trade_SendQueryCommandNow(const std::string& text, std::int32_t kind);
void Trade_QueueQueryCommand(const std::string& text, std::int32_t kind);
// Real environment only: queues the commission-rate and then the margin-rate query.
void Trade_QryCodeRate(const std::string& code);
// Every 5 s at most: queues a funds query when the account is logged in and the time lies in
// trading hours (or the business server answers, for the Devir Izedo kind). True when the
// check ran.
bool Trade_RefreshAccountFunds();

// One pacing step of the broker-message thread, run after each turn's message. Queries are
// released at least 1200 ms apart, and one whose reply has not come within 2400 ms of its send
// stops blocking the next. The step decides by the tick count and never sleeps, so broker
// events keep being handled while a query waits; the thread's own idle sleep paces the loop.
void Trade_QueryPacingStep();

// Whether the real account is logged in (set by the login, cleared at close).
void Trade_SetRealAccountLoggedIn(bool loggedIn);
bool Trade_IsRealAccountLoggedIn();
