// The condition model and the script written from it, on the shipped formula.db with the worked
// example's made-up indicator "XA demo" (call template XA(%s,%s), outputs A and B, parameters N
// and M, not drawn on the price chart).

#include <gtest/gtest.h>

#include <cwctype>
#include <optional>
#include <vector>

#include "editor/store/script_file.h"
#include "generator/engine/template_fill.h"
#include "generator/engine/tests/generator_fixture.h"
#include "generator/engine/trade_codes.h"

namespace {

using namespace generator;
using generator_test::GeneratorTest;

// The display name, then one whole number for each parameter: N = 5 and M = 10. This text is also
// the first half of each condition's key.
constexpr const char* kXa = "XA demo(5,10)";

// The three arguments of AddCondition in their order: the group, the indicator's call text and the
// condition as the user words it.
struct Condition {
    const char* group;
    std::string call;
    std::string text;
};

// Tests fill this by position, so {3, 1, 0, 0, 1, 1, 1} means 3 lots, offset 1, last price,
// current bar, tip 1 and both reversals. Reordering the fields would change those tests without a
// compile error.
struct Settings {
    int lots = 1, offset = 2, priceType = 1, previousBar = 0, tip = 0;
    std::uint8_t longReverse = 0, shortReverse = 0;
};

class ScriptGenerationTest : public GeneratorTest {
protected:
    // A new strategy with the settings and conditions; GeneratePolicy's result.
    int Generate(const Settings& s, const std::vector<Condition>& conditions, const char* name = "演示") {
        // A result of -1 means a step before GeneratePolicy failed. Tests that generate more than
        // once pass a different name each time.
        if (!Engine().CreatNewPolicy(Fun_GbkToUnicode(name))) return -1;
        ModalOptionInfo record;
        record.openCloseVol = s.lots;
        record.addPrice = s.offset;
        record.marketPriceType = s.priceType;
        record.usePreBar = s.previousBar;
        record.tipType = s.tip;
        record.longSellSameFlag = s.longReverse;
        record.shortSellSameFlag = s.shortReverse;
        if (!Engine().SetModalOption(record)) return -1;
        for (const Condition& c : conditions) {
            IndicatorAndOptonData entry;
            // A repeated condition is reported as held, not added, so it also ends in -1 here.
            if (Engine().AddCondition(c.group, c.call, c.text, entry) != AutoCreatIndicator::kConditionAdded)
                return -1;
        }
        return Engine().GeneratePolicy();
    }
    std::string Script() const { return engine_->GetScriptText(); }
    // A plain substring search. Callers include the line ends or the "=" before an expression
    // where a shorter match would prove too little.
    static bool Holds(const std::string& script, const std::string& part) {
        return script.find(part) != std::string::npos;
    }
};

// Each line gets CR LF, the last one included, so the expected text ends with a line end after
// "End".
std::string Lines(std::initializer_list<const char*> lines) {
    std::string text;
    for (const char* line : lines)
        text += std::string(line) + "\r\n";
    return text;
}

TEST_F(ScriptGenerationTest, TheWorkedExampleComesOutByteForByte) {
    // Both conditions use the same call, yet the script declares and calls XA once. The default
    // settings give 1 lot and the opposing quote moved by 2 ticks.
    ASSERT_EQ(Generate({}, {{kOpenLongGroup, kXa, "A上穿B"}, {kCloseLongGroup, kXa, "A下穿B"}}),
              AutoCreatIndicator::kGenerateWritten);
    // Blanks count too: the Buy line ends with a blank after its semicolon and the Sell line does
    // not. The condition variables start at option2, and outputs get the call's number, so A
    // becomes A1 with the series A1Series.
    const std::string expected = Lines({"Params",
                                        "Numeric XA1_N(5);",
                                        "Numeric XA1_M(10);",
                                        "",
                                        "Vars",
                                        "Numeric A1;",
                                        "NumericSeries A1Series;",
                                        "Numeric B1;",
                                        "NumericSeries B1Series;",
                                        "//开多条件",
                                        "Bool option2;",
                                        "//平多条件",
                                        "Bool option3;",
                                        "",
                                        "Begin",
                                        "//===========================函数调用区域=========================",
                                        "XA(XA1_N,XA1_M,A1,B1);",
                                        "A1Series=A1;",
                                        "B1Series=B1;",
                                        "",
                                        "//===========================条件区域=========================",
                                        "//开多条件",
                                        "option2=CrossOver(A1Series[0],B1Series[0]);",
                                        "//平多条件",
                                        "option3=CrossUnder(A1Series[0],B1Series[0]);",
                                        "//===========================开平仓区域=========================",
                                        "//开多条件",
                                        "if(option2)",
                                        "{",
                                        "if(MarketPosition() == 0)",
                                        "{",
                                        "Buy(1,Q_AskPrice(0)+2*OneJump() ); ",
                                        "}",
                                        "}",
                                        "",
                                        "//平多条件",
                                        "if(option3)",
                                        "{",
                                        "if(MarketPosition() == 1)",
                                        "{",
                                        "Sell(1,Q_BidPrice(0)-2*OneJump() );",
                                        "}",
                                        "}",
                                        "",
                                        "",
                                        "End"});
    ScriptFuncInfo row;
    ASSERT_TRUE(Engine().GetUserFuncInfo(L"演示", row));
    // The script file carries the generated function name, not the display name, so that name is
    // looked up first.
    const std::string path = PathOf("system/user/u1/" + Fun_UnicodeToGbk(row.funcname) + ".zep");
    // The extra zero byte ends the text, as data() is read as a C string below.
    std::vector<char> buffer(static_cast<std::size_t>(Formula_GetScriptBufferSize(path)) + 1, '\0');
    // A marker value: it would be replaced if reading the file found a password.
    std::string password = "untouched";
    ASSERT_GT(Formula_ReadScriptFile(buffer, password, path), 0);
    // The file is stored as UTF-8 while the expected literals are GBK, so the text is converted
    // before comparing.
    EXPECT_EQ(Fun_Utf8ToGbk(buffer.data()), expected);
    EXPECT_EQ(password, "untouched") << "the script is written without a password";
}

TEST_F(ScriptGenerationTest, ResultsWithoutAStrategyConditionsOrWithEqualOpenAndClose) {
    IndicatorAndOptonData entry;
    EXPECT_EQ(Engine().GeneratePolicy(), AutoCreatIndicator::kGenerateFailed) << "no strategy open";
    // A strategy without conditions has its own result, separate from the failure when no strategy
    // is open.
    EXPECT_EQ(Generate({}, {}), AutoCreatIndicator::kGenerateEmpty);
    // Open long holding the keys of close long, added in another order.
    EXPECT_EQ(Generate({},
                       {{kOpenLongGroup, kXa, "A>B"},
                        {kOpenLongGroup, kXa, "A<B"},
                        {kCloseLongGroup, kXa, "A<B"},
                        {kCloseLongGroup, kXa, "A>B"}},
                       "两组相同"),
              AutoCreatIndicator::kGenerateSameOpenClose);
    // The short pair of groups is compared like the long pair; one shared key is enough when it is
    // the only one on both sides.
    EXPECT_EQ(Generate({}, {{kOpenShortGroup, kXa, "A=B"}, {kCloseShortGroup, kXa, "A=B"}}, "空头相同"),
              AutoCreatIndicator::kGenerateSameOpenClose);
    // One key more on the open side is no longer the same.
    EXPECT_EQ(
        Generate({},
                 {{kOpenLongGroup, kXa, "A>B"}, {kOpenLongGroup, kXa, "A<B"}, {kCloseLongGroup, kXa, "A<B"}},
                 "多一个"),
        AutoCreatIndicator::kGenerateWritten);
    // Only close conditions: the one order block of their group.
    EXPECT_EQ(Generate({}, {{kCloseShortGroup, kXa, "A>B"}}, "只平空"), AutoCreatIndicator::kGenerateWritten);
    // The numbering follows the conditions present, so the first variable is option2 even when the
    // only group is the last of the four.
    EXPECT_TRUE(Holds(Script(), "//平空条件\r\nif(option2)")) << Script();
    for (const char* group : {"//开多条件", "//平多条件", "//开空条件"})
        EXPECT_FALSE(Holds(Script(), group)) << group;
}

TEST_F(ScriptGenerationTest, ConditionsSplitAtTheFirstOperatorWordOfTheSearchOrder) {
    // The search order matters where one word contains another. If "=" were tried before ">=",
    // "A>=B" would split into "A>" and "B", and "A>" is no listed operand.
    struct Case {
        const char* text;
        const char* display;    // without the serial
        // Comparisons are written in parentheses after a blank, while crossings and turns are
        // function calls without one. The 3 in TurnUp and TurnDown is part of the expected text.
        const char* expression; // with usePreBar 1
    } const cases[] = {{"A>=B", "A#>=#B", " (A1Series[1]>=B1Series[1]);"},
                       {"A=B", "A#=#B", " (A1Series[1]==B1Series[1]);"},
                       {"A<=B", "A#<=#B", " (A1Series[1]<=B1Series[1]);"},
                       {"A<B", "A#<#B", " (A1Series[1]<B1Series[1]);"},
                       {"A>B", "A#>#B", " (A1Series[1]>B1Series[1]);"},
                       {"A上穿B", "A#上穿#B", "CrossOver(A1Series[1],B1Series[1]);"},
                       {"B下穿A", "B#下穿#A", "CrossUnder(B1Series[1],A1Series[1]);"},
                       // One operand: three display parts and the left operand alone.
                       {"A向上", "A#向上", "TurnUp(A1Series[1],3);"},
                       {"B向下", "B#向下", "TurnDown(B1Series[1],3);"},
                       // A number stays as written, an extra operand of the catalogue too.
                       {"A>-12.5", "A#>#-12.5", " (A1Series[1]>-12.5);"},
                       {"A<1", "A#<#1", " (A1Series[1]<1);"}};
    ASSERT_TRUE(Engine().CreatNewPolicy(L"拆分"));
    ModalOptionInfo record;
    // Makes every series operand read index 1. Numbers are not series and stay as typed.
    record.usePreBar = 1;
    ASSERT_TRUE(Engine().SetModalOption(record));
    // Serials run across the whole strategy, so all cases go into one strategy and must be added
    // in this order.
    int serial = 0;
    for (const Case& c : cases) {
        IndicatorAndOptonData entry;
        ASSERT_EQ(Engine().AddCondition(kOpenLongGroup, kXa, c.text, entry),
                  AutoCreatIndicator::kConditionAdded)
            << c.text;
        // The key is the call text, a colon and the condition as typed. It is what a group
        // compares, joins and deletes by.
        EXPECT_EQ(entry.strKey, std::string(kXa) + ":" + c.text);
        EXPECT_EQ(entry.strIndicator, kXa);
        // The first case shows "A#>=#B#1". The one-operand case "A向上" has one part fewer and comes
        // out as "A#向上#8".
        EXPECT_EQ(entry.strChangeOption, std::string(c.display) + "#" + std::to_string(++serial));
    }
    ASSERT_EQ(Engine().GeneratePolicy(), AutoCreatIndicator::kGenerateWritten);
    // The "=" in front and the line end behind pin the whole right side of the assignment, so a
    // longer expression can't satisfy the check for a shorter one.
    for (const Case& c : cases)
        EXPECT_TRUE(Holds(Script(), std::string("=") + c.expression + "\r\n")) << c.text << "\n" << Script();
}

TEST_F(ScriptGenerationTest, TheLastPriceIsAlwaysTheCurrentBarAndTheCloseFollowsTheOpenMethod) {
    // The shipped "MA 移动平均线组合" is drawn on the price chart, so the price words are operands.
    const std::string ma = "MA 移动平均线组合(5,10,20,30,60)";
    // The fourth setting is usePreBar 1. The last price must still read bar 0, while the close,
    // low and open prices and the averages read bar 1.
    ASSERT_EQ(Generate({1, 1, 1, 1, 0}, {{kOpenLongGroup, ma, "现价上穿MA1"},
                                         {kOpenLongGroup, ma, "收盘价>MA2"},
                                         {kCloseLongGroup, ma, "MA1<现价"},
                                         {kCloseLongGroup, ma, "最低价<=开盘价"}}),
              AutoCreatIndicator::kGenerateWritten);
    const std::string script = Script();
    // A parameter variable is built from the display name up to its blank, the call's number and
    // the parameter's name: "MA", 1 and "MA1" give MA1_MA1.
    EXPECT_TRUE(Holds(script, "Numeric MA1_MA1(5);\r\nNumeric MA1_MA2(10);\r\nNumeric MA1_MA3(20);"))
        << script;
    // All five outputs are passed although the conditions use only MA1 and MA2, because the call
    // needs its full argument list. Output MA1 of call 1 becomes MA11.
    EXPECT_TRUE(
        Holds(script, "AvgsheafLines(MA1_MA1,MA1_MA2,MA1_MA3,MA1_MA4,MA1_MA5,MA11,MA21,MA31,MA41,MA51);"));
    // The two operands of one expression can read different bars: Close[0] beside MA11Series[1].
    EXPECT_TRUE(Holds(script, "=CrossOver(Close[0],MA11Series[1]);\r\n"));
    EXPECT_TRUE(Holds(script, "= (Close[1]>MA21Series[1]);\r\n"));
    EXPECT_TRUE(Holds(script, "= (MA11Series[1]<Close[0]);\r\n"));
    EXPECT_TRUE(Holds(script, "= (Low[1]<=Open[1]);\r\n"));
    // The price words are no outputs of the call.
    EXPECT_FALSE(Holds(script, "Numeric 现价"));
}

TEST_F(ScriptGenerationTest, OrderBlocksFollowTheTradeSettings) {
    // Each case gives the settings, whole blocks that must appear and fragments that must not. A
    // block runs from its group comment to the blank line after it, so order, braces and line ends
    // are checked as well.
    struct Case {
        const char* what;
        Settings settings;
        std::vector<std::string> blocks;
        // "Sell" has no parenthesis so that it rules out both Sell( and Sellshort(.
        std::vector<std::string> absent;
    } const cases[] = {
        {"last price, reversing closes, orders with sound",
         {3, 1, 0, 0, 1, 1, 1},
         {"//开空条件\r\nif(option3)\r\n{\r\nif(MarketPosition() == 0)\r\n{\r\n"
          "Sellshort(3,Close()-1*OneJump() );Sound(\"开空\");\r\n}\r\n}\r\n\r\n",
          "//平多条件\r\nif(option4)\r\n{\r\nif(MarketPosition() == 1)\r\n{\r\n"
          "Sell(3,Close()-1*OneJump() );Sellshort(3,Close()-1*OneJump() );Sound(\"反手\");\r\n}\r\n}\r\n\r\n",
          "//平空条件\r\nif(option5)\r\n{\r\nif(MarketPosition() == -1)\r\n{\r\n"
          "Buytocover(3,Close()+1*OneJump() );Buy(3,Close()+1*OneJump() "
          ");Sound(\"反手\");\r\n}\r\n}\r\n\r\n"},
         {}},
        // tipType 2: no position test and no order, the tabbed mark with its sound.
        {"sound and mark only",
         {1, 2, 1, 0, 2, 1, 0},
         {"//开多条件\r\nif(option2)\r\n{\r\n\tDrawIcon(Low()-OneJump(),\"开多\" ); "
          "Sound(\"开多\");\r\n}\r\n\r\n",
          "//开空条件\r\nif(option3)\r\n{\r\n\tDrawIcon(High()+OneJump(),\"开空\" ); "
          "Sound(\"开空\");\r\n}\r\n\r\n",
          "//平多条件\r\nif(option4)\r\n{\r\n\tDrawIcon(High()+OneJump(),\"反手做空\"  ); "
          "Sound(\"反手\");\r\n}\r\n\r\n",
          "//平空条件\r\nif(option5)\r\n{\r\n\tDrawIcon(Low()-OneJump(),\"平空\" ); "
          "Sound(\"平空\");\r\n}\r\n\r\n"},
         {"MarketPosition", "Buy(", "Sell"}},
    };
    // In the first case both reversal flags are set, so each closing block places the close and
    // then the opposite opening at the same price, with one sound for the pair. In the second only
    // the long side reverses, so closing long is marked as a reversal and closing short as a plain
    // close.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The four texts differ on purpose: an opening group with the same keys as its closing
        // group would be rejected instead of written. Open long takes option2, and the other
        // blocks follow with option3 to option5.
        ASSERT_EQ(Generate(c.settings,
                           {{kOpenLongGroup, kXa, "A>B"},
                            {kOpenShortGroup, kXa, "A<B"},
                            {kCloseLongGroup, kXa, "A=B"},
                            {kCloseShortGroup, kXa, "A>=B"}},
                           c.what),
                  AutoCreatIndicator::kGenerateWritten);
        for (const std::string& block : c.blocks)
            EXPECT_TRUE(Holds(Script(), block)) << block << "\n" << Script();
        for (const std::string& part : c.absent)
            EXPECT_FALSE(Holds(Script(), part)) << part;
    }
}

