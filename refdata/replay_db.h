#pragma once

#include <cstdint>
#include <string>

#include "records/bar_record.h"

// The replay database system/reback/reback.db: the index table TickInfo and one bar table per
// contract ("TickTable_<code>_60") whose rows are the day files' bars in file order, read back
// by rowid. One process-wide connection, used by the playback thread only (the step back runs
// while it is paused), so none of these functions takes a lock.

struct TickInfoRecord {
    std::wstring Instrument;
    std::wstring StartTime;
    std::wstring EndTime;
    std::wstring TableName;
    std::int32_t Period = 0;
    std::int32_t nStartTime = 0;
    std::int32_t nEndTime = 0;
};

// The current playback bar: each read fills every field but the code.
extern BarRecord g_playbackBar;

// Opens the database once per run (empty path: system/reback/reback.db). A missing file, one
// above 300 MiB or a malformed one is replaced by resource/Template/reback.db first. False when
// the database cannot be opened.
bool Data_HisDbInit(const std::string& relativePath);
// Replaces the database by its template; true when the copy was made.
bool Data_RebuildHisDb(const std::string& relativePath);
void Data_CloseHisDb();
bool Data_IsHisDbOpen();

// True, and `info` overwritten, when TickInfo holds the playback of its Instrument, Period,
// StartTime and EndTime.
bool Data_ReadHisDbInfo(TickInfoRecord& info);
bool Data_InsertHisDbInfo(const TickInfoRecord& info);
// Prepares the playback's (empty) bar table; days are YYYYMMDD.
bool Data_SaveTvToHisDbInit(const std::string& code, const std::string& startDay, const std::string& endDay);
// Stores one day file (relative path) in the current bar table, fetching it when missing, and
// opens the read query. Bars whose time is already in the table are not stored again.
bool Data_SaveOneFileToDb(const std::string& relativePath);
// Opens the read query of `table` at `row`.
bool Data_OpenReplayQuery(const std::wstring& table, std::int32_t row);
// Fills g_playbackBar with the next row; false at the end.
bool Data_NextPlaybackRecord();
// Row from which reading continues for a step back to `tradeTime`: the row of that time, or
// the one after the last row before it; -1 (position unchanged) when no row is at or before it.
std::int32_t Data_ReadIndexFromTradeTimeFromDb(double tradeTime);
// Name of the bar table of the current playback.
std::wstring Data_CurrentReplayTable();
