/*
 * Translates a script into C++ text by recursive descent, holding one current token in m_token and
 * m_text. The declaration pass fills the registry, and the translation pass reads the same
 * sections again without registering, then turns the statements into text; it needs the registry
 * filled, because names and types are resolved there. Statement methods return text, while
 * expression methods return nodes: codeText alone is an expression, but next to a valueText it
 * holds statements that must run first. Errors go to the shared error list, and methods test
 * stopped() after a step before they use its result.
 */
#include "translator/parser.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "translator/cpp_text.h"
#include "translator/debug_snippets.h"
#include "translator/gbk_text.h"
#include "translator/keywords.h"
#include "translator/tokens.h"
#include "translator/word_tables.h"

namespace translator {

namespace {

constexpr std::string_view kArgumentCountDetail = "参数个数不符合";
// An indicator imported under this name offers only the members that dataSeriesText knows;
// indicatorReference() checks this.
constexpr std::string_view kKlinePseudoIndicator = "K线";

// An empty node is how primary() says that no operand was there. Callers turn it into the error
// that fits their place, such as a missing expression or a wrong argument count.
bool IsEmpty(const ParseNode& node) {
    return node.codeText.empty() && node.valueText.empty();
}

// The text an operand stands for inside a larger text.
std::string OperandText(const ParseNode& node) {
    return CppText_TabsToBlanks(node.valueText.empty() ? node.codeText : node.valueText);
}

// The statements an operand needs to run first.
std::string OperandPrefix(const ParseNode& node) {
    return node.valueText.empty() ? std::string() : node.codeText;
}

std::string Join(const std::vector<std::string>& texts, std::string_view separator = {}) {
    std::string out;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        if (i != 0) out += separator;
        out += texts[i];
    }
    return out;
}

// True for empty text as well, so name() also treats a bare "Data" as a data source.
bool IsAllDigits(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Names that the import text and the import keys cannot carry.
bool IsImportName(std::string_view text) {
    // The "@" is excluded because GetIndicatorValue keys join the reference and the member with
    // it. The cast to unsigned keeps GBK bytes from counting as control characters.
    return !text.empty() && std::none_of(text.begin(), text.end(), [](char c) {
        return c == '"' || c == '\\' || c == '|' || c == '@' || static_cast<unsigned char>(c) < 0x20;
    });
}

// The default stands for kTokEqual. kTokNotEqual does not get here, since binary() writes it as an
// ordinary operator.
std::string CompareName(int token) {
    switch (token) {
    case kTokGreater:
        return "COMPARE_GREATER";
    case kTokGreaterEqual:
        return "COMPARE_GREATER_EQUAL";
    case kTokLess:
        return "COMPARE_LESS";
    case kTokLessEqual:
        return "COMPARE_LESS_EQUAL";
    default:
        return "COMPARE_EQUAL";
    }
}

// These two words are written between their operands, as in "a CrossOver b", so the lexer delivers
// them as identifiers and the parser must recognise them as operators.
bool IsCrossWord(std::string_view word) {
    return Gbk_EqualNoCase(word, "CrossOver") || Gbk_EqualNoCase(word, "CrossUnder");
}

// References are emitted by their bare name, both when read and when assigned, without the
// accessor that a series needs.
bool IsRefType(int type) {
    return type == kTypeBoolRef || type == kTypeNumericRef || type == kTypeStringRef;
}

} // namespace

Parser::Parser(ParserContext context) : m_ctx(context), m_lexer(context.reader, context.errors) {}

std::string Parser::scriptName(const DeclarationRegistry& registry, const AliasRecord& aliases,
                               std::string_view name) {
    // Goes from the emitted name back to the script's own, so that messages show the word the
    // script used. Parameters are searched before variables, then the aliases; a name found
    // nowhere is returned as it is.
    for (const auto* list : {&registry.parameters(), &registry.variables()}) {
        for (const Declaration& declaration : *list) {
            if (Gbk_EqualNoCase(declaration.m_strEmitName, name)) return declaration.m_strName;
        }
    }
    if (std::optional<std::string> alias = aliases.aliasFor(name)) return *alias;
    return std::string(name);
}

// Tokens and errors

void Parser::next() {
    // Every consumed token passes through here, so statementList() can tell from the counter
    // whether a statement made progress. Looking ahead with peek() leaves the counter alone.
    m_token = m_lexer.nextToken();
    m_text = m_lexer.tokenText();
    ++m_tokenCount;
}

int Parser::peek() {
    return m_lexer.nextToken(true);
}

void Parser::error(int code, std::string_view name, int atLine) {
    m_ctx.errors.raise(code, name, atLine);
}

// The lexer's mark chooses the outcome: quiet suppresses the report, kOverflowed reports a token
// that is too long, and the normal mark reports an unexpected one.
void Parser::unexpected() {
    const int mark = m_lexer.overflowMark();
    if (mark == kReportQuiet) return;
    const std::string dump = dumpToken(m_token, scriptName(m_ctx.registry, m_ctx.aliases, m_text));
    if (mark == kOverflowed)
        m_ctx.errors.raiseText(kErrTokenTooLong, "参数太长:\t" + dump, line());
    else
        m_ctx.errors.raiseText(kErrUnexpectedToken, "意外标识符:\t" + dump, line());
}

// Moves on only when the token is the expected one; after a mismatch the current token stays. The
// four closing symbols are reported as missing by name, and other mismatches go through
// unexpected().
void Parser::match(int token) {
    if (m_token == token) {
        next();
        return;
    }
    const char* symbol = nullptr;
    switch (token) {
    case kTokRightParen:
        symbol = ")";
        break;
    case kTokRightBrace:
        symbol = "}";
        break;
    case kTokRightBracket:
        symbol = "]";
        break;
    case kTokSemicolon:
        symbol = ";";
        break;
    default:
        unexpected();
        return;
    }
    m_ctx.errors.raiseText(kErrMissingToken, "缺少符号->" + dumpToken(token, symbol), line());
}

void Parser::matchOptional(int token) {
    if (m_token != token) return;
    // The mark is quiet only while the next token is read. If the lexer overflows in that time,
    // the mark is kOverflowed afterwards and the last test leaves it standing; an overflow noted
    // earlier is kept in the same way.
    const int mark = m_lexer.overflowMark();
    if (mark == kReportNormal) m_lexer.setOverflowMark(kReportQuiet);
    next();
    if (m_lexer.overflowMark() == kReportQuiet) m_lexer.setOverflowMark(kReportNormal);
}

// Declared names

const Declaration* Parser::findDeclared(std::string_view name) const {
    // Searches by the name in the script, parameters before variables, so a parameter wins when
    // both lists hold the name. The result points at the registry's own entry.
    for (const auto* list : {&m_ctx.registry.parameters(), &m_ctx.registry.variables()}) {
        for (const Declaration& declaration : *list) {
            if (Gbk_EqualNoCase(declaration.m_strName, name)) return &declaration;
        }
    }
    return nullptr;
}

const Declaration* Parser::findByEmitName(std::string_view name) const {
    for (const auto* list : {&m_ctx.registry.parameters(), &m_ctx.registry.variables()}) {
        for (const Declaration& declaration : *list) {
            if (Gbk_EqualNoCase(declaration.m_strEmitName, name)) return &declaration;
        }
    }
    return nullptr;
}

// Names that are not declared come back unchanged, so library words can take the same path as
// declared ones.
std::string Parser::emittedName(const std::string& name) const {
    const Declaration* declaration = findDeclared(name);
    return declaration != nullptr ? declaration->m_strEmitName : name;
}

// Expects the emitted name, so callers run emittedName() first. kTypeVoid means "not declared",
// and plainName() relies on that when it gives library words the numeric type.
int Parser::typeOf(const std::string& emitted) const {
    const Declaration* declaration = findByEmitName(emitted);
    return declaration != nullptr ? typeCode(declaration->m_strType) : kTypeVoid;
}

// Unlike newValueNode this lets a failed allocation throw, so the result is never null and callers
// use it without a test.
Parser::NodePtr Parser::newValue(int32_t code) const {
    return std::make_unique<ParseNode>(kValueNode, code, line());
}

// Pass 1 and the declaration sections

bool Parser::runDeclarationPass() {
    // Stops at the first token that opens no section, normally Begin, so statement bodies are left
    // to the translation pass.
    next();
    while (!stopped() && (m_token == kTokParams || m_token == kTokVars)) {
        const int section = m_token == kTokParams ? kSectionParams : kSectionVars;
        next();
        matchOptional(kTokColon);
        readSection(section, true);
    }
    return !stopped();
}

void Parser::readSection(int section, bool checks) {
    // A parameter section ends at Vars or Begin, a variable section at Begin alone. In "Params
    // Numeric Len(20); Vars ..." the token after the semicolon is Vars, so control returns to the
    // pass, which opens the next section.
    const auto ends = [&] {
        return m_token == kTokBegin || (section == kSectionParams && m_token == kTokVars);
    };
    if (ends()) return;
    readDeclaration(section, checks);
    while (!stopped()) {
        // readDeclaration() leaves its closing semicolon as the current token; anything else here
        // means that there is no further declaration to read.
        if (m_token == kTokBegin || m_token == kTokVars || m_token != kTokSemicolon) return;
        next();
        if (ends()) return;
        // Reached for a Vars inside a variable section. The declaration pass reports it; the
        // translation pass reads with checks off and just returns.
        if (m_token == kTokVars) {
            if (checks) error(kErrUnexpectedToken, m_text, line());
            return;
        }
        if (!Token_IsTypeWord(m_token)) {
            error(kErrUnknownName, m_text, line());
            return;
        }
        readDeclaration(section, checks);
    }
}

void Parser::readDeclaration(int section, bool checks) {
    // Taken from the current token before it is consumed. Series types are refused as parameters
    // unless the script is of the function kind.
    const bool seriesWord =
        m_token == kTokBoolSeries || m_token == kTokNumericSeries || m_token == kTokStringSeries;
    if (checks && section == kSectionParams && m_ctx.kind != kKindFunction && seriesWord) {
        error(kErrIllegalType, m_text, line());
        return;
    }
    if (!Token_IsTypeWord(m_token)) {
        unexpected();
        return;
    }
    ParseNode node(kStatementNode, section, line());
    node.typeWord = m_text;
    next();
    matchOptional(kTokColon);
    // The name is copied before match() replaces m_text, and the name checks come before match()
    // as well. A keyword used as a name is therefore reported as a bad name, not as an unexpected
    // token.
    node.name = m_text;
    node.line = line();
    if (checks) {
        if (m_ctx.library.isLibraryFunction(node.name)) {
            error(kErrFunctionName, node.name, line());
            return;
        }
        if (isKeyword(node.name) || isAliasWord(node.name) || isReservedWord(node.name)) {
            error(kErrKeywordName, node.name, line());
            return;
        }
    }
    match(kTokIdentifier);
    if (stopped()) return;
    if (m_token == kTokLeftParen) {
        next();
        // The initial value is a single operand: in "Len(1+2)" the match below meets "+" and
        // reports the missing ")".
        node.sub = primary();
        match(kTokRightParen);
        if (stopped()) return;
    }
    if (m_token != kTokSemicolon) {
        // A missing semicolon shows up only at the following token, which may stand on a later
        // line, so the previous line is reported.
        error(kErrMissingToken, ";", previousLine());
        return;
    }
    // The type word is brought to its English form before the type code is looked up, so a Chinese
    // type word gives the same code.
    if (checks) m_ctx.registry.registerDeclaration(section, node, typeCode(englishTypeWord(node.typeWord)));
}

// Pass 2 and the statements

void Parser::runTranslationPass(CppMaker& source) {
    m_inLoop = false;
    next();
    // Sections and Begin bodies may alternate. statementList() stops in front of End, so the next
    // turn finds neither a section nor Begin and leaves the loop with End as the current token.
    for (;;) {
        while (!stopped() && (m_token == kTokParams || m_token == kTokVars)) {
            const int section = m_token == kTokParams ? kSectionParams : kSectionVars;
            next();
            matchOptional(kTokColon);
            readSection(section, false);
        }
        if (stopped()) return;
        if (m_token != kTokBegin) break;
        next();
        m_indent = 1;
        m_braces = 0;
        const std::vector<std::string> statements = statementList();
        if (stopped()) return;
        for (const std::string& text : statements)
            source.AppendBody(text);
    }
    if (m_token != kTokEnd) m_ctx.errors.raiseText(kErrMissingBody, "函数体不完整\n", line());
    if (stopped()) return;
    next();
    matchOptional(kTokDot);
    // A count other than zero means that a brace opened in a body was not closed before End.
    if (m_braces != 0) error(kErrBrackets, "}", line());
}

std::vector<std::string> Parser::statementList() {
    std::vector<std::string> list;
    const auto read = [&] {
        const long before = m_tokenCount;
        std::string text = statement();
        if (!text.empty()) list.push_back(std::move(text));
        // A token no statement can start with (a stray Begin) must not stall the list.
        if (m_tokenCount == before && !stopped() && m_token != kTokSemicolon && m_token != kTokRightBrace &&
            m_token != kTokEnd && m_token != kTokElse && m_token != kTokEof)
            m_ctx.errors.raiseText(kErrUnexpectedToken, "意外标识符:\t" + dumpToken(m_token, m_text), line());
    };
    // The first read is unconditional, which is how a lone ";" becomes an empty statement. An
    // empty body is fine too: statement() returns no text for End or "}" and the progress check
    // excuses both.
    read();
    while (m_token != kTokEof && m_token != kTokEnd) {
        if (m_token == kTokElse || stopped()) break;
        if (m_token == kTokSemicolon) {
            next();
            // m_pending counts bodies without braces. In "If(a) x=1; y=2;" the If sets it to 1,
            // the first semicolon brings it to 0 and ends the inner list, and "y=2" belongs to the
            // surrounding list.
            if (m_pending > 0 && --m_pending == 0) break;
            if (m_token == kTokElse || m_token == kTokEnd) break;
            continue;
        }
        if (m_token == kTokRightBrace) {
            // Whoever opened the brace raised the count; the list that meets "}" lowers it and
            // consumes the token. The test keeps a stray "}" from making the count negative.
            if (m_braces > 0) --m_braces;
            next();
            break;
        }
        read();
    }
    return list;
}

// Simple statements leave the closing semicolon as the current token for statementList(), which
// consumes it and uses it to end bodies without braces. Begin, End and "}" are left alone as well,
// because the callers decide on them.
std::string Parser::statement() {
    switch (m_token) {
    case kTokReturn:
        return returnStatement();
    case kTokIf:
        return ifStatement();
    case kTokFor:
        return forStatement();
    case kTokWhile:
        return whileStatement();
    case kTokBreak:
    case kTokContinue:
        return loopControl();
    case kTokIdentifier:
        // A name followed by "=" is an assignment; a call and an indicator member are told apart
        // later. Looking ahead keeps the name in m_text, where both methods fetch it.
        return peek() == kTokAssign ? assignment() : callStatement();
    case kTokSemicolon:
        return ";\n";
    case kTokBegin:
    case kTokEnd:
    case kTokRightBrace:
        return {};
    default:
        unexpected();
        next();
        return {};
    }
}

// m_inLoop is set by While and For around their bodies, so a Break inside an If within a loop is
// still accepted.
std::string Parser::loopControl() {
    const bool isBreak = m_token == kTokBreak;
    if (!m_inLoop) {
        error(kErrUnexpectedToken, m_text, line());
        return {};
    }
    next();
    if (m_token != kTokSemicolon) error(kErrMissingToken, ";", line());
    return isBreak ? "break;" : "continue;";
}

std::string Parser::returnStatement() {
    next();
    if (m_token == kTokSemicolon) return "return 0.0;\n";
    // While the flag is set, series reads are written with Ns or Bs in place of NsRight or
    // BsRight. It is cleared before the error tests, so an early return cannot leave it on for
    // later statements.
    m_inReturn = true;
    NodePtr value = expression();
    m_inReturn = false;
    if (stopped()) return {};
    if (IsEmpty(*value)) {
        error(kErrNoExpression, {}, line());
        return {};
    }
    if (m_token != kTokSemicolon) {
        error(kErrMissingToken, ";", line());
        return {};
    }
    // With Foo as function object foo0, "Return Foo(x);" becomes a block that first runs
    // "foo0_=foo0.Calculate(x);" and then "return foo0_;". The braces keep the two together as one
    // statement.
    if (!value->valueText.empty()) return "{" + value->codeText + "return " + value->valueText + ";\n};\n";
    return "return " + value->codeText + ";\n";
}

std::string Parser::valueReport(const std::string& target) const {
    const std::string emitted = emittedName(target);
    const int type = typeOf(emitted);
    const std::string label = CppText_EscapeContent(target);
    // This test must come before the one below, which drops the remaining series types along with
    // the strings.
    if (type == kTypeNumericSeries) return DebugSnippet_SeriesValue(label, emitted);
    // Only numbers can be shown with the report's number format.
    if (type == kTypeString || type == kTypeStringRef || isSeriesType(type)) return {};
    return DebugSnippet_VariableValue(label, emitted);
}

std::string Parser::debugStatement(const std::string& text) const {
    // A brace-less If body is one statement: the callbacks around it must not take its place.
    return m_pending > 0 ? "{\n" + text + "}\n" : text;
}

std::string Parser::assignment() {
    // The name and the line are saved first, because next() replaces m_text and the value may run
    // over several lines. The debug callback then reports the line where the statement began.
    const std::string target = m_text;
    const int statementLine = line();
    next();
    match(kTokAssign);
    NodePtr value = expression();
    if (stopped()) return {};
    if (IsEmpty(*value)) {
        error(kErrNoExpression, {}, line());
        return {};
    }
    // The target is resolved after the value has been read, so an error in the value is reported
    // before an unknown target.
    const std::string targetText = assignmentTarget(target, statementLine);
    if (stopped()) return {};
    // A plain value gives "x=1;". A value with statements of its own gives a block: for "x=Foo(y)"
    // the holder foo0_ is filled first and "x=foo0_;" follows, all inside braces so that it can
    // serve as one statement.
    std::string text = value->valueText.empty() ? targetText + "=" + value->codeText + ";\n"
                                                : "{\n" + value->codeText + ";\n" + targetText + "=" +
                                                      value->valueText + ";\n};\n";
    if (m_token != kTokSemicolon) {
        error(kErrMissingToken, ";", previousLine());
        return {};
    }
    // The line callback goes before the assignment and the report after it, so the report shows
    // the new value.
    if (m_ctx.debug)
        text = debugStatement(DebugSnippet_LineCallback(statementLine) + text + valueReport(target));
    return text;
}

std::string Parser::callStatement() {
    const std::string written = m_text;
    const int statementLine = line();
    next();
    if (m_token == kTokLeftParen) {
        NodePtr node = call(written, emittedName(written));
        if (stopped()) return {};
        // call() leaves the ")" as the current token, and its caller must consume it.
        match(kTokRightParen);
        if (stopped()) return {};
        if (m_token != kTokSemicolon) {
            error(kErrMissingToken, ";", previousLine());
            return {};
        }
        // Create_Indicator only records an import in the header and returns an empty node, so the
        // statement adds no text.
        if (node->codeText.empty()) return {};
        // The value is not needed in a statement, so codeText alone is written; for a function
        // object it already holds the whole assignment to the holder.
        if (!m_ctx.debug) return node->codeText + ";\n";
        return debugStatement(DebugSnippet_LineCallback(statementLine) + node->codeText + ";\n");
    }
    if (m_token == kTokDot) {
        NodePtr node = indicatorReference(written, false);
        if (stopped()) return {};
        return node->codeText + ";\n";
    }
    error(kErrUnknownName, written, line());
    return {};
}

// The result is put together from the prefix, the if line, the then-part and the else branches.
// The statements of all conditions, those of "Else If" too, land in the one prefix before the if,
// because C++ allows nothing between "}" and "else". They therefore run whichever branch is taken.
std::string Parser::ifStatement() {
    const int indentAtStart = m_indent;
    const int bracesAtStart = m_braces;
    const std::string indent(static_cast<std::size_t>(indentAtStart), '\t');
    std::string prefix;
    // Reads "(" condition ")" and gives the condition's text; its statements go to the prefix.
    const auto condition = [&]() -> std::string {
        match(kTokLeftParen);
        if (stopped()) return {};
        NodePtr cond = expression();
        if (stopped()) return {};
        // expression() stops in front of "=", so a condition written with a single "=" is reported
        // as such and not as a missing ")".
        if (m_token == kTokAssign) {
            error(kErrUnexpectedToken, "=", line());
            return {};
        }
        if (IsEmpty(*cond)) {
            error(kErrNoExpression, {}, line());
            return {};
        }
        match(kTokRightParen);
        if (!cond->valueText.empty()) {
            prefix += cond->codeText;
            return CppText_TabsToBlanks(cond->valueText);
        }
        return cond->codeText;
    };
    next();
    const std::string conditionPart = "if(" + condition() + ")\n";
    if (stopped()) return {};

    std::string thenPart;
    // These tokens may open a then-part without braces. A nested If, For or While needs braces:
    // otherwise the then-part stays empty and, with no Else following, the statement ends in
    // kErrNoStatement.
    if (m_token == kTokReturn || m_token == kTokBreak || m_token == kTokContinue ||
        m_token == kTokIdentifier || m_token == kTokSemicolon) {
        ++m_pending;
        m_indent = indentAtStart + 1;
        thenPart = Join(statementList());
        m_indent = indentAtStart;
    } else if (m_token == kTokLeftBrace) {
        thenPart = indent + "{\n";
        next();
        // statementList() lowers the count again when it consumes the "}". If the count then
        // differs from the one at the start, a closing brace is missing.
        ++m_braces;
        if (m_token == kTokRightBrace) {
            next();
            --m_braces;
        } else {
            m_indent = indentAtStart + 1;
            thenPart += indent + Join(statementList());
            m_indent = indentAtStart;
        }
        thenPart += indent + "}\n";
        if (stopped()) return {};
        if (m_braces != bracesAtStart) {
            error(kErrMissingToken, "}", previousLine());
            return {};
        }
    }
    if (stopped()) return {};

    std::string branches;
    // An else body is written in braces whether or not the script has them. "If(a) x=1; Else y=2;"
    // becomes "if(a)", "x=1;", "else" and a block with "y=2;": the first semicolon ends the
    // then-part with Else as the current token, which brings control here.
    while (m_token == kTokElse && !stopped()) {
        next();
        if (m_token == kTokIf) {
            next();
            const std::string cond = condition();
            if (stopped()) return {};
            branches += "else if(" + cond + ")";
        } else {
            branches += "else";
        }
        if (m_token == kTokLeftBrace) {
            next();
            ++m_braces;
        } else {
            // Without a brace the body ends at its first semicolon, as for the then-part.
            ++m_pending;
        }
        m_indent = indentAtStart + 1;
        const std::vector<std::string> body = statementList();
        m_indent = indentAtStart;
        branches += "\n{\n" + Join(body) + "}\n";
    }
    if (stopped()) return {};
    if (m_braces != bracesAtStart) {
        error(kErrMissingToken, "}", previousLine());
        return {};
    }
    if (thenPart.empty() && branches.empty()) {
        error(kErrNoStatement, {}, line());
        return {};
    }
    // An empty then-part before Else is an empty statement in C++.
    if (thenPart.empty()) thenPart = indent + ";\n";
    return prefix + conditionPart + thenPart + branches;
}

std::string Parser::whileStatement() {
    next();
    match(kTokLeftParen);
    if (stopped()) return {};
    NodePtr cond = expression();
    if (stopped()) return {};
    if (IsEmpty(*cond)) {
        error(kErrNoExpression, {}, line());
        return {};
    }
    match(kTokRightParen);
    if (stopped()) return {};
    if (m_token == kTokLeftBrace) {
        next();
        ++m_braces;
    }
    // The old value is put back after the body, so after an inner loop the rest of an outer loop
    // still accepts Break and Continue.
    const bool outerLoop = m_inLoop;
    m_inLoop = true;
    const std::vector<std::string> body = statementList();
    m_inLoop = outerLoop;
    if (stopped()) return {};
    // For "While(Foo(x) > 1)" the other form is used: each round fills foo0_ and leaves the loop
    // unless "Double_Compare(foo0_,1,COMPARE_GREATER)" holds.
    if (cond->valueText.empty()) return "while(" + cond->codeText + ")\n{\n" + Join(body) + "}\n";
    // A condition with statements of its own (a function call) runs them before every test.
    return "while(true)\n{\n" + cond->codeText + "if(!(" + CppText_TabsToBlanks(cond->valueText) +
           "))\nbreak;\n" + Join(body) + "}\n";
}

std::string Parser::forStatement() {
    const int indentAtStart = m_indent;
    const int bracesAtStart = m_braces;
    const std::string indent(static_cast<std::size_t>(indentAtStart), '\t');
    next();
    // The loop variable is read as an expression, which ends at the "=" matched next, so it goes
    // through the same name lookup as elsewhere.
    NodePtr var = expression();
    if (stopped()) return {};
    match(kTokAssign);
    if (stopped()) return {};
    NodePtr start = expression();
    if (stopped()) return {};
    const bool downTo = m_token == kTokDownTo;
    if (m_token == kTokTo || m_token == kTokDownTo)
        next();
    else
        unexpected();
    if (stopped()) return {};
    NodePtr end = expression();
    if (stopped()) return {};
    if (IsEmpty(*var) || IsEmpty(*start) || IsEmpty(*end)) {
        error(kErrIncompleteExpression, {}, line());
        return {};
    }
    if (m_token == kTokLeftBrace) {
        next();
        ++m_braces;
    }
    const bool outerLoop = m_inLoop;
    m_inLoop = true;
    m_indent = indentAtStart + 1;
    const std::vector<std::string> body = statementList();
    m_indent = indentAtStart;
    m_inLoop = outerLoop;
    if (stopped()) return {};
    if (m_braces != bracesAtStart) {
        error(kErrMissingToken, "for语句缺少;", previousLine());
        return {};
    }
    const std::string& v = var->codeText;
    // "For i = 1 To 10" gives "for(i=1;DoubleToInt(i)<=DoubleToInt(10);i=DoubleToInt(i)+1)";
    // DownTo turns this into ">=" and "-1". The bound's text stands in the test, so it is
    // evaluated again before each round.
    std::string text = "for(" + v + "=" + start->codeText + ";" + "DoubleToInt(" + v + ")" +
                       (downTo ? ">=DoubleToInt(" : "<=DoubleToInt(") + end->codeText + ");" + v +
                       "=DoubleToInt(" + v + (downTo ? ")-1)" : ")+1)") + "\n" + indent + "{\n";
    for (const std::string& statementText : body)
        text += indent + statementText;
    return text + indent + "}\n";
}

// Expressions

Parser::NodePtr Parser::expression() {
    return binaryLevel(0);
}

Parser::NodePtr Parser::binary(NodePtr left, int op, const std::string& opWord, NodePtr right) {
    NodePtr node = newValue(0);
    node->token = op;
    // The node takes the type of its left operand, for comparisons too.
    node->typeCode = left->typeCode;
    // A sign is a binary operator with an empty left side: for "-x" primary() returns an empty
    // node and leaves "-" to the additive level. In "a * -b" it is the right side that is empty,
    // which is an error; "a * (-b)" works.
    if (IsEmpty(*right) || (IsEmpty(*left) && op != kTokPlus && op != kTokMinus)) {
        error(kErrIncompleteExpression, {}, line());
        return node;
    }
    const std::string l = OperandText(*left);
    const std::string r = OperandText(*right);
    std::string text;
    switch (op) {
    case kTokGreater:
    case kTokGreaterEqual:
    case kTokLess:
    case kTokLessEqual:
    case kTokEqual:
        text = "Double_Compare(" + l + "," + r + "," + CompareName(op) + ")";
        break;
    case kTokIdentifier: {
        // The class is the library's own spelling of the word, whatever case the script wrote.
        FunctionEntry entry;
        const std::string className =
            m_ctx.library.findLibraryFunction(opWord, entry) && !entry.m_strName.empty() ? entry.m_strName
                                                                                         : opWord;
        // The member name is numbered by the functions registered so far, so it is taken before
        // AddFunction() registers this one.
        const std::string member = newMemberName(className);
        m_ctx.header.AddFunction(className, member);
        text = member + ".Calculate(" + l + "," + r + ")";
        break;
    }
    default:
        text = l + " " + logicalText(opWord) + " " + r;
        break;
    }
    // If either side brings statements, those of the left go before those of the right and the
    // combined text moves to valueText. "Foo(x) > 1" yields the statement that fills foo0_ and the
    // value "Double_Compare(foo0_,1,COMPARE_GREATER)".
    if (left->valueText.empty() && right->valueText.empty()) {
        node->codeText = std::move(text);
    } else {
        node->codeText = OperandPrefix(*left) + OperandPrefix(*right);
        node->valueText = std::move(text);
    }
    node->children[0] = std::move(left);
    node->children[1] = std::move(right);
    return node;
}

// Binary levels, lowest first: logical, comparison, additive, multiplicative (with CrossOver and
// CrossUnder); every level is left-associative and reads its operands with the next one.
bool Parser::isOperatorOf(int level) const {
    switch (level) {
    case 0:
        // "||" needs no case of its own, as the lexer gives it the same token as the word Or.
        return m_token == kTokAnd || m_token == kTokAndAnd || m_token == kTokOr;
    case 1:
        // The range test depends on the comparison tokens having consecutive codes from
        // kTokGreater to kTokNotEqual.
        return m_token >= kTokGreater && m_token <= kTokNotEqual;
    case 2:
        return m_token == kTokPlus || m_token == kTokMinus;
    default:
        return m_token == kTokStar || m_token == kTokSlash || m_token == kTokPercent ||
               (m_token == kTokIdentifier && IsCrossWord(m_text));
    }
}

Parser::NodePtr Parser::binaryLevel(int level) {
    if (level == kPrimaryLevel) return primary();
    NodePtr left = binaryLevel(level + 1);
    // In "a+b*c" the additive level reads "a", then has the next level read "b*c" whole as the
    // right side. In "a-b-c" the loop makes "a-b" the left side of the second step. Operator and
    // word are saved because next() replaces both.
    while (!stopped() && isOperatorOf(level)) {
        const int op = m_token;
        const std::string word = m_text;
        next();
        left = binary(std::move(left), op, word, binaryLevel(level + 1));
    }
    return left;
}

Parser::NodePtr Parser::primary() {
    switch (m_token) {
    case kTokTrue:
    case kTokFalse: {
        // The runtime's Bool is the C++ bool.
        NodePtr node = newValue(kValueLiteral);
        node->codeText = m_token == kTokTrue ? "true" : "false";
        node->typeCode = kTypeBool;
        next();
        return node;
    }
    case kTokNumber: {
        NodePtr node = newValue(kValueLiteral);
        node->codeText = m_text;
        node->number = std::strtod(m_text.c_str(), nullptr);
        node->typeCode = kTypeNumeric;
        next();
        return node;
    }
    case kTokString: {
        // Script strings know no escapes: the bytes between the quotes are the text.
        NodePtr node = newValue(kValueStringLiteral);
        // Cuts off the quotes that the lexer kept: five stored bytes leave the three between them.
        // The name holds the raw text and codeText the C++ literal, so users of the raw text take
        // the name.
        node->name = m_text.substr(1, m_text.size() >= 2 ? m_text.size() - 2 : 0);
        node->codeText = CppText_Literal(node->name);
        node->typeCode = kTypeString;
        next();
        return node;
    }
    case kTokBang: {
        next();
        NodePtr inner = expression();
        NodePtr node = newValue(6);
        node->typeCode = inner->typeCode;
        // The "!" belongs in front of the value, not in front of the statements that produce it.
        if (inner->valueText.empty()) {
            node->codeText = "!" + inner->codeText;
        } else {
            node->codeText = inner->codeText;
            node->valueText = "!" + inner->valueText;
        }
        return node;
    }
    // The token is not consumed. For a sign the additive level takes it as its operator, and for
    // ")" the caller sees an empty node, as with an empty argument list.
    case kTokPlus:
    case kTokMinus:
    case kTokRightParen:
        return newValue(7);
    case kTokLeftParen: {
        next();
        NodePtr node = expression();
        if (stopped()) return node;
        // Parentheses go around the value alone; wrapping codeText when it holds statements would
        // give invalid C++.
        if (!node->valueText.empty())
            node->valueText = "(" + node->valueText + ")";
        else if (!node->codeText.empty())
            node->codeText = "(" + node->codeText + ")";
        match(kTokRightParen);
        return node;
    }
    case kTokIdentifier:
        return name();
    default: {
        NodePtr node = newValue(7);
        // The unexpected token is skipped after the report, so parsing makes progress, and the
        // caller gets an empty node.
        unexpected();
        next();
        return node;
    }
    }
}

Parser::NodePtr Parser::name() {
    const std::string written = m_text;
    std::string used = written;
    bool dataSource = false;
    // "Data12" becomes "Data(12)". More than five bytes after "Data" is an error even when they
    // are no digits, so "DataBuffer" is refused, while "DataLen" goes on as an ordinary name. The
    // prefix is matched with its exact letter case.
    if (written.rfind("Data", 0) == 0) {
        const std::string rest = written.substr(4);
        if (rest.size() > 5) {
            m_ctx.errors.raiseText(kErrIllegalDataSource, "非法数据源", line());
            return newValue(7);
        }
        if (IsAllDigits(rest)) {
            used = "Data(" + rest + ")";
            dataSource = true;
        }
    }
    const std::string emitted = emittedName(used);
    const int type = typeOf(emitted);
    next();
    // The token after the name decides its reading: "(" a call, "[" an access with an offset, "."
    // a member of a data source or an indicator, and anything else a plain name.
    if (m_token == kTokLeftParen) {
        NodePtr node = call(written, emitted);
        if (!stopped()) match(kTokRightParen);
        return node;
    }
    if (m_token == kTokLeftBracket) return seriesAccess(emitted, type);
    if (m_token == kTokDot && dataSource) {
        next();
        const WordClass member = classifyWord(m_text, 1);
        // Behind a data source only words of class 3 are members; the text that classifyWord()
        // supplies is emitted in place of the script's word.
        if (member.wordClass != 3) {
            error(kErrUnknownName, m_text, previousLine());
            return newValue(7);
        }
        NodePtr node = newValue(2);
        node->name = written;
        node->codeText = used + "." + member.text;
        node->typeCode = kTypeNumeric;
        match(kTokIdentifier);
        return node;
    }
    if (m_token == kTokDot) return indicatorReference(written, true);
    return plainName(written, emitted, type);
}

Parser::NodePtr Parser::plainName(const std::string& written, const std::string& emitted, int type) {
    if (isTrueRangeWord(written)) return bareCall(written);
    // The same words under the library's other names (真实波幅 for TrueRange).
    if (FunctionEntry entry; !findDeclared(written) && m_ctx.library.findLibraryFunction(written, entry) &&
                             isTrueRangeWord(entry.m_strName))
        return bareCall(entry.m_strName);
    NodePtr node = newValue(2);
    node->name = written;
    node->typeCode = type;
    if (isSeriesType(type)) {
        const bool flags = type == kTypeBoolSeries;
        // A series without brackets means offset 0: s becomes "NsRight(s,0)", or "Ns(s,0)" inside
        // a Return. Boolean series use the Bs forms, and the other series types the Ns forms.
        node->codeText =
            std::string(m_inReturn ? (flags ? "Bs(" : "Ns(") : (flags ? "BsRight(" : "NsRight(")) + emitted +
            ",0)";
        return node;
    }
    if (IsRefType(type)) {
        node->codeText = emitted;
        return node;
    }
    // When the lookup fails the error has been raised already, and the node goes back without
    // text.
    if (!wordLookup(written, node->codeText)) return node;
    if (node->typeCode == kTypeVoid) node->typeCode = kTypeNumeric;
    return node;
}

bool Parser::wordLookup(const std::string& written, std::string& text) {
    // The order settles clashes: a data series word wins over a declared name, and a declared name
    // over the library. The text is set when the result is true; otherwise an error has been
    // raised.
    if (std::optional<std::string_view> series = dataSeriesText(written, true)) {
        text = *series;
        return true;
    }
    if (const Declaration* declaration = findDeclared(written)) {
        text = declaration->m_strEmitName;
        return true;
    }
    // A plain library function named without parentheses is called without arguments; one that
    // needs arguments cannot be.
    FunctionEntry entry;
    if (m_ctx.library.findLibraryFunction(written, entry) && entry.m_nType == 1) {
        if (!entry.m_vecParams.empty()) {
            error(kErrCallArguments, kArgumentCountDetail, line());
            return false;
        }
        text = entry.m_strCallPrefix + entry.m_strName + "()";
        return true;
    }
    std::string constant;
    switch (m_ctx.library.findLibraryName(written, 0, constant)) {
    case kLibraryConstant:
        text = constant;
        return true;
    // The word is accepted and emitted as the script wrote it; argumentText() may still turn it
    // into a call when it is passed as an argument.
    case kLibraryFunction:
    case kLibraryNoDatabase:
        text = written;
        return true;
    default:
        error(kErrUnknownName, written, line());
        return false;
    }
}

std::string Parser::assignmentTarget(const std::string& written, int atLine) {
    const std::string emitted = emittedName(written);
    const int type = typeOf(emitted);
    // Writing differs from reading only for series, where "s=1" gives "NsLeft(s,0)=1", the
    // left-hand form for the current offset. Other names go through the same lookup as a read, and
    // an empty result comes with an error that the caller must test for.
    if (IsRefType(type)) return emitted;
    if (isSeriesType(type)) return (type == kTypeBoolSeries ? "BsLeft(" : "NsLeft(") + emitted + ",0)";
    std::string text;
    if (!wordLookup(written, text)) return {};
    (void)atLine;
    return text;
}

Parser::NodePtr Parser::seriesAccess(const std::string& emitted, int type) {
    next();
    NodePtr offset = expression();
    if (stopped()) return offset;
    match(kTokRightBracket);
    NodePtr node = newValue(6);
    node->name = emitted;
    node->typeCode = type;
    const std::string& off = offset->codeText;
    // The name is tried as a declared series, as a bar word and as a library bar series, in that
    // order; what remains gets plain C++ indexing. A declared s read as "s[2]" becomes
    // "NsRight(s,2)", or "Ns(s,2)" inside a Return.
    if (isSeriesType(type)) {
        const bool flags = type == kTypeBoolSeries;
        node->codeText =
            std::string(m_inReturn ? (flags ? "Bs(" : "Ns(") : (flags ? "BsRight(" : "NsRight(")) + emitted +
            "," + off + ")";
    } else if (std::optional<std::string_view> bar = dataBarText(emitted)) {
        FunctionEntry entry;
        // Without a library entry the bar word's own generated form stands in.
        node->codeText = m_ctx.library.findLibraryFunction(emitted, entry)
                             ? entry.m_strCallPrefix + emitted + "(" + off + ")"
                             : std::string(*bar) + "(" + off + ")";
        node->typeCode = kTypeNumeric;
    } else if (FunctionEntry entry; !findDeclared(emitted) &&
                                    m_ctx.library.findLibraryFunction(emitted, entry) && entry.m_nType == 1 &&
                                    isSeriesType(entry.m_nReturnType)) {
        // A bar series of the library (OpenInt, Date, Time) takes the offset as its argument.
        node->codeText = entry.m_strCallPrefix + entry.m_strName + "(" + off + ")";
        node->typeCode = kTypeNumeric;
    } else {
        node->codeText = emitted + "[" + off + "]";
    }
    node->children[0] = std::move(offset);
    return node;
}

Parser::NodePtr Parser::indicatorReference(const std::string& written, bool mustBeDeclared) {
    std::string unused;
    // In an expression the reference must be declared; in a statement a name known to the library
    // is enough.
    const bool known =
        findDeclared(written) != nullptr ||
        (!mustBeDeclared && m_ctx.library.findLibraryName(written, 0, unused) != kLibraryUnknown);
    if (!known) {
        error(kErrUnknownName, written, previousLine());
        return newValue(7);
    }
    const std::string emitted = emittedName(written);
    next();
    const std::string member = m_text;
    // The map is filled by createIndicator(), so the member check applies to a reference whose
    // Create_Indicator call has already been translated. The check reads the member before match()
    // moves past it.
    const auto& refs = m_ctx.header.GetIndicatorRefs();
    const auto ref = refs.find(emitted);
    if (ref != refs.end() && ref->second == kKlinePseudoIndicator && !dataSeriesText(member)) {
        error(kErrUnknownName, member, previousLine());
        return newValue(7);
    }
    match(kTokIdentifier);
    if (stopped()) return newValue(7);
    // Without brackets the offset is 0. "Ma.Value[1]" gives a call with the key "Ma@Value" and the
    // offset 1.
    std::string offset = "0";
    if (m_token == kTokLeftBracket) {
        next();
        NodePtr value = expression();
        if (stopped()) return value;
        match(kTokRightBracket);
        offset = value->codeText;
    }
    NodePtr node = newValue(6);
    node->name = written;
    node->typeCode = kTypeNumeric;
    node->codeText =
        "GetIndicatorValue(" + CppText_Literal(emitted + "@" + member) + "," + offset + ",m_PolicyId)";
    return node;
}

// Starts at "(" and leaves ")" as the current token. After the arguments are read,
// Create_Indicator is handled first, then the library functions, then the math functions; a name
// in none of them is an error.
Parser::NodePtr Parser::call(const std::string& written, const std::string& emitted) {
    next();
    std::vector<NodePtr> args;
    bool missing = false;
    if (m_token != kTokRightParen) {
        for (;;) {
            NodePtr arg = expression();
            if (stopped()) return newValue(7);
            // In "f(a,)" the ")" yields an empty node, so the call counts as having one argument.
            // From the first empty argument on nothing more is kept, and the count check below
            // judges what is left.
            if (IsEmpty(*arg)) missing = true;
            if (!missing) {
                // A node has room for 30 children.
                if (args.size() == kNodeChildren) {
                    error(kErrCallArguments, kArgumentCountDetail, line());
                    return newValue(7);
                }
                args.push_back(std::move(arg));
            }
            if (m_token != kTokComma) break;
            next();
        }
    }
    if (written == "Create_Indicator") return createIndicator(args);
    FunctionEntry entry;
    if (m_ctx.library.findLibraryFunction(written, entry)) {
        const int count = static_cast<int>(args.size());
        // The number of arguments must equal the number of parameters, unless one of the two
        // helper checks accepts this function with another count.
        if (static_cast<std::size_t>(count) != entry.m_vecParams.size() && !plotArgsOk(written, count) &&
            !quoteLevelArgOk(written, count)) {
            error(kErrCallArguments, kArgumentCountDetail, previousLine());
            return newValue(7);
        }
        // The word's class picks the form of the call. Class 2 keeps the script's spelling and
        // class 3 uses the table's text; in the remaining cases an entry type of 1 gives a direct
        // call and other types a function object. An object takes its class name from the library
        // entry, or the script's word when the entry has no name.
        const WordClass word = classifyWord(written, 0);
        NodePtr node;
        if (word.wordClass == 2)
            node = libraryCall(written, written, entry, args, false);
        else if (word.wordClass == 3)
            node = libraryCall(written, word.text, entry, args, false);
        else if (word.wordClass == 1)
            node = entry.m_nType == 1
                       ? libraryCall(written, written, entry, args, false)
                       : functionObject(entry.m_strName.empty() ? written : entry.m_strName, args);
        else if (entry.m_nType != 1 || written == "SummationFC" || written == "AverageFC")
            node = functionObject(entry.m_strName.empty() ? written : entry.m_strName, args);
        else
            node = libraryCall(written, entry.m_strName, entry, args, false);
        // Replaces the numeric type that functionObject() has set with the return type of the
        // library entry.
        if (!stopped()) node->typeCode = entry.m_nReturnType;
        return node;
    }
    if (std::optional<MathFunction> math = mathFunction(emitted)) {
        FunctionEntry mathEntry;
        // Parameters the script left out are filled in from the table: with three parameters and
        // one argument, the texts of the second and third are appended. The local entry exists
        // just to carry them to libraryCall().
        for (std::size_t i = args.size(); i < math->params.size(); ++i)
            mathEntry.m_vecTrailingArgs.push_back(math->params[i].m_strName);
        NodePtr node = libraryCall(written, math->cppName, mathEntry, args, true);
        node->typeCode = kTypeNumeric;
        return node;
    }
    error(kErrNoFunction, written, line());
    return newValue(7);
}

Parser::NodePtr Parser::createIndicator(std::vector<NodePtr>& args) {
    if (args.size() < 2 || args.size() > 3) {
        error(kErrCallArguments, kArgumentCountDetail, previousLine());
        return newValue(7);
    }
    const ParseNode& indicator = *args[0];
    const ParseNode& reference = *args[1];
    // A string literal supplies its raw name, since its codeText is a C++ literal with quotes and
    // escapes.
    std::string name = indicator.code == kValueStringLiteral ? indicator.name : indicator.codeText;
    name.erase(std::remove(name.begin(), name.end(), '"'), name.end());
    // The key names the reference in the import text and in GetIndicatorValue keys: a plain name.
    if (reference.code != 2 || !reference.valueText.empty() || !IsImportName(reference.codeText)) {
        error(kErrIllegalValue, reference.codeText, previousLine());
        return newValue(7);
    }
    if (!IsImportName(name)) {
        error(kErrIllegalValue, name, previousLine());
        return newValue(7);
    }
    // A third argument names the period in seconds; without it the import runs on the formula's
    // own period.
    int period = 0;
    if (args.size() > 2) {
        const ParseNode& seconds = *args[2];
        // The period must be a whole number from 1 to 2678400, which is 31 days in seconds. The
        // type test is needed because True and False are literals too, and the negated comparison
        // would also refuse a value that is not a number.
        if (seconds.code != kValueLiteral || seconds.typeCode != kTypeNumeric || !(seconds.number >= 1) ||
            seconds.number > 31 * 86400 || seconds.number != std::floor(seconds.number)) {
            error(kErrIllegalValue, seconds.codeText, previousLine());
            return newValue(7);
        }
        period = static_cast<int>(seconds.number);
    }
    m_ctx.header.AddIndicatorRef(reference.codeText, name, period);
    return newValue(5);
}

// Collects the argument's statements in prefixes and returns its value text. Called from left to
// right, it keeps the statements in the order of the arguments.
std::string Parser::argumentText(const ParseNode& arg, std::string& prefixes) {
    prefixes += OperandPrefix(arg);
    // The text still equals the written name when the lookup left the word unchanged. If it is a
    // library function of type 1, it is passed as a call without arguments.
    if (arg.valueText.empty() && arg.code == 2 && arg.codeText == arg.name) {
        FunctionEntry entry;
        if (m_ctx.library.findLibraryFunction(arg.name, entry) && entry.m_nType == 1)
            return entry.m_strCallPrefix + CppText_TabsToBlanks(arg.codeText) + "()";
    }
    return OperandText(arg);
}

Parser::NodePtr Parser::libraryCall(const std::string& written, const std::string& callName,
                                    const FunctionEntry& entry, std::vector<NodePtr>& args, bool withHolder) {
    std::string prefixes;
    std::vector<std::string> texts;
    for (const NodePtr& arg : args)
        texts.push_back(argumentText(*arg, prefixes));
    // The entry's leading arguments come first, then the script's, then the trailing ones: leading
    // L, script arguments x and 5 and trailing T give "(L,x,5,T)". The extra comma is written only
    // when both of the first two groups have members.
    std::string callText = entry.m_strCallPrefix + callName + "(" + Join(entry.m_vecLeadingArgs, ",");
    if (!entry.m_vecLeadingArgs.empty() && !texts.empty()) callText += ",";
    callText += Join(texts, ",");
    for (const std::string& trailing : entry.m_vecTrailingArgs)
        callText += "," + trailing;
    callText += ")";
    if (Gbk_EqualNoCase(written, "PlotNumeric") && !args.empty()) {
        const ParseNode& output = *args[0];
        // For a literal the raw name is quoted anew, while other outputs are registered with their
        // expression text.
        m_ctx.header.AddOutput(output.codeText, output.code == kValueStringLiteral ? "\"" + output.name + "\""
                                                                                   : output.codeText);
    }
    NodePtr node = newValue(5);
    node->name = written;
    if (!withHolder) {
        node->codeText = prefixes + callText;
    } else {
        // One holder per call: two calls of one function in an expression keep their own values.
        const std::string holder = CppText_TabsToBlanks(callName) + "_" + std::to_string(++m_holderCounter);
        node->codeText = prefixes + holder + "=" + callText + ";\n";
        node->valueText = holder;
        m_ctx.header.AddVarChecked(kTypeNumeric, holder, "0.0", true);
    }
    // The arguments are moved into the node last, because the texts and the PlotNumeric output
    // above still read them.
    for (std::size_t i = 0; i < args.size() && i < kNodeChildren; ++i)
        node->children[i] = std::move(args[i]);
    return node;
}

std::string Parser::newMemberName(const std::string& className) const {
    // With three functions registered, class Foo gives "foo3". AddFunction() must follow before
    // another name is requested, or a second object of the same class would get the same name.
    return Gbk_ToLower(className) + std::to_string(m_ctx.header.GetFunctionCount());
}

Parser::NodePtr Parser::functionObject(const std::string& className, std::vector<NodePtr>& args) {
    // The class name becomes part of a member name and of the emitted code, so it has to be a C++
    // identifier.
    if (!CppText_IsIdentifier(className)) {
        error(kErrNoFunction, className, line());
        return newValue(7);
    }
    std::string prefixes;
    std::vector<std::string> texts;
    // The arguments were translated before this call, so inner objects have the lower numbers.
    // "Foo(Foo(x))" runs "foo0_=foo0.Calculate(x);" and then "foo1_=foo1.Calculate(foo0_);", and
    // its value is foo1_.
    for (const NodePtr& arg : args)
        texts.push_back(argumentText(*arg, prefixes));
    const std::string member = newMemberName(className);
    m_ctx.header.AddFunction(className, member);
    const std::string holder = member + "_";
    NodePtr node = newValue(5);
    node->name = className;
    node->codeText = prefixes + holder + "=" + member + ".Calculate(" + Join(texts, ",") + ");\n";
    node->valueText = holder;
    node->typeCode = kTypeNumeric;
    m_ctx.header.AddVarChecked(kTypeNumeric, holder, "0", true);
    for (std::size_t i = 0; i < args.size() && i < kNodeChildren; ++i)
        node->children[i] = std::move(args[i]);
    return node;
}

// Handles a word that stands for a call without parentheses. TrueRange as the first object gives
// the statement "truerange0_=truerange0.Calculate();" and the value "truerange0_".
Parser::NodePtr Parser::bareCall(const std::string& written) {
    FunctionEntry entry;
    if (!m_ctx.library.findLibraryFunction(written, entry)) {
        error(kErrNoFunction, written, previousLine());
        return newValue(7);
    }
    const std::string member = newMemberName(written);
    const std::string holder = member + "_";
    // The holder is declared with the type the library returns and a matching start value. Other
    // return types add no variable here.
    switch (entry.m_nReturnType) {
    case kTypeNumeric:
        m_ctx.header.AddVarChecked(kTypeNumeric, holder, "0", false);
        break;
    case kTypeBool:
        m_ctx.header.AddVarChecked(kTypeBool, holder, "false", false);
        break;
    case kTypeString:
        m_ctx.header.AddVarChecked(kTypeString, holder, "\"\"", false);
        break;
    default:
        break;
    }
    m_ctx.header.AddFunction(written, member);
    NodePtr node = newValue(5);
    node->name = written;
    node->codeText = member + "_=" + member + ".Calculate();\n";
    node->valueText = holder;
    node->typeCode = kTypeNumeric;
    return node;
}

} // namespace translator
