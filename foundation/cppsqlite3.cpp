/*
 * Runs SQL on one SQLite connection and turns failed calls into exceptions. The connection object
 * compiles SQL into a statement, or runs it at once and hands back a query that already stands on
 * its first row or at the end. A query from the connection owns its statement and finalizes it;
 * one from a prepared statement only borrows it and resets it. Both keep a raw pointer to the
 * connection, so finish them before it closes.
 */
#include "foundation/cppsqlite3.h"

#include <cstdio>
#include <utility>

#include "foundation/sqlite_db.h"

namespace {

// SQLite keeps only the latest error text of a connection, so this must run before another call on
// it; the exception copies the text.
[[noreturn]] void ThrowDbError(sqlite3* db, int code) {
    throw CppSQLite3Exception(code, db != nullptr ? sqlite3_errmsg(db) : "");
}

[[noreturn]] void ThrowOwn(const char* detail) {
    throw CppSQLite3Exception(CPPSQLITE_ERROR, detail);
}

} // namespace

CppSQLite3Exception::CppSQLite3Exception(int errorCode, const std::string& detail) : code_(errorCode) {
    char prefix[64];
    // Code 5 with the detail "database is locked" gives "SQLITE_BUSY[5]: database is locked".
    std::snprintf(prefix, sizeof prefix, "%s[%d]: ", ErrorCodeAsString(errorCode), errorCode);
    message_ = prefix + detail;
}

const char* CppSQLite3Exception::ErrorCodeAsString(int errorCode) {
    // The code itself is the index, 0 to 25, so the order must stay that of SQLite's numbers.
    static const char* const kNames[] = {
        "SQLITE_OK",       "SQLITE_ERROR",   "SQLITE_INTERNAL", "SQLITE_PERM",     "SQLITE_ABORT",
        "SQLITE_BUSY",     "SQLITE_LOCKED",  "SQLITE_NOMEM",    "SQLITE_READONLY", "SQLITE_INTERRUPT",
        "SQLITE_IOERR",    "SQLITE_CORRUPT", "SQLITE_NOTFOUND", "SQLITE_FULL",     "SQLITE_CANTOPEN",
        "SQLITE_PROTOCOL", "SQLITE_EMPTY",   "SQLITE_SCHEMA",   "SQLITE_TOOBIG",   "SQLITE_CONSTRAINT",
        "SQLITE_MISMATCH", "SQLITE_MISUSE",  "SQLITE_NOLFS",    "SQLITE_AUTH",     "SQLITE_FORMAT",
        "SQLITE_RANGE",
    };
    if (errorCode >= 0 && errorCode < static_cast<int>(std::size(kNames))) return kNames[errorCode];
    if (errorCode == SQLITE_ROW) return "SQLITE_ROW";
    if (errorCode == SQLITE_DONE) return "SQLITE_DONE";
    if (errorCode == CPPSQLITE_ERROR) return "CPPSQLITE_ERROR";
    return "UNKNOWN_ERROR";
}

// ---- CppSQLite3Query

CppSQLite3Query::CppSQLite3Query(sqlite3* db, sqlite3_stmt* stmt, bool eof, bool ownStatement)
    : db_(db), stmt_(stmt), eof_(eof), cols_(stmt != nullptr ? sqlite3_column_count(stmt) : 0),
      own_(ownStatement) {}

// The source is left at its end and without a statement, so its destructor has nothing to finalize
// and the statement is released once.
CppSQLite3Query::CppSQLite3Query(CppSQLite3Query&& other) noexcept
    : db_(other.db_), stmt_(std::exchange(other.stmt_, nullptr)), eof_(std::exchange(other.eof_, true)),
      cols_(std::exchange(other.cols_, 0)), own_(std::exchange(other.own_, false)) {}

CppSQLite3Query& CppSQLite3Query::operator=(CppSQLite3Query&& other) noexcept {
    if (this != &other) {
        try {
            // The old statement must go before its pointer is overwritten. Its error is dropped
            // because an exception leaving a noexcept function would end the program.
            Finalize();
        } catch (const CppSQLite3Exception&) {
        }
        db_ = other.db_;
        stmt_ = std::exchange(other.stmt_, nullptr);
        eof_ = std::exchange(other.eof_, true);
        cols_ = std::exchange(other.cols_, 0);
        own_ = std::exchange(other.own_, false);
    }
    return *this;
}

