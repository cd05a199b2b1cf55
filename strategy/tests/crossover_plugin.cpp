#include "strategy/tests/crossover_plugin.h"

#include <sqlite3.h>

#include <filesystem>

#include "platform/program_dir.h"
#include "platform/tests/temp_dir.h"
#include "translator/scriptweld.h"
#include "translator/tests/plugin_build.h"

namespace fs = std::filesystem;

namespace {

bool AddLibraryRows(const fs::path& library, std::string& error) {
    sqlite3* db = nullptr;
    const bool opened = sqlite3_open_v2(library.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK;
    char* message = nullptr;
    const std::string sql =
        platform::ReadFile(std::string(SUITE_SOURCE_DIR) + "/strategy/tests/crossover_library.sql");
    const bool done = opened && sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message) == SQLITE_OK;
    if (!done) error = library.string() + ": " + (message ? message : sqlite3_errmsg(db));
    sqlite3_free(message);
    sqlite3_close(db);
    return done;
}

} // namespace

std::string CrossoverPlugin_Build(std::string& error) {
    const fs::path program = platform::ProgramDir();
    const fs::path formula = program / "system/formula";
    if (!AddLibraryRows(formula / "lib/formula.db", error)) return "";
    std::error_code ec;
    fs::copy(std::string(SUITE_OUT_DIR) + "/system/formula/include", formula / "include",
             fs::copy_options::recursive | fs::copy_options::overwrite_existing, ec);
    if (!ec)
        fs::copy_file(std::string(SUITE_OUT_DIR) + "/system/formula/lib/formula.zep",
                      formula / "lib/formula.zep", fs::copy_options::overwrite_existing, ec);
    if (ec) {
        error = "runtime headers and class template: " + ec.message();
        return "";
    }

    // As the strategy generator fills it: a formula of return type 4 for engine version V1.1.
    KWsyntax_InParam in;
    in.m_strScript =
        platform::ReadFile(std::string(SUITE_SOURCE_DIR) + "/strategy/tests/scripts/crossover.txt");
    in.m_strClassName = in.m_strFormulaName = in.m_strDisplayName = kCrossoverClass;
    in.m_strEngineVer = "V1.1";
    KWsyntax_OutParam out;
    if (KWSyntaxCompile(in, out) != 0) {
        error = out.m_vecErrors.empty() ? "translation refused" : out.m_vecErrors.front().m_strText;
        return "";
    }
    int exitCode = -1;
    const std::string output =
        PluginBuild_Run(program, formula, kCrossoverClass, out.m_strHeader, out.m_strSource, exitCode);
    const fs::path plugin = formula / "standard" / (std::string(kCrossoverClass) + ".so");
    if (exitCode != 0 || !fs::exists(plugin)) {
        error = output;
        return "";
    }
    return plugin.string();
}
