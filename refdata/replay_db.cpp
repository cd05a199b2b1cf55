/*
 * Keeps downloaded bars in a SQLite database and plays them back one at a time into g_playbackBar.
 * The order of calls is Data_HisDbInit to open, Data_SaveTvToHisDbInit to choose and empty the
 * table of a contract, Data_SaveOneFileToDb for the files to play, then Data_NextPlaybackRecord
 * until it answers false. The TickInfo table maps a contract, period and date range to its bar
 * table. One static ReplayState holds the connection, the open read and the position; nothing here
 * locks it, so calls must not overlap. The position is a rowid, which counts 1, 2, 3 because the
 * table is emptied before it is filled.
 */
#include "refdata/replay_db.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>

#include "foundation/cppsqlite3.h"
#include "foundation/file_helpers.h"
#include "foundation/log_writer.h"
#include "foundation/mem_pool.h"
#include "foundation/sqlite_db.h"
#include "foundation/text_helpers.h"
#include "foundation/time_helpers.h"
#include "foundation/user_databases.h"
#include "platform/text_codec.h"
#include "refdata/history_download.h"

// Overwritten by each successful Data_NextPlaybackRecord, so a caller that needs a bar for longer
// must copy it. At the end of the rows the last bar stays in place.
BarRecord g_playbackBar{};

namespace {

constexpr const char* kDefaultDb = "system/reback/reback.db";
constexpr std::int64_t kSizeLimit = 314572800; // 300 MiB
// Bars read from a day file at a time; the pool buffer must hold at least this many BarRecords.
constexpr std::size_t kChunkBars = 40000;

// The connection and its read query: times and prices go in and out as full doubles, which
// the SQLite class's text accessors would round to 15 digits.
struct ReplayState {
    // The order of these three matters: members are destroyed in reverse, so the query goes first,
    // then its statement, then the connection both depend on.
    CppSQLite3DB db;
    CppSQLite3Statement readStatement;
    CppSQLite3Query readQuery;
    // The table that saves write into. Data_SaveTvToHisDbInit changes this one alone; queryTable,
    // the table being read, follows when a query is opened on it.
    std::wstring tableName;  // g_reBackTableName
    std::wstring queryTable; // g_reBackQueryTable
    // The rowid the open query stands on, while newIndex is the rowid wanted next. They advance
    // together during reading; a difference tells Data_NextPlaybackRecord to re-open the query at
    // newIndex.
    std::int32_t curIndex = 1;
    std::int32_t newIndex = 1;
};

ReplayState& State() {
    static ReplayState state;
    return state;
}

std::string DbPath(const std::string& relativePath) {
    return relativePath.empty() ? kDefaultDb : relativePath;
}

std::string Utf8(const std::wstring& wide) {
    return platform::WideToUtf8(wide);
}

// A quoted identifier: the name between double quotes, its own quotes doubled.
std::string QuoteIdent(const std::wstring& name) {
    std::string quoted = "\"";
    // Going byte by byte is enough, as a quote byte cannot occur inside a multi-byte UTF-8
    // character. The name a"b becomes "a""b". SQL cannot bind a table name as a parameter, which
    // is why names are put into the text this way.
    for (char c : Utf8(name)) {
        if (c == '"') quoted += '"';
        quoted += c;
    }
    return quoted + "\"";
}

bool OpenDb(const std::string& relativePath) {
    try {
        State().db.OpenExisting(Fun_GbkToUtf8(File_GetFullPath(relativePath)), false);
        return true;
    } catch (const CppSQLite3Exception&) {
        return false;
    }
}

// A file that cannot be opened is not reported as malformed; OpenDb then decides the outcome. The
// checking connection is local, so it is out of scope before a rebuild deletes the file.
bool IsMalformed(const std::string& relativePath) {
    SQLite check;
    if (!check.Open(Fun_GbkToUnicode(relativePath))) return false;
    return Data_CheckHisDbIntegrity(check);
}

// The query runs on the statement, so it is finalized first. Both must be gone before the
// connection can close fully, and before the table under them is emptied or refilled.
void CloseReadQuery() {
    ReplayState& s = State();
    s.readQuery.Finalize();
    s.readStatement.Finalize();
}

} // namespace

// The old file is deleted before the copy, so a failed copy leaves no database. The path is split
// at its last slash: "system/reback/reback.db" gives the folder "system/reback/" and the name
// "reback.db", which is also the name asked of the template folder.
bool Data_RebuildHisDb(const std::string& relativePath) {
    const std::string path = DbPath(relativePath);
    File_DeleteAppFile(path);
    const auto slash = path.find_last_of('/');
    return !File_CopyResourceToDir("resource/Template/", path.substr(0, slash + 1), path.substr(slash + 1))
                .empty();
}

