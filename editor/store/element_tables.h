#pragma once

#include <array>
#include <string>

// The editor's fixed vocabulary: the categories and groups of the element catalogue (the class
// view files every keyword and snippet under them), the captions of the two script kinds and
// the two display targets, and the headings of the preview's trade-record grid. Built during
// static initialisation and read-only afterwards.

// A caption in both languages: index 0 Chinese, index 1 English. Lists walked by count end
// with a pair of two empty texts.
struct CaptionPair {
    std::wstring text[2];
};

// The four top-level nodes: 元素类, 函数类, 代码模版, 运算符号.
extern const std::array<CaptionPair, 4> g_elementCategories;
// Keyword kinds 1-5, then the end pair.
extern const std::array<CaptionPair, 6> g_elementGroups;
// Keyword kinds 6-18 and 100, then the end pair.
extern const std::array<CaptionPair, 15> g_functionGroups;
// GBK: index 0 "策略指标" (script type 3), index 1 "策略模型" (type 4).
extern const std::array<std::string, 2> g_scriptKindTexts;
// GBK: index 0 "显示在主图", index 1 "显示在副图".
extern const std::array<std::string, 2> g_displayTargetTexts;
extern const std::array<std::wstring, 10> g_tradeRecordColumns;

// The tag under which the editor's crash handler names its reports.
inline constexpr const char* kEditorCrashModuleTag = "SCRIPTEDITOR";

enum ElementCategory : int {
    kCategoryElement = 0,
    kCategoryFunction = 1,
    kCategoryTemplate = 2,
    kCategoryOperator = 3,
};

// Where the class view files a keyword of a kind: the category and, under the first two, the
// group (index into g_elementGroups or g_functionGroups; -1 for the other two). False for the
// kinds that belong to no node (19-99, above 101, negative).
bool Script_ElementNodeOfKind(int kind, int& category, int& group);

// The name of a catalogue type 0-7 ("用户函数", "系统函数", "用户公式", "系统公式", "用户策略",
// "产品策略", "内建函数", "已封装策略"); empty for any other.
std::wstring Script_TypeName(int type);

// The kind caption of a script type: "策略指标" for 3, "策略模型" for 4, empty otherwise (GBK).
std::string Script_KindCaptionOfType(int type);
