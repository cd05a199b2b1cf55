#pragma once

#include <string>

#include "foundation/cppsqlite3.h"

// Table `message` of system/error/notehub.db: the hand-over of event rows from the terminal (its
// writer, event_records.h) to the message centre (its store). Both programs open the file
// through their own connection with this one definition, so neither can drift from the other.

// One row in memory: GBK texts (stored as UTF-8), no id.
class MessageRow {
public:
    const std::string& GetEvent() const { return event_; }
    int GetLevel() const { return level_; }
    const std::string& GetDescription() const { return description_; }
    const std::string& GetTime() const { return time_; }
    const std::string& GetUserId() const { return userId_; }
    const std::string& GetMsgId() const { return msgId_; }
    const std::string& GetMsgStatus() const { return msgStatus_; }

    void SetEvent(std::string event) { event_ = std::move(event); }
    void SetLevel(int level) { level_ = level; }
    void SetDescription(std::string description) { description_ = std::move(description); }
    void SetTime(std::string time) { time_ = std::move(time); } // empty: the time it is written
    void SetUserId(std::string userId) { userId_ = std::move(userId); }
    void SetMsgId(std::string msgId) { msgId_ = std::move(msgId); }
    void SetMsgStatus(std::string msgStatus) { msgStatus_ = std::move(msgStatus); }

private:
    std::string event_;
    int level_ = 0;
    std::string description_;
    std::string time_;
    std::string userId_;
    std::string msgId_;
    std::string msgStatus_;
};

// The statement that creates the table when it is missing.
extern const char* const kEventMessageTableSql;
// Inserts one row: the seven values of MessageTable_Values, in column order.
extern const char* const kMessageInsertSql;

// Full path of the file below the program folder.
std::string MessageTable_DbPath();

// Opens `db` on the file (created when missing) with the busy time-out of 60000 ms, so that a
// statement waits while the other program holds the file, and creates the table when missing.
// Throws CppSQLite3Exception.
void MessageTable_Open(CppSQLite3DB& db);

// The row's values for kMessageInsertSql as UTF-8, the level as decimal text; `utf8Time` stands
// for an empty time.
SqlParams MessageTable_Values(const MessageRow& row, const std::string& utf8Time);
