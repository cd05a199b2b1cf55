/*
 * Wraps one SQLite connection that keeps at most one query at a time. A change is prepared,
 * stepped once and finalized within a single call. A query stays in stmt_: the query call already
 * moves to the first row, the field getters read the current one, and NextRecord goes on until the
 * rows end and the statement is finalized. The execute and query methods pass their prepared
 * statement to Run, which ends it, or to Keep, which owns it from then on.
 */
#include "foundation/sqlite_db.h"

#include <cmath>
#include <cwchar>
#include <filesystem>

#include "foundation/file_helpers.h"
#include "foundation/log_writer.h"
#include "foundation/text_helpers.h"
#include "platform/text_codec.h"

namespace {

// Prepares UTF-16 SQL; nullptr for an error or a text without a statement.
sqlite3_stmt* PrepareWide(sqlite3* db, const wchar_t* sql) {
    // SQLite's 16-bit calls need UTF-16, while wchar_t is wider on some platforms.
    const std::u16string text = platform::WideToUtf16(sql);
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare16_v2(db, text.c_str(), -1, &stmt, nullptr) != SQLITE_OK) return nullptr;
    return stmt;
}

} // namespace

int Sql_BindValue(sqlite3_stmt* stmt, int index, const foundation::SqlValue& param, bool copyText) {
    const auto& value = param.Get();
    if (const auto* i = std::get_if<std::int64_t>(&value)) return sqlite3_bind_int64(stmt, index, *i);
    if (const auto* d = std::get_if<double>(&value)) return sqlite3_bind_double(stmt, index, *d);
    // Without `copyText` SQLite keeps only the pointer, so the text must stay alive and unchanged
    // until the statement is finalized or bound anew.
    if (const auto* s = std::get_if<std::string>(&value))
        return sqlite3_bind_text(stmt, index, s->data(), static_cast<int>(s->size()),
                                 copyText ? SQLITE_TRANSIENT : SQLITE_STATIC);
    return sqlite3_bind_null(stmt, index);
}

sqlite3_stmt* Sql_PrepareBound(sqlite3* db, std::string_view sql, const SqlParams& params) {
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &stmt, nullptr) != SQLITE_OK)
        return nullptr;
    if (stmt == nullptr) return nullptr; // only blanks or a comment
    // SQLite numbers parameters from 1. A value too many fails its bind and drops the statement; a
    // placeholder left without a value counts as NULL.
    int index = 1;
    for (const foundation::SqlValue& param : params) {
        if (Sql_BindValue(stmt, index++, param) != SQLITE_OK) {
            sqlite3_finalize(stmt);
            return nullptr;
        }
    }
    return stmt;
}

SQLite::SQLite() = default;

SQLite::~SQLite() {
    Close();
}

bool SQLite::Open(const std::wstring& relativePath, const char* vfs) {
    Close();
    const std::string path = File_GetAppPath() + Fun_UnicodeToGbk(relativePath);
    std::error_code ec;
    // Databases are copies of templates; a missing one is never created here.
    if (!std::filesystem::is_regular_file(path, ec)) return false;
    open_ = true;
    if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_FULLMUTEX, vfs) !=
        SQLITE_OK) {
        // A failed open usually still yields a handle, which has to be closed.
        sqlite3_close(db_);
        db_ = nullptr;
        open_ = false;
    }
    return open_;
}

bool SQLite::Open(const wchar_t* relativePath) {
    return relativePath != nullptr && Open(std::wstring(relativePath));
}

int SQLite::Close() {
    if (db_ != nullptr) {
        // The statement goes first: sqlite3_close refuses a connection that still has one.
        if (stmt_ != nullptr) sqlite3_finalize(stmt_);
        sqlite3_close(db_);
        db_ = nullptr;
    }
    open_ = false;
    stmt_ = nullptr;
    rowFlag_ = false;
    fieldNum_ = 0;
    return 0;
}

bool SQLite::Run(sqlite3_stmt* stmt) {
    if (stmt == nullptr) return false;
    sqlite3_step(stmt);
    // The finalize reports the error of the step, if there was one.
    return sqlite3_finalize(stmt) == SQLITE_OK;
}

bool SQLite::ExecuteDML(const char* sql) {
    if (sql == nullptr || db_ == nullptr) return false;
    return Run(Sql_PrepareBound(db_, sql, {}));
}

bool SQLite::ExecuteDML(const std::string& sql, const SqlParams& params) {
    if (db_ == nullptr) return false;
    return Run(Sql_PrepareBound(db_, sql, params));
}

bool SQLite::ExecuteDMLW(const wchar_t* sql) {
    if (sql == nullptr || db_ == nullptr) return false;
    return Run(PrepareWide(db_, sql));
}

bool SQLite::Keep(sqlite3_stmt* stmt) {
    // A query that fails to prepare leaves the earlier one, with its row, in place.
    if (stmt == nullptr) return false;
    // A query still kept would hold its read lock and block later writers.
    Finalize();
    stmt_ = stmt;
    NextRecord();
    // With no rows NextRecord has already finalized the statement and the count is 0: the getters
    // return false, though the query returns true. Past the last row of a filled result the count
    // stays, and the getters return true with an empty text or 0.
    fieldNum_ = stmt_ != nullptr ? sqlite3_column_count(stmt_) : 0;
    return true;
}