bool Data_HisDbInit(const std::string& relativePath) {
    // An open database is kept whatever path is passed; to switch to another, call Data_CloseHisDb
    // first.
    if (Data_IsHisDbOpen()) return true;
    const std::string path = DbPath(relativePath);
    if (!File_IsAppFileExist(path)) {
        Data_RebuildHisDb(path); // a missing database starts as its template
    } else if (Formula_FileSize(File_GetFullPath(path)) > kSizeLimit) {
        File_Log("Data_HisDbInit", "回放数据大于300M,重新生成\r\n");
        Data_RebuildHisDb(path);
    }
    // Comes before OpenDb because a rebuild replaces the file, which must not happen under the
    // lasting connection.
    if (IsMalformed(path)) {
        File_Log("Data_HisDbInit", "回放数据错误了,重新生成\r\n");
        Data_RebuildHisDb(path);
    }
    return OpenDb(path);
}

void Data_CloseHisDb() {
    CloseReadQuery();
    State().db.Close();
}

bool Data_IsHisDbOpen() {
    return State().db.IsOpen();
}

// `info` is both question and answer: Instrument, Period and the two date texts select the row,
// and the rest is filled from it. Fields are read by position, so the column order of TickInfo
// matters. A database error counts as not found.
bool Data_ReadHisDbInfo(TickInfoRecord& info) {
    if (!Data_IsHisDbOpen()) return false;
    const char* sql = "select * from TickInfo where Instrument=? and Period=?";
    File_Log("Data_ReadHisDbInfo", "%s\r\n", sql);
    try {
        for (CppSQLite3Query q = State().db.ExecQuery(sql, {info.Instrument, info.Period}); !q.Eof();
             q.NextRow()) {
            const std::string start = q.GetStringField(2);
            const std::string end = q.GetStringField(3);
            // The range must match as text at both ends; a stored range that merely contains the
            // wanted one is not used.
            if (start != Utf8(info.StartTime) || end != Utf8(info.EndTime)) continue;
            info.Instrument = platform::Utf8ToWide(q.GetStringField(0));
            info.Period = q.GetIntField(1);
            info.StartTime = platform::Utf8ToWide(start);
            info.EndTime = platform::Utf8ToWide(end);
            info.nStartTime = q.GetIntField(4);
            info.nEndTime = q.GetIntField(5);
            info.TableName = platform::Utf8ToWide(q.GetStringField(6));
            return true;
        }
    } catch (const CppSQLite3Exception&) {
    }
    return false;
}

// Inserts without looking for an equal row, so the caller checks with Data_ReadHisDbInfo first.
bool Data_InsertHisDbInfo(const TickInfoRecord& info) {
    if (!Data_IsHisDbOpen()) return false;
    try {
        State().db.ExecDML(
            "insert into TickInfo (Instrument, Period, StartTime, EndTime, nStartTime, nEndTime, "
            "TableName) values (?,?,?,?,?,?,?)",
            {info.Instrument, info.Period, info.StartTime, info.EndTime, info.nStartTime, info.nEndTime,
             info.TableName});
        return true;
    } catch (const CppSQLite3Exception&) {
        return false;
    }
}

