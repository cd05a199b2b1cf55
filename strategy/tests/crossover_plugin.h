#pragma once

// The crossover strategy of tests/scripts/crossover.txt as the script editor makes it: the
// function library rows it calls added to the program folder's formula.db, the script translated
// by the translator and built with the installed build template into
// system/formula/standard/Crossover.so below the program folder.

#include <string>

inline constexpr char kCrossoverClass[] = "Crossover";

// The plug-in's path; empty, with the translator's error or the build output in `error`, when it
// could not be made. Needs formula.db below the program folder; the runtime headers and the
// class template come from the build's install tree.
std::string CrossoverPlugin_Build(std::string& error);
