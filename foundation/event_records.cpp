#include "foundation/event_records.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "foundation/batch_thread.h"
#include "foundation/cppsqlite3.h"
#include "foundation/file_helpers.h"
#include "foundation/log_writer.h"
#include "foundation/text_helpers.h"
#include "foundation/time_helpers.h"

const char* const kEventMessageTableSql =
    "CREATE TABLE [message] (\t\t\t\t[event] VARCHAR(10),\t\t\t\t[level] VARCHAR(10),\t\t\t\t[description] "
    "VARCHAR(512),\t\t\t\t[time] VARCHAR(30),\t\t\t\t[userid] VARCHAR(30),\t\t\t\t[msgid] "
    "VARCHAR(30),\t\t\t\t[msg_"
    "status] VARCHAR(30),\t\t\t\t[id] INTEGER PRIMARY KEY AUTOINCREMENT UNIQUE); ";

namespace {

constexpr int kBusyTimeoutMs = 60000;
constexpr const char* kInsertSql =
    "insert into message(event, level, description, time, userid, msgid, msg_status) values(?,?,?,?,?,?,?)";

// A row as it was accepted: GBK texts, and the time it was accepted at when it names none.
struct PendingRow {
    std::string event;
    int level = 0;
    std::string description;
    std::string time;
    std::int64_t acceptedAt = 0;
    std::string userId;
    std::string msgId;
    std::string msgStatus;
};

SqlParams RowValues(const PendingRow& row) {
    std::string time = Fun_GbkToUtf8(row.time);
    if (time.empty()) time = Fun_TimeToString(row.acceptedAt, kTimeDateTime);
    return {Fun_GbkToUtf8(row.event),  std::to_string(row.level), Fun_GbkToUtf8(row.description), time,
            Fun_GbkToUtf8(row.userId), Fun_GbkToUtf8(row.msgId),  Fun_GbkToUtf8(row.msgStatus)};
}

// Rows come with every order and fill, from any thread. They are queued and written by a thread
// of the writer's own, as many as have gathered in one transaction, so the order road never waits
// for the file. Closing the store (and the end of the program) writes every row queued first.
class Writer {
public:
    ~Writer() { Close(); }

    int Open(const std::string& userId) {
        std::lock_guard guard(m_setup);
        m_rows.Stop();
        CloseFile();
        m_userId = userId;
        // The path as the file system names it (SQLite passes the bytes through on Linux).
        m_dbPath = File_GetAppPath() + "system/error/notehub.db";
        try {
            m_db.SetBusyTimeout(kBusyTimeoutMs);
            m_db.Open(m_dbPath);
            // With the write-ahead log a killed program loses no written row; a sync per batch
            // would cost more than the order's own rows.
            m_db.ExecQuery("PRAGMA journal_mode=WAL");
            m_db.ExecDML("PRAGMA synchronous=NORMAL");
            if (!m_db.TableExists("message")) m_db.ExecDML(kEventMessageTableSql);
        } catch (const CppSQLite3Exception&) {
            return 255;
        }
        m_lost = 0;
        m_rows.Start();
        return 1;
    }

    void Close() {
        std::lock_guard guard(m_setup);
        m_rows.Stop();
        CloseFile();
    }

    int Accept(PendingRow row) { return m_rows.Push(std::move(row)) ? 1 : -1; }
    bool Accepting() { return m_rows.Accepting(); }
    void Flush() { m_rows.Flush(); }
    std::uint64_t Lost() const { return m_lost; }

    std::string DbPath() {
        std::lock_guard guard(m_setup);
        return m_dbPath;
    }
    std::string UserId() {
        std::lock_guard guard(m_setup);
        return m_userId;
    }

private:
    void CloseFile() {
        try {
            m_db.Close();
        } catch (const CppSQLite3Exception&) {
        }
    }

    // Statements compiled once for the writing thread, finalized before the file closes.
    struct Statements {
        CppSQLite3Statement begin, insert, commit;
    };

    // Writes the rows in one transaction; when that fails, each on its own. A row that cannot be
    // written is counted and its text goes to the log instead.
    void Write(const std::vector<PendingRow>& rows) {
        try {
            if (!m_statements)
                m_statements = std::make_unique<Statements>(m_db.CompileStatement("begin immediate"),
                                                            m_db.CompileStatement(kInsertSql),
                                                            m_db.CompileStatement("commit"));
            m_statements->begin.ExecDML();
            try {
                for (const PendingRow& row : rows) {
                    m_statements->insert.Bind(RowValues(row));
                    m_statements->insert.ExecDML();
                }
                m_statements->commit.ExecDML();
                return;
            } catch (const CppSQLite3Exception&) {
                m_db.ExecDML("rollback");
            }
        } catch (const CppSQLite3Exception&) {
        }
        // The table may have gone with the statements made for it.
        m_statements.reset();
        for (const PendingRow& row : rows) {
            try {
                m_db.ExecDML(kInsertSql, RowValues(row));
            } catch (const CppSQLite3Exception& e) {
                // A table dropped by another program fails the write: the row is kept in the log.
                ++m_lost;
                File_Log("Event_AddMessage", "事件未能写入 %s: %s %s", e.ErrorMessage().c_str(),
                         row.event.c_str(), row.description.c_str());
            }
        }
    }

    std::mutex m_setup; // open and close, the texts
    std::string m_dbPath;
    std::string m_userId;
    CppSQLite3DB m_db;                        // the writing thread's while it runs
    std::unique_ptr<Statements> m_statements; // the writing thread's
    std::atomic<std::uint64_t> m_lost{0};     // rows given up since the store was opened
    // Last: its thread ends before what it writes with goes.
    BatchThread<PendingRow> m_rows{[this](std::vector<PendingRow>& rows) { Write(rows); },
                                   [this] { m_statements.reset(); }};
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
    PendingRow row;
    row.event = event_;
    row.level = level_;
    row.description = description_;
    row.time = time_;
    if (time_.empty()) row.acceptedAt = Fun_GetCurTime();
    row.userId = userId_;
    row.msgId = msgId_;
    row.msgStatus = msgStatus_;
    return writer.Accept(std::move(row));
}

int Event_InitMessageDb(const std::string& userId) {
    return TheWriter().Open(userId);
}

int Event_AddMessage(const std::string& event, const std::string& description, const std::string& time,
                     int level) {
    Writer& writer = TheWriter();
    if (!writer.Accepting()) return -1;
    EventMessage message;
    message.SetEvent(event);
    message.SetLevel(level);
    message.SetDescription(description);
    message.SetTime(time);
    message.SetUserId(writer.UserId());
    return message.Insert();
}

void Event_FlushMessages() {
    TheWriter().Flush();
}

std::uint64_t Event_LostMessages() {
    return TheWriter().Lost();
}

void Event_CloseMessageDb() {
    TheWriter().Close();
}

std::string Event_GetDbPath() {
    return TheWriter().DbPath();
}

std::string Event_GetUserId() {
    return TheWriter().UserId();
}