TEST_F(ScriptGenerationTest, ARepeatedConditionUsesUpASerialAndGroupsJoinTheirKeys) {
    ASSERT_TRUE(Engine().CreatNewPolicy(L"重复"));
    IndicatorAndOptonData entry;
    EXPECT_EQ(Engine().AddCondition(kOpenLongGroup, kXa, "A>B", entry), AutoCreatIndicator::kConditionAdded);
    // The repeat leaves the group as it was but still takes serial 2, which the returned entry
    // shows. The next new condition therefore gets 3.
    EXPECT_EQ(Engine().AddCondition(kOpenLongGroup, kXa, "A>B", entry), AutoCreatIndicator::kConditionHeld);
    EXPECT_EQ(entry.strChangeOption, "A#>#B#2");
    EXPECT_EQ(Engine().AddCondition(kOpenLongGroup, kXa, "A<B", entry), AutoCreatIndicator::kConditionAdded);
    EXPECT_EQ(entry.strChangeOption, "A#<#B#3");
    // Keys are joined in sorted order with "|", not in the order of adding: "<" sorts before ">",
    // so the condition added last comes first.
    EXPECT_EQ(Engine().JoinConditionMap(kOpenLongGroup), std::string(kXa) + ":A<B|" + kXa + ":A>B");
    // The result is the number of conditions removed, so deleting the same key again gives 0, as
    // does a group name that does not exist.
    EXPECT_EQ(Engine().DeleteCondition(kOpenLongGroup, std::string(kXa) + ":A<B"), 1);
    EXPECT_EQ(Engine().DeleteCondition(kOpenLongGroup, std::string(kXa) + ":A<B"), 0);
    EXPECT_EQ(Engine().DeleteCondition("开仓", std::string(kXa) + ":A>B"), 0);
    EXPECT_EQ(Engine().JoinConditionMap(kOpenLongGroup), std::string(kXa) + ":A>B");
}

