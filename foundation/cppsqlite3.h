#pragma once

#include <sqlite3.h>

#include <string>

#include "foundation/sqlite_value.h"

// The second database family: a thin wrapper of one SQLite connection whose failures are thrown
// as CppSQLite3Exception. The exception belongs to this family only: every caller catches it
// and turns it into its own result code, so none leaves the module that uses the family.
// 8-bit texts (paths, SQL, values) are UTF-8.

inline constexpr int CPPSQLITE_ERROR = 1000; // the wrapper's own errors

class CppSQLite3Exception {
public:
    // The message is "<code name>[<code>]: <detail>".
    CppSQLite3Exception(int errorCode, const std::string& detail);
    int ErrorCode() const { return code_; }
    const std::string& ErrorMessage() const { return message_; }

    // SQLite's name of a primary result code, "CPPSQLITE_ERROR" or "UNKNOWN_ERROR".
    static const char* ErrorCodeAsString(int errorCode);

private:
    int code_;
    std::string message_;
};

// The rows of one query, standing on the current row until NextRow. Move-only; owns its
// statement (finalized by Finalize or the destructor, which swallows errors).
class CppSQLite3Query {
public:
    CppSQLite3Query() = default;
    CppSQLite3Query(sqlite3* db, sqlite3_stmt* stmt, bool eof, bool ownStatement = true);
    CppSQLite3Query(CppSQLite3Query&& other) noexcept;
    CppSQLite3Query& operator=(CppSQLite3Query&& other) noexcept;
    ~CppSQLite3Query();

    bool Eof() const { return eof_; }
    void NextRow();
    int NumFields() const;

    int CheckStatement() const; // the column count; throws without a statement
    int FieldIndex(const std::string& name) const;
    std::string FieldName(int column) const;
    int FieldDataType(int column) const; // SQLITE_INTEGER ... SQLITE_NULL
    bool FieldIsNull(int column) const;

    // Texts as stored; `nullValue` for NULL.
    std::string GetStringField(int column, const std::string& nullValue = "") const;
    std::string GetStringField(const std::string& name, const std::string& nullValue = "") const;
    std::int64_t GetInt64Field(int column, std::int64_t nullValue = 0) const;
    int GetIntField(int column, int nullValue = 0) const;
    int GetIntField(const std::string& name, int nullValue = 0) const;
    double GetFloatField(int column, double nullValue = 0.0) const;

    void Finalize();

private:
    void CheckColumn(int column) const;

    sqlite3* db_ = nullptr;
    sqlite3_stmt* stmt_ = nullptr;
    bool eof_ = true;
    int cols_ = 0;
    bool own_ = false;
};

// A prepared statement whose "?" parameters (numbered from 1) are bound before it runs; it can
// run again after Reset. Move-only.
class CppSQLite3Statement {
public:
    CppSQLite3Statement() = default;
    CppSQLite3Statement(sqlite3* db, sqlite3_stmt* stmt);
    CppSQLite3Statement(CppSQLite3Statement&& other) noexcept;
    CppSQLite3Statement& operator=(CppSQLite3Statement&& other) noexcept;
    ~CppSQLite3Statement();

    void Bind(int param, const foundation::SqlValue& value);
    void Bind(const SqlParams& params); // parameters 1..n in order
    int ExecDML();                      // changed rows; resets the statement
    CppSQLite3Query ExecQuery();        // the statement stays owned here
    void Reset();
    void Finalize();

private:
    sqlite3* db_ = nullptr;
    sqlite3_stmt* stmt_ = nullptr;
};

// One connection. Open creates the file when it is missing. The connection is opened in
// SQLite's serialized mode, so several threads may use one object at the same time.
class CppSQLite3DB {
public:
    CppSQLite3DB();
    ~CppSQLite3DB(); // closes, swallowing errors
    CppSQLite3DB(const CppSQLite3DB&) = delete;
    CppSQLite3DB& operator=(const CppSQLite3DB&) = delete;

    void Open(const std::string& utf8Path);
    // Opens an existing file only, read-only when `readOnly`; throws when it is missing.
    void OpenExisting(const std::string& utf8Path, bool readOnly);
    void Close();
    bool IsOpen() const { return db_ != nullptr; }

    void SetBusyTimeout(int milliseconds);
    bool TableExists(const std::string& name);

    int ExecDML(const std::string& sql); // changed rows
    int ExecDML(const std::string& sql, const SqlParams& params);
    CppSQLite3Query ExecQuery(const std::string& sql);
    CppSQLite3Query ExecQuery(const std::string& sql, const SqlParams& params);
    int ExecScalar(const std::string& sql);
    int ExecScalar(const std::string& sql, const SqlParams& params);
    CppSQLite3Statement CompileStatement(const std::string& sql);

private:
    void OpenWith(const std::string& utf8Path, int flags);
    sqlite3_stmt* Compile(const std::string& sql);
    void CheckDB() const;

    sqlite3* db_ = nullptr;
    int busyTimeoutMs_ = 60000;
};
