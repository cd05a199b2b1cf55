#include "trading/tradedb/kept_statements.h"

namespace trading {

bool KeptStatements::Run(sqlite3* db, const std::string& sql, const SqlParams& params, bool* hasRow) {
    if (hasRow) *hasRow = false;
    if (db == nullptr) return false;
    // Statements belong to one connection: another one starts the set again.
    if (db != m_db) {
        Clear();
        m_db = db;
    }
    sqlite3_stmt*& stmt = m_statements[sql];
    if (stmt == nullptr &&
        sqlite3_prepare_v2(db, sql.c_str(), static_cast<int>(sql.size()), &stmt, nullptr) != SQLITE_OK) {
        m_statements.erase(sql);
        return false;
    }
    // The values are bound without a copy: they live until the bindings are cleared below.
    bool bound = true;
    for (std::size_t i = 0; bound && i < params.size(); ++i)
        bound = Sql_BindValue(stmt, static_cast<int>(i + 1), params[i], false) == SQLITE_OK;
    const int rc = bound ? sqlite3_step(stmt) : SQLITE_MISUSE;
    if (hasRow) *hasRow = rc == SQLITE_ROW;
    const bool ok = rc == SQLITE_ROW || rc == SQLITE_DONE;
    // Reset at once: a kept read would hold the database's read lock.
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
    return ok;
}

void KeptStatements::Clear() {
    for (auto& [sql, stmt] : m_statements)
        sqlite3_finalize(stmt);
    m_statements.clear();
    m_db = nullptr;
}

} // namespace trading
