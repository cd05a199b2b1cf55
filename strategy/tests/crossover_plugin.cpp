#include "strategy/tests/crossover_plugin.h"

#include <filesystem>

#include "platform/program_dir.h"
#include "platform/tests/temp_dir.h"
#include "platform/text_codec.h"
#include "translator/scriptweld.h"
#include "translator/tests/plugin_build.h"

namespace fs = std::filesystem;

std::string ScriptPlugin_Build(const std::string& className, const std::string& scriptFile,
                               std::string& error) {
    const fs::path program = platform::ProgramDir();
    const fs::path formula = program / "system/formula";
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
    // The script file is UTF-8; the editor hands the translator GBK text.
    in.m_strScript = platform::Utf8ToGbk(
        platform::ReadFile(std::string(SUITE_SOURCE_DIR) + "/strategy/tests/scripts/" + scriptFile));
    in.m_strClassName = in.m_strFormulaName = in.m_strDisplayName = className;
    in.m_strEngineVer = "V1.1";
    KWsyntax_OutParam out;
    if (KWSyntaxCompile(in, out) != 0) {
        error = out.m_vecErrors.empty() ? "translation refused" : out.m_vecErrors.front().m_strText;
        return "";
    }
    int exitCode = -1;
    const std::string output =
        PluginBuild_Run(program, formula, className, out.m_strHeader, out.m_strSource, exitCode);
    const fs::path plugin = formula / "standard" / (className + ".so");
    if (exitCode != 0 || !fs::exists(plugin)) {
        error = output;
        return "";
    }
    return plugin.string();
}

std::string CrossoverPlugin_Build(std::string& error) {
    return ScriptPlugin_Build(kCrossoverClass, "crossover.txt", error);
}
