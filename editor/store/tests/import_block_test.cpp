/*
 * Checks how a script's list of imported indicators becomes a block in the script text, and how
 * opening the script takes the block out again. The fixture resets the shared store around each
 * test and supplies parameters and outputs for a few indicator names. Block tests set a list,
 * insert it into a UTF-8 text, then compare the text, the initialisation line or the parsed list.
 * The rest cover call texts, usage texts and which strings count as numbers.
 */
#include "editor/store/import_block.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/text_helpers.h"

namespace {

// The block of the record 均线 / 300 / Ref_1 / (5,10), written out by hand (GBK).
const std::string kExampleBlock = "//******导入指标 import by zep\r\n"
                                  "Indicator Ref_1;\r\n"
                                  "String  strImportIndicator9527(\"<均线|300|Ref_1|5,10>\");\r\n"
                                  "//******导入指标结束 import by zep\r\n";

// The Chinese literals here are GBK while script texts are UTF-8, so expected script parts are
// converted first.
std::string Utf8(const std::string& gbk) {
    return Fun_GbkToUtf8(gbk);
}

class ImportBlockTest : public testing::Test {
protected:
    // The store is one shared instance, so a list left by another test would show up here without
    // the reset. The parameter source knows three names: MACD has two parameters and two outputs,
    // Flat has an output but no parameters, Silent has neither.
    void SetUp() override {
        ImportIndicatorStore::Instance().Reset();
        Script_SetIndicatorParamSource([](const std::string& name, std::vector<IndicatorParam>& params,
                                          std::vector<std::string>& outputs) {
            if (name == "MACD") {
                params = {{"N", 12.7}, {"M", 26}};
                outputs = {"DIF", "DEA"};
            } else if (name == "Flat") {
                outputs = {"V"};
            } else if (name != "Silent") {
                return false;
            }
            return true;
        });
        Script_SetImportScriptName("S");
    }
    void TearDown() override { ImportIndicatorStore::Instance().Reset(); }