CppSQLite3Query::~CppSQLite3Query() {
    try {
        Finalize();
    } catch (const CppSQLite3Exception&) {
    }
}

// Test Eof() before each call: SQLite starts a finished statement again when it is stepped once
// more. Reaching the end keeps the statement, so column names can still be read until Finalize.
void CppSQLite3Query::NextRow() {
    CheckStatement();
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) return;
    eof_ = true;
    if (rc == SQLITE_DONE) return;
    // Both calls return the error of the failed step. An owned statement is gone afterwards, so
    // its pointer is cleared to keep the destructor from finalizing it twice; a borrowed one stays
    // usable by its owner.
    const int code = own_ ? sqlite3_finalize(stmt_) : sqlite3_reset(stmt_);
    if (own_) stmt_ = nullptr;
    ThrowDbError(db_, code);
}

int CppSQLite3Query::NumFields() const {
    return CheckStatement();
}

int CppSQLite3Query::CheckStatement() const {
    if (stmt_ == nullptr) ThrowOwn("Null Virtual Machine pointer");
    return cols_;
}

void CppSQLite3Query::CheckColumn(int column) const {
    CheckStatement();
    if (column < 0 || column >= cols_) ThrowOwn("Invalid field index requested");
}

// The match is exact, case included, and the first of several equal names wins. The search runs on
// each call, so in a long loop fetch the index once.
int CppSQLite3Query::FieldIndex(const std::string& name) const {
    CheckStatement();
    for (int i = 0; i < cols_; ++i) {
        const char* columnName = sqlite3_column_name(stmt_, i);
        if (columnName != nullptr && name == columnName) return i;
    }
    ThrowOwn("Invalid field name requested");
}

std::string CppSQLite3Query::FieldName(int column) const {
    CheckColumn(column);
    const char* name = sqlite3_column_name(stmt_, column);
    return name != nullptr ? name : "";
}

int CppSQLite3Query::FieldDataType(int column) const {
    CheckColumn(column);
    return sqlite3_column_type(stmt_, column);
}

bool CppSQLite3Query::FieldIsNull(int column) const {
    return FieldDataType(column) == SQLITE_NULL;
}

std::string CppSQLite3Query::GetStringField(int column, const std::string& nullValue) const {
    // NULL has to be tested first: SQLite returns a null pointer as its text, and the type is no
    // longer defined once a value has been converted.
    if (FieldIsNull(column)) return nullValue;
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
    // The length is asked for after the text, so it counts the UTF-8 bytes, and a zero byte inside
    // the value does not cut it short.
    return std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column)));
}

std::string CppSQLite3Query::GetStringField(const std::string& name, const std::string& nullValue) const {
    return GetStringField(FieldIndex(name), nullValue);
}

std::int64_t CppSQLite3Query::GetInt64Field(int column, std::int64_t nullValue) const {
    return FieldIsNull(column) ? nullValue : sqlite3_column_int64(stmt_, column);
}

int CppSQLite3Query::GetIntField(int column, int nullValue) const {
    // SQLite keeps the low 32 bits of a larger integer, so 4294967297 comes back as 1; use
    // GetInt64Field where values can grow that far.
    return FieldIsNull(column) ? nullValue : sqlite3_column_int(stmt_, column);
}

int CppSQLite3Query::GetIntField(const std::string& name, int nullValue) const {
    return GetIntField(FieldIndex(name), nullValue);
}

double CppSQLite3Query::GetFloatField(int column, double nullValue) const {
    return FieldIsNull(column) ? nullValue : sqlite3_column_double(stmt_, column);
}

void CppSQLite3Query::Finalize() {
    if (stmt_ == nullptr) return;
    // The pointer is cleared before anything can throw, so a second call, or the destructor after
    // a failure, does nothing.
    sqlite3_stmt* stmt = std::exchange(stmt_, nullptr);
    eof_ = true;
    if (!own_) {
        sqlite3_reset(stmt);
        return;
    }
    const int rc = sqlite3_finalize(stmt);
    if (rc != SQLITE_OK) ThrowDbError(db_, rc);
}

