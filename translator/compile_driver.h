#pragma once

#include <memory>
#include <string>

#include "translator/aliases.h"
#include "translator/code_makers.h"
#include "translator/compile_errors.h"
#include "translator/declaration_registry.h"
#include "translator/function_library.h"
#include "translator/script_reader.h"
#include "translator/scriptweld.h"

// The translator's state and the compile driver that runs the passes in order. The translator
// works on the script text in memory; it writes no file.

namespace translator {

class CompileDriver {
public:
    // `library` null: the function library formula.db below the program folder.
    explicit CompileDriver(std::unique_ptr<FunctionLibrary> library = nullptr);

    int compile(const KWsyntax_InParam& in, KWsyntax_OutParam& out);
    bool indicatorType(const KWsyntax_InParam& in, const std::string& name, std::string& text);
    void setDebugMode(bool debug) { m_debug = debug; }

private:
    // Driver steps up to the declaration pass; the normalised text is left in `text`.
    void runDeclarations(const KWsyntax_InParam& in, std::string& text);
    void runTranslation(const KWsyntax_InParam& in, const std::string& text);
    std::string loadClassTemplate(const std::string& className) const;

    std::unique_ptr<CachedLibrary> m_library;
    ScriptReader m_reader;
    CompileErrors m_errors;
    DeclarationRegistry m_registry{m_errors, m_reader};
    AliasRecord m_aliases;
    ScriptCppMaker m_header;
    CppMaker m_source;
    bool m_debug = false;
};

// The begin/end check on comment-free text: error 0 when "begin" or "end" does not occur at all,
// error 1 for every standalone occurrence after the first.
bool CompileDriver_CheckBeginEnd(const std::string& filtered, CompileErrors& errors);

} // namespace translator
