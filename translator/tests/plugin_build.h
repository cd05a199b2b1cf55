#pragma once

// Builds a translated formula into a plug-in as the script editor does: its header and source
// go to <formula folder>/<class>/, the installed build template include/cvt/s_dll is filled in
// and run, and the plug-in lands in <formula folder>/standard/<class>.so.

#include <filesystem>
#include <random>
#include <string>
#include <system_error>
#include <utility>

#include "formula/runtime/tests/plugin_library.h"
#include "platform/tests/temp_dir.h"

// The build's output, with the exit code in `exitCode`. The formula folder holds include/ with
// the runtime headers and the build templates; the build runs from `compilePath`.
inline std::string PluginBuild_Run(const std::filesystem::path& compilePath,
                                   const std::filesystem::path& formulaFolder, const std::string& className,
                                   const std::string& header, const std::string& source, int& exitCode) {
    namespace fs = std::filesystem;
    const fs::path make = formulaFolder / className;
    fs::create_directories(make);
    platform::WriteFile((make / (className + ".h")).string(), header);
    platform::WriteFile((make / (className + ".cpp")).string(), source);
    std::string batch = platform::ReadFile((formulaFolder / "include/cvt/s_dll").string());
    for (const auto& [key, value] :
         {std::pair<std::string, std::string>{"$CompilePath$", compilePath.string()},
          {"$MakePath$", make.string()},
          {"$currentpath$", formulaFolder.string()},
          {"$dllName$", className}}) {
        for (std::size_t at = batch.find(key); at != std::string::npos;
             at = batch.find(key, at + value.size()))
            batch.replace(at, key.size(), value);
    }
    const fs::path batchPath = compilePath / ("makeDll-" + className + ".sh");
    platform::WriteFile(batchPath.string(), batch);
    return PluginTest_Run("sh " + platform::ShellQuote(batchPath.string()), &exitCode);
}

// A program folder of its own for builds, removed with the object: the installed runtime headers
// and build templates under system/formula/include, and an empty system/formula/functions.
class PluginBuildFolder {
public:
    PluginBuildFolder() {
        namespace fs = std::filesystem;
        std::random_device random;
        root_ = fs::temp_directory_path() /
                ("plugin-build-" + std::to_string(random()) + std::to_string(random()));
        fs::create_directories(formula() / "functions");
        fs::copy(std::string(SUITE_OUT_DIR) + "/system/formula/include", formula() / "include",
                 fs::copy_options::recursive);
    }
    ~PluginBuildFolder() {
        std::error_code ec;
        std::filesystem::remove_all(root_, ec);
    }
    PluginBuildFolder(const PluginBuildFolder&) = delete;
    PluginBuildFolder& operator=(const PluginBuildFolder&) = delete;
    const std::filesystem::path& root() const { return root_; }
    std::filesystem::path formula() const { return root_ / "system/formula"; }
    std::string PluginPath(const std::string& className) const {
        return (formula() / "standard" / (className + ".so")).string();
    }

private:
    std::filesystem::path root_;
};
