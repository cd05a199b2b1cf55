/*
 * Assembles the C++ text of one generated class from the pieces a parse collects. ScriptCppMaker
 * gathers parameters, variables, function objects, outputs and indicator references, then joins
 * their blocks into the header. CppMaker takes a copy of that filled maker and wraps the
 * translated body in a Calculate definition for the source, so the copy has to be made after
 * collecting ends. The kind decides the shape of both texts: a function gets typed arguments and
 * no includes, a formula gets includes and a fixed Numeric Calculate.
 */
#include "translator/code_makers.h"

#include <algorithm>

#include "translator/cpp_text.h"
#include "translator/debug_snippets.h"
#include "translator/word_tables.h"

namespace translator {

namespace {

// Decides which members get a clear() line and which arguments get a SET_VALUE_TO_NS line. Only
// numeric and Bool series qualify; a series of another type gets neither.
bool IsClearedSeries(int32_t type) {
    return type == kTypeNumericSeries || type == kTypeBoolSeries;
}

} // namespace

// Codes other than kTypeNumeric and kTypeBool come out as String, so an unknown code raises no
// error here.
std::string Maker_ReturnTypeDecl(int32_t returnType) {
    if (returnType == kTypeNumeric) return "Numeric";
    if (returnType == kTypeBool) return "Bool";
    return "String";
}

// ScriptCppMaker

void ScriptCppMaker::Reset() {
    m_outputs.clear();
    m_indicatorRefs.clear();
    m_indicatorPeriods.clear();
    m_funMaker.Reset();
    m_varMaker.Reset();
    m_paramMaker.Reset();
}

void ScriptCppMaker::AddParam(int type, const std::string& name, const std::string& init) {
    m_paramMaker.AddParam(type, name, init);
}

void ScriptCppMaker::AddParamName(const std::string& name) {
    m_paramMaker.AddParamName(name);
}

void ScriptCppMaker::AddVar(int type, const std::string& name, const std::string& init, bool watch) {
    m_varMaker.AddVar(type, name, init, watch);
}

bool ScriptCppMaker::AddVarChecked(int32_t type, const std::string& name, const std::string& init,
                                   bool watch) {
    return m_varMaker.AddVar(type, name, init, watch);
}

void ScriptCppMaker::AddFunction(const std::string& className, const std::string& memberName) {
    m_funMaker.AddFunction(className, memberName);
}

void ScriptCppMaker::AddIndicatorRef(const std::string& key, const std::string& text, int period) {
    // emplace inserts only a new key, and the period is stored only then, so text and period stay
    // a pair from the same call. After (K, A, 60), a call with (K, B, 300) changes nothing.
    if (m_indicatorRefs.emplace(key, text).second) m_indicatorPeriods[key] = period;
}

void ScriptCppMaker::AddOutput(const std::string& cppText, const std::string& scriptText) {
    // Outputs are compared by C++ text alone: two script spellings of one key give one entry,
    // which keeps the first spelling.
    const bool listed = std::any_of(m_outputs.begin(), m_outputs.end(),
                                    [&](const MakerOutput& output) { return output.cppText == cppText; });
    if (!listed) m_outputs.push_back(MakerOutput{cppText, scriptText});
}

std::vector<std::string> ScriptCppMaker::GetOutputs() const {
    std::vector<std::string> names;
    for (const MakerOutput& output : m_outputs)
        names.push_back(output.scriptText);
    return names;
}

std::vector<std::string> ScriptCppMaker::GetFunctionTypes() const {
    std::vector<std::string> types;
    for (const MakerFunction& function : m_funMaker.GetFunctionTypes())
        types.push_back(function.first);
    return types;
}

// Hands over the kind first, then lets each block maker store its text. MakeHeader reads those
// stored texts through GetText, so this has to run before it joins them.
void ScriptCppMaker::BuildParts() {
    m_paramMaker.SetKind(m_kind);
    m_varMaker.SetKind(m_kind);
    m_paramMaker.Build();
    m_funMaker.Build();
    m_varMaker.Build(m_debug);
}

std::string ScriptCppMaker::MakeHeader() {
    m_varMaker.SetKind(m_kind);
    BuildParts();
    return MakeHead() + MakeOutputVar() + m_paramMaker.GetText() + m_varMaker.GetText() +
           m_funMaker.GetText() + MakeClearFormulaData() + MakeTail();
}

std::string ScriptCppMaker::MakeHead() const {
    std::string text;
    // A function's text starts at its class line, so FunTemplate must already be declared wherever
    // that text is placed.
    if (!isFunction()) {
        text = "#include \"common.h\"\n#include \"standardFun.h\"\n#include \"userformula.h\"\n\n";
        if (m_debug) text += DebugSnippet_Record();
    }
    text += "class " + m_className + (isFunction() ? ":public FunTemplate\n" : ":public FormulaTemplate\n");
    return text + "{\n";
}

std::string ScriptCppMaker::MakeOutputVar() const {
    if (isFunction()) return {};
    std::string text = "public:\n\tvoid OutputVar()\n\t{\n";
    for (const MakerOutput& output : m_outputs)
        text += "\t\ttime_Value_type_map[" + output.cppText + "].clear();\n";
    for (const auto& [key, name] : m_indicatorRefs) {
        // "name@reference", with "|period" after the name when the script names one.
        const auto period = m_indicatorPeriods.find(key);
        // With name MA, key "K1" including its quotes and period 300, ref grows to MA|300@"K1",
        // and the erase below leaves MA|300@K1. Period 0 adds no suffix and gives MA@K1.
        std::string ref = name;
        if (period != m_indicatorPeriods.end() && period->second > 0)
            ref += "|" + std::to_string(period->second);
        ref += "@" + key;
        ref.erase(std::remove(ref.begin(), ref.end(), '"'), ref.end());
        text += "\t\tm_strIndicatorVec.push_back(" + CppText_Literal(ref) + ");\n";
    }
    return text + "\t}\n";
}

std::string ScriptCppMaker::MakeSetFormulaName() const {
    return "\tvoid SetFormulaName()\n\t{\n\t\tm_fomulaName=" + CppText_Literal(m_formulaName) +
           ";\n\t\tm_fomulaChName=" + CppText_Literal(m_displayName) + ";\n\t}\n";
}

std::string ScriptCppMaker::MakeTail() {
    return MakeConstructor() + MakeDestructor() + MakeSetFormulaName() + MakeCalculateDecl() + "};\n";
}

std::string ScriptCppMaker::MakeConstructor() const {
    std::string text = "public:\n\t" + m_className + "()\n\t{\n";
    if (isFunction())
        text += "\t\tFUN_INIT\n";
    else
        text += "\t\tFORMULA_INIT\n\t\tm_strCompileEngineVer=" + CppText_Literal(m_engineVersion) + ";\n";
    return text + "\t}\n";
}

std::string ScriptCppMaker::MakeDestructor() const {
    return "\t~" + m_className + "()\n\t{\n\t\tClearFormulaData();\n\t}\n";
}

std::string ScriptCppMaker::MakeCalculateDecl() {
    // A formula is declared Numeric whatever m_returnType holds; only a function uses it.
    if (!isFunction()) return "\tNumeric Calculate();\n";
    return "\t" + Maker_ReturnTypeDecl(m_returnType) + " Calculate(" + m_paramMaker.MakeArgList() + ");\n";
}

// The generated destructor calls this method too. Function objects are emptied through their own
// ClearFormulaData, and the FirstInitVar call is written last so that it runs after all the
// clears.
std::string ScriptCppMaker::MakeClearFormulaData() const {
    std::string text = "void ClearFormulaData()\n\t{\n";
    for (const MakerParam& param : m_paramMaker.GetParams()) {
        if (IsClearedSeries(param.type)) text += "\t\t" + param.name + ".clear();\n";
    }
    for (const MakerVar& var : m_varMaker.GetVars()) {
        if (IsClearedSeries(var.type)) text += "\t\t" + var.name + ".clear();\n";
    }
    for (const MakerFunction& function : m_funMaker.GetFunctions())
        text += "\t\t" + function.second + ".ClearFormulaData();\n";
    return text + "\t\nFirstInitVar();}\n";
}

// CppMaker

void CppMaker::Reset() {
    // m_templateText and m_headerMaker keep their values here; SetTemplateText and CopyHeaderMaker
    // have to replace them for the next class.
    m_body.clear();
    m_result.clear();
    m_className.clear();
    m_kind = kKindFormula;
    m_returnType = 4;
}

void CppMaker::CopyHeaderMaker(const ScriptCppMaker& maker) {
    // MakeCalculateHead calls MakeArgList, which changes its maker; working on a copy keeps that
    // away from the caller's object. Items added to the caller's maker later do not show up here.
    m_headerMaker = maker;
    m_kind = maker.GetKind();
    m_returnType = maker.GetReturnType();
}

std::string CppMaker::MakeIncludes() const {
    if (isFunction()) return {};
    return "#include \"stdafx.h\"\n#include \"" + m_className + ".h\"\n";
}

std::string CppMaker::GetTemplateText() const {
    return isFunction() ? std::string() : m_templateText;
}

std::string CppMaker::MakeCalculateHead() {
    // The formula form leaves two braces open, that of Calculate and that of the DataSize() test;
    // MakeCalculateTail closes both.
    if (!isFunction())
        return "Numeric " + m_className + "::Calculate()\n{\n\tCALCULATE_INIT\nif(DataSize()>0)\n{\n";
    ParamMaker& params = m_headerMaker.GetParamMaker();
    const std::string returnType = Maker_ReturnTypeDecl(m_returnType);
    std::string text = (returnType == "String" ? std::string("string ") : returnType + " ") + m_className +
                       "::Calculate(" + params.MakeArgList() + ")\n{\n\tCALCULATE_INIT\n";
    // MakeArgList above fills these names, so they are read only after it. Argument i belongs to
    // parameter i, and the double bound in the loop stops at the shorter list.
    const std::vector<std::string> argNames = params.GetArgNames();
    const std::vector<MakerParam>& list = params.GetParams();
    for (std::size_t i = 0; i < list.size() && i < argNames.size(); ++i) {
        if (IsClearedSeries(list[i].type))
            text += "SET_VALUE_TO_NS(" + argNames[i] + "," + list[i].name + ");\n";
    }
    return text;
}

std::string CppMaker::MakeCalculateTail() const {
    std::string text;
    // The callback text goes ahead of the return line, because nothing placed after the return
    // would run.
    if (m_headerMaker.GetDebugMode()) text += DebugSnippet_EndCallback();
    if (!isFunction()) {
        text += "\treturn 1;\n\t}\n\telse\n\t{\n\treturn 0.0;\n\t}\n";
    } else {
        // Gives a body that ends without returning a last return that fits the declared type, such
        // as false for Bool.
        const std::string returnType = Maker_ReturnTypeDecl(m_returnType);
        text += "\t\treturn " +
                std::string(returnType == "Numeric" ? "0.0" : (returnType == "Bool" ? "false" : "\"\"")) +
                ";\n";
    }
    return text + "};\n";
}

std::string CppMaker::MakeSource() {
    // The snapshot goes between head and body, so it lands inside the DataSize() block and runs
    // before the translated statements. Functions get none.
    std::string snapshot;
    if (m_headerMaker.GetDebugMode() && !isFunction())
        snapshot = m_headerMaker.GetParamMaker().MakeDebugSnapshot();
    m_result =
        MakeIncludes() + GetTemplateText() + MakeCalculateHead() + snapshot + m_body + MakeCalculateTail();
    return m_result;
}

} // namespace translator
