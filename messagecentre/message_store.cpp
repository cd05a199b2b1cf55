/*
 * Keeps the message rows in a SQLite table behind one process-wide Store, whose mutex is held for
 * the whole of each operation. The free functions hand a lambda to Store::Run, which checks the
 * open flag and the table and turns a database exception into -1. Inserts and reads need
 * Msg_OpenStore first; marking, deleting and trimming skip that flag and rely on the table check.
 * Rows carry GBK text while the table holds UTF-8, so text is converted at this border.
 */
#include "messagecentre/message_store.h"

#include <cstdio>
#include <mutex>

#include "foundation/text_helpers.h"

std::atomic<std::int64_t> g_nCurrentRecord{0};

namespace {

constexpr int kTrimAbove = 10000;
constexpr int kTrimCount = 5000;

constexpr const char* kLastIdSql = "select id from message order by id desc limit 1";
constexpr const char* kReadAfterSql =
    "select event, level, description, time, userid, msgid, msg_status, id from message where id > ? order by id "
    "limit ?";
// The inner select takes the highest ids, the outer one puts them back in ascending order; a plain
// ascending limit would give the oldest rows instead.
constexpr const char* kReadNewestSql =
    "select * from (select event, level, description, time, userid, msgid, msg_status, id from message order by "
    "id desc limit ?) order by id";

// Reads the rows of `query` whole before any reaches the caller's list, so a failure appends
// nothing; `lastId` gets the id of the last row read (unchanged when none).
void AppendRows(CppSQLite3Query query, std::vector<MessageRow>& rows, std::int64_t* lastId) {
    std::vector<MessageRow> read;
    // Starts from the caller's value, so that an empty result writes the same number back.
    std::int64_t last = lastId != nullptr ? *lastId : 0;
    for (; !query.Eof(); query.NextRow()) {
        MessageRow row;
        row.SetEvent(Fun_Utf8ToGbk(query.GetStringField("event")));
        row.SetLevel(query.GetIntField("level"));
        row.SetDescription(Fun_Utf8ToGbk(query.GetStringField("description")));
        row.SetTime(Fun_Utf8ToGbk(query.GetStringField("time")));
        row.SetUserId(Fun_Utf8ToGbk(query.GetStringField("userid")));
        row.SetMsgId(Fun_Utf8ToGbk(query.GetStringField("msgid")));
        row.SetMsgStatus(Fun_Utf8ToGbk(query.GetStringField("msg_status")));
        // Column 7 is id, the eighth name in both select lists, so a change to their order must be
        // followed here. The rows ascend, which makes the last id read the highest.
        last = query.GetInt64Field(7);
        read.push_back(std::move(row));
    }
    rows.insert(rows.end(), std::make_move_iterator(read.begin()), std::make_move_iterator(read.end()));
    if (lastId != nullptr) *lastId = last;
}

class Store {
public:
    // Runs `work` under the lock when the store may be used: -1 when `needsOpen` and it is not
    // open, when the table is missing or on a database error.
    template <typename Work> int Run(bool needsOpen, Work&& work) {
        // Stays locked while `work` runs. The mutex is not recursive, so `work` must not call
        // another store operation.
        std::lock_guard guard(m_lock);
        if (needsOpen && !m_open) return -1;
        try {
            if (!m_db.TableExists("message")) return -1;
            return work(m_db);
        } catch (const CppSQLite3Exception&) {
            return -1;
        }
    }

    int Open(const std::string& userId) {
        std::lock_guard guard(m_lock);
        // Set before the open is tried, so the id is kept even when that fails.
        m_userId = userId;
        try {
            MessageTable_Open(m_db);
        } catch (const CppSQLite3Exception&) {
            return -1;
        }
        m_open = true;
        return 1;
    }

    void Close() {
        std::lock_guard guard(m_lock);
        // Cleared first: even if closing throws, later inserts and reads answer -1.
        m_open = false;
        try {
            m_db.Close();
        } catch (const CppSQLite3Exception&) {
        }
    }

