/*
 * Pins the exact C++ text that the debug snippets add to generated code, then the formatter's
 * handling of its values. The comparisons cover every character, so a change in spacing or line
 * feeds fails here too.
 */
#include <gtest/gtest.h>

#include <string>

#include "translator/debug_snippets.h"

using namespace translator;

namespace {

TEST(TranslatorDebugSnippets, FormatTheirValues) {
    EXPECT_EQ(DebugSnippet_LineCallback(12), "g_callBackInfo.m_lineNo=12;printfInlineVar();if(m_DebugFunPtr!="
                                             "NULL){m_DebugFunPtr(&g_callBackInfo);}"
                                             "clearCallBackInfo(g_callBackInfo);\n");
    EXPECT_EQ(DebugSnippet_VariableValue("x", "x"),
              "snprintf(g_callBackInfo.m_strVarArray,sizeof g_callBackInfo.m_strVarArray,\"x=%.2f\",x);\n");
    // The generated code tests for an empty series before it calls back(), and prints 0.0 in that
    // case.
    EXPECT_EQ(DebugSnippet_SeriesValue("ma", "ma"),
              "snprintf(g_callBackInfo.m_strVarArray,sizeof g_callBackInfo.m_strVarArray,\"ma[%d]=%.2f\","
              "(int)ma.size(),ma.empty()?0.0:ma.back());\n");
    // The first argument is itself a format for the generated snprintf, so its %.2f has to arrive
    // in the output unexpanded.
    EXPECT_EQ(
        DebugSnippet_ParameterValues("Len =%.2f;", "Len"),
        "snprintf(g_callBackInfo.m_strExternVar,sizeof g_callBackInfo.m_strExternVar,\"Len =%.2f;\",Len);"
        "printfInlineVar();\n");
    EXPECT_EQ(
        DebugSnippet_InlineHelpers("a =%d;", "a"),
        "\nvoid printfInlineVar(){snprintf(g_callBackInfo.m_strInlineVar,sizeof "
        "g_callBackInfo.m_strInlineVar,\"a =%d;\",a);}\nvoid "
        "clearCallBackInfo(debugCallBackInfo &info){memset(info.m_strContent,0,strlen(info.m_strContent));"
        "memset(info.m_strVarArray,0,strlen(info.m_strVarArray));}\n");
    EXPECT_EQ(DebugSnippet_Record(), "\n debugCallBackInfo g_callBackInfo;\n");
    EXPECT_EQ(DebugSnippet_EndCallback(),
              "g_callBackInfo.m_lineNo=999999;if(m_DebugFunPtr!=NULL){m_DebugFunPtr(&g_callBackInfo);}\n");
}

TEST(TranslatorDebugSnippets, ValuesAreNeverReadAsFormats) {
    // A value with its own conversions, and far longer than any fixed buffer, is copied as it is.
    const std::string name = "%s%d%%" + std::string(10000, 'n');
    // Values fill the conversions in order, whether %s or %d, and %% becomes one percent sign. The
    // name's own %s stays, because inserted text is not scanned again.
    EXPECT_EQ(DebugSnippet_Format("[%s|%d]%%", {name, "7"}), "[" + name + "|7]%");
    // A conversion without a value left becomes empty text.
    EXPECT_EQ(DebugSnippet_Format("%s and %s", {"one"}), "one and ");
}

} // namespace
