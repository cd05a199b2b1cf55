#include "translator/aliases.h"

#include <array>
#include <utility>

#include "translator/gbk_text.h"

namespace translator {

namespace {

// Chinese words are GBK bytes, as the scripts are. Texts with blanks keep them.
constexpr std::array<std::pair<std::string_view, std::string_view>, 98> kAliases = {{
    // Full-width brackets and semicolon.
    {"（", "("},
    {"）", ")"},
    {"；", ";"},
    {"【", "["},
    {"】", "]"},
    // Logical words.
    {"and", " && "},
    {"And", " && "},
    {"or", " || "},
    {"Or", " || "},
    {"Not", " != "},
    {"和", " and "},
    {"与", " and "},
    {"并且", " and "},
    {"或", " or "},
    {"真", "True"},
    {"假", "False"},
    // Control words.
    {"如果", "if"},
    {"满足条件", "if"},
    {"否则", "else"},
    {"从", "For"},
    {"上升到", "to"},
    {"下降到", "Downto"},
    {"当", "While"},
    {"跳出循环", "break"},
    {"继续", "Continue"},
    {"返回", "Return"},
    {"编写开始", "Begin"},
    {"编写结束", "End"},
    // Declarations and types.
    {"参数声明", "Params"},
    {"策略逻辑变量声明", "Vars"},
    {"指标", "indicator"},
    {"数值类型", "Numeric"},
    {"数值序列类型", "NumericSeries"},
    {"布尔类型", "Bool"},
    {"布尔序列类型", "BoolSeries"},
    {"指标类型", "Indicator"},
    {"建立指标", "Create_Indicator"},
    // Comparisons.
    {"大于", ">"},
    {"小于", "<"},
    {"等于", "=="},
    {"大于等于", ">="},
    {"小于等于", "<="},
    {"不等于", "!="},
    // Quotes and bar data.
    {"卖一价", "Q_AskPrice"},
    {"买一价", "Q_BidPrice"},
    {"卖一量", "Q_AskVol"},
    {"买一量", "Q_BidVol"},
    {"最新价", "Close"},
    {"现量", "Q_LastVol"},
    {"最高价", "High"},
    {"最低价", "Low"},
    {"开盘价", "Open"},
    {"收盘价", "Close"},
    {"成交量", "Vol"},
    {"持仓量", "OpenInt"},
    {"当前日期", "Date"},
    {"当前时间", "Time"},
    {"当前Bar", "CurrentBar"},
    // Orders and exits.
    {"买入", "buy"},
    {"止损", "StopLoss"},
    {"止盈", "ProfitTarget"},
    {"收盘前平仓", "ExitOnClose"},
    // Series functions and conditions.
    {"上穿", "CrossOver"},
    {"下穿", "CrossUnder"},
    {"介于", "Between"},
    {"最高值", "Highest"},
    {"最低值", "Lowest"},
    {"最大值", "Max"},
    {"最小值", "Min"},
    {"平均值", "Average"},
    {"累计值", "Cum"},
    {"求和", "Summation"},
    {"跳", "MinMove"},
    // Output.
    {"输出数值型值", "PlotNumeric"},
    {"显示数值", "PlotNumeric"},
    {"显示曲线", "PlotNumeric"},
    {"显示字符", "PlotString"},
    {"输出布尔型值", "PlotBool"},
    {"显示报警", "Alert"},
    {"取消输出", "UnPlot"},
    // Mathematics.
    {"平方", "Sqr"},
    {"绝对值", "Abs"},
    {"平方根", "Sqrt"},
    {"自然对数", "Ln"},
    {"指数函数", "Exp"},
    {"幂函数", "Power"},
    {"反三角函数", "Atan"},
    // Account and position.
    {"账户可用资金", "A_FreeMargin"},
    {"账户动态权益", "A_CurrentEquity"},
    {"持仓状态", "MarketPosition"},
    {"当前持仓量", "A_TotalPosition"},
    {"持仓均价", "A_BuyAvgPrice"},
    {"持仓盈亏", "PositionProfit"},
    {"昨日结存", "A_PreviousEquity"},
    {"总利润", "GrossProfit"},
    {"总亏损", "GrossLoss"},
    {"净利润", "NetProfit"},
    {"持仓保证金", "Portfolio_UsedMargin"},
}};

// A character boundary ends a word there when it is the end of the text or a delimiter byte.
bool EndsWordAt(std::string_view text, std::size_t index) {
    return index >= text.size() ||
           (Gbk_CharLength(text, index) == 1 && Gbk_IsDelimiter(static_cast<unsigned char>(text[index])));
}

// Whether the last character of `text` is a delimiter; `before` when the text is empty.
bool LastCharIsDelimiter(std::string_view text, bool before) {
    bool delimiter = before;
    for (std::size_t i = 0; i < text.size();) {
        delimiter = EndsWordAt(text, i);
        i += Gbk_CharLength(text, i);
    }
    return delimiter;
}

} // namespace

std::string normaliseWidth(std::string_view text) {
    std::string result;
    result.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t length = Gbk_CharLength(text, i);
        if (length == 2) {
            const auto lead = static_cast<unsigned char>(text[i]);
            const auto trail = static_cast<unsigned char>(text[i + 1]);
            if (lead == 0xA3 && trail >= 0xA1)
                result += static_cast<char>(trail & 0x7F);
            else if (lead == 0xA1 && trail == 0xA1)
                result += ' ';
            else if (lead == 0xA1 && trail == 0xA3)
                result += '.';
            else
                result.append(text.substr(i, 2));
        } else {
            result += text[i];
        }
        i += length;
    }
    return result;
}