// ---- CppSQLite3Statement

CppSQLite3Statement::CppSQLite3Statement(sqlite3* db, sqlite3_stmt* stmt) : db_(db), stmt_(stmt) {}

CppSQLite3Statement::CppSQLite3Statement(CppSQLite3Statement&& other) noexcept
    : db_(other.db_), stmt_(std::exchange(other.stmt_, nullptr)) {}

CppSQLite3Statement& CppSQLite3Statement::operator=(CppSQLite3Statement&& other) noexcept {
    if (this != &other) {
        if (stmt_ != nullptr) sqlite3_finalize(stmt_);
        db_ = other.db_;
        stmt_ = std::exchange(other.stmt_, nullptr);
    }
    return *this;
}

CppSQLite3Statement::~CppSQLite3Statement() {
    if (stmt_ != nullptr) sqlite3_finalize(stmt_);
}

// SQLite refuses to bind to a statement that has been stepped and not reset. Failures carry
// CPPSQLITE_ERROR, not SQLite's own code.
void CppSQLite3Statement::Bind(int param, const foundation::SqlValue& value) {
    if (stmt_ == nullptr) ThrowOwn("Null Virtual Machine pointer");
    const int rc = Sql_BindValue(stmt_, param, value);
    if (rc != SQLITE_OK) ThrowOwn("Error binding parameter");
}

// params[0] goes to parameter 1. With a shorter list the remaining parameters keep their earlier
// values, since a reset does not clear bindings.
void CppSQLite3Statement::Bind(const SqlParams& params) {
    for (std::size_t i = 0; i < params.size(); ++i)
        Bind(static_cast<int>(i + 1), params[i]);
}

int CppSQLite3Statement::ExecDML() {
    if (stmt_ == nullptr) ThrowOwn("Null Virtual Machine pointer");
    const int rc = sqlite3_step(stmt_);
    if (rc != SQLITE_DONE && rc != SQLITE_ROW) {
        const int code = sqlite3_reset(stmt_);
        ThrowDbError(db_, code != SQLITE_OK ? code : rc);
    }
    // This counts the latest INSERT, UPDATE or DELETE on the connection, so after a CREATE TABLE
    // it still shows the count from before.
    const int changes = sqlite3_changes(db_);
    sqlite3_reset(stmt_);
    return changes;
}

// The query shares this statement and resets it when finalized or destroyed, so it must be
// finished before the statement is run again or finalized.
CppSQLite3Query CppSQLite3Statement::ExecQuery() {
    if (stmt_ == nullptr) ThrowOwn("Null Virtual Machine pointer");
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW || rc == SQLITE_DONE) return CppSQLite3Query(db_, stmt_, rc == SQLITE_DONE, false);
    const int code = sqlite3_reset(stmt_);
    ThrowDbError(db_, code != SQLITE_OK ? code : rc);
}

void CppSQLite3Statement::Reset() {
    if (stmt_ != nullptr) sqlite3_reset(stmt_);
}

void CppSQLite3Statement::Finalize() {
    if (stmt_ == nullptr) return;
    const int rc = sqlite3_finalize(std::exchange(stmt_, nullptr));
    if (rc != SQLITE_OK) ThrowDbError(db_, rc);
}

// ---- CppSQLite3DB

CppSQLite3DB::CppSQLite3DB() = default;

CppSQLite3DB::~CppSQLite3DB() {
    try {
        Close();
    } catch (const CppSQLite3Exception&) {
    }
}

