#pragma once

// Private to the trade database: rounding stored numbers, and reading columns of the kept row
// into record fields (a column beyond those the statement returned leaves the field as it is).
#include <cmath>
#include <cstdint>
#include <string>

#include "foundation/sqlite_db.h"
#include "foundation/text_helpers.h"

namespace trade_db_rows {

// Numbers are stored rounded to the decimals their column gives.
inline double Round(double value, int decimals) {
    const double scale = std::pow(10.0, decimals);
    return std::round(value * scale) / scale;
}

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