std::size_t findNoCase(std::string_view text, std::string_view word, std::size_t start) {
    for (std::size_t i = start; i < text.size(); i += Gbk_CharLength(text, i)) {
        if (Gbk_MatchNoCaseAt(text, i, word) != 0) return i;
    }
    return std::string_view::npos;
}

bool replaceWord(std::string& text, std::string_view word, std::string_view replacement) {
    if (word.empty() || word == replacement) return false;
    bool replaced = false;
    bool afterDelimiter = true; // the start of the text counts as a delimiter
    for (std::size_t i = 0; i < text.size();) {
        const bool candidate = afterDelimiter && Gbk_LowerAscii(static_cast<unsigned char>(text[i])) ==
                                                     Gbk_LowerAscii(static_cast<unsigned char>(word[0]));
        const std::size_t match = candidate ? Gbk_MatchNoCaseAt(text, i, word) : 0;
        if (match != 0 && EndsWordAt(text, i + match)) {
            text.replace(i, match, replacement);
            replaced = true;
            // The search goes on behind the replacement: for words without delimiters inside,
            // which every table word is, nothing before it can have become a whole word, and a
            // replacement that holds its own word cannot make the loop run forever.
            afterDelimiter = LastCharIsDelimiter(replacement, afterDelimiter);
            i += replacement.size();
            continue;
        }
        afterDelimiter = EndsWordAt(text, i);
        i += Gbk_CharLength(text, i);
    }
    return replaced;
}

const std::map<std::string, std::string>& aliasTable() {
    static const std::map<std::string, std::string> table = [] {
        std::map<std::string, std::string> built;
        for (const auto& [alias, replacement] : kAliases)
            built.emplace(alias, replacement);
        return built;
    }();
    return table;
}

std::string aliasOf(std::string_view word) {
    const auto& table = aliasTable();
    const auto found = table.find(std::string(word));
    return found == table.end() ? std::string(word) : found->second;
}

bool isAliasWord(std::string_view word) {
    for (const auto& [alias, replacement] : aliasTable()) {
        if (Gbk_EqualNoCase(word, alias) || Gbk_EqualNoCase(word, replacement)) return true;
    }
    return false;
}

std::optional<std::string> AliasRecord::aliasFor(std::string_view replacement) const {
    const auto found = m_byReplacement.find(replacement);
    if (found == m_byReplacement.end()) return std::nullopt;
    return found->second;
}

void applyAliases(std::string& text, const std::vector<Declaration>& params,
                  const std::vector<Declaration>& vars, AliasRecord& record) {
    for (const std::vector<Declaration>* list : {&params, &vars}) {
        for (const Declaration& declaration : *list) {
            if (declaration.m_strTypeAsWritten != declaration.m_strType)
                replaceWord(text, declaration.m_strTypeAsWritten, declaration.m_strType);
        }
    }
    record.clear();
    for (const auto& [alias, replacement] : aliasTable()) {
        if (replaceWord(text, alias, replacement)) record.add(replacement, alias);
    }
}

} // namespace translator
