#pragma once

// Private to the trade database: rounding stored numbers, the column lists of its reads, and
// reading columns of the kept row into record fields (a column beyond those the statement
// returned leaves the field as it is).
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "foundation/sqlite_db.h"
#include "foundation/text_helpers.h"

namespace trade_db_rows {

// Numbers are stored rounded to the decimals their column gives.
inline double Round(double value, int decimals) {
    const double scale = std::pow(10.0, decimals);
    return std::round(value * scale) / scale;
}

// The columns a read selects, by name: a column added to a table anywhere shifts no field.
//   constexpr Columns kRead{"strCode", "vol"};
//   db.ExcuteQuery(kRead.Select("SimTradeList"), {});  Int(db, kRead["vol"], order.vol);
template <std::size_t N> struct Columns {
    std::array<std::string_view, N> names;

    // The column's place in the select; a name the list lacks does not compile.
    consteval int operator[](std::string_view name) const {
        for (std::size_t i = 0; i < N; ++i)
            if (names[i] == name) return static_cast<int>(i);
        throw "column not in the select";
    }
    // "select a,b,... from <from>"; `from` may go on with a where clause.
    std::string Select(const std::string& from) const {
        std::string sql = "select ";
        for (std::size_t i = 0; i < N; ++i) {
            if (i) sql += ',';
            sql += names[i];
        }
        return sql + " from " + from;
    }
};
template <class... Name> Columns(Name...) -> Columns<sizeof...(Name)>;

inline void Text(SQLite& db, int n, std::string& field) {
    db.GetFieldString(n, field);
}
// A UTF-8 column into the program's GBK text.
inline void Utf8Text(SQLite& db, int n, std::string& field) {
    std::string v;
    if (db.GetFieldString(n, v)) field = Fun_Utf8ToGbk(v);
}
inline void Int(SQLite& db, int n, std::int32_t& field) {
    int v = 0;
    if (db.GetFieldValue(n, v)) field = v;
}
inline void Real(SQLite& db, int n, double& field) {
    db.GetFieldDouble(n, field);
}
// Seconds stored as a number with decimals, read back truncated.
inline void Time(SQLite& db, int n, std::int64_t& field) {
    double v = 0;
    if (db.GetFieldDouble(n, v)) field = static_cast<std::int64_t>(std::trunc(v));
}
inline void Flag(SQLite& db, int n, bool& field) {
    int v = 0;
    if (db.GetFieldValue(n, v)) field = v != 0;
}

} // namespace trade_db_rows