void CppSQLite3DB::Open(const std::string& utf8Path) {
    OpenWith(utf8Path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
}

void CppSQLite3DB::OpenExisting(const std::string& utf8Path, bool readOnly) {
    OpenWith(utf8Path, readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE);
}

void CppSQLite3DB::OpenWith(const std::string& utf8Path, int flags) {
    Close();
    const int rc = sqlite3_open_v2(utf8Path.c_str(), &db_, flags | SQLITE_OPEN_FULLMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        // SQLite usually hands out a connection even when opening fails; it holds the error text,
        // which must be copied before the close frees it.
        const std::string detail = db_ != nullptr ? sqlite3_errmsg(db_) : "";
        sqlite3_close(db_);
        db_ = nullptr;
        throw CppSQLite3Exception(rc, detail);
    }
    // The timeout belongs to the connection, so a value set earlier, even before opening, is
    // applied again to each new one.
    SetBusyTimeout(busyTimeoutMs_);
}

void CppSQLite3DB::Close() {
    if (db_ == nullptr) return;
    // SQLite refuses to close while statements are not finalized. The pointer is then kept, so
    // Close can be repeated once they are gone.
    if (sqlite3_close(db_) != SQLITE_OK) ThrowOwn("Unable to close database");
    db_ = nullptr;
}

void CppSQLite3DB::SetBusyTimeout(int milliseconds) {
    busyTimeoutMs_ = milliseconds;
    if (db_ != nullptr) sqlite3_busy_timeout(db_, milliseconds);
}

void CppSQLite3DB::CheckDB() const {
    if (db_ == nullptr) ThrowOwn("Database not open");
}

// Views are not counted, and the name must match in case, though SQLite itself ignores case in
// table names.
bool CppSQLite3DB::TableExists(const std::string& name) {
    return ExecScalar("select count(*) from sqlite_master where type='table' and name=?",
                      {foundation::SqlValue(name)}) > 0;
}

// Runs several statements separated by semicolons. An error stops the rest but does not by itself
// undo those already completed.
int CppSQLite3DB::ExecDML(const std::string& sql) {
    CheckDB();
    char* error = nullptr;
    const int rc = sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &error);
    if (rc != SQLITE_OK) {
        const std::string detail = error != nullptr ? error : "";
        sqlite3_free(error);
        throw CppSQLite3Exception(rc, detail);
    }
    return sqlite3_changes(db_);
}

int CppSQLite3DB::ExecDML(const std::string& sql, const SqlParams& params) {
    CppSQLite3Statement statement = CompileStatement(sql);
    statement.Bind(params);
    return statement.ExecDML();
}

sqlite3_stmt* CppSQLite3DB::Compile(const std::string& sql) {
    CheckDB();
    sqlite3_stmt* stmt = nullptr;
    const int rc = sqlite3_prepare_v2(db_, sql.c_str(), -1, &stmt, nullptr);
    if (rc != SQLITE_OK) ThrowDbError(db_, rc);
    // Empty SQL or a lone comment compiles without an error but yields no statement. Of several
    // statements only the first is compiled.
    if (stmt == nullptr) ThrowOwn("Null Virtual Machine pointer");
    return stmt;
}

CppSQLite3Statement CppSQLite3DB::CompileStatement(const std::string& sql) {
    return CppSQLite3Statement(db_, Compile(sql));
}

CppSQLite3Query CppSQLite3DB::ExecQuery(const std::string& sql) {
    return ExecQuery(sql, {});
}

// The first step is taken here, so Eof() is valid at once and errors in running the SQL can
// already be thrown by this call.
CppSQLite3Query CppSQLite3DB::ExecQuery(const std::string& sql, const SqlParams& params) {
    CheckDB();
    sqlite3_stmt* stmt = Sql_PrepareBound(db_, sql, params);
    if (stmt == nullptr)
        ThrowDbError(db_, sqlite3_errcode(db_) != SQLITE_OK ? sqlite3_errcode(db_) : SQLITE_ERROR);
    const int rc = sqlite3_step(stmt);
    if (rc == SQLITE_ROW || rc == SQLITE_DONE) return CppSQLite3Query(db_, stmt, rc == SQLITE_DONE);
    // Nothing owns the statement yet, so it is finalized here; left alive, it would keep the
    // connection from closing.
    const int code = sqlite3_finalize(stmt);
    ThrowDbError(db_, code != SQLITE_OK ? code : rc);
}

int CppSQLite3DB::ExecScalar(const std::string& sql) {
    return ExecScalar(sql, {});
}

// Reads the first column of the first row; NULL gives 0, while a result without rows throws. The
// local query finalizes its statement on either way out.
int CppSQLite3DB::ExecScalar(const std::string& sql, const SqlParams& params) {
    CppSQLite3Query query = ExecQuery(sql, params);
    if (query.Eof() || query.NumFields() < 1) ThrowOwn("Invalid scalar query");
    return query.GetIntField(0, 0);
}