bool Data_SaveTvToHisDbInit(const std::string& code, const std::string& startDay, const std::string& endDay) {
    File_Log("Data_SaveTvToHisDbInit", "Data_SaveTvToHisDbInit\r\n");
    if (!Data_IsHisDbOpen()) return false;
    ReplayState& s = State();
    CloseReadQuery();
    TickInfoRecord info;
    info.Instrument = Fun_GbkToUnicode(code);
    info.Period = 60;
    info.StartTime = Fun_GbkToUnicode(startDay);
    info.EndTime = Fun_GbkToUnicode(endDay);
    // A day that is not eight characters long is stored as 0. The lookup goes by the texts, so
    // these numbers do not affect which row is found.
    info.nStartTime = startDay.size() == 8 ? static_cast<std::int32_t>(Fun_ParseDateCompact(startDay)) : 0;
    info.nEndTime = endDay.size() == 8 ? static_cast<std::int32_t>(Fun_ParseDateCompact(endDay)) : 0;
    // Both paths below empty the table, and SQLite numbers the rows of an emptied table from 1
    // again, so playback starts at rowid 1.
    s.curIndex = s.newIndex = 1;
    try {
        if (Data_ReadHisDbInfo(info)) {
            s.tableName = info.TableName;
            s.db.ExecDML("delete from " + QuoteIdent(s.tableName));
            return true;
        }
        // The name carries no dates, so all ranges of a contract share one table: for rb2405 it is
        // TickTable_rb2405_60. A new range therefore finds the table already there, and the delete
        // below removes the bars of the earlier one.
        info.TableName = Fun_GbkToUnicode("TickTable_" + code + "_60");
        s.tableName = info.TableName;
        const std::string table = QuoteIdent(s.tableName);
        s.db.ExecDML(
            "CREATE TABLE IF NOT EXISTS " + table +
            " (\t\t[tradeTime] DOUBLE NOT NULL,\t\t[open] DOUBLE NOT NULL,\t\t[close] DOUBLE NOT "
            "NULL,\t\t[high] DOUBLE NOT NULL,\t\t[low] DOUBLE NOT NULL,\t\t[volume] INT64 NOT "
            "NULL,\t\t[interest] INT64 NOT NULL,\t\t[buyPrice] DOUBLE NOT NULL,\t\t[buyVolume] DOUBLE "
            "NOT NULL,\t\t[sellPrice] DOUBLE NOT NULL,\t\t[sellVolume] DOUBLE NOT NULL); ");
        // Serves the lookup by time that the insert makes for each bar, and the search in
        // Data_ReadIndexFromTradeTimeFromDb; without it both would scan the table.
        s.db.ExecDML("CREATE INDEX IF NOT EXISTS " + QuoteIdent(s.tableName + L"_time") + " ON " + table +
                     " (tradeTime)");
        s.db.ExecDML("delete from " + table);
    } catch (const CppSQLite3Exception&) {
        return false;
    }
    File_Log("Data_SaveTvToHisDbInit", "Data_SaveTvToHisDbInit END\r\n");
    return Data_InsertHisDbInfo(info);
}

// Appends one file to the table chosen by Data_SaveTvToHisDbInit, which must have run before.
// Files should come oldest first, since playback follows the order of insertion and not the time.
bool Data_SaveOneFileToDb(const std::string& relativePath) {
    File_Log("Data_SaveOneFileToDb", "Data_SaveOneFileToDb\r\n");
    if (!Data_IsHisDbOpen()) return false;
    ReplayState& s = State();
    foundation::PoolBuffer buffer(CMemPoolFix::Instance(), "Data_SaveOneFileToDb");
    if (!buffer) return false;
    File_Log("Data_SaveOneFileToDb", "读取下载的TICK数据文件名为=%s\r\n", relativePath.c_str());
    if (!Data_DownloadFileFromFileName(relativePath)) return false;
    std::ifstream in(File_GetFullPath(relativePath), std::ios::binary);
    if (!in) return false;
    CloseReadQuery(); // the insert must not race a reader of the same table
    const std::string table = QuoteIdent(s.tableName);
    try {
        // One transaction makes the file go in whole or not at all, and spares a commit to disk
        // for each bar.
        s.db.ExecDML("BEGIN TRANSACTION;");
        // One prepared insert for the whole file; a bar whose time is already stored is skipped.
        CppSQLite3Statement insert = s.db.CompileStatement(
            "insert into " + table +
            " (tradeTime, open, close, high, low, volume, interest, buyPrice, buyVolume, sellPrice, "
            "sellVolume) "
            "select ?1,?2,?3,?4,?5,?6,?7,?8,?9,?10,?11 where not exists (select 1 from " +
            table + " where tradeTime=?1)");
        auto* bars = reinterpret_cast<BarRecord*>(buffer.get());
        // A short last read sets the fail state but still delivers data, hence the gcount test. A
        // file of 45000 bars is read as 40000, then 5000, then nothing, which ends the loop. The
        // division drops an incomplete record at the end.
        while (in.read(buffer.get(), kChunkBars * sizeof(BarRecord)) || in.gcount() > 0) {
            const std::size_t n = static_cast<std::size_t>(in.gcount()) / sizeof(BarRecord);
            if (n == 0) break;
            for (std::size_t i = 0; i < n; ++i) {
                const BarRecord bar = bars[i];
                insert.Bind({bar.time, bar.open, bar.close, bar.high, bar.low,
                             static_cast<std::int64_t>(bar.volume),
                             static_cast<std::int64_t>(bar.openInterest), bar.bidPrice, bar.bidVolume,
                             bar.askPrice, bar.askVolume});
                insert.ExecDML();
            }
        }
        insert.Finalize();
        s.db.ExecDML("COMMIT TRANSACTION;");
    } catch (const CppSQLite3Exception& e) {
        File_Log("Data_SaveOneFileToDb", "%s\r\n", e.ErrorMessage().c_str());
        // The rollback itself throws when no transaction is active, for example when BEGIN failed;
        // the first error is already logged, so this one is dropped.
        try {
            s.db.ExecDML("ROLLBACK TRANSACTION;");
        } catch (const CppSQLite3Exception&) {
        }
        return false;
    }
    // Resumes where playback stood: after 500 bars read newIndex is 501, and the new query goes on
    // from there into the bars just added.
    if (!Data_OpenReplayQuery(s.tableName, s.newIndex)) return false;
    File_Log("Data_SaveOneFileToDb", "Data_SaveOneFileToDb End\r\n");
    return true;
}

