/*
 * Holds the editor's fixed captions and turns numeric kinds and types into places in them. The
 * group that Script_ElementNodeOfKind returns is a row index into the caption tables, so the order
 * of the rows is part of the mapping. The two type functions pick a caption by number and give an
 * empty text outside their range.
 */
#include "editor/store/element_tables.h"

const std::array<CaptionPair, 4> g_elementCategories = {{
    {{L"元素类", L"Element"}},
    {{L"函数类", L"Function"}},
    {{L"代码模版", L"Custom Element"}},
    {{L"运算符号", L"Operation Symbol"}},
}};

const std::array<CaptionPair, 6> g_elementGroups = {{
    {{L"脚本标记类", L"Script Tag"}},
    {{L"数据类型", L"Data Type"}},
    {{L"控制语句类", L"Statement Factor"}},
    {{L"逻辑关系符号类", L"Logic Operator"}},
    {{L"数学运算类", L"Math Operator"}},
    {{L"", L""}},
}};

const std::array<CaptionPair, 15> g_functionGroups = {{
    {{L"数学运算函数", L"Math"}},
    {{L"字符串函数", L"String"}},
    {{L"颜色函数", L"Color"}},
    {{L"时间函数", L"Time"}},
    {{L"逻辑运算函数", L"Logic"}},
    {{L"属性函数", L"Property"}},
    {{L"输出显示函数", L"Display"}},
    {{L"行情函数", L"Market"}},
    {{L"账户函数", L"Account"}},
    {{L"交易函数", L"Trade"}},
    {{L"风险控制函数", L"Risk Management"}},
    {{L"策略状态函数", L"Strategic Status"}},
    {{L"策略性能函数", L"Strategic Performance"}},
    {{L"其他函数", L"Other Functions"}},
    {{L"", L""}},
}};

const std::array<std::string, 2> g_scriptKindTexts = {"策略指标", "策略模型"};
const std::array<std::string, 2> g_displayTargetTexts = {"显示在主图", "显示在副图"};

const std::array<std::wstring, 10> g_tradeRecordColumns = {
    L"序号", L"合约", L"买卖", L"开平", L"价格", L"手数", L"手续费", L"盈亏点数", L"盈亏金额", L"成交时间",
};

namespace {

constexpr int kOperatorKind = 0;
constexpr int kFirstElementKind = 1;
constexpr int kLastElementKind = 5;
constexpr int kLastFunctionKind = 18;
constexpr int kOtherFunctionKind = 100;
constexpr int kTemplateKind = 101;
constexpr int kFirstScriptType = 3;

} // namespace

bool Script_ElementNodeOfKind(int kind, int& category, int& group) {
    // Set before the kind is looked at, so operators, templates and unknown kinds leave with -1;
    // for an unknown kind `category` is not touched.
    group = -1;
    if (kind == kOperatorKind) {
        category = kCategoryOperator;
    } else if (kind >= kFirstElementKind && kind <= kLastElementKind) {
        category = kCategoryElement;
        group = kind - kFirstElementKind;
    } else if (kind > kLastElementKind && kind <= kLastFunctionKind) {
        category = kCategoryFunction;
        // Kind 6 gives 6 - 5 - 1 = 0 and kind 18 gives 12, so the rows of g_functionGroups must
        // stay in kind order.
        group = kind - kLastElementKind - 1;
    } else if (kind == kOtherFunctionKind) {
        category = kCategoryFunction;
        // 18 - 5 = 13, the row after that of kind 18 and the last before the end pair.
        group = kLastFunctionKind - kLastElementKind;
    } else if (kind == kTemplateKind) {
        category = kCategoryTemplate;
    } else {
        return false;
    }
    return true;
}

std::string Script_KindCaptionOfType(int type) {
    const int index = type - kFirstScriptType;
    // Type 3 gives 0 and type 4 gives 1; type 2 gives -1, which must be caught before the cast to
    // unsigned.
    if (index < 0 || index >= static_cast<int>(g_scriptKindTexts.size())) return {};
    return g_scriptKindTexts[static_cast<std::size_t>(index)];
}

std::wstring Script_TypeName(int type) {
    static const wchar_t* const kNames[] = {L"用户函数", L"系统函数", L"用户公式", L"系统公式",
                                            L"用户策略", L"产品策略", L"内建函数", L"已封装策略"};
    return type >= 0 && type < static_cast<int>(std::size(kNames)) ? kNames[type] : L"";
}
