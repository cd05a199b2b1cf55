#pragma once

// The session of the real account: login, the logged-in state the terminal asks for, logout,
// the close of the broker connection and the reconnection with the kept login texts.

#include <atomic>
#include <cstdint>
#include <string>

// The login of the real account. The texts are those of the last login, live in memory only and
// are read and written by the session's functions under their lock; the password is kept while
// automatic reconnection may need it and wiped at logout.
struct UserInfoType {
    std::string strFrontAddr;
    std::string strBrokerId;
    std::string strAccountId;
    std::string strPassword;
    std::string strCm;
    // Logged in with funds, positions and working orders arrived.
    std::atomic<bool> isReal{false};
    // The broker reported "CTP:断开链接" since the last login.
    std::atomic<bool> isDisconnect{false};
};
extern UserInfoType g_userInfoType;

// Tick count (Trade_TickCount) of the last reconnection started; 0 when none is pending.
extern std::atomic<std::uint32_t> g_sendReloginTime;
// Reconnections started since the last confirmed login.
extern std::atomic<std::int32_t> g_retryReloginNum;

// Starts a login of the real account; the connection completes asynchronously. False for a
// test user (no broker connection) and when no broker adapter exists.
bool Trade_LoginRealAccount(std::string front, std::string brokerId, std::string accountId,
                            std::string password, std::string cm);
bool Trade_IsLogin();
// The account id while the adapter is logged in, else "".
std::string Trade_GetLoginAccount();
// The fifth login text (for the account rows).
std::string Trade_GetLoginCompany();
// Always true.
bool Trade_Logout();
// Stops the sender and broker-message threads, drops what the ended session still had queued
// (commands, delayed queries, broker events), empties the real environment's lists and
// conditional orders and stops the adapter.
void Trade_CloseTrade();
// Close, reload the real environment's conditional orders and money curve, log in again with
// the kept texts; marks the reconnection pending. Nothing when no login is kept.
void Trade_ReconnectRealAccount();
// Reloads the current environment's money curve from the trade database.
void Trade_ReloadStrategyLists();
// The broker-message thread saw the disconnection.
void Trade_MarkRealAccountDisconnected();

// Installs the session as the trading core's real-account hooks (close, unsubscribe, login
// state and account texts).
void Trade_InstallRealAccountSession();
