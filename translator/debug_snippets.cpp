/*
 * Builds the debug statements of generated code by filling fixed patterns with names, expressions
 * and line numbers. Formatting happens twice: DebugSnippet_Format fills a pattern here, and each
 * doubled percent sign becomes a conversion for the snprintf that runs in the generated program.
 * The snippets share the record g_callBackInfo there: value snippets write its text buffers, and
 * callback snippets hand it to m_DebugFunPtr.
 */
#include "translator/debug_snippets.h"

namespace translator {

namespace {

// The inline values are refreshed before the callback so that it sees current ones; the record is
// cleared afterwards so that old variable text is not reported again on a later line.
constexpr std::string_view kLineCallback =
    "g_callBackInfo.m_lineNo=%d;printfInlineVar();if(m_DebugFunPtr!=NULL){m_DebugFunPtr(&g_callBackInfo);}"
    "clearCallBackInfo(g_callBackInfo);\n";
// snprintf with the record's buffer size: a long text value must not run past the buffer.
constexpr std::string_view kVariableValue =
    "snprintf(g_callBackInfo.m_strVarArray,sizeof g_callBackInfo.m_strVarArray,\"%s=%%.2f\",%s);\n";
// The size is cast because %d reads an int, and the empty() test keeps back() from being called on
// a series without values.
constexpr std::string_view kSeriesValue = "snprintf(g_callBackInfo.m_strVarArray,sizeof "
                                          "g_callBackInfo.m_strVarArray,\"%s[%%d]=%%.2f\",(int)%s.size(),"
                                          "%s.empty()?0.0:%s.back());\n";
constexpr std::string_view kParameterValues = "snprintf(g_callBackInfo.m_strExternVar,sizeof "
                                              "g_callBackInfo.m_strExternVar,\"%s\",%s);printfInlineVar();\n";
// strlen limits the clearing to the text in use, which relies on both buffers being terminated.
constexpr std::string_view kInlineHelpers =
    "\nvoid printfInlineVar(){snprintf(g_callBackInfo.m_strInlineVar,sizeof "
    "g_callBackInfo.m_strInlineVar,\"%s\",%s);}\nvoid "
    "clearCallBackInfo(debugCallBackInfo "
    "&info){memset(info.m_strContent,0,strlen(info.m_strContent));memset(info."
    "m_strVarArray,0,strlen(info.m_strVarArray));}\n";
constexpr std::string_view kRecord = "\n debugCallBackInfo g_callBackInfo;\n";
constexpr std::string_view kEndCallback =
    "g_callBackInfo.m_lineNo=999999;if(m_DebugFunPtr!=NULL){m_DebugFunPtr(&g_callBackInfo);}\n";

} // namespace

// With label a and expression b, kVariableValue ends in "a=%.2f",b. Inserted values are not
// scanned again, so a percent sign inside one stays as it is. A conversion with no value left adds
// nothing.
std::string DebugSnippet_Format(std::string_view pattern, std::initializer_list<std::string_view> values) {
    std::string text;
    auto value = values.begin();
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] == '%' && i + 1 < pattern.size()) {
            const char conversion = pattern[i + 1];
            if (conversion == '%') {
                text += '%';
                ++i;
                continue;
            }
            if (conversion == 's' || conversion == 'd') {
                if (value != values.end()) text += *value++;
                ++i;
                continue;
            }
        }
        text += pattern[i];
    }
    return text;
}

std::string DebugSnippet_LineCallback(int line) {
    return DebugSnippet_Format(kLineCallback, {std::to_string(line)});
}

std::string DebugSnippet_VariableValue(std::string_view label, std::string_view expression) {
    return DebugSnippet_Format(kVariableValue, {label, expression});
}

std::string DebugSnippet_SeriesValue(std::string_view label, std::string_view series) {
    return DebugSnippet_Format(kSeriesValue, {label, series, series, series});
}

std::string DebugSnippet_ParameterValues(std::string_view format, std::string_view arguments) {
    return DebugSnippet_Format(kParameterValues, {format, arguments});
}

std::string DebugSnippet_InlineHelpers(std::string_view format, std::string_view arguments) {
    return DebugSnippet_Format(kInlineHelpers, {format, arguments});
}

std::string_view DebugSnippet_Record() {
    return kRecord;
}

std::string_view DebugSnippet_EndCallback() {
    return kEndCallback;
}

} // namespace translator
