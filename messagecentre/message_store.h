#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "foundation/message_table.h"

// The message centre's store over table `message` of notehub.db (foundation/message_table.h):
// free operations on one connection of the process, each under the store's lock, so the window
// and the mail thread may call them at the same time. Every operation answers 1 (or as said) on
// success and -1 on failure, also when the table is missing, and never throws.

// The highest id the last Msg_LastId read; 0 at start. Written by the mail thread only.
extern std::atomic<std::int64_t> g_nCurrentRecord;

// Remembers the user id, opens the file (created when missing) and creates the table when missing.
int Msg_OpenStore(const std::string& userId);
// Inserts a row of these values with the store's user id and empty msgid and msg_status; -1 while
// the store is not open.
int Msg_Add(const std::string& event, int level, const std::string& description, const std::string& time);
// Inserts the row; an empty time stands for the database's local time now. -1 while not open.
int Msg_Insert(const MessageRow& row);
// Sets msg_status to "1" on the rows of this user id and msgid (none matching is still 1).
int Msg_MarkRead(const std::string& userId, const std::string& msgId);
// Reads the highest id into g_nCurrentRecord (an empty table leaves it). -1 while not open.
int Msg_LastId();
// Appends at most `count` rows with an id above `afterId`, in ascending id order; `lastId`, when
// given, gets the id of the last row read (unchanged when none). -1 while not open.
int Msg_ReadAfter(std::int64_t afterId, int count, std::vector<MessageRow>& rows, std::int64_t* lastId = nullptr);
// Appends the newest `count` rows in ascending id order; `lastId` gets the highest id read
// (unchanged when the table is empty). -1 while not open.
int Msg_ReadNewest(int count, std::vector<MessageRow>& rows, std::int64_t& lastId);
// Deletes every row and compacts the file; later rows still get higher ids.
int Msg_DeleteAll();
// Above 10000 rows, deletes the 5000 oldest and compacts the file.
int Msg_Trim();

// Ends the connection; the store is then not open (at the program's end, and for tests).
void Msg_CloseStore();
