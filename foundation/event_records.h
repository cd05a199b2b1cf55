#pragma once

#include <cstdint>
#include <string>

#include "foundation/message_table.h"

// The terminal's writer of event rows for the message centre: table `message` of
// system/error/notehub.db (message_table.h), opened once after login and written from any thread. Texts are
// GBK and stored as UTF-8; every value is bound as a parameter. Rows are queued and written by the writer's
// own thread, those that gathered meanwhile in one transaction; closing the store or ending the program
// writes every accepted row first.

// One row to write.
class EventMessage : public MessageRow {
public:
    // 1 when the row was taken for writing (an empty time is the time it was taken); -1 when the
    // writer is disabled.
    int Insert() const;
};

// Opens the store (created when missing) and its table for the logged-in user: 1, or 255 on
// any database error (the writer then stays disabled).
int Event_InitMessageDb(const std::string& userId);
// Queues one row with the stored user id: 1, or -1 when disabled.
int Event_AddMessage(const std::string& event, const std::string& description, const std::string& time,
                     int level);
// Returns once every row taken before the call is in the file or given up.
void Event_FlushMessages();
// Rows given up since the store was opened (the table was gone): their texts are in the log.
std::uint64_t Event_LostMessages();
// Writes the queued rows, closes the store and disables the writer (at shutdown; the next init
// opens it again).
void Event_CloseMessageDb();

std::string Event_GetDbPath();
std::string Event_GetUserId();
