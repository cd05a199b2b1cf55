/*
 * Checks declared parameters and variables, records them in two lists and passes them on to the
 * sink. registerDeclarations walks a statement chain and hands matching nodes to
 * registerDeclaration, which settles the initial value, tests the name against both lists, stores
 * the record and only then calls the sink. Lookups read the same lists, so they know just what was
 * registered since the last reset.
 */
#include "translator/declaration_registry.h"

#include <algorithm>

#include "translator/aliases.h"
#include "translator/gbk_text.h"
#include "translator/keywords.h"
#include "translator/tokens.h"
#include "translator/word_tables.h"

namespace translator {

namespace {

bool IsAsciiDigit(char c) {
    return c >= '0' && c <= '9';
}

// The types whose declared initial value is checked.
bool IsCheckedType(int code) {
    // For these types the written value replaces the default; for others the record keeps the
    // default text. kTypeNumericRef and kTypeGlobalNumeric have no case in isValidInitial, so any
    // text passes for them.
    switch (code) {
    case kTypeBool:
    case kTypeBoolSeries:
    case kTypeNumeric:
    case kTypeNumericRef:
    case kTypeNumericSeries:
    case kTypeString:
    case kTypeStringSeries:
    case kTypeGlobalNumeric:
        return true;
    default:
        return false;
    }
}

// The member name of a declared name: the name itself, or for a name with GBK characters an
// ASCII identifier made of its bytes, since the C++ compiler reads the generated text as UTF-8.
std::string EmitName(const std::string& name) {
    if (std::all_of(name.begin(), name.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
        return name;
    static const char kHex[] = "0123456789abcdef";
    // The letter a followed by bytes D6 D0 gives gbk_ad6d0.
    std::string emitted = "gbk_";
    for (const char c : name) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x80) {
            emitted += c;
        } else {
            emitted += kHex[byte >> 4];
            emitted += kHex[byte & 0xF];
        }
    }
    return emitted;
}

const Declaration* FindIn(const std::vector<Declaration>& list, std::string_view name) {
    const auto found = std::find_if(list.begin(), list.end(),
                                    [&](const Declaration& entry) { return entry.m_strName == name; });
    // The pointer leads into the vector, so a later push_back or clear can invalidate it.
    return found == list.end() ? nullptr : &*found;
}

} // namespace

std::string englishTypeWord(std::string_view written) {
    std::string english = aliasOf(written);
    // The alias decides when its type code is not kTypeVoid; otherwise the word is tried as a type
    // keyword, and failing that the alias result is returned as it is.
    if (typeCode(english) != kTypeVoid) return english;
    const int code = keywordCode(written);
    if (Token_IsTypeWord(code)) return std::string(keywordEnglishWord(code));
    return english;
}

std::string defaultInitial(int typeCode) {
    switch (typeCode) {
    case kTypeBool:
    case kTypeBoolSeries:
        return "false";
    case kTypeNumeric:
    case kTypeNumericSeries:
    case kTypeGlobalNumeric:
        return "0.0";
    case kTypeString:
    case kTypeStringSeries:
        return "\"\"";
    default:
        return {};
    }
}

bool isValidInitial(std::string_view text, int typeCode) {
    switch (typeCode) {
    case kTypeBool:
    case kTypeBoolSeries:
        return Gbk_EqualNoCase(text, "True") || Gbk_EqualNoCase(text, "False");
    case kTypeNumeric:
    case kTypeNumericSeries:
        for (std::size_t i = 0; i < text.size(); ++i) {
            // A point counts only between the first and last character: 1.5 passes, while .5 and
            // 5. fail. A sign is no digit, so -1 fails; an empty text passes.
            const bool inner = i != 0 && i + 1 != text.size();
            if (!IsAsciiDigit(text[i]) && !(inner && text[i] == '.')) return false;
        }
        return true;
    case kTypeString:
    case kTypeStringSeries:
        // The length test keeps a lone quote from counting as both the opening and the closing
        // one.
        return text.empty() || (text.size() >= 2 && text.front() == '"' && text.back() == '"');
    default:
        return true;
    }
}

void DeclarationRegistry::reset() {
    m_params.clear();
    m_vars.clear();
}

void DeclarationRegistry::registerDeclarations(const ParseNode* first) {
    for (const ParseNode* node = first; node != nullptr; node = node->next.get()) {
        if (node->nodeClass != kStatementNode || (node->code != kSectionParams && node->code != kSectionVars))
            continue;
        registerDeclaration(node->code, *node, typeCode(englishTypeWord(node->typeWord)));
        // The error list is shared, so an entry from before this call also stops the walk after
        // its first declaration.
        if (!m_errors.empty()) return;
    }
}

void DeclarationRegistry::registerDeclaration(int section, const ParseNode& node, int typeCode) {
    std::string init = defaultInitial(typeCode);
    const ParseNode* value = node.sub.get();
    if (value != nullptr && IsCheckedType(typeCode)) {
        // This check comes before the test for literals below, so an unsuitable expression raises
        // an error instead of being dropped silently.
        if (!isValidInitial(value->codeText, typeCode)) {
            m_errors.raise(kErrIllegalValue, value->codeText, m_reader.previousLine());
            return;
        }
        init = value->codeText;
    }
    // A declaration whose initial value is an expression is dropped.
    if (value != nullptr && value->code != kValueLiteral && value->code != kValueStringLiteral) return;
    // Parameters and variables share one set of names. The error number follows the new
    // declaration: a variable named like a parameter raises kErrDuplicateVar.
    if (!isNameFree(node.name)) {
        m_errors.raise(section == kSectionParams ? kErrDuplicateParam : kErrDuplicateVar, node.name,
                       node.line);
        return;
    }
    Declaration declaration;
    declaration.m_strName = node.name;
    declaration.m_strEmitName = EmitName(node.name);
    declaration.m_strTypeAsWritten = node.typeWord;
    declaration.m_strType = englishTypeWord(node.typeWord);
    declaration.m_strInit = init;
    (section == kSectionParams ? m_params : m_vars).push_back(declaration);
    // Indicator declarations are known to the statements but become no member.
    if (typeCode == kTypeIndicator || m_sink == nullptr) return;
    if (section == kSectionParams) {
        m_sink->AddParam(typeCode, declaration.m_strEmitName, init);
        m_sink->AddParamName(declaration.m_strName);
    } else {
        m_sink->AddVar(typeCode, declaration.m_strEmitName, init, true);
    }
}

bool DeclarationRegistry::isNameFree(std::string_view name) const {
    return FindIn(m_params, name) == nullptr && FindIn(m_vars, name) == nullptr;
}

const Declaration* DeclarationRegistry::findDeclaration(int section, std::string_view name) const {
    return FindIn(section == kSectionParams ? m_params : m_vars, name);
}

} // namespace translator
