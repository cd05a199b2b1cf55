#pragma once

#include <sqlite3.h>

#include <cstdarg>
#include <mutex>
#include <string>

#include "foundation/sqlite_value.h"

// One connection to an existing SQLite database file below the program folder, with at most one
// kept query whose rows the caller reads one after the other:
//
//   if (db.ExcuteQuery("select a from t where b=?", {name}))
//       for (; db.HasRow(); db.NextRecord()) db.GetFieldString(0, text);
//
// A caller that stops early calls Finalize. The class takes no lock; users of a connection
// shared between threads hold GetLock() from the query to its last row. Paths are relative to
// the program folder (GBK bytes for the narrow names of the suite); 8-bit SQL is UTF-8.
class SQLite {
public:
    SQLite();
    virtual ~SQLite();
    SQLite(const SQLite&) = delete;
    SQLite& operator=(const SQLite&) = delete;

    // Opens the file; false when it does not exist (nothing is created) or SQLite refuses it.
    // `vfs` names a registered SQLite file system, the default when null.
    bool Open(const std::wstring& relativePath, const char* vfs = nullptr);
    bool Open(const wchar_t* relativePath);
    // Finalizes the kept query and closes the connection; harmless when closed. Returns 0.
    int Close();
    bool IsOpen() const { return open_; }

    // Prepares, steps once and finalizes one statement; true when it ran without error.
    bool ExecuteDML(const char* sql);
    bool ExecuteDMLW(const wchar_t* sql);
    // The same with the values bound to the statement's "?" in order.
    bool ExecuteDML(const std::string& sql, const SqlParams& params);

    // Prepares the query (finalizing a query still kept) and steps to its first row. True when
    // it was prepared; HasRow() then tells whether a row is there. No rows or an error finalize
    // the query at once.
    bool ExcuteQuery(const char* sql);
    bool ExcuteQueryW(const wchar_t* sql);
    bool ExcuteQuery(const std::string& sql, const SqlParams& params);

    // Steps the kept query; at its end (or on an error) finalizes it.
    void NextRecord();
    // Finalizes the kept query; SQLite's result code.
    int Finalize();

    bool HasRow() const { return rowFlag_; }
    int FieldCount() const { return fieldNum_; }

    // Column n of the current row as stored (UTF-8 bytes), empty for NULL; false when n is not
    // below the column count (the text is left as it was).
    bool GetFieldString(int n, std::string& out);
    // The same as wide text.
    bool GetFieldStringW(int n, std::wstring& out);
    // Column n read as a floating value and truncated toward zero.
    bool GetFieldValue(int n, int& out);
    // Column n read as a floating value (false, `out` unchanged, beyond the column count).
    bool GetFieldDouble(int n, double& out);

    // The connection's last error message, empty when there is none.
    std::wstring GetLastErrorText() const;
    // Rows of sqlite_master naming the table (1 or 0); 0 when closed.
    int IsTableExist(const char* name);

    // The lock of the users of a shared connection; never taken by the class.
    std::mutex& GetLock() { return lock_; }
    // The connection itself, for statements a user prepares once and keeps (finalized before
    // Close); null while closed.
    sqlite3* Handle() const { return db_; }

private:
    bool Run(sqlite3_stmt* stmt);
    bool Keep(sqlite3_stmt* stmt);

    std::mutex lock_;
    sqlite3* db_ = nullptr;
    sqlite3_stmt* stmt_ = nullptr;
    bool rowFlag_ = false;
    int fieldNum_ = 0;
    bool open_ = false;
};

// Binds one value to parameter `index` (from 1); SQLite's result code. A text is copied unless
// `copyText` is false, for a caller whose value outlives every step until the next binding.
int Sql_BindValue(sqlite3_stmt* stmt, int index, const foundation::SqlValue& value, bool copyText = true);
// Prepares `sql` on `db` and binds `params`; nullptr (the error left in the connection) when the
// statement cannot be prepared or a value not bound. Shared by both database families.
sqlite3_stmt* Sql_PrepareBound(sqlite3* db, std::string_view sql, const SqlParams& params);

// The replay database's checks, on the connection its owner passes.
// True when the database is damaged: "PRAGMA integrity_check;" does not answer "ok" as its
// first row, or SQLite reports "database disk image is malformed". False when not open.
bool Data_CheckHisDbIntegrity(SQLite& db);
// Deletes every row of the table (its name quoted as an identifier); false when not open.
bool Data_ClearHisTable(SQLite& db, const std::wstring& tableName);

// Formatted print of wide text; never writes beyond `size` characters (the text is cut).
// The number of characters written.
int Fun_FormatW(wchar_t* buffer, std::size_t size, const wchar_t* format, ...);
