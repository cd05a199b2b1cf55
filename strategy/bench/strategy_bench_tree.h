#pragma once

// The program folder of a strategy benchmark: the function library and the account's formula
// database from the built install tree, with one strategy listed for the account "bench".

#include <sqlite3.h>

#include <filesystem>
#include <string>

#include "platform/tests/temp_dir.h"

inline void StrategyBench_LayOutTree(const platform::TempDir& tree, const std::string& strategy) {
    namespace fs = std::filesystem;
    for (const char* folder : {"system/formula/standard", "system/formula/lib", "system/user/bench", "system/error"})
        fs::create_directories(tree.File(folder));
    fs::copy_file(std::string(SUITE_OUT_DIR) + "/system/formula/lib/formula.db",
                  tree.File("system/formula/lib/formula.db"));
    fs::copy_file(std::string(SUITE_OUT_DIR) + "/resource/Template/userformula.db",
                  tree.File("system/user/bench/userformula.db"));
    sqlite3* db = nullptr;
    sqlite3_open(tree.File("system/user/bench/userformula.db").c_str(), &db);
    const std::string sql = "insert into Function values('" + strategy + "', 3, '" + strategy + ".zep', 1, '', '', 0, '" +
                            strategy + "', '', '', '', 3, 0, '')";
    sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr);
    sqlite3_close(db);
}
