#pragma once

// Carries the upload queues and the account summary to the business server. Runs on the
// terminal's network thread only; nothing of history playback is ever sent.

#include <atomic>
#include <cstdint>
#include <string>

// Set when the simulation account took its money from the server in the current settlement
// window; cleared whenever an account record is sent.
extern std::atomic<std::uint8_t> g_bSimAccountSynced;

// One upload step: the summary, then the fill, new-row, deleted-row and changed-row queues.
// A text the server could not be reached for goes back to the head of its queue, and that
// queue waits a few seconds before it is tried again.
void Trade_UpdateTradeDataToCloud();
// Every 3 s at most: the settlement-window money read of the simulation account, or else the
// account record.
void Trade_UploadAccountSummary();
// The account record of the current environment: eight money fields, "|"-joined, no currency.
std::string& Trade_FormatAccountRecord(std::string& out);

// Test seam: the summary timer, the queues' retry waits and g_bSimAccountSynced as at start.
void Trade_ResetCloudUploadForTesting();