TEST_F(ScriptGenerationTest, HostileConditionsNeverReachTheScript) {
    ASSERT_TRUE(Engine().CreatNewPolicy(L"敌意"));
    // Operands must be on the indicator's list or be plain numbers such as -12.5, and the call
    // must match the catalogue's name and number of parameters. Each case breaks one of these
    // rules, because accepted text is copied into source code that is compiled later.
    struct Case {
        const char* what;
        std::string call;
        std::string text;
    } const cases[] = {
        {"no operator word", kXa, "AB"},
        {"code after the operand", kXa, "A>B);system(\"rm\""},
        {"operand not listed", kXa, "A>C"},
        {"left operand not listed", kXa, "Z>B"},
        {"a number in another form", kXa, "A>1e5"},
        {"separator of keys in the operand", kXa, "A>B|x"},
        {"second operand of a one-operand word", kXa, "A向上B"},
        {"comparison without a second operand", kXa, "A>"},
        {"indicator not in the catalogue", "Gone(5)", "A>B"},
        {"too few parameters", "XA demo(5)", "A>B"},
        {"a parameter that is no whole number", "XA demo(5,1.5)", "A>B"},
        {"text after the call", std::string(kXa) + "x)", "A>B"},
        {"call text with a key separator", "XA demo(5,10):A>B|XA demo(5,10)", "A>B"},
    };
    for (const Case& c : cases) {
        IndicatorAndOptonData entry;
        EXPECT_EQ(Engine().AddCondition(kOpenLongGroup, c.call, c.text, entry),
                  AutoCreatIndicator::kConditionRefused)
            << c.what;
    }
    IndicatorAndOptonData entry;
    // The condition itself is valid here, so only the unknown group name can cause the refusal.
    EXPECT_EQ(Engine().AddCondition("开仓", kXa, "A>B", entry), AutoCreatIndicator::kConditionRefused);
    // Refusals must leave nothing behind: the group is still empty after all the cases.
    EXPECT_EQ(Engine().JoinConditionMap(kOpenLongGroup), "");
    // Names: none with control characters, and every function name of letters, digits and "_".
    EXPECT_FALSE(Engine().CreatNewPolicy(L"a\nb"));
    EXPECT_FALSE(Engine().CreatNewPolicy(L""));
    // A display name may hold path and shell characters, since files are named after the generated
    // function name, which the loop below checks letter by letter.
    ASSERT_TRUE(Engine().CreatNewPolicy(L"../均线 $(id);"));
    ScriptFuncInfo row;
    ASSERT_TRUE(Engine().GetUserFuncInfo(L"../均线 $(id);", row));
    // iswalnum depends on the locale and may accept letters outside ASCII, so the limit of 128 is
    // tested too.
    for (wchar_t c : row.funcname)
        EXPECT_TRUE((std::iswalnum(c) && c < 128) || c == L'_') << Fun_UnicodeToGbk(row.funcname);
}

