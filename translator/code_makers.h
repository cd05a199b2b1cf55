#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "translator/class_makers.h"
#include "translator/declaration_registry.h"

// The header maker (ScriptCppMaker), which owns the three block makers, the outputs, the
// referenced indicators and the names, and assembles the generated header; and the source maker
// (CppMaker), which assembles the generated source around the translated body.

namespace translator {

// One output: the C++ text of its key and the argument as the script wrote it.
struct MakerOutput {
    std::string cppText;
    std::string scriptText;
};

class ScriptCppMaker : public DeclarationSink {
public:
    void SetClassName(const std::string& name) { m_className = name; }
    void SetFormulaName(const std::string& name) { m_formulaName = name; }
    void SetDisplayName(const std::string& name) { m_displayName = name; }
    void SetEngineVersion(const std::string& version) { m_engineVersion = version; }
    void SetKind(int32_t kind) { m_kind = kind; }
    void SetReturnType(int32_t type) { m_returnType = type; }
    void SetDebugMode(bool debug) { m_debug = debug; }
    void Reset();

    void AddParam(int type, const std::string& name, const std::string& init) override;
    void AddParamName(const std::string& name) override;
    void AddVar(int type, const std::string& name, const std::string& init, bool watch) override;
    // AddVar's answer for the parser: false when the name was taken.
    bool AddVarChecked(int32_t type, const std::string& name, const std::string& init, bool watch);
    void AddFunction(const std::string& className, const std::string& memberName);
    // Keeps the first text of a key.
    // An indicator the formula imports under `key`; `period` in seconds, 0 for the formula's own.
    void AddIndicatorRef(const std::string& key, const std::string& text, int period = 0);
    void AddOutput(const std::string& cppText, const std::string& scriptText);

    // The outputs as the script wrote them, in order of first appearance.
    std::vector<std::string> GetOutputs() const;
    std::vector<std::string> GetFunctionTypes() const;
    int32_t GetFunctionCount() const { return m_funMaker.GetCounter(); }
    const std::map<std::string, std::string>& GetIndicatorRefs() const { return m_indicatorRefs; }
    const std::string& GetClassName() const { return m_className; }
    int32_t GetKind() const { return m_kind; }
    int32_t GetReturnType() const { return m_returnType; }
    bool GetDebugMode() const { return m_debug; }
    ParamMaker& GetParamMaker() { return m_paramMaker; }
    const VarMaker& GetVarMaker() const { return m_varMaker; }

    void BuildParts();
    std::string MakeHeader();
    std::string MakeHead() const;
    std::string MakeOutputVar() const;
    std::string MakeSetFormulaName() const;
    std::string MakeTail();
    std::string MakeConstructor() const;
    std::string MakeDestructor() const;
    std::string MakeCalculateDecl();
    std::string MakeClearFormulaData() const;

private:
    bool isFunction() const { return m_kind == kKindFunction; }

    std::vector<MakerOutput> m_outputs;
    std::map<std::string, std::string> m_indicatorRefs;
    std::map<std::string, int> m_indicatorPeriods;
    std::string m_formulaName;
    std::string m_displayName;
    std::string m_className;
    std::string m_engineVersion;
    FunMaker m_funMaker;
    VarMaker m_varMaker;
    ParamMaker m_paramMaker;
    int32_t m_kind = kKindFormula;
    int32_t m_returnType = 4;
    bool m_debug = false;
};

// The return type of a function's Calculate as the header declares it, and as the source
// defines it (lower-case "string ").
std::string Maker_ReturnTypeDecl(int32_t returnType);

class CppMaker {
public:
    void Reset();
    void SetClassName(const std::string& name) { m_className = name; }
    void AppendBody(const std::string& text) { m_body += text; }
    void SetTemplateText(const std::string& text) { m_templateText = text; }
    // A copy of the header maker, with its kind and return type.
    void CopyHeaderMaker(const ScriptCppMaker& maker);
    std::string MakeIncludes() const;
    std::string GetTemplateText() const;
    std::string MakeCalculateHead();
    std::string MakeCalculateTail() const;
    std::string MakeSource();

private:
    bool isFunction() const { return m_kind == kKindFunction; }

    std::string m_body;
    std::string m_result;
    std::string m_className;
    std::string m_templateText;
    ScriptCppMaker m_headerMaker;
    int32_t m_kind = kKindFormula;
    int32_t m_returnType = 4;
};

} // namespace translator
