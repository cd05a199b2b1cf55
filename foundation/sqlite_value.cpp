/*
 * Turns bound text into UTF-8, and tests or quotes the table and column names, which have to stand
 * in the statement text because SQL takes no "?" there.
 */
#include "foundation/sqlite_value.h"

#include "foundation/text_helpers.h"
#include "platform/text_codec.h"

foundation::SqlValue::SqlValue(std::wstring_view wide) : value_(platform::WideToUtf8(wide)) {}

foundation::SqlValue foundation::SqlValue::FromGbk(std::string_view gbk) {
    return foundation::SqlValue(Fun_GbkToUtf8(gbk));
}

bool Sql_IsPlainIdentifier(std::string_view name) {
    // The empty test must come first, since front() is undefined on an empty view.
    if (name.empty() || name.size() > 128) return false;
    if (name.front() >= '0' && name.front() <= '9') return false;
    for (const char c : name) {
        const bool plain =
            (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
        if (!plain) return false;
    }
    return true;
}

namespace {

template <typename String, typename View> String QuoteIdentifier(View name) {
    String quoted(1, '"');
    for (const auto c : name) {
        quoted += c;
        // Doubling keeps a quote inside the name from ending the identifier: a"b becomes "a""b".
        if (c == '"') quoted += c;
    }
    quoted += '"';
    return quoted;
}

} // namespace

std::string Sql_QuoteIdentifier(std::string_view name) {
    return QuoteIdentifier<std::string>(name);
}

std::wstring Sql_QuoteIdentifierW(std::wstring_view name) {
    return QuoteIdentifier<std::wstring>(name);
}
