#include "foundation/message_table.h"

#include "foundation/file_helpers.h"
#include "foundation/text_helpers.h"

const char* const kEventMessageTableSql =
    "CREATE TABLE [message] (\t\t\t\t[event] VARCHAR(10),\t\t\t\t[level] VARCHAR(10),\t\t\t\t[description] "
    "VARCHAR(512),\t\t\t\t[time] VARCHAR(30),\t\t\t\t[userid] VARCHAR(30),\t\t\t\t[msgid] "
    "VARCHAR(30),\t\t\t\t[msg_"
    "status] VARCHAR(30),\t\t\t\t[id] INTEGER PRIMARY KEY AUTOINCREMENT UNIQUE); ";

const char* const kMessageInsertSql =
    "insert into message(event, level, description, time, userid, msgid, msg_status) values(?,?,?,?,?,?,?)";

namespace {

constexpr int kBusyTimeoutMs = 60000;

} // namespace

std::string MessageTable_DbPath() {
    // The path as the file system names it (SQLite passes the bytes through on Linux).
    return File_GetAppPath() + "system/error/notehub.db";
}

void MessageTable_Open(CppSQLite3DB& db) {
    db.SetBusyTimeout(kBusyTimeoutMs);
    db.Open(MessageTable_DbPath());
    // With the write-ahead log a killed program loses no written row, and the reader does not
    // block the writer; a sync per batch would cost more than the rows themselves.
    db.ExecQuery("PRAGMA journal_mode=WAL");
    db.ExecDML("PRAGMA synchronous=NORMAL");
    if (!db.TableExists("message")) db.ExecDML(kEventMessageTableSql);
}

SqlParams MessageTable_Values(const MessageRow& row, const std::string& utf8Time) {
    std::string time = Fun_GbkToUtf8(row.GetTime());
    if (time.empty()) time = utf8Time;
    return {Fun_GbkToUtf8(row.GetEvent()),       std::to_string(row.GetLevel()),
            Fun_GbkToUtf8(row.GetDescription()), time,
            Fun_GbkToUtf8(row.GetUserId()),      Fun_GbkToUtf8(row.GetMsgId()),
            Fun_GbkToUtf8(row.GetMsgStatus())};
}
