#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "translator/compile_records.h"

// The exported interface of the script translator library Scriptweld. The records cross the
// library boundary by reference, so caller and library must be built with the same compiler and
// standard library. Script texts are GBK bytes.

// Script kinds (m_nKind): 0 formula, 1 user function, 2 formula of the editor's script type 4.
struct KWsyntax_InParam {
    std::string m_strScript;
    std::string m_strClassName; // a C++ identifier; also replaces "_CLASSNAME_" in the class template
    std::string m_strFormulaName;
    std::string m_strDisplayName;
    int32_t m_nKind = 0;
    int32_t m_nReturnType = 4;  // a function script's return type code (4 Numeric, 1 Bool, else String)
    std::string m_strEngineVer; // "V1.1"; empty refuses the call
    std::vector<std::string> m_vecExtra; // the caller's own; never read
};

struct KWsyntax_OutParam {
    std::string m_strHeader;
    std::string m_strSource;
    std::vector<translator::CompileError> m_vecErrors;
    std::string m_strClassName;
    std::vector<translator::ParamInfo> m_vecParams;
    int32_t m_nReturnType = 4;
    std::vector<std::string> m_vecFunTypes; // distinct series-function classes the class embeds
    std::vector<std::string> m_vecOutputs;  // PlotNumeric names as written, quotes included; appended to
};

struct KWPolicyEditCompile_InParam {};
struct KWPolicyEditCompile_OutParam {};

// Translates m_strScript into the header and source of one formula class. -1 (output untouched)
// for an empty engine version, else the number of errors (0: success).
int KWSyntaxCompile(const KWsyntax_InParam& in, KWsyntax_OutParam& out);
// Does nothing; 0.
int KWPolicyEditCompile(const KWPolicyEditCompile_InParam& in, KWPolicyEditCompile_OutParam& out);
// For a kind-2 script: the indicator with which the script creates the Indicator variable `name`.
bool bGetIndicatorType(const KWsyntax_InParam& in, const std::string& name, std::string& text);
// Appends the script without its comments to `result`; 0.
int filteredCommentScript(const std::string& script, std::string& result);
// Generated code carries the debug callbacks while set; kept across runs.
void Formula_setDebugMode(bool debug);
