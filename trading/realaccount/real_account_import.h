#pragma once

// The real account's broker data in the trading core's books: the imports are members of
// TradeListManager; this releases what they subscribed.

// Drops the trading core's quote subscription of every contract of the real account's code set
// (at logout and shutdown); the codes stay in the set.
void Trade_UnSubAccountCodes();
