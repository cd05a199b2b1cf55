#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "translator/compile_errors.h"
#include "translator/declaration.h"
#include "translator/parse_node.h"
#include "translator/script_reader.h"

// The registry of a script's declared parameters and variables: checks each declaration, gives
// it its initial value, records it and hands it to the header emitter.

namespace translator {

inline constexpr int kSectionParams = 0;
inline constexpr int kSectionVars = 1;

// Value-node codes of literals, as the expression reader gives them.
inline constexpr int32_t kValueLiteral = 1;       // a number, True or False
inline constexpr int32_t kValueStringLiteral = 4; // a string literal

// Where registered declarations go to become members of the generated class.
class DeclarationSink {
public:
    virtual ~DeclarationSink() = default;
    virtual void AddParam(int type, const std::string& name, const std::string& init) = 0;
    virtual void AddParamName(const std::string& name) = 0;
    virtual void AddVar(int type, const std::string& name, const std::string& init, bool watch) = 0;
};

// The English form of a type word as written: its alias ("数值类型" -> "Numeric"), or, for the
// Chinese type keywords the alias table lacks ("字符串类型"), the keyword's English word.
std::string englishTypeWord(std::string_view written);

// The initial value a declaration of the type gets without one of its own.
std::string defaultInitial(int typeCode);

// Whether a declared initial value suits its type: Bool types take True or False; Numeric types
// digits with inner points; String types a quoted text; other types anything.
bool isValidInitial(std::string_view text, int typeCode);

class DeclarationRegistry {
public:
    // Errors go to `errors`; error 15 is reported at the reader's previous line.
    DeclarationRegistry(CompileErrors& errors, const ScriptReader& reader)
        : m_errors(errors), m_reader(reader) {}

    // Start of a run: both lists emptied.
    void reset();
    void setSink(DeclarationSink* sink) { m_sink = sink; }

    // Registers the declarations of a chain (statement nodes of code 0 or 1) in order, up to the
    // first that raised an error.
    void registerDeclarations(const ParseNode* first);
    // One declaration of section kSectionParams or kSectionVars.
    void registerDeclaration(int section, const ParseNode& node, int typeCode);

    // True when neither list holds the name (exact comparison).
    bool isNameFree(std::string_view name) const;
    // The record of that name in the section's list (exact comparison); null when none.
    const Declaration* findDeclaration(int section, std::string_view name) const;

    const std::vector<Declaration>& parameters() const { return m_params; }
    const std::vector<Declaration>& variables() const { return m_vars; }

private:
    CompileErrors& m_errors;
    const ScriptReader& m_reader;
    DeclarationSink* m_sink = nullptr;
    std::vector<Declaration> m_params;
    std::vector<Declaration> m_vars;
};

} // namespace translator
