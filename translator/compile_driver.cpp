/*
 * Drives the translation of one script: the declaration pass fills the registry and header maker,
 * the translation pass adds the body, and the makers then produce header and source text. Reader,
 * errors, registry, aliases and makers are members shared by the passes and by successive calls.
 * runDeclarations resets them, so it has to come before runTranslation. indicatorType goes through
 * the same two passes to look up a single indicator, and so replaces the state left by an earlier
 * compile.
 */
#include "translator/compile_driver.h"

#include <cstdio>
#include <fstream>
#include <sstream>

#include "platform/program_dir.h"
#include "translator/comment_filter.h"
#include "translator/cpp_text.h"
#include "translator/gbk_text.h"
#include "translator/parser.h"
#include "translator/word_tables.h"

namespace translator {

namespace {

constexpr const char* kClassTemplatePath = "system/formula/lib/formula.zep";

// The end of the text counts as an edge, and so do space, line feed and carriage return. Other
// characters, tabs and semicolons among them, do not.
bool IsStandaloneEdge(const std::string& text, std::size_t index) {
    if (index >= text.size()) return true;
    const char c = text[index];
    return c == ' ' || c == '\n' || c == '\r';
}

} // namespace

bool CompileDriver_CheckBeginEnd(const std::string& filtered, CompileErrors& errors) {
    const std::string lowered = Gbk_ToLower(filtered);
    bool ok = true;
    for (const std::string word : {"begin", "end"}) {
        std::size_t at = lowered.find(word);
        if (at == std::string::npos) {
            errors.raise(kErrMissingBody, word, 0);
            ok = false;
            continue;
        }
        // In "begin end end" the word "end" stands alone at 6 and at 10; the second raises the
        // count to 2 and gives one error. A hit inside a longer word, as in "append", is not
        // counted.
        int standalone = 0;
        for (; at != std::string::npos; at = lowered.find(word, at + 1)) {
            const bool before = at == 0 || IsStandaloneEdge(lowered, at - 1);
            if (!before || !IsStandaloneEdge(lowered, at + word.size())) continue;
            if (++standalone > 1) {
                errors.raise(kErrDuplicateDefinition, word, 0);
                ok = false;
            }
        }
    }
    return ok;
}

// Wraps the given library, or the default one, in a cache. The mapper captures this and the
// registry is given the address of m_header, so the driver must stay at the same address once
// built.
CompileDriver::CompileDriver(std::unique_ptr<FunctionLibrary> library)
    : m_library(std::make_unique<CachedLibrary>(library ? std::move(library)
                                                        : std::make_unique<FormulaDbLibrary>())) {
    m_errors.setDetailMapper(
        [this](std::string_view detail) { return Parser::scriptName(m_registry, m_aliases, detail); });
    m_registry.setSink(&m_header);
}

void CompileDriver::runDeclarations(const KWsyntax_InParam& in, std::string& text) {
    text = normaliseWidth(in.m_strScript);
    m_library->clear();
    m_header.Reset();
    m_source.Reset();
    m_aliases.clear();
    m_registry.reset();
    m_errors.reset();
    m_header.SetKind(in.m_nKind);
    // Holds for the declaration pass only; runTranslation sets the caller's return type.
    m_header.SetReturnType(4);
    m_header.SetDebugMode(m_debug);
    // The class name becomes C++ code: nothing but an identifier may stand there.
    if (!CppText_IsIdentifier(in.m_strClassName)) {
        m_errors.raise(kErrUnexpectedToken, in.m_strClassName, 0);
        return;
    }
    m_reader.setText(text);
    Parser declarations(
        ParserContext{m_reader, m_errors, m_registry, m_header, *m_library, m_aliases, in.m_nKind, m_debug});
    declarations.runDeclarationPass();
    if (!m_errors.empty()) return;
    // Works on text itself, which the caller then passes to runTranslation; with errors the text
    // stays as normalised.
    applyAliases(text, m_registry.parameters(), m_registry.variables(), m_aliases);
}

void CompileDriver::runTranslation(const KWsyntax_InParam& in, const std::string& text) {
    // The reader is loaded again because the declaration pass has consumed it and the aliases may
    // have changed the text.
    m_reader.setText(text);
    m_header.SetClassName(in.m_strClassName);
    m_header.SetFormulaName(in.m_strFormulaName);
    m_header.SetDisplayName(in.m_strDisplayName);
    m_header.SetEngineVersion(in.m_strEngineVer);
    m_header.SetKind(in.m_nKind);
    m_header.SetReturnType(in.m_nReturnType);
    Parser translation(
        ParserContext{m_reader, m_errors, m_registry, m_header, *m_library, m_aliases, in.m_nKind, m_debug});
    translation.runTranslationPass(m_source);
}

// A template that cannot be opened gives a line on stderr and an empty string, not a compile
// error, so the source is then built without it.
std::string CompileDriver::loadClassTemplate(const std::string& className) const {
    const std::string path = platform::ProgramDir() + kClassTemplatePath;
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        std::fprintf(stderr, "File %s not found\n", path.c_str());
        return {};
    }
    std::ostringstream content;
    content << file.rdbuf();
    std::string text = content.str();
    replaceWord(text, "_CLASSNAME_", className);
    return text;
}

