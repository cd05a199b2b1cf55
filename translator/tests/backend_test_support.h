#pragma once

// What the back-end tests share: a program folder with the fixture function library and the
// installed class template, scripts from tests/scripts converted to GBK, and the translator's
// entry point with an input record filled as the script editor fills it.

#include <string>

#include "translator/scriptweld.h"

namespace backend_test {

// The temporary program folder (ends with "/").
const std::string& ProgramFolder();
// A script of tests/scripts (UTF-8 there) as the GBK text the translator receives.
std::string Script(const std::string& fileName);
// GBK text of a UTF-8 literal.
std::string Gbk(const std::string& utf8);
std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& text);

KWsyntax_InParam Input(const std::string& script, const std::string& className, int kind = 0,
                       int returnType = 4);
// One KWSyntaxCompile run with the debug flag as given (restored to off afterwards).
int Compile(const KWsyntax_InParam& in, KWsyntax_OutParam& out, bool debug = false);

} // namespace backend_test
