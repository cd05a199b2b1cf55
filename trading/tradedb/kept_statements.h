#pragma once

// Statements prepared once on a connection and run again with new values: the fill road's
// statements run for every fill. Finalized by Clear, which must come before the connection
// closes.
#include <sqlite3.h>

#include <map>
#include <string>

#include "foundation/sqlite_db.h"

namespace trading {

class KeptStatements {
public:
    KeptStatements() = default;
    ~KeptStatements() { Clear(); }
    KeptStatements(const KeptStatements&) = delete;
    KeptStatements& operator=(const KeptStatements&) = delete;

    // Binds the values and steps once. True when it ran; `hasRow` tells whether a row came.
    bool Run(sqlite3* db, const std::string& sql, const SqlParams& params, bool* hasRow = nullptr);
    void Clear();

private:
    sqlite3* m_db = nullptr;
    std::map<std::string, sqlite3_stmt*> m_statements;
};

} // namespace trading
