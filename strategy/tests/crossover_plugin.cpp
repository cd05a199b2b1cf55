#include "strategy/tests/crossover_plugin.h"

#include <algorithm>
#include <filesystem>
#include <functional>
#include <random>
#include <vector>

#include "platform/program_dir.h"
#include "platform/tests/temp_dir.h"
#include "platform/text_codec.h"
#include "translator/scriptweld.h"
#include "translator/tests/plugin_build.h"

namespace fs = std::filesystem;

namespace {

// Every input of a build: the translated sources, the build template, the runtime headers, the
// user functions and the compiler. Test cases run as processes of their own and most build the
// same few scripts, so a plug-in is kept below the build tree under the hash of this text.
std::string BuildInputs(const fs::path& formula, const std::string& header, const std::string& source) {
    std::string inputs = header + '\0' + source + '\0' + PluginTest_Run("g++ --version") + '\0';
    std::vector<fs::path> files;
    for (const auto& entry : fs::recursive_directory_iterator(formula / "include"))
        if (entry.is_regular_file()) files.push_back(entry.path());
    if (fs::exists(formula / "functions/userformula.cpp")) files.push_back(formula / "functions/userformula.cpp");
    std::sort(files.begin(), files.end());
    for (const fs::path& file : files)
        inputs += file.lexically_relative(formula).string() + '\0' + platform::ReadFile(file.string()) + '\0';
    return inputs;
}

// The kept plug-in of these inputs, named by their hash; its .key beside it holds the inputs
// themselves, so a hash shared by two inputs is never taken for a match.
class KeptPlugin {
public:
    explicit KeptPlugin(std::string inputs) : inputs_(std::move(inputs)) {
        const fs::path folder = fs::path(SUITE_OUT_DIR).parent_path() / "test-plugins";
        stem_ = folder / std::to_string(std::hash<std::string>{}(inputs_));
    }
    // Put in place by a rename, as the linker replaces its output: a loaded copy stays intact.
    bool CopyTo(const fs::path& plugin) const {
        std::error_code ec;
        if (!fs::exists(Key(), ec) || platform::ReadFile(Key().string()) != inputs_) return false;
        const fs::path part = plugin.string() + ".part";
        if (fs::copy_file(Plugin(), part, fs::copy_options::overwrite_existing, ec)) fs::rename(part, plugin, ec);
        if (!ec) return true;
        fs::remove(part, ec);
        return false;
    }
    // Each file goes in whole by a rename, the plug-in first, so a process that reads a
    // matching key finds its plug-in; two processes that keep the same build write the same.
    void Keep(const fs::path& plugin) const {
        std::error_code ec;
        fs::create_directories(stem_.parent_path(), ec);
        const std::string unique = ".part" + std::to_string(std::random_device{}());
        const fs::path pluginPart = Plugin().string() + unique, keyPart = Key().string() + unique;
        if (!fs::copy_file(plugin, pluginPart, ec)) return;
        platform::WriteFile(keyPart.string(), inputs_);
        fs::rename(pluginPart, Plugin(), ec);
        if (!ec) fs::rename(keyPart, Key(), ec);
        fs::remove(pluginPart, ec);
        fs::remove(keyPart, ec);
    }

private:
    fs::path Plugin() const { return stem_.string() + ".so"; }
    fs::path Key() const { return stem_.string() + ".key"; }
    std::string inputs_;
    fs::path stem_;
};

} // namespace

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
    const fs::path plugin = formula / "standard" / (className + ".so");
    const KeptPlugin kept(BuildInputs(formula, out.m_strHeader, out.m_strSource));
    fs::create_directories(plugin.parent_path(), ec);
    if (kept.CopyTo(plugin)) return plugin.string();
    int exitCode = -1;
    const std::string output =
        PluginBuild_Run(program, formula, className, out.m_strHeader, out.m_strSource, exitCode);
    if (exitCode != 0 || !fs::exists(plugin)) {
        error = output;
        return "";
    }
    kept.Keep(plugin);
    return plugin.string();
}

std::string CrossoverPlugin_Build(std::string& error) {
    return ScriptPlugin_Build(kCrossoverClass, "crossover.txt", error);
}
