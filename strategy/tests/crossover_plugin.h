#pragma once

// The crossover strategy of tests/scripts/crossover.txt (written with 上穿 and 买入) as the script
// editor makes it: translated against the program folder's copy of the shipped formula.db and
// built with the installed build template into system/formula/standard/Crossover.so below the
// program folder.

#include <string>

inline constexpr char kCrossoverClass[] = "Crossover";

// The plug-in's path; empty, with the translator's error or the build output in `error`, when it
// could not be made. Needs the shipped formula.db below the program folder; the runtime headers
// and the class template come from the build's install tree.
std::string CrossoverPlugin_Build(std::string& error);
// The same for the script tests/scripts/<scriptFile>, translated as class `className`.
std::string ScriptPlugin_Build(const std::string& className, const std::string& scriptFile,
                               std::string& error);
