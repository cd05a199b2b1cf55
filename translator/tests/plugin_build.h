#pragma once

// Builds a translated formula into a plug-in as the script editor does: its header and source
// go to <formula folder>/<class>/, the installed build template include/cvt/s_dll is filled in
// and run, and the plug-in lands in <formula folder>/standard/<class>.so.

#include <filesystem>
#include <string>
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
    for (const auto& [key, value] : {std::pair<std::string, std::string>{"$CompilePath$", compilePath.string()},
                                     {"$MakePath$", make.string()},
                                     {"$currentpath$", formulaFolder.string()},
                                     {"$dllName$", className}}) {
        for (std::size_t at = batch.find(key); at != std::string::npos; at = batch.find(key, at + value.size()))
            batch.replace(at, key.size(), value);
    }
    const fs::path batchPath = compilePath / ("makeDll-" + className + ".sh");
    platform::WriteFile(batchPath.string(), batch);
    return PluginTest_Run("sh " + platform::ShellQuote(batchPath.string()), &exitCode);
}
