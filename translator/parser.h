#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "translator/aliases.h"
#include "translator/code_makers.h"
#include "translator/compile_errors.h"
#include "translator/declaration_registry.h"
#include "translator/function_library.h"
#include "translator/lexer.h"
#include "translator/parse_node.h"
#include "translator/script_reader.h"

// The recursive-descent parser of the two translation passes. Pass 1 reads the declaration
// sections and registers them; pass 2 steps over them and translates the Begin block statement by
// statement into C++ text, reporting every member the class needs to the header maker. The first
// recorded error ends a pass.

namespace translator {

// What one parser works with; all of it belongs to the translator and outlives the parser.
struct ParserContext {
    ScriptReader& reader;
    CompileErrors& errors;
    DeclarationRegistry& registry;
    ScriptCppMaker& header;
    FunctionLibrary& library;
    const AliasRecord& aliases;
    int32_t kind = kKindFormula;
    bool debug = false;
};

class Parser {
public:
    explicit Parser(ParserContext context);

    // Pass 1; true when no error was recorded.
    bool runDeclarationPass();
    // Pass 2: the statements of every Begin block go to the source maker's body.
    void runTranslationPass(CppMaker& source);

    // A generated name back in the script's own words, for error details.
    static std::string scriptName(const DeclarationRegistry& registry, const AliasRecord& aliases,
                                  std::string_view name);

private:
    using NodePtr = std::unique_ptr<ParseNode>;

    // Tokens and errors.
    void next();
    int peek();
    bool stopped() const { return !m_ctx.errors.empty(); }
    int line() const { return m_ctx.reader.currentLine(); }
    int previousLine() const { return m_ctx.reader.previousLine(); }
    void match(int token);
    void matchOptional(int token);
    void unexpected();
    void error(int code, std::string_view name, int atLine);

    // Declarations.
    void readSection(int section, bool checks);
    void readDeclaration(int section, bool checks);

    // Statements.
    std::vector<std::string> statementList();
    std::string statement();
    std::string returnStatement();
    std::string assignment();
    std::string callStatement();
    std::string ifStatement();
    std::string whileStatement();
    std::string forStatement();
    std::string loopControl();
    std::string valueReport(const std::string& target) const;
    // A statement with its debug callbacks, braced where it is the single body of an If.
    std::string debugStatement(const std::string& text) const;

    // Expressions.
    NodePtr expression();
    static constexpr int kPrimaryLevel = 4;
    bool isOperatorOf(int level) const;
    NodePtr binaryLevel(int level);
    NodePtr primary();
    NodePtr binary(NodePtr left, int op, const std::string& opWord, NodePtr right);
    NodePtr name();
    NodePtr plainName(const std::string& written, const std::string& emitted, int type);
    NodePtr seriesAccess(const std::string& emitted, int type);
    NodePtr indicatorReference(const std::string& written, bool mustBeDeclared);
    NodePtr call(const std::string& written, const std::string& emitted);
    NodePtr createIndicator(std::vector<NodePtr>& args);
    NodePtr libraryCall(const std::string& written, const std::string& callName, const FunctionEntry& entry,
                        std::vector<NodePtr>& args, bool withHolder);
    NodePtr functionObject(const std::string& className, std::vector<NodePtr>& args);
    NodePtr bareCall(const std::string& written);
    // The word lookup of plain names and assignment targets; false after error 12.
    bool wordLookup(const std::string& written, std::string& text);
    std::string assignmentTarget(const std::string& written, int atLine);
    std::string argumentText(const ParseNode& arg, std::string& prefixes);
    std::string newMemberName(const std::string& className) const;

    // Declared names, compared without regard to ASCII case.
    const Declaration* findDeclared(std::string_view name) const;
    const Declaration* findByEmitName(std::string_view name) const;
    std::string emittedName(const std::string& name) const;
    int typeOf(const std::string& emitted) const;

    NodePtr newValue(int32_t code) const;

    ParserContext m_ctx;
    Lexer m_lexer;
    int m_token = 0;
    std::string m_text;
    long m_tokenCount = 0;
    bool m_inLoop = false;
    bool m_inReturn = false;
    int m_indent = 0;
    int m_braces = 0;
    int m_pending = 0;
    int m_holderCounter = 0;
};

} // namespace translator
