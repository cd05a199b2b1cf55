#pragma once

// Ending a session of the real account.

// Stops the sender and broker-message threads, drops what the ended session still had queued
// (commands, delayed queries, broker events), empties the real environment's lists and
// conditional orders and stops the adapter.
void Trade_CloseTrade();
