#pragma once

// The business server's copy of the user's fills taken back into the trading core at start-up:
// the simulation books rebuilt from it, the trade tables refreshed with its latest fills, the
// simulation money taken from the platform account.

#include <cstdint>
#include <string>

// Rebuilds the current environment's books from the server's fills and subscribes their
// contracts for `owner` (which becomes g_tradeQuoteOwner when none is set), then refreshes the
// trade tables of environments 1 and 2 and takes the simulation money from the platform account.
// The caller keeps the storing and announcing of fills switched off meanwhile.
void Trade_SynOrderFromServer(std::int32_t owner);
// Stores the environment's recent server fills that its trade table does not hold yet; nothing
// when the environment is not recorded. `userText` empty: the logged-in user.
void Trade_DownloadServerFills(std::int32_t env, const std::string& userText);
// The platform account's cash balance, commodity profit and commission become the simulation
// environment's money figures.
void Trade_SetSimAccountFromServer();