// A row past the end still answers true, with a query that is at its end at once. On failure the
// position and queryTable keep their values, but the former query is already closed.
bool Data_OpenReplayQuery(const std::wstring& table, std::int32_t row) {
    ReplayState& s = State();
    if (!Data_IsHisDbOpen()) return false;
    CloseReadQuery();
    try {
        s.readStatement =
            s.db.CompileStatement("select * from " + QuoteIdent(table) + " where rowid>=? order by rowid");
        s.readStatement.Bind(1, row);
        s.readQuery = s.readStatement.ExecQuery();
    } catch (const CppSQLite3Exception&) {
        return false;
    }
    s.curIndex = s.newIndex = row;
    s.queryTable = table;
    return true;
}

bool Data_NextPlaybackRecord() {
    ReplayState& s = State();
    // Data_ReadIndexFromTradeTimeFromDb only moves the index; the jump takes effect here, on the
    // next read.
    if (s.newIndex != s.curIndex && !Data_OpenReplayQuery(s.queryTable, s.newIndex)) return false;
    if (s.readQuery.Eof()) return false;
    // The eleven doubles follow the code field in column order.
    double values[11] = {};
    const int n = std::min(s.readQuery.NumFields(), 11);
    for (int i = 0; i < n; ++i)
        values[i] = s.readQuery.GetFloatField(i);
    // Copies the values as one block from `time` on, 11 * 8 = 88 bytes for a full row. The columns
    // in the CREATE TABLE above must therefore keep the order of the BarRecord fields; the fields
    // before `time` are not touched.
    std::memcpy(reinterpret_cast<char*>(&g_playbackBar) + offsetof(BarRecord, time), values,
                sizeof(double) * static_cast<std::size_t>(n));
    ++s.curIndex;
    ++s.newIndex;
    s.readQuery.NextRow();
    return true;
}

// Moves playback to a time and answers the rowid that will be read next. With bars at 100, 160 and
// 220 in rows 1 to 3, time 160 gives 2, 170 gives 3, and 500 gives 4, where the next read finds
// the end. This relies on rows stored in time order.
std::int32_t Data_ReadIndexFromTradeTimeFromDb(double tradeTime) {
    ReplayState& s = State();
    if (!Data_IsHisDbOpen()) return -1;
    const std::string table = QuoteIdent(s.queryTable);
    try {
        // The first row at or after the time: reading goes on from there.
        CppSQLite3Query q = s.db.ExecQuery("select rowid as rowNumber, tradeTime from " + table +
                                               " where tradeTime<=? order by tradeTime desc limit 1",
                                           {tradeTime});
        // No bar lies at or before the time, so the position stays where it was.
        if (q.Eof()) return -1;
        const auto row = static_cast<std::int32_t>(q.GetInt64Field(0));
        const double time = q.GetFloatField(1);
        const bool exact = time == tradeTime;
        File_Log("Data_ReadIndexFromTradeTimeFromDb",
                 "%s g_reBackDbNewIndex=%d rowid=%d time1=%2.f tradeTime=%.2f\r\n", exact ? "111" : "222",
                 s.newIndex, row, time, tradeTime);
        s.newIndex = exact ? row : row + 1;
        // Even when the index names the row reading stands on, the next read re-opens the query.
        s.curIndex = -1;
        return s.newIndex;
    } catch (const CppSQLite3Exception&) {
        return -1;
    }
}

// Names the table that saves go to, which differs from the one being read between
// Data_SaveTvToHisDbInit and the next opened query.
std::wstring Data_CurrentReplayTable() {
    return State().tableName;
}
