#include "foundation/event_records.h"

#include <atomic>
#include <mutex>

#include "foundation/cppsqlite3.h"
#include "foundation/file_helpers.h"
#include "foundation/text_helpers.h"
#include "foundation/time_helpers.h"

const char* const kEventMessageTableSql =
    "CREATE TABLE [message] (\t\t\t\t[event] VARCHAR(10),\t\t\t\t[level] VARCHAR(10),\t\t\t\t[description] "
    "VARCHAR(512),\t\t\t\t[time] VARCHAR(30),\t\t\t\t[userid] VARCHAR(30),\t\t\t\t[msgid] "
    "VARCHAR(30),\t\t\t\t[msg_"
    "status] VARCHAR(30),\t\t\t\t[id] INTEGER PRIMARY KEY AUTOINCREMENT UNIQUE); ";

namespace {

constexpr int kBusyTimeoutMs = 60000;

struct Writer {
    std::atomic<bool> enabled{false};
    std::mutex setup; // guards the texts and the open/close, not the writes
    std::string dbPath;
    std::string userId;
    CppSQLite3DB db; // serialized mode: shared by every writing thread
};

Writer& TheWriter() {
    static Writer writer;
    return writer;
}

} // namespace

EventMessage::EventMessage() = default;
EventMessage::~EventMessage() = default;

int EventMessage::Insert() const {
    Writer& writer = TheWriter();
    if (!writer.enabled) return -1;
    try {
        // A table dropped by another program fails the insert: a failed write, not a written row.
        std::string time = Fun_GbkToUtf8(time_);
        if (time.empty()) time = Fun_GetCurTimeString(kTimeDateTime);
        writer.db.ExecDML("insert into message(event, level, description, time, userid, msgid, msg_status) "
                          "values(?,?,?,?,?,?,?)",
                          {Fun_GbkToUtf8(event_), std::to_string(level_), Fun_GbkToUtf8(description_), time,
                           Fun_GbkToUtf8(userId_), Fun_GbkToUtf8(msgId_), Fun_GbkToUtf8(msgStatus_)});
        return 1;
    } catch (const CppSQLite3Exception&) {
        return -1;
    }
}

int Event_InitMessageDb(const std::string& userId) {
    Writer& writer = TheWriter();
    std::lock_guard guard(writer.setup);
    writer.enabled = false;
    writer.userId = userId;
    // The path as the file system names it (SQLite passes the bytes through on Linux).
    writer.dbPath = File_GetAppPath() + "system/error/notehub.db";
    try {
        writer.db.SetBusyTimeout(kBusyTimeoutMs);
        writer.db.Open(writer.dbPath);
        // Messages come with every order and fill: a sync of the file per message would cost more
        // than the order's own rows. With the write-ahead log a killed program loses none of them.
        writer.db.ExecQuery("PRAGMA journal_mode=WAL");
        writer.db.ExecDML("PRAGMA synchronous=NORMAL");
        if (!writer.db.TableExists("message")) writer.db.ExecDML(kEventMessageTableSql);
    } catch (const CppSQLite3Exception&) {
        return 255;
    }
    writer.enabled = true;
    return 1;
}

int Event_AddMessage(const std::string& event, const std::string& description, const std::string& time,
                     int level) {
    Writer& writer = TheWriter();
    if (!writer.enabled) return -1;
    EventMessage message;
    message.SetEvent(event);
    message.SetLevel(level);
    message.SetDescription(description);
    message.SetTime(time);
    message.SetUserId(Event_GetUserId());
    return message.Insert();
}

void Event_CloseMessageDb() {
    Writer& writer = TheWriter();
    std::lock_guard guard(writer.setup);
    writer.enabled = false;
    try {
        writer.db.Close();
    } catch (const CppSQLite3Exception&) {
    }
}

std::string Event_GetDbPath() {
    Writer& writer = TheWriter();
    std::lock_guard guard(writer.setup);
    return writer.dbPath;
}

std::string Event_GetUserId() {
    Writer& writer = TheWriter();
    std::lock_guard guard(writer.setup);
    return writer.userId;
}
