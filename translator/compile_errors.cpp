/*
 * Turns error codes into message texts and collects them in the order raised, repeats included.
 */
#include "translator/compile_errors.h"

#include <array>

namespace translator {

std::string_view CompileError_Text(int code) {
    // The code is the index into this table, so entries must keep their places. Codes below 0 or
    // from 22 up give an empty text.
    static const std::array<std::string_view, 22> kTexts = {
        "缺少函数体",       "重复定义",     "和函数重名",
        "和关键字重名",     "参数重复定义", "变量重复定义",
        "函数调用参数出错", "找不到函数",   "函数返回值出错",
        "缺少标识符",       "意外标识符",   "运算符左右数据类型不匹配 ",
        "未知标识符",       "括号不匹配",   "非法数据类型",
        "非法数据值",       "非法数据源",   "逻辑表达式判断太多",
        "缺少执行语句",     "缺少表达式",   "表达式不完整",
        "参数太长"};
    if (code < 0 || static_cast<std::size_t>(code) >= kTexts.size()) return {};
    return kTexts[static_cast<std::size_t>(code)];
}

void CompileErrors::raise(int code, std::string_view detail, int line) {
    std::string text(CompileError_Text(code));
    // Without a mapper, code 1 with detail end becomes 重复定义"end"; an empty detail adds no quotes.
    if (!detail.empty()) {
        text += '"';
        text += m_mapper ? m_mapper(detail) : std::string(detail);
        text += '"';
    }
    raiseText(code, std::move(text), line);
}

void CompileErrors::raiseText(int code, std::string text, int line) {
    m_errors.push_back(CompileError{code, std::move(text), line});
}

} // namespace translator
