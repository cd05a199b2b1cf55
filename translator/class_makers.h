#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// The three blocks of a generated class that the parser fills item by item: parameters,
// variables and member function objects. Each builds its block's text on demand.

namespace translator {

inline constexpr int32_t kKindFormula = 0;
inline constexpr int32_t kKindFunction = 1;
inline constexpr int32_t kKindIndicatorFormula = 2;

// The type name a member of the type code is declared with (GlobalNumeric as "Numeric").
std::string Maker_MemberTypeName(int32_t typeCode);

struct MakerParam {
    int32_t type = 0;
    std::string name;
    std::string init;
};

struct MakerVar {
    int32_t type = 0;
    std::string name;
    std::string init;
    bool watch = false;
};

// (class name, member name)
using MakerFunction = std::pair<std::string, std::string>;

class ParamMaker {
public:
    void Reset();
    void AddParam(int32_t type, const std::string& name, const std::string& init);
    void AddParamName(const std::string& name) { m_paramNames.push_back(name); }
    const std::vector<std::string>& GetParamNames() const { return m_paramNames; }
    const std::vector<std::string>& GetArgNames() const { return m_argNames; }
    const std::vector<MakerParam>& GetParams() const { return m_params; }

    std::string MakeMembers() const;
    // The argument list of a function's Calculate; remembers one argument name per parameter.
    std::string MakeArgList();
    std::string MakeIntoValueInit() const;
    std::string MakeSetFormlaVarString() const;
    std::string MakeSetFormlaVar() const;
    // The parameter snapshot of the debug source: every parameter that is not a series.
    std::string MakeDebugSnapshot() const;
    void Build();
    const std::string& GetText() const { return m_text; }
    void SetKind(int32_t kind) { m_kind = kind; }

private:
    bool isFunction() const { return m_kind == kKindFunction; }

    std::vector<std::string> m_paramNames;
    std::vector<std::string> m_argNames;
    std::vector<MakerParam> m_params;
    std::string m_text = "public:\n";
    int32_t m_kind = kKindFormula;
};

class VarMaker {
public:
    void Reset();
    // False (nothing changed) when a variable of that name is already listed.
    bool AddVar(int32_t type, const std::string& name, const std::string& init, bool watch);
    std::string MakeMembers() const;
    std::string MakeInitVar(bool debug) const;
    void Build(bool debug);
    const std::string& GetText() const { return m_text; }
    void SetKind(int32_t kind) { m_kind = kind; }
    const std::vector<MakerVar>& GetVars() const { return m_vars; }

private:
    std::vector<MakerVar> m_vars;
    std::string m_text = "public:\n";
    int32_t m_kind = kKindFormula;
};

class FunMaker {
public:
    void Reset();
    void AddFunction(const std::string& className, const std::string& memberName);
    int32_t GetCounter() const { return m_counter; }
    std::string MakeMembers() const;
    std::string MakeUseMap() const;
    void Build();
    const std::string& GetText() const { return m_text; }
    const std::vector<MakerFunction>& GetFunctions() const { return m_functions; }
    const std::vector<MakerFunction>& GetFunctionTypes() const { return m_functionTypes; }

private:
    void AddFunctionType(const MakerFunction& function);

    std::vector<MakerFunction> m_functions;
    std::vector<MakerFunction> m_functionTypes;
    int32_t m_counter = 1;
    std::string m_text = "public:\n";
};

} // namespace translator