bool SQLite::ExcuteQuery(const char* sql) {
    if (sql == nullptr || db_ == nullptr) return false;
    return Keep(Sql_PrepareBound(db_, sql, {}));
}

bool SQLite::ExcuteQuery(const std::string& sql, const SqlParams& params) {
    if (db_ == nullptr) return false;
    return Keep(Sql_PrepareBound(db_, sql, params));
}

bool SQLite::ExcuteQueryW(const wchar_t* sql) {
    if (sql == nullptr || db_ == nullptr) return false;
    return Keep(PrepareWide(db_, sql));
}

void SQLite::NextRecord() {
    if (stmt_ == nullptr) {
        File_Log("SQLite::NextRecord", "m_stmt 已经释放,可能有错误!");
        return;
    }
    // The end of the rows and an error are treated alike: the statement is finalized, which also
    // ends its read lock.
    if (sqlite3_step(stmt_) == SQLITE_ROW) {
        rowFlag_ = true;
    } else {
        Finalize();
    }
}

int SQLite::Finalize() {
    const int rc = sqlite3_finalize(stmt_);
    stmt_ = nullptr;
    rowFlag_ = false;
    return rc;
}

bool SQLite::GetFieldString(int n, std::string& out) {
    if (n < 0 || n >= fieldNum_) return false;
    out.clear();
    if (stmt_ != nullptr && rowFlag_) {
        // The text is fetched before its length, since the fetch may convert the value and
        // sqlite3_column_bytes then counts the converted bytes. SQL NULL gives a null pointer and
        // so an empty text.
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, n));
        if (text != nullptr) out.assign(text, static_cast<std::size_t>(sqlite3_column_bytes(stmt_, n)));
    }
    return true;
}

bool SQLite::GetFieldStringW(int n, std::wstring& out) {
    std::string utf8;
    if (!GetFieldString(n, utf8)) return false;
    out = platform::Utf8ToWide(utf8);
    return true;
}

bool SQLite::GetFieldValue(int n, int& out) {
    if (n < 0 || n >= fieldNum_) {
        File_Log("SQLite::GetFieldValue", "nCol=%d m_fieldNum=%d", n, fieldNum_);
        return false;
    }
    const double value = (stmt_ != nullptr && rowFlag_) ? sqlite3_column_double(stmt_, n) : 0.0;
    // Cuts toward zero: 3.9 gives 3 and -3.9 gives -3.
    out = static_cast<int>(std::trunc(value));
    return true;
}

bool SQLite::GetFieldDouble(int n, double& out) {
    if (n < 0 || n >= fieldNum_) return false;
    out = (stmt_ != nullptr && rowFlag_) ? sqlite3_column_double(stmt_, n) : 0.0;
    return true;
}

std::wstring SQLite::GetLastErrorText() const {
    if (db_ == nullptr || sqlite3_errcode(db_) == SQLITE_OK) return {};
    // SQLite owns this text and may overwrite it at a later call, so it is copied out.
    const auto* text = static_cast<const char16_t*>(sqlite3_errmsg16(db_));
    return text != nullptr ? platform::Utf16ToWide(text) : std::wstring();
}

int SQLite::IsTableExist(const char* name) {
    if (!open_ || name == nullptr) return 0;
    sqlite3_stmt* stmt =
        Sql_PrepareBound(db_, "select count(*) from sqlite_master where type='table' and name=?",
                         {foundation::SqlValue(name)});
    if (stmt == nullptr) return 0;
    const int count = sqlite3_step(stmt) == SQLITE_ROW ? sqlite3_column_int(stmt, 0) : 0;
    sqlite3_finalize(stmt);
    return count > 0 ? 1 : 0;
}

// True means damaged. A sound file answers integrity_check with the single row "ok"; any other
// first row, or no answer, counts as damage. A database that is not open gives false.
bool Data_CheckHisDbIntegrity(SQLite& db) {
    if (!db.IsOpen()) return false;
    std::string first;
    if (db.ExcuteQuery("PRAGMA integrity_check;")) {
        db.GetFieldString(0, first);
        db.Finalize();
    }
    if (first != "ok") return true;
    return db.GetLastErrorText() == L"database disk image is malformed";
}

bool Data_ClearHisTable(SQLite& db, const std::wstring& tableName) {
    if (!db.IsOpen()) return false;
    // A table name cannot be a bound parameter, so it is quoted into the statement.
    const std::wstring sql = L"DELETE FROM " + Sql_QuoteIdentifierW(tableName) + L";";
    return db.ExecuteDMLW(sql.c_str());
}

// Returns the number of characters before the terminator; for a text that did not fit, at most
// `size` - 1.
int Fun_FormatW(wchar_t* buffer, std::size_t size, const wchar_t* format, ...) {
    if (buffer == nullptr || size == 0) return 0;
    va_list args;
    va_start(args, format);
    const int written = std::vswprintf(buffer, size, format, args);
    va_end(args);
    if (written < 0) {
        // Too long for the buffer: vswprintf leaves it unterminated, so end it at its size.
        buffer[size - 1] = L'\0';
        return static_cast<int>(std::wcslen(buffer));
    }
    return written;
}
