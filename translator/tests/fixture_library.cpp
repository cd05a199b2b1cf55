/*
 * Opens or creates a SQLite file, runs a whole SQL script in it and closes it again, handing back
 * only success and a message.
 */
#include "translator/tests/fixture_library.h"

#include <sqlite3.h>

namespace translator {

bool FixtureLibrary_Create(const std::string& dbPath, const std::string& sql, std::string& error) {
    sqlite3* db = nullptr;
    if (sqlite3_open(dbPath.c_str(), &db) != SQLITE_OK) {
        error = db != nullptr ? sqlite3_errmsg(db) : "cannot open";
        // SQLite can hand out a handle even when opening fails, so it is closed on this path too;
        // closing null does nothing.
        sqlite3_close(db);
        return false;
    }
    char* message = nullptr;
    const int result = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message);
    // The text is copied here because the next call frees SQLite's buffer.
    error = message != nullptr ? message : "";
    sqlite3_free(message);
    sqlite3_close(db);
    return result == SQLITE_OK;
}

} // namespace translator