TEST_F(ScriptGenerationTest, CatalogueTemplatesAreFilledOnlyWhenTheyFit) {
    // A value may itself be a comma-separated list: "a,b" and "c" fill XA(%s,%s) to XA(a,b,c). The
    // worked example joins its parameters and outputs into one call in this way.
    struct Case {
        const char* text;
        std::vector<std::string> values;
        // Empty when the text can't be filled: too few or too many values, a placeholder other
        // than %s, or a single "%" at the end. Only "%%" stands for a percent sign.
        std::optional<std::string> filled;
    } const cases[] = {
        {"XA(%s,%s);", {"a,b", "c"}, "XA(a,b,c);"}, {"Y(%s);", {"c"}, "Y(c);"},
        {"100%% (%s)", {"x"}, "100% (x)"},          {"XA(%s,%s);", {"a"}, std::nullopt},
        {"XA(%s);", {"a", "b"}, std::nullopt},      {"XA(%s,%n);", {"a", "b"}, std::nullopt},
        {"XA(%d,%s);", {"a", "b"}, std::nullopt},   {"XA(%s)%", {"a"}, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Generator_FillTemplate(c.text, c.values), c.filled) << c.text;

    // A catalogue row whose template does not take its call writes no script.
    Sql(generator_test::kFormulaDbPath,
        "update FunCall set CallTemplate='XA(%s,%s,%p);' where DisplayName='XA demo'");
    // The condition is still accepted, because its call and operands are valid. The template is
    // first filled when the script is generated, so the failure shows up there.
    EXPECT_EQ(Generate({}, {{kOpenLongGroup, kXa, "A>B"}}), AutoCreatIndicator::kGenerateFailed);
    // A failed generation leaves no partial script text.
    EXPECT_EQ(Script(), "");
}

TEST_F(ScriptGenerationTest, ADisplayNameWithoutABlankNamesItsParametersItself) {
    // Without a blank the whole name before the parenthesis becomes the prefix, so parameter P of
    // "XC" is declared as XC1_P.
    ASSERT_EQ(Generate({}, {{kOpenLongGroup, "XC(3)", "V>0"}}), AutoCreatIndicator::kGenerateWritten);
    EXPECT_TRUE(Holds(Script(), "Params\r\nNumeric XC1_P(3);\r\n\r\nVars\r\n")) << Script();
    EXPECT_TRUE(Holds(Script(), "XC(XC1_P,V1);\r\nV1Series=V1;\r\n"));
}

TEST_F(ScriptGenerationTest, AnIndicatorsLookUpFillsTheChoiceLists) {
    std::vector<std::string> left, right, words, longs, shorts;
    // Name and numbers are put together into the same call text that AddCondition takes, so the
    // result can be passed on directly.
    EXPECT_EQ(Engine().MakeIndicatorCallText("XA demo", {5, 10}, left, right, words, longs, shorts), kXa);
    EXPECT_EQ(left, (std::vector<std::string>{"A", "B"}));
    // The right side offers the outputs and then the catalogue's extra operands, here 0 and 1. The
    // left side has outputs only, as a condition can't start with a number.
    EXPECT_EQ(right, (std::vector<std::string>{"A", "B", "0", "1"}));
    EXPECT_EQ(words, (std::vector<std::string>(kOperatorWords.begin(), kOperatorWords.end())));
    EXPECT_EQ(longs, std::vector<std::string>{"A上穿B"});
    EXPECT_EQ(shorts, std::vector<std::string>{"A下穿B"});
    // Emptied so that the next checks see only what the following look-up puts in.
    left.clear();
    right.clear();
    EXPECT_EQ(Engine().MakeIndicatorCallText("Intline 持仓量指标", {}, left, right, words, longs, shorts),
              "Intline 持仓量指标()");
    EXPECT_EQ(right, (std::vector<std::string>{"OpenInt", "0", "10000", "100000"}));
    left.clear();
    // An unknown indicator gives an empty call text and adds no operands.
    EXPECT_EQ(Engine().MakeIndicatorCallText("Gone", {1}, left, right, words, longs, shorts), "");
    EXPECT_TRUE(left.empty());
    // Every indicator the catalogue's FunCall offers has its catalogue row.
    for (const std::string& name : Rows(generator_test::kFormulaDbPath, "select DisplayName from FunCall")) {
        // An indicator needs a row in both tables. One listed in FunCall must be found by the
        // look-up, offer at least one left operand and have exactly one row of type 3 in Function.
        IndicatorCallInfo info;
        EXPECT_EQ(Engine().QryIndicatorData(name, info), 1) << name;
        EXPECT_FALSE(info.leftOperands.empty()) << name;
        EXPECT_EQ(Rows(generator_test::kFormulaDbPath,
                       "select count(*) from Function where type=3 and displayname='" + name + "'"),
                  std::vector<std::string>{"1"})
            << name;
    }
}

} // namespace
