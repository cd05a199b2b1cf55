#include "translator/class_makers.h"

#include <algorithm>

#include "translator/cpp_text.h"
#include "translator/debug_snippets.h"
#include "translator/word_tables.h"

namespace translator {

namespace {

std::string MemberLine(int32_t type, const std::string& name) {
    return std::string("\t").append(Maker_MemberTypeName(type)) + "  " + name + ";\n";
}

// One entry of a debug snapshot: its format piece and its argument. Texts are passed as C strings,
// since a string object cannot go through printf's variable arguments.
struct SnapshotEntry {
    std::string format;
    std::string argument;
};

std::string SnapshotText(const std::vector<SnapshotEntry>& entries, bool header) {
    std::string format;
    std::string arguments;
    for (const SnapshotEntry& entry : entries) {
        format += entry.format;
        if (!arguments.empty()) arguments += ",";
        arguments += entry.argument;
    }
    // Nothing to show still makes a valid call.
    if (entries.empty()) {
        format = "%s";
        arguments = "\"\"";
    }
    return header ? DebugSnippet_InlineHelpers(format, arguments)
                  : DebugSnippet_ParameterValues(format, arguments);
}

SnapshotEntry Snapshot(int32_t type, const std::string& name) {
    const std::string label = CppText_EscapeContent(name);
    switch (type) {
    case kTypeString:
        return {label + " =%s;", name + ".c_str()"};
    case kTypeBool:
        return {label + " =%d;", name};
    default:
        return {label + " =%.2f;", name};
    }
}

} // namespace

std::string Maker_MemberTypeName(int32_t typeCode) {
    return std::string(typeName(typeCode == kTypeGlobalNumeric ? kTypeNumeric : typeCode));
}

// ParamMaker

void ParamMaker::Reset() {
    m_paramNames.clear();
    m_argNames.clear();
    m_params.clear();
    m_text = "public:\n";
}

void ParamMaker::AddParam(int32_t type, const std::string& name, const std::string& init) {
    m_params.push_back(MakerParam{type, name, init});
}

std::string ParamMaker::MakeMembers() const {
    std::string text;
    for (const MakerParam& param : m_params) {
        if (!isFunction() || isSeriesType(param.type)) text += MemberLine(param.type, param.name);
    }
    return text;
}

std::string ParamMaker::MakeArgList() {
    std::string text;
    for (std::size_t i = 0; i < m_params.size(); ++i) {
        const MakerParam& param = m_params[i];
        std::string argName = param.name;
        std::string entry;
        if (param.type == kTypeNumericSeries || param.type == kTypeBoolSeries) {
            argName += std::to_string(i);
            entry = (param.type == kTypeNumericSeries ? "Numeric " : "Bool ") + argName;
        } else {
            entry = Maker_MemberTypeName(param.type) + "  " + argName;
        }
        if (!text.empty()) text += ",";
        text += entry;
        m_argNames.push_back(argName);
    }
    return text;
}

std::string ParamMaker::MakeIntoValueInit() const {
    if (isFunction()) return {};
    std::string text = "\tvoid IntoValueInit()\n\t{\n";
    for (const MakerParam& param : m_params) {
        if (isSeriesType(param.type))
            text +=
                "\t\t" + param.name + ".clear();\n\t\t" + param.name + ".push_back(" + param.init + ");\n";
        else
            text += "\t\t" + param.name + " = " + param.init + ";\n";
    }
    return text + "\t}\n";
}

std::string ParamMaker::MakeSetFormlaVarString() const {
    if (isFunction()) return {};
    std::string text = "\tvoid SetFormlaVarString()\n\t{\n";
    // Hosts show the parameters under the names the script declared.
    for (std::size_t i = 0; i < m_params.size(); ++i) {
        const MakerParam& param = m_params[i];
        const std::string& label = i < m_paramNames.size() ? m_paramNames[i] : param.name;
        if (param.type == kTypeNumeric)
            text += "\t\tSET_VAR_STRING(" + CppText_Literal(label) + "," + param.init + ");\n";
    }
    return text + "\t}\n";
}

std::string ParamMaker::MakeSetFormlaVar() const {
    if (isFunction()) return {};
    std::string text = "\tvoid SetFormlaVar(Numeric varValue)\n\t{\n\t\tPUSH_VAR_VALUE(varValue);\n";
    // Hosts push one value per Numeric parameter, in the order SetFormlaVarString named them, so
    // the index counts Numeric parameters only.
    int index = 0;
    for (const MakerParam& param : m_params) {
        if (param.type != kTypeNumeric) continue;
        text += "\t\tADD_VAR_VALUE(" + param.name + "," + std::to_string(index++) + ");\n";
    }
    return text + "\t}\n";
}

std::string ParamMaker::MakeDebugSnapshot() const {
    std::vector<SnapshotEntry> entries;
    for (const MakerParam& param : m_params) {
        if (!isSeriesType(param.type)) entries.push_back(Snapshot(param.type, param.name));
    }
    return SnapshotText(entries, false);
}

void ParamMaker::Build() {
    m_text =
        "public:\n" + MakeMembers() + MakeIntoValueInit() + MakeSetFormlaVarString() + MakeSetFormlaVar();
}

// VarMaker

void VarMaker::Reset() {
    m_vars.clear();
    m_text = "public:\n";
}

bool VarMaker::AddVar(int32_t type, const std::string& name, const std::string& init, bool watch) {
    const bool listed =
        std::any_of(m_vars.begin(), m_vars.end(), [&](const MakerVar& var) { return var.name == name; });
    if (listed) return false;
    m_vars.push_back(MakerVar{type, name, init, watch});
    return true;
}

std::string VarMaker::MakeMembers() const {
    std::string text;
    for (const MakerVar& var : m_vars)
        text += MemberLine(var.type, var.name);
    return text;
}

std::string VarMaker::MakeInitVar(bool debug) const {
    const auto isPlain = [](int32_t type) {
        return type == kTypeBool || type == kTypeNumeric || type == kTypeString;
    };
    std::string text = "\tvoid InitVar()\n\t{\n";
    for (const MakerVar& var : m_vars) {
        if (isPlain(var.type)) text += "\t\t" + var.name + " = " + var.init + ";\n";
    }
    text += "\t\tif(GetUpdateStatus())\n\t\t{\n";
    for (const MakerVar& var : m_vars) {
        if (isSeriesType(var.type)) text += "\t\tINSERT_DATA_AUTO(" + var.name + "," + var.init + ");\n";
    }
    text += "\t\t}\n\t}\n\tvoid FirstInitVar()\n\t{\n";
    for (const MakerVar& var : m_vars) {
        if (var.type == kTypeGlobalNumeric) text += "\t\t" + var.name + " = " + var.init + ";\n";
    }
    text += "\t}\n";
    if (!debug) return text;
    std::vector<SnapshotEntry> entries;
    for (const MakerVar& var : m_vars) {
        if (var.watch && isPlain(var.type)) entries.push_back(Snapshot(var.type, var.name));
    }
    for (const MakerVar& var : m_vars) {
        if (var.watch && var.type == kTypeGlobalNumeric) entries.push_back(Snapshot(var.type, var.name));
    }
    return text + SnapshotText(entries, true);
}

void VarMaker::Build(bool debug) {
    m_text = "public:\n" + MakeMembers() + MakeInitVar(debug);
}

// FunMaker

void FunMaker::Reset() {
    m_functions.clear();
    m_functionTypes.clear();
    m_text = "public:\n";
    m_counter = 1;
}

void FunMaker::AddFunction(const std::string& className, const std::string& memberName) {
    ++m_counter;
    m_functions.emplace_back(className, memberName);
    AddFunctionType(m_functions.back());
}

void FunMaker::AddFunctionType(const MakerFunction& function) {
    const bool listed = std::any_of(m_functionTypes.begin(), m_functionTypes.end(),
                                    [&](const MakerFunction& type) { return type.first == function.first; });
    if (!listed) m_functionTypes.push_back(function);
}

std::string FunMaker::MakeMembers() const {
    std::string text;
    for (const MakerFunction& function : m_functions)
        text += "\t" + function.first + "  " + function.second + ";\n";
    return text;
}

std::string FunMaker::MakeUseMap() const {
    std::string text = "\tvoid USE_MAP\n\t{\n";
    for (const MakerFunction& function : m_functions)
        text += "\t\tSET_PTR(" + function.second + ");\n";
    return text + "\t}\n";
}

void FunMaker::Build() {
    m_text = "public:\n" + MakeMembers() + MakeUseMap();
}

} // namespace translator
