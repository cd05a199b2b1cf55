#pragma once

// documentary.db of the platform user (user/<id>/documentary.db): the followed accounts (table
// User), the copy settings (table Setting, one row) and the copied fills and copy orders
// (tables RevTradeData and SendTradeData). One connection serves the whole run, any thread;
// every operation answers at once with its failure value while the database is not open.
// Columns are read by position behind each table's leading row identifier.

#include <cstdint>
#include <string>
#include <vector>

#include "copytrade/copy_records.h"

// One row of table User with the paused flag it was written with.
struct DtaryUserRow {
    DtaryUserInfo user;
    bool bPause = false;
};

// Opens the file when it exists (it is never made here) and brings a file of an earlier
// version up to the columns this version adds; false without a user, for a user id that is no
// plain name, or for a file without the four tables.
bool Qry_OpenCopyDb();
// A damaged file (File_DbIsDamaged) set aside and made anew from the template, before it is
// opened; the kept file to tell the user, empty when the file was sound or missing.
std::string Qry_RenewDamagedCopyDb();
void Qry_CloseCopyDb();

// Every row of User in table order; a password stored in the clear is taken as it is and
// stored protected in its place. 0, or -1 without database.
std::int32_t Qry_ReadUserRows(std::vector<DtaryUserRow>& rows);
// Inserts a row (the password protected, strStatus empty): the new row's identifier or -1.
std::int32_t Qry_AddOneRecord(const DtaryUserInfo& user, bool paused);
// Writes every column of the row of user.strId. 1 or -1.
std::int32_t Qry_ModifyOneRecord(const DtaryUserInfo& user, bool paused);
// Deletes the rows of strId. 1 or -1.
std::int32_t Qry_DelOneRecord(const std::string& strId);
// The copy settings dialog's nCancel, nRepeatNum and emRepeat into the Setting row. 1 or -1.
std::int32_t Qry_ModifySetting(const DtaryUserInfo& setting);

inline constexpr const char* kRevTradeData = "RevTradeData";
inline constexpr const char* kSendTradeData = "SendTradeData";
// Appends every row of the table (kRevTradeData or kSendTradeData) to `list`. 0, or -1 without
// database or on a failing step.
std::int32_t Qry_ReadTradeData(std::vector<CopyTradeRecord>& list, const char* table);
// Insert one row; record.rowId becomes the row's identifier. 1 or -1.
std::int32_t Qry_AddDataToRevTradeData(CopyTradeRecord& record);
std::int32_t Qry_AddDataToSendTradeData(CopyTradeRecord& record);
// The main account's answer to a stored copy order. 1 or -1.
std::int32_t Qry_UpdateSendStatus(const CopyTradeRecord& record);
