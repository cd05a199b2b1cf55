#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "records/bar_record.h"

// Bar files for a market playback or a history test, walked day by day on the contract that was
// the main contract of each day. The strategy engine counts one progress step per day through
// the reporter it installs (run key).

using ProgressReporter = std::function<void(std::int32_t)>;
void Data_SetProgressReporter(ProgressReporter reporter);

// The main-contract index of `code` from the business server (cached for the day of the fetch):
// the days (YYYYMMDD, ascending) and the contract of each, appended to the two lists.
void GetInstrumentToPathFile(const std::string& code, std::vector<std::string>& dates,
                             std::vector<std::string>& codes);
// A run set (the runs of an optimisation): while one lives, a main-contract index the server
// refused is not asked for again, so its runs try the server once, not once each. An index the
// server gave is kept for the day in any case.
class Data_IndexRunSet {
public:
    Data_IndexRunSet();
    ~Data_IndexRunSet();
    Data_IndexRunSet(const Data_IndexRunSet&) = delete;
    Data_IndexRunSet& operator=(const Data_IndexRunSet&) = delete;
};
// Index of `date` in the ascending dates, else of the last date before it; -1 when none.
int CalVecIndex(const std::vector<std::string>& dates, const std::string& date);
// Name (no folder) and remote path "<year>/<date>/<name>" of the contract's day file of `date`;
// for today, the "_tomorrow" file in the night part. Answers the name when the date is today.
std::string Data_GetPlaybackDayFileName(const std::string& contract, char letter, const std::string& date,
                                        std::string& name, std::string& remote);
// Fetches the day file (relative) when missing: from the history reply when `fromReply`, else
// (or when the reply wrote nothing) from the file server. Answers its bar count.
int Data_FetchPlaybackDayFile(const std::string& contract, char letter, const std::string& local,
                              const std::string& remote, bool fromReply);
// Position of the cut at time `t` in bars sorted by time: the bar at t, else one of the first
// two bars after it (the last bar when none follows); -1 when empty or all bars lie after t.
int Data_CutPosition(const std::vector<BarRecord>& bars, std::int64_t t);

// The day files before `date` back to `wanted` bars (newest first on the walk), listed oldest
// first as files of the period. Letters other than t s f cut the whole file at the date. False
// when the main-contract index is empty.
bool Data_GetMainPlaybackData(int count, char letter, const std::string& date, int wanted,
                              std::vector<std::string>& out, std::int32_t key, const std::string& code);
// The day files from `startDay` to `endDay`, oldest first, under the playback-download lock.
bool Data_GetDataFromServerFromStartTime(int count, char letter, const std::string& startDay,
                                         const std::string& endDay, std::vector<std::string>& out,
                                         std::int32_t key, const std::string& code);

// Test seam: forget the cached indexes.
void Data_ClearMainIndexCacheForTesting();
