#include "foundation/event_records.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "foundation/batch_thread.h"
#include "foundation/cppsqlite3.h"
#include "foundation/log_writer.h"
#include "foundation/time_helpers.h"

namespace {

// A row as it was accepted, with the time it was accepted at for a row that names none.
struct PendingRow {
    MessageRow row;
    std::int64_t acceptedAt = 0;
};

SqlParams RowValues(const PendingRow& pending) {
    return MessageTable_Values(pending.row, Fun_TimeToString(pending.acceptedAt, kTimeDateTime));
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
        m_dbPath = MessageTable_DbPath();
        try {
            MessageTable_Open(m_db);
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
                                                            m_db.CompileStatement(kMessageInsertSql),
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
                m_db.ExecDML(kMessageInsertSql, RowValues(row));
            } catch (const CppSQLite3Exception& e) {
                // A table dropped by another program fails the write: the row is kept in the log.
                ++m_lost;
                File_Log("Event_AddMessage", "事件未能写入 %s: %s %s", e.ErrorMessage().c_str(),
                         row.row.GetEvent().c_str(), row.row.GetDescription().c_str());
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

int EventMessage::Insert() const {
    PendingRow pending{*this, 0};
    if (GetTime().empty()) pending.acceptedAt = Fun_GetCurTime();
    return TheWriter().Accept(std::move(pending));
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