// Returns -1 for an empty engine version, before out is touched, and otherwise the number of
// errors, 0 meaning success. Errors from the translation pass do not stop the output: header and
// source are still filled in, so callers must look at the result before using them.
int CompileDriver::compile(const KWsyntax_InParam& in, KWsyntax_OutParam& out) {
    if (in.m_strEngineVer.empty()) return -1;
    out.m_strHeader.clear();
    out.m_strSource.clear();
    out.m_vecParams.clear();
    out.m_vecErrors.clear();
    out.m_vecFunTypes.clear();

    std::string text;
    runDeclarations(in, text);
    const auto fail = [&] {
        out.m_vecErrors = m_errors.list();
        return static_cast<int>(out.m_vecErrors.size());
    };
    if (!m_errors.empty()) return fail();
    std::string filtered;
    // The filtered copy serves only the begin/end check; the translation pass reads the text with
    // its comments.
    filterComment(text, filtered);
    if (!CompileDriver_CheckBeginEnd(filtered, m_errors)) return fail();

    runTranslation(in, text);
    m_source.SetClassName(in.m_strClassName);
    m_source.SetTemplateText(loadClassTemplate(in.m_strClassName));
    // Taken after runTranslation, since the copy would miss whatever the pass adds to m_header
    // later.
    m_source.CopyHeaderMaker(m_header);

    out.m_strHeader = m_header.MakeHeader();
    out.m_strSource = m_source.MakeSource();
    out.m_vecErrors = m_errors.list();
    out.m_strClassName = in.m_strClassName;
    for (const Declaration& param : m_registry.parameters())
        out.m_vecParams.push_back(ParamInfo{typeCode(param.m_strType), param.m_strName, param.m_strInit});
    for (const std::string& output : m_header.GetOutputs())
        out.m_vecOutputs.push_back(output);
    out.m_vecFunTypes = m_header.GetFunctionTypes();
    out.m_nReturnType = in.m_nReturnType;
    return static_cast<int>(out.m_vecErrors.size());
}

bool CompileDriver::indicatorType(const KWsyntax_InParam& in, const std::string& name, std::string& text) {
    if (in.m_nKind != kKindIndicatorFormula) return false;
    std::string script;
    runDeclarations(in, script);
    if (!m_errors.empty()) return false;
    // A plain text search rules out scripts that cannot match before the costlier translation pass
    // is run.
    if (findNoCase(script, name) == std::string::npos ||
        findNoCase(script, "Create_Indicator") == std::string::npos)
        return false;
    const Declaration* declared = nullptr;
    for (const auto* list : {&m_registry.parameters(), &m_registry.variables()}) {
        for (const Declaration& declaration : *list) {
            // The first match wins, and parameters are searched before variables. On a false
            // result the caller's text is left unchanged.
            if (declared == nullptr && Gbk_EqualNoCase(declaration.m_strName, name)) declared = &declaration;
        }
    }
    if (declared == nullptr || typeCode(declared->m_strType) != kTypeIndicator) return false;
    runTranslation(in, script);
    for (const auto& [key, indicator] : m_header.GetIndicatorRefs()) {
        if (Gbk_EqualNoCase(key, declared->m_strEmitName)) {
            text = indicator;
            return true;
        }
    }
    return false;
}

} // namespace translator
