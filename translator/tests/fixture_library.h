#pragma once

#include <string>

// A function library database built from SQL text, for tests and benchmarks that need a real
// formula.db below a program folder.

namespace translator {

// Creates `dbPath` and runs `sql` in it; false with SQLite's message in `error` when that fails.
bool FixtureLibrary_Create(const std::string& dbPath, const std::string& sql, std::string& error);

} // namespace translator
