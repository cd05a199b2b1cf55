#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace foundation {

// One value bound to a "?" of an SQL statement. Every text that comes from a user, a file or a
// server reaches SQLite this way, never pasted into the statement text.
class SqlValue {
public:
    SqlValue() = default; // NULL
    SqlValue(std::nullptr_t) {}
    SqlValue(int value) : value_(static_cast<std::int64_t>(value)) {}
    SqlValue(std::int64_t value) : value_(value) {}
    SqlValue(double value) : value_(value) {}
    // UTF-8 text, stored as it is.
    SqlValue(std::string utf8) : value_(std::move(utf8)) {}
    SqlValue(const char* utf8) : value_(std::string(utf8 ? utf8 : "")) {}
    // Wide text, stored as UTF-8.
    SqlValue(std::wstring_view wide);
    SqlValue(const std::wstring& wide) : SqlValue(std::wstring_view(wide)) {}
    SqlValue(const wchar_t* wide) : SqlValue(std::wstring_view(wide ? wide : L"")) {}

    // The GBK text converted to UTF-8 (the suite's 8-bit text stored in a database).
    static SqlValue FromGbk(std::string_view gbk);

    using Variant = std::variant<std::monostate, std::int64_t, double, std::string>;
    const Variant& Get() const { return value_; }

private:
    Variant value_;
};

} // namespace foundation

using SqlParams = std::vector<foundation::SqlValue>;

// True for a table or column name made of ASCII letters, digits and "_" (not starting with a
// digit), at most 128 bytes: the only names built from codes that a statement may carry.
bool Sql_IsPlainIdentifier(std::string_view name);

// The name as a quoted SQL identifier: in double quotes, every double quote doubled.
std::string Sql_QuoteIdentifier(std::string_view name);
std::wstring Sql_QuoteIdentifierW(std::wstring_view name);
