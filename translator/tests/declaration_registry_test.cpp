/*
 * Tests how the registry turns a chain of declaration nodes into parameter and variable lists,
 * emitter calls and errors. The fixture links hand-built nodes, passes them to
 * registerDeclarations and then inspects the registry, the error list and a sink that records the
 * calls. The reader is parked on a known line, which tells errors placed at a node's line from
 * those placed at the reader's previous line. The last two tests call the value and type word
 * helpers directly.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "translator/declaration_registry.h"

using namespace translator;
using testing::ElementsAre;

namespace {

// Writes each emitter call as one string into a single list, so one comparison checks the
// arguments and also the order across the different calls.
struct RecordingSink : DeclarationSink {
    void AddParam(int type, const std::string& name, const std::string& init) override {
        calls.push_back("param " + std::to_string(type) + " " + name + " " + init);
    }
    void AddParamName(const std::string& name) override { calls.push_back("name " + name); }
    void AddVar(int type, const std::string& name, const std::string& init, bool watch) override {
        calls.push_back("var " + std::to_string(type) + " " + name + " " + init + (watch ? " watched" : ""));
    }
    std::vector<std::string> calls;
};

// A declaration node as the declaration pass builds it; `valueCode` < 0 means no initial value.
std::unique_ptr<ParseNode> Declared(int section, const std::string& type, const std::string& name, int line,
                                    int valueCode = -1, const std::string& value = {}) {
    auto node = newStatementNode(section, line);
    node->typeWord = type;
    node->name = name;
    if (valueCode >= 0) {
        node->sub = newValueNode(valueCode, line);
        node->sub->codeText = value;
    }
    return node;
}

// Links the nodes into one chain and returns its first node.
std::unique_ptr<ParseNode> Chain(std::vector<std::unique_ptr<ParseNode>> nodes) {
    std::unique_ptr<ParseNode> first;
    // Links from the back, because each node owns its successor: the finished tail moves into next
    // before the node itself becomes the new head. An empty vector gives a null chain.
    for (auto it = nodes.rbegin(); it != nodes.rend(); ++it) {
        (*it)->next = std::move(first);
        first = std::move(*it);
    }
    return first;
}

// The registry is declared last because its constructor takes errors and reader, and members are
// built in declaration order whatever the initialiser list says.
class TranslatorRegistry : public testing::Test {
protected:
    TranslatorRegistry() : reader("line one\nline two\nline three\n"), registry(errors, reader) {
        registry.setSink(&sink);
        // Leave the reader on line 3, so its previous line is 2.
        while (reader.currentLine() < 3)
            reader.readChar();
    }
    void Register(std::vector<std::unique_ptr<ParseNode>> nodes) {
        // The chain is freed when Register returns, so the tests look only at what the registry,
        // the sink and the error list have kept.
        const auto first = Chain(std::move(nodes));
        registry.registerDeclarations(first.get());
    }
    // Returns the codes of all errors, so comparing with a one-element vector also catches an
    // unexpected second error.
    std::vector<int> Codes() const {
        std::vector<int> codes;
        for (const CompileError& error : errors.list())
            codes.push_back(error.m_nCode);
        return codes;
    }

    CompileErrors errors;
    ScriptReader reader;
    RecordingSink sink;
    DeclarationRegistry registry;
};

// Covers given and missing initial values side by side: Len keeps "10", while Lots without a value
// gets "0.0" and Label gets a pair of quotes. Each parameter causes two sink calls, its definition
// and then its name; a variable causes one.
TEST_F(TranslatorRegistry, RegistersParametersAndVariablesWithTheirDefaults) {
    std::vector<std::unique_ptr<ParseNode>> nodes;
    nodes.push_back(Declared(kSectionParams, "Numeric", "Len", 2, kValueLiteral, "10"));
    nodes.push_back(Declared(kSectionParams, "Numeric", "Rate", 3, kValueLiteral, "1.5"));
    nodes.push_back(Declared(kSectionParams, "String", "Label", 4));
    // A Chinese type word is kept as written next to its English form.
    nodes.push_back(Declared(kSectionParams, "数值类型", "Lots", 5));
    nodes.push_back(Declared(kSectionVars, "Bool", "Up", 7, kValueLiteral, "TRUE"));
    nodes.push_back(Declared(kSectionVars, "NumericSeries", "ma", 8));
    nodes.push_back(Declared(kSectionVars, "Indicator", "MA1", 9));
    nodes.push_back(Declared(kSectionVars, "字符串类型", "note", 10, kValueStringLiteral, "\"hi\""));
    Register(std::move(nodes));

    EXPECT_TRUE(errors.empty());
    ASSERT_EQ(registry.parameters().size(), 4u);
    EXPECT_EQ(registry.parameters()[0].m_strInit, "10");
    EXPECT_EQ(registry.parameters()[1].m_strInit, "1.5");
    EXPECT_EQ(registry.parameters()[2].m_strInit, "\"\"");
    const Declaration& lots = registry.parameters()[3];
    EXPECT_EQ(lots.m_strType, "Numeric");
    EXPECT_EQ(lots.m_strTypeAsWritten, "数值类型");
    EXPECT_EQ(lots.m_strName, "Lots");
    EXPECT_EQ(lots.m_strEmitName, "Lots");
    EXPECT_EQ(lots.m_strInit, "0.0");
    ASSERT_EQ(registry.variables().size(), 4u);
    // The Chinese String keyword has no alias; its English form comes from the keyword table.
    EXPECT_EQ(registry.variables()[3].m_strType, "String");
    // The lookup goes by section: MA1 is found among the variables and not among the parameters.
    ASSERT_NE(registry.findDeclaration(kSectionVars, "MA1"), nullptr);
    EXPECT_EQ(registry.findDeclaration(kSectionParams, "MA1"), nullptr);
    // The Indicator variable is registered but never reaches the emitter.
    EXPECT_THAT(sink.calls,
                ElementsAre("param 4 Len 10", "name Len", "param 4 Rate 1.5", "name Rate",
                            "param 7 Label \"\"", "name Label", "param 4 Lots 0.0", "name Lots",
                            "var 1 Up TRUE watched", "var 6 ma 0.0 watched", "var 7 note \"hi\" watched"));
}

TEST_F(TranslatorRegistry, DuplicateParameterIsError4AtItsLineAndStopsTheWalk) {
    std::vector<std::unique_ptr<ParseNode>> nodes;
    nodes.push_back(Declared(kSectionParams, "Numeric", "Len", 2));
    nodes.push_back(Declared(kSectionParams, "Numeric", "Len", 3));
    nodes.push_back(Declared(kSectionParams, "Numeric", "Other", 4));
    Register(std::move(nodes));
    ASSERT_EQ(errors.list().size(), 1u);
    EXPECT_EQ(errors.list()[0].m_nCode, 4);
    EXPECT_EQ(errors.list()[0].m_strText, "参数重复定义\"Len\"");
    EXPECT_EQ(errors.list()[0].m_nLine, 3);
    EXPECT_EQ(registry.parameters().size(), 1u);
}

// A clash across the two sections has its own code, 5 in place of 4, and is again reported at the
// node's line, here 6. The parameter stays and the variable is not added.
TEST_F(TranslatorRegistry, VariableNamedLikeAParameterIsError5) {
    std::vector<std::unique_ptr<ParseNode>> nodes;
    nodes.push_back(Declared(kSectionParams, "Numeric", "Len", 2));
    nodes.push_back(Declared(kSectionVars, "Numeric", "Len", 6));
    Register(std::move(nodes));
    EXPECT_EQ(Codes(), std::vector<int>{5});
    EXPECT_EQ(errors.list()[0].m_nLine, 6);
    EXPECT_TRUE(registry.variables().empty());
}

// Names are compared exactly: with "Len" and "len" both registered, "LEN" is still free.
TEST_F(TranslatorRegistry, NamesDifferingInCaseAreTwoNames) {
    std::vector<std::unique_ptr<ParseNode>> nodes;
    nodes.push_back(Declared(kSectionParams, "Numeric", "Len", 2));
    nodes.push_back(Declared(kSectionParams, "Numeric", "len", 3));
    Register(std::move(nodes));
    EXPECT_TRUE(errors.empty());
    EXPECT_EQ(registry.parameters().size(), 2u);
    EXPECT_FALSE(registry.isNameFree("len"));
    EXPECT_TRUE(registry.isNameFree("LEN"));
}

TEST_F(TranslatorRegistry, InitialValueThatDoesNotSuitItsTypeIsError15AtThePreviousLine) {
    struct Case {
        std::string type;
        int valueCode;
        std::string value;
    };
    const Case cases[] = {
        {"Numeric", kValueStringLiteral, "\"abc\""},
        {"Bool", kValueLiteral, "1"},
        {"NumericSeries", kValueLiteral, "1."},
        {"String", kValueLiteral, "5"},
    };
    for (const Case& entry : cases) {
        // Errors pile up across passes unless cleared, and Codes() would then return more than the
        // one 15. The reader is not touched, so its previous line stays 2 for each case.
        errors.reset();
        registry.reset();
        std::vector<std::unique_ptr<ParseNode>> nodes;
        nodes.push_back(Declared(kSectionVars, entry.type, "x", 9, entry.valueCode, entry.value));
        Register(std::move(nodes));
        ASSERT_EQ(Codes(), std::vector<int>{15}) << entry.type << " " << entry.value;
        EXPECT_EQ(errors.list()[0].m_strText, "非法数据值\"" + entry.value + "\"");
        EXPECT_EQ(errors.list()[0].m_nLine, 2);
        EXPECT_TRUE(registry.variables().empty());
    }
}

TEST_F(TranslatorRegistry, DeclarationWithAnExpressionIsDroppedWithoutAnError) {
    std::vector<std::unique_ptr<ParseNode>> nodes;
    // Value code 0 marks an expression here, not a literal. Unlike a duplicate, such a declaration
    // does not end the walk: "after" is still registered.
    nodes.push_back(Declared(kSectionVars, "NumericRef", "sum", 2, 0, "(1 + 2)"));
    nodes.push_back(Declared(kSectionVars, "Numeric", "after", 3));
    Register(std::move(nodes));
    EXPECT_TRUE(errors.empty());
    ASSERT_EQ(registry.variables().size(), 1u);
    EXPECT_EQ(registry.variables()[0].m_strName, "after");
}

TEST_F(TranslatorRegistry, ErrorDetailsGoThroughTheMapper) {
    // The mapper sees the bare name, and the quotes go around its result: x becomes <x>, and the
    // message then holds "<x>".
    errors.setDetailMapper([](std::string_view detail) { return std::string("<").append(detail) + ">"; });
    std::vector<std::unique_ptr<ParseNode>> nodes;
    nodes.push_back(Declared(kSectionVars, "Numeric", "x", 2));
    nodes.push_back(Declared(kSectionVars, "Numeric", "x", 3));
    Register(std::move(nodes));
    ASSERT_EQ(errors.list().size(), 1u);
    EXPECT_EQ(errors.list()[0].m_strText, "变量重复定义\"<x>\"");
}

TEST(TranslatorRegistryChecks, ValidInitialValues) {
    struct Case {
        std::string text;
        int type;
        bool valid;
    };
    // Types 1 and 3 take true or false in any of the cases shown. For numbers a point may not come
    // first or last and a sign is refused, yet "1..5" passes. Strings need an opening and a
    // closing quote, so a single quote character fails. Empty text is valid for types 4 and 7, and
    // types 5 and 11 accept the arbitrary words given here.
    const Case cases[] = {
        {"True", 1, true},     {"false", 3, true},   {"1", 1, false},  {"10", 4, true},   {"1.5", 6, true},
        {"1..5", 4, true},     {".5", 4, false},     {"5.", 4, false}, {"-5", 4, false},  {"", 4, true},
        {"\"\"", 7, true},     {"\"a b\"", 9, true}, {"\"", 7, false}, {"abc", 7, false}, {"", 7, true},
        {"anything", 5, true}, {"x", 11, true},
    };
    for (const Case& entry : cases)
        EXPECT_EQ(isValidInitial(entry.text, entry.type), entry.valid) << entry.text << " " << entry.type;
}

TEST(TranslatorRegistryChecks, DefaultsAndEnglishTypeWords) {
    EXPECT_EQ(defaultInitial(1), "false");
    EXPECT_EQ(defaultInitial(12), "0.0");
    EXPECT_EQ(defaultInitial(9), "\"\"");
    // Type 5 has no default, so the result is empty text and not a quoted empty string as for type
    // 9.
    EXPECT_EQ(defaultInitial(5), "");
    EXPECT_EQ(englishTypeWord("数值序列类型"), "NumericSeries");
    EXPECT_EQ(englishTypeWord("字符串序列类型"), "StringSeries");
    // English words come back in the case they were written in, and an unknown word comes back
    // unchanged, so the result alone does not show that a type exists.
    EXPECT_EQ(englishTypeWord("NUMERIC"), "NUMERIC");
    EXPECT_EQ(englishTypeWord("Whatever"), "Whatever");
}

} // namespace