    static std::vector<ImportIndicatorRecord> Example() { return {{"均线", 300, "Ref_1", "(5,10)"}}; }
};

TEST_F(ImportBlockTest, SavedBlockGoesInFrontOfBeginAndOpensBackToTheList) {
    const std::string script = Utf8(
        "Params\r\n\tNumeric N(5);\r\nVars\r\n\tNumeric x;\r\nBegin\r\n\tx = 1; // begin again\r\nEnd\r\n");
    Script_SetImportIndicators(Example());
    std::string text = script;
    ASSERT_TRUE(ImportIndicatorStore::Instance().InsertBlock(text));
    const std::size_t begin = script.find("Begin");
    // The block lands directly before the keyword with nothing added around it, because this
    // script already has a Vars line.
    EXPECT_EQ(text, script.substr(0, begin) + Utf8(kExampleBlock) + script.substr(begin));
    // 均线 is BE F9 CF DF in GBK, written in octal inside the literal.
    EXPECT_EQ(Script_GetImportInitText(), "m_strImportIndicator =\"\\276\\371\\317\\337|300|Ref_1|5,10\";");
    EXPECT_EQ(ImportIndicatorStore::Instance().blockText, kExampleBlock);

    // Opening under a name other than S shows that the list is read from the text. The block holds
    // 5,10 without brackets and the parser puts them back, giving (5,10).
    ASSERT_TRUE(Script_ParseImportBlock("Opened", text));
    EXPECT_EQ(text, script);
    EXPECT_EQ(ImportIndicatorStore::Instance().lists["Opened"], Example());
}

TEST_F(ImportBlockTest, InitialisationTextIsAnEscapedLiteral) {
    // 无参数 leaves the fourth field empty, so the second item ends in a bare bar. Quote and
    // backslash are escaped in the initialisation text, while the Indicator lines of the block
    // keep the name as it is.
    Script_SetImportIndicators({{"MACD", 60, "M1", "(1,2)"}, {"Flat", 300, "a\"b\\c", "无参数"}});
    std::string text = "Vars\r\nBegin\r\nEnd";
    ASSERT_TRUE(ImportIndicatorStore::Instance().InsertBlock(text));
    EXPECT_EQ(Script_GetImportInitText(), "m_strImportIndicator =\"MACD|60|M1|1,2@Flat|300|a\\\"b\\\\c|\";");
    EXPECT_NE(text.find("Indicator M1;\r\nIndicator a\"b\\c;\r\n"), std::string::npos);
}

TEST_F(ImportBlockTest, WhereTheBlockGoes) {
    const std::string block = Utf8(kExampleBlock);
    struct Case {
        const char* what;
        std::string script;
        std::string expected; // "" for a refusal that leaves the text alone
    };
    // Without a line holding the keyword Vars by itself, an empty line and a Vars line are added
    // in front of the block. The search for the begin keyword passes over comments, strings and
    // longer names such as BeginPrice. With no begin keyword there is no place for the block.
    const std::vector<Case> cases = {
        {"a Vars line in any case", "vARS\r\nBegin\r\nEnd", "vARS\r\n" + block + "Begin\r\nEnd"},
        {"no Vars line", "Params\r\nBegin\r\nEnd", "Params\r\n\r\nVars\r\n" + block + "Begin\r\nEnd"},
        {"Vars only inside a longer line", "Varsity;\r\nBegin", "Varsity;\r\n\r\nVars\r\n" + block + "Begin"},
        {"begin in comments, strings and names first",
         "Vars\r\n// begin\r\n/* BEGIN */ BeginPrice \"begin\" begin;",
         "Vars\r\n// begin\r\n/* BEGIN */ BeginPrice \"begin\" " + block + "begin;"},
        {"the Chinese keyword", Utf8("策略逻辑变量声明\r\n编写开始\r\n编写结束"),
         Utf8("策略逻辑变量声明\r\n") + block + Utf8("编写开始\r\n编写结束")},
        {"no begin keyword", "Vars\r\nx = 1;", ""},
    };
    for (const Case& c : cases) {
        Script_SetImportIndicators(Example());
        std::string text = c.script;
        EXPECT_EQ(ImportIndicatorStore::Instance().InsertBlock(text), !c.expected.empty()) << c.what;
        EXPECT_EQ(text, c.expected.empty() ? c.script : c.expected) << c.what;
    }
    Script_SetImportIndicators({});
    std::string text = "Vars\r\nBegin";
    EXPECT_FALSE(ImportIndicatorStore::Instance().InsertBlock(text));
    EXPECT_EQ(text, "Vars\r\nBegin");
    EXPECT_EQ(Script_GetImportInitText(), ""); // no indicators of an earlier build
}

TEST_F(ImportBlockTest, OpeningTexts) {
    std::vector<ImportIndicatorRecord> earlier = {{"Old", 1, "o", ""}};
    ImportIndicatorStore::Instance().lists["X"] = earlier;

    std::string plain = "Vars\r\nBegin\r\nEnd";
    ASSERT_TRUE(Script_ParseImportBlock("X", plain));
    EXPECT_EQ(plain, "Vars\r\nBegin\r\nEnd");
    EXPECT_EQ(ImportIndicatorStore::Instance().lists["X"], earlier); // no block: list kept

    // The end marker is missing, yet the items are still read before the text is cut: the field 1
    // becomes (1).
    std::string cut = Utf8("Vars\r\n//******导入指标 import by zep\r\nString  s(\"<a|60|r|1>\");\r\nBegin");
    Script_ParseImportBlock("X", cut);
    EXPECT_EQ(cut, "Vars\r\n"); // no end marker: everything from the start marker goes
    EXPECT_EQ(ImportIndicatorStore::Instance().lists["X"],
              (std::vector<ImportIndicatorRecord>{{"a", 60, "r", "(1)"}}));

    std::string noItems =
        Utf8("A\r\n//******导入指标 import by zep\r\n//******导入指标结束 import by zep\r\nB");
    Script_ParseImportBlock("X", noItems);
    EXPECT_EQ(noItems, "A\r\nB");
    EXPECT_EQ(ImportIndicatorStore::Instance().lists["X"].size(), 1u); // no items text: list kept

    // An empty fourth field means 无参数. Item b has no fourth field and its second one is no number,
    // so it gets 0 and an empty text. Item bad has two fields and is dropped. Item c has five,
    // keeps the first three and loses its parameters.
    std::string fields =
        Utf8("//******导入指标 import by zep\r\nString  s(\"<a|60|r|@b|x|r2@bad|1@c|5|r3|4|9>\");\r\n"
             "//******导入指标结束 import by zep\r\nBegin");
    Script_ParseImportBlock("X", fields);
    EXPECT_EQ(fields, "Begin");
    EXPECT_EQ(ImportIndicatorStore::Instance().lists["X"],
              (std::vector<ImportIndicatorRecord>{
                  {"a", 60, "r", "无参数"}, {"b", 0, "r2", ""}, {"c", 5, "r3", ""}}));
}

TEST_F(ImportBlockTest, CallTextFromTheEditText) {
    // MACD needs two numbers, one per line, with or without a name and equals sign in front. Too
    // few lines or a value that is no number give 错误, and so does a value for Flat, which has no
    // parameters. Empty lines at the end are ignored.
    const std::vector<std::tuple<const char*, std::string, std::string>> cases = {
        {"MACD", "N = 5\r\nM=10", "(5,10)"},
        {"MACD", "N=1.5\r\nM=-2\r\n\r\n", "(1.5,-2)"},
        {"MACD", "N=5", "错误"},
        {"MACD", "N=abc\r\nM=1", "错误"},
        {"MACD", "5\r\n6", "(5,6)"},
        {"MACD", "指标无输入的参数", "无参数"},
        {"Flat", "", ""},
        {"Flat", "N=1", "错误"},
    };
    for (const auto& [name, edit, expected] : cases)
        EXPECT_EQ(Script_GetImportIndicatorCall(name, edit), expected) << edit;
}

TEST_F(ImportBlockTest, UsageTexts) {
    std::string params, usage;
    // With the counts unequal the stored 5 is ignored and the defaults are shown, 12.7 as 12.
    Script_SetImportIndicators({{"MACD", 60, "Ref_2", "(5)"}}); // stale: one value for two parameters
    Script_GetImportIndicatorUsage("MACD", "Ref_2", params, usage);
    EXPECT_EQ(params, "N=12\r\nM=26\r\n");
    EXPECT_EQ(
        usage,
        "MACD指标用法:\r\n\r\n引用名.输出参数[索引值]\r\n\r\n如取当前值方法:\r\nRef_2.DIF\r\nRef_2.DEA\r\n"
        "\r\n如取前面值方法:\r\nRef_2.DIF[1]\r\nRef_2.DEA[1]\r\n\r\n引用例子:\r\nNumeric testNum;\r\n"
        "testNum=Ref_2.DIF;\r\n\r\n注意:指标引用是大小写敏感的,请不要修改以上代码,直接使用即可.");
    // Two stored values match the two parameters, so 5 and 9 replace the defaults.
    Script_SetImportIndicators({{"MACD", 60, "Ref_2", "(5,9)"}});
    Script_GetImportIndicatorUsage("MACD", "Ref_2", params, usage);
    EXPECT_EQ(params, "N=5\r\nM=9\r\n");
    Script_GetImportIndicatorUsage("Silent", "R", params, usage);
    EXPECT_EQ(params, "指标无输入的参数");
    EXPECT_EQ(usage, "指标无输出值,无法使用.");
}

// Blanks around a number are accepted, but the whole text must be one number: 5x and 0x10 have
// characters left over, and 1 2 has a second value.
TEST(ImportNumbers, StreamSyntax) {
    for (const char* yes : {"5", " 5 ", "-2.5", "1e3", "+.5", "7."})
        EXPECT_TRUE(Script_IsNumberText(yes)) << yes;
    for (const char* no : {"", " ", "abc", "5x", "1 2", "0x10"})
        EXPECT_FALSE(Script_IsNumberText(no)) << no;
}

} // namespace