    std::string UserId() {
        std::lock_guard guard(m_lock);
        return m_userId;
    }

private:
    std::mutex m_lock;
    CppSQLite3DB m_db;
    bool m_open = false;
    std::string m_userId;
};

Store& TheStore() {
    static Store store;
    return store;
}

} // namespace

int Msg_OpenStore(const std::string& userId) {
    return TheStore().Open(userId);
}

int Msg_Add(const std::string& event, int level, const std::string& description, const std::string& time) {
    MessageRow row;
    row.SetEvent(event);
    row.SetLevel(level);
    row.SetDescription(description);
    row.SetTime(time);
    // UserId takes and releases the lock by itself before Msg_Insert locks again; fetching it
    // inside the insert's lambda would deadlock.
    row.SetUserId(TheStore().UserId());
    return Msg_Insert(row);
}

int Msg_Insert(const MessageRow& row) {
    return TheStore().Run(true, [&](CppSQLite3DB& db) {
        std::string now;
        // The row is const, so a missing time is asked of the database and passed beside it;
        // otherwise `now` stays empty.
        if (row.GetTime().empty()) {
            CppSQLite3Query query = db.ExecQuery("select datetime('now', 'localtime')");
            now = query.GetStringField(0);
        }
        db.ExecDML(kMessageInsertSql, MessageTable_Values(row, now));
        return 1;
    });
}

int Msg_MarkRead(const std::string& userId, const std::string& msgId) {
    return TheStore().Run(false, [&](CppSQLite3DB& db) {
        db.ExecDML("update message set msg_status = '1' where userid = ? and msgid = ?",
                   {Fun_GbkToUtf8(userId), Fun_GbkToUtf8(msgId)});
        return 1;
    });
}

int Msg_LastId() {
    return TheStore().Run(true, [](CppSQLite3DB& db) {
        // No trace line: the message watch asks ten times a second.
        CppSQLite3Query query = db.ExecQuery(kLastIdSql);
        if (!query.Eof()) g_nCurrentRecord = query.GetInt64Field(0);
        return 1;
    });
}

int Msg_ReadAfter(std::int64_t afterId, int count, std::vector<MessageRow>& rows, std::int64_t* lastId) {
    return TheStore().Run(true, [&](CppSQLite3DB& db) {
        std::printf("get db data:%s (%lld, %d)\n", kReadAfterSql, static_cast<long long>(afterId), count);
        AppendRows(db.ExecQuery(kReadAfterSql, {afterId, count}), rows, lastId);
        return 1;
    });
}

int Msg_ReadNewest(int count, std::vector<MessageRow>& rows, std::int64_t& lastId) {
    return TheStore().Run(true, [&](CppSQLite3DB& db) {
        std::printf("get db data:%s (%d)\n", kReadNewestSql, count);
        AppendRows(db.ExecQuery(kReadNewestSql, {count}), rows, &lastId);
        return 1;
    });
}

int Msg_DeleteAll() {
    return TheStore().Run(false, [](CppSQLite3DB& db) {
        db.ExecDML("delete from message");
        // A statement of its own after the delete, because SQLite refuses a vacuum inside a
        // transaction.
        db.ExecDML("vacuum");
        return 1;
    });
}

int Msg_Trim() {
    return TheStore().Run(false, [](CppSQLite3DB& db) {
        // 10000 rows are left alone, 10001 become 5001, so at least 5000 more must arrive before
        // the next trim does anything.
        if (db.ExecScalar("select count(*) from message") <= kTrimAbove) return 1;
        // The oldest go: the newest rows are the ones the user has not seen yet.
        db.ExecDML("delete from message where id in (select id from message order by id limit ?)",
                   {kTrimCount});
        db.ExecDML("vacuum");
        return 1;
    });
}

void Msg_CloseStore() {
    TheStore().Close();
}
